#pragma once

#include <QString>

#include <cerrno>

#include <sys/file.h>

// How long a lock on a shared folder or file is waited for. Another copy of the program holds it for one
// entry or filing, a second or two on a slow disk; a holder that keeps it longer (a stuck or hostile program
// in a shared folder) must not hold the program's main thread with it.
constexpr int kFileLockWaitMs = 10000;

// The file in a folder that every copy of the program writing there locks. A lock on the folder itself would
// do on one computer, but the network file systems keep a lock on a folder on the computer that took it, while
// they carry one on a file to the server, where the copy on the other computer meets it.
inline constexpr char kFolderLockName[] = ".r9-lock";

// Takes the exclusive lock of `fd` (flock; the shared one with LOCK_SH), waiting at most `waitMs` for another
// holder to let it go: 0, or the error number (EWOULDBLOCK when the holder kept it past the wait; ENOLCK when the
// file system gives no locks at all, which some report as EOPNOTSUPP, the same number as ENOTSUP, which the
// program's files use for "no regular file").
int LockWithin(int fd, int waitMs = kFileLockWaitMs, int operation = LOCK_EX);

// Whether a lock's error (errno of flock or of a byte-range lock) says that the file system gives no locks at all:
// ENOLCK, or EOPNOTSUPP or ENOSYS as some report it.
inline bool NoLocksOnFileSystem(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// A lock file of the program's in a folder others may write (kFolderLockName, or another of the program's lock names
// there), opened as TFileLock's Folder kind opens it: reached through the folder's descriptor without following a
// link and without blocking, made where nothing stands (with `make`; else ENOENT there), open for writing where it may
// be. The descriptor, or -1 with errno.
int OpenSharedLockFile(const QString &folder, const QString &name, bool make);

// An exclusive lock held for the object's life on a lock file: another process (another copy of the program,
// on this computer or, through a network share, on another) taking the same one waits for it, up to
// kFileLockWaitMs. The kernel drops it when its holder ends, however it ends. A lock that cannot be taken leaves
// the holder unlocked (Held() false, Error() why), for the caller to decide whether its work may go on: only
// where the file system gives no locks at all (Refused) may it, as there is no lock to be had there by anyone.
class TFileLock {
public:
    // Folder: the folder's lock file (kFolderLockName in it), in a folder others may write too: reached through
    // the folder's descriptor without following a link and without blocking, and made where nothing stands.
    // LockFile: the file the path names in a folder of the user's own (the runtime folder), made where missing,
    // for the user alone.
    // A folder's lock file is made so that every user who may write into the folder may open it for writing,
    // whatever the umask: a network file system takes an exclusive lock only on a file open for writing.
    enum class Kind { Folder, LockFile };
    TFileLock(const QString &path, Kind kind);
    ~TFileLock();
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    bool Held() const { return error_ == 0; }
    int Error() const { return error_; }
    // Error(): 0; ENOENT for a folder that is not there; EWOULDBLOCK for a holder that keeps the lock past the
    // wait; ENOLCK for a file system that refuses locks outright (a share mounted without them); else what keeps
    // the lock file from being opened and locked: something that is no lock file under its name (ENOTSUP: a
    // link, a pipe, a folder), a file this user may not open (EACCES; EACCES too for one it may open only for
    // reading on a file system that locks only a file open for writing), a failing or full disk.
    // Whether the file system refuses locks outright (ENOLCK): the one lock not had that work in the folder may
    // go on without, as no copy of the program gets one there. Anything else in the way of the lock (another
    // party's doing, or a fault of the disk) leaves the folder's work to wait as for a busy lock.
    bool Refused() const { return error_ == ENOLCK; }
    const QString &Path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
    int error_ = 0;
};
