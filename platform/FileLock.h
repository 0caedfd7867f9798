#pragma once

#include <QString>

// An exclusive lock held for the object's life, on a folder or on a lock file: another process (up to three
// copies of the program run on one computer) taking the same one waits for it. The kernel drops it when its
// holder ends, however it ends. A folder or lock file that cannot be opened leaves the holder unlocked
// (Held() false) rather than its work not done.
class TFileLock {
public:
    enum class Kind { Folder, LockFile };
    // A lock file is made where there is none.
    TFileLock(const QString &path, Kind kind);
    ~TFileLock();
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};
