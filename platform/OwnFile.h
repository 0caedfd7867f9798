#pragma once

#include "platform/MarkedFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A file the program writes under its own name in a folder that other people may write too (a shared result
// folder, a folder the user files into): a protocol's page or picture. It is reached through its folder's
// descriptor, without following a link at the name and without blocking, and only a regular file of at most
// kLargestOwnFile bytes is taken; a link, a pipe, a device or a folder under the name is refused (ENOTSUP), a
// larger file too (EFBIG). The folder itself is reached as its path says: a folder the user chose may be a
// link of the user's.

// No protocol the program writes comes near it: a page grows by some hundred bytes (the list and contents
// pages) to a few kilobytes (the data and settings pages) an entry, so a page of this size holds tens of
// thousands of entries, more than a browser shows; the filing reads a page and its namesake whole, so the bound
// also keeps what it holds in memory to a size every machine the program runs on has.
inline constexpr qint64 kLargestOwnFile = qint64(256) * 1024 * 1024;

// Opens the file with the open(2) `flags`; with O_CREAT a name where nothing stands gets a new file. The
// descriptor, or -1 with errno (ENOENT when nothing stands there and O_CREAT was not given). `check`: what a file
// opened for writing is held to (MarkedFile.h).
int OpenOwnFile(const QString &path, int flags, TWriteCheck check = TWriteCheck::Full);
// The same, handed to `file` (which closes it) for writing: appended to with O_APPEND in `flags`, else written
// from its start. Unbuffered, so that a write that failed part way has put no more than it reports and can be cut
// off again (resize). False with errno when the name holds anything else.
bool OpenOwnFileForWriting(const QString &path, int flags, QFile &file, TWriteCheck check = TWriteCheck::Full);

// Removes the program's own file; where its folder keeps it (a folder the program may not write), empties it where
// it stands, when it is the program's regular file of one name. What became of it, errno telling why it stayed.
enum class TOwnFileGone { Removed, Emptied, Stays };
TOwnFileGone RemoveOrEmptyOwnFile(const QString &path);

// What stands under the name: 0 for a file that may be taken (its size in `size`), else the error number
// (ENOENT when nothing stands there).
int LookAtOwnFile(const QString &path, qint64 *size = nullptr);
// The same for a name in the folder open as `folder`: several names looked at in one folder that is opened once,
// whose failure to open then is the caller's to tell, never taken for a name where nothing stands.
int LookAtOwnFileIn(int folder, const QString &name, qint64 *size = nullptr);

// The whole file: 0 and its bytes, or the error number (ENOENT when nothing stands there).
int ReadOwnFile(const QString &path, QByteArray &bytes);

// A descriptor closed with the object.
class TOwnHandle {
public:
    explicit TOwnHandle(int handle = -1) : handle_(handle) {}
    ~TOwnHandle();
    TOwnHandle(TOwnHandle &&other) noexcept : handle_(other.Release()) {}
    TOwnHandle &operator=(TOwnHandle &&other) noexcept;
    TOwnHandle(const TOwnHandle &) = delete;
    TOwnHandle &operator=(const TOwnHandle &) = delete;
    int Get() const { return handle_; }
    int Release();

private:
    int handle_;
};
