#pragma once

#include <QString>

// How long a lock on a shared folder or file is waited for. Another copy of the program holds it for one
// entry or filing, a second or two on a slow disk; a holder that keeps it longer (a stuck or hostile program
// in a shared folder) must not hold the program's main thread with it.
constexpr int kFileLockWaitMs = 10000;

// The file in a folder that every copy of the program writing there locks. A lock on the folder itself would
// do on one computer, but the network file systems keep a lock on a folder on the computer that took it, while
// they carry one on a file to the server, where the copy on the other computer meets it.
inline constexpr char kFolderLockName[] = ".r9-lock";

// Takes the exclusive lock of `fd` (flock), waiting at most `waitMs` for another holder to let it go: 0, or the
// error number (EWOULDBLOCK when the holder kept it past the wait).
int LockWithin(int fd, int waitMs = kFileLockWaitMs);

// An exclusive lock held for the object's life on a lock file: another process (another copy of the program,
// on this computer or, through a network share, on another) taking the same one waits for it, up to
// kFileLockWaitMs. The kernel drops it when its holder ends, however it ends. A lock that cannot be taken leaves
// the holder unlocked (Held() false, Error() why), for the caller to decide whether its work may go on.
class TFileLock {
public:
    // Folder: the folder's lock file (kFolderLockName in it), in a folder others may write too: reached through
    // the folder's descriptor without following a link and without blocking, and made where nothing stands.
    // LockFile: the file the path names in a folder of the user's own (the runtime folder), made where missing,
    // for the user alone.
    enum class Kind { Folder, LockFile };
    TFileLock(const QString &path, Kind kind);
    ~TFileLock();
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    bool Held() const { return error_ == 0; }
    int Error() const { return error_; }
    // Whether the folder gives no lock at all, rather than being missing or having a holder that keeps the lock
    // past the wait: something that is no lock file stands under its name (ENOTSUP: a link, a pipe, a folder),
    // the lock file cannot be made or opened, or the file system refuses locks (a share mounted without them).
    bool Refused() const { return refused_; }
    const QString &Path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
    int error_ = 0;
    bool refused_ = false;
};
