#pragma once

#include "platform/DiskSync.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

// A file written under a temporary name beside its target and renamed over the target only once every
// byte is on disk, so a crash, a full disk or a file-size limit never leaves half a file or no file. The
// temporary name is the target's name followed by a marker no person types (IsAtomicWriteTemporary), so
// that the copy a killed write leaves behind can never be taken for a file of the user's; a lock on it from
// its creation to its rename tells a write under way from such a leftover. Until Commit() succeeds the
// target is untouched; an uncommitted temporary goes with the object. A symbolic link stays: the file at
// the end of its chain is replaced. A file whose permission bits keep whoever runs the program (root too)
// from writing it is not replaced: Open() refuses it.
class TAtomicFile {
public:
    // Replace: Commit() renames over the file there. New: the target must not exist, and Commit() fails
    // rather than replace a file that appeared meanwhile. Own: the program's own name in a folder others may
    // write (a protocol's page or picture): the regular file under the name itself is replaced, or made where
    // nothing stands; a link is never followed, and Open() refuses anything but a regular file there (a link,
    // a pipe, a device, a folder) with ENOTSUP, and a file that WriteRefusal (MarkedFile.h) keeps as it stands
    // (write-protected, another user's, one with a second link). Name: the program's own name in its folder,
    // which another program (which may run as another user) writes too (the mailbox): the name itself is
    // replaced, whoever's file stands there, where the system lets this user write it (as Replace); a link there
    // is never followed, and Open() refuses it with ENOTSUP.
    enum class Target { Replace, New, Own, Name };

    explicit TAtomicFile(const QString &path, Target mode = Target::Replace);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    // Creates the temporary file; it takes the permissions of the file it replaces. False when the target
    // may not be written (write-protected, a folder, a link chain that loops) or the folder refuses.
    bool Open();
    QFileDevice &Device() { return temp_; }
    // Writes out what is buffered and syncs the data; false when any byte did not reach the disk.
    bool Sync();
    // Writes the whole of another file into the temporary and syncs it (unless the caller syncs many files at
    // once); false (the temporary removed) when a byte could not be read or written, or the copy's size is not
    // the file's.
    bool WriteCopyOf(const QString &source, bool sync = true);
    // What a power cut may do to the rename once Commit returns. Kept: the file stands old or new, whole
    // either way, which is all a file replaced whole needs. Durable: the folder is synced after the rename, so
    // that the new file stays, for a caller that acts on it next (removes a copy's source, writes a journal
    // that relies on the file).
    enum class TNames { Kept, Durable };
    // Syncs and renames the temporary over the target, then, `Durable`, syncs the folder. False (the old file
    // kept, the temporary removed) when any byte did not reach the disk or the rename failed; false too when
    // the folder's sync failed after the rename: the new file then stands under the target's name, the old
    // one is gone, but a power cut may still take the rename back.
    bool Commit(TNames names = TNames::Durable);
    // Renames the temporary, written out and synced by the caller (Sync), over the target, leaving the
    // folder's sync to the caller: for a set of files that syncs each folder once. False as Commit.
    bool Rename();
    // Why the last Open, Sync, Commit or Rename failed (FileErrorText), and its error number (0: none).
    QString ErrorString() const;
    int Error() const { return error_; }
    // The file Commit replaces or makes: the end of the link chain of the name given, or for a new file the
    // name itself.
    const QString &TargetPath() const { return target_; }

private:
    bool Fail(int error);
    bool LockTemporary();
    void Unlock();
    void Discard();
    QString target_;
    Target mode_;
    QFile temp_;
    int lock_ = -1; // the temporary's lock, held from its creation to its rename
    int error_ = 0;
};

// Replaces the file with the given bytes, or with what `write` puts into the device, through a TAtomicFile
// (`target`: New makes it only where nothing stands, failing with EEXIST);
// the file stands old or new after a power cut, and `Durable` makes the new one stay (Commit). False (and the
// old file untouched, no temporary left behind) when the folder cannot be written or the bytes do not fit on
// the disk; `error` then receives the error number (0 when the system gave none).
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, int *error = nullptr,
                         TAtomicFile::TNames names = TAtomicFile::TNames::Kept,
                         TAtomicFile::Target target = TAtomicFile::Target::Replace);
bool WriteFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write, int *error = nullptr,
                         TAtomicFile::TNames names = TAtomicFile::TNames::Kept,
                         TAtomicFile::Target target = TAtomicFile::Target::Replace);

// Renames a file or folder within one file system, never over an existing name: 0, or the error number
// (EEXIST when the target is there, EXDEV across file systems).
int RenameWithoutReplacing(const QString &from, const QString &to);

// The longest file name, in bytes, that the folder takes; the system's usual limit where it does not tell.
qsizetype LongestName(const QString &folder);

// A temporary name for a file written beside `target` and renamed over it: the target's name, the marker
// and eight random hexadecimal digits; the name cut at a character's end where it would not fit in the
// folder so. Writers on other media (a network share) name theirs so too.
QString AtomicWriteTemporaryName(const QString &target);

// Whether a file name is one of TAtomicFile's temporary names.
bool IsAtomicWriteTemporary(const QString &fileName);

// A write killed before its rename leaves its temporary file behind: removes every such file of the
// program's own user among the names of the folder (its descriptor), and nothing else; a temporary whose
// writer still runs (another program in the same folder) holds its lock and stays. Returns the names marked
// as temporaries that are no regular file (a pipe, a folder, a link), left alone.
QStringList RemoveAtomicWriteLeftovers(int folder, const QStringList &names);
