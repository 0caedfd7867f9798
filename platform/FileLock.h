#pragma once

#include <QString>

// How long a lock on a shared folder or file is waited for. Another copy of the program holds it for one
// entry or filing, a second or two on a slow disk; a holder that keeps it longer (a stuck or hostile program
// in a shared folder) must not hold the program's main thread with it.
constexpr int kFileLockWaitMs = 10000;

// Takes the exclusive lock of `fd` (flock), waiting at most `waitMs` for another holder to let it go: 0, or the
// error number (EWOULDBLOCK when the holder kept it past the wait).
int LockWithin(int fd, int waitMs = kFileLockWaitMs);

// An exclusive lock held for the object's life, on a folder or on a lock file: another process (up to three
// copies of the program run on one computer) taking the same one waits for it, up to kFileLockWaitMs. The
// kernel drops it when its holder ends, however it ends. A folder or lock file that cannot be opened or locked
// leaves the holder unlocked (Held() false, Error() why), for the caller to decide whether its work may go on.
class TFileLock {
public:
    enum class Kind { Folder, LockFile };
    // A lock file is made where there is none.
    TFileLock(const QString &path, Kind kind);
    ~TFileLock();
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    bool Held() const { return error_ == 0; }
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};
