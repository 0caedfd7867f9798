#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <limits>

// A file under one of the program's marked names (a journal, a folder record, a write temporary) in a folder
// that other people may write too, or damaged: opened against the folder's descriptor without following a
// link and without blocking, and taken only when it is a regular file of at most `maxSize` bytes. The
// descriptor, or -1 with errno: ENOENT when nothing stands there, ENOTSUP for anything but a
// regular file (a pipe, a device, a folder, a link), EFBIG for one too large to be the program's. Opened for
// writing, a file that stands there is held to WriteRefusal as well; with `OneName`, only to having no second
// name (EMLINK), for a file another program shares with this one, whose owner and permission bits are the
// system's to enforce. With O_CREAT in `flags`, a name where nothing stands gets a new, empty file (never one
// made through a link).
enum class TWriteCheck { Full, OneName };
int OpenMarkedFile(int folder, const QString &name, int flags, qint64 maxSize,
                   TWriteCheck check = TWriteCheck::Full);

// Whether the file under one of the program's names may be changed where it stands (appended to, written over
// in place) or replaced as the program's own: 0, or why not. A file whose permission bits keep whoever runs
// the program from writing it (EACCES; root is held to the bits too, as a file no one may write was made so on
// purpose), another user's file (EPERM), and a file with a second name (EMLINK: a hard link, a user's backup
// made with links, which the change would reach too) stay as they are.
int WriteRefusal(const struct stat &status);

// Whether the permission bits keep whoever runs the program from writing the file: root, who may write
// anything, is held to them too, so a file no one may write stays so for root as well.
bool WriteProtected(const struct stat &status);

// Reads the whole of a file opened by OpenMarkedFile, and never more than `maxSize` bytes: false, with errno,
// when a byte could not be read (EFBIG when the file grew beyond the bound meanwhile, ENOMEM when its bytes
// find no room).
bool ReadMarkedFile(int handle, QByteArray &bytes, qint64 maxSize = std::numeric_limits<qint64>::max());

// The folder's descriptor, for every name of it to be resolved against; -1 with errno.
int OpenFolder(const QString &folder);

// Whether the name in the folder still stands for the open file (another program may have replaced or
// removed it in between).
bool NameIsOpenFile(int folder, const QString &name, int handle);

// The name's identity, without following a link: false when nothing stands there.
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFileIdentity &other) const { return Device == other.Device && Inode == other.Inode; }
};
bool IdentityOf(int folder, const QString &name, TFileIdentity &identity);
TFileIdentity IdentityOf(int handle);

// A file name in the system's encoding.
QByteArray EncodedName(const QString &name);

// Renames a name of one folder to a name of another (or the same) on one file system; with `replace` false
// never over an existing name. 0, or the error number (EEXIST when the target is there).
int RenameAt(int fromFolder, const QString &from, int toFolder, const QString &to, bool replace);

// Whether the open file belongs to the user the program runs as. In a folder others may write too (a shared
// result folder, sticky as drop folders are), a marked name of another user's is no file of this program's to
// play back or remove: that user may have written it to make this one change its own files.
bool IsOwnFile(int handle);
