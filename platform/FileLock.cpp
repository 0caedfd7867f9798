#include "platform/FileLock.h"

#include "platform/MarkedFile.h"
#include "platform/OwnFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lock file, made where nothing stands; -1 with errno. Opened for writing where it may be, since a network
// file system takes an exclusive lock only on a file open for writing (NFS). Nothing is ever read from or
// written into it, so its size does not matter, and a lock file the program may not write (another user's, in
// a folder several users share) is still locked, opened for reading: on a local disk that is lock enough.
int OpenLockFile(int folder, const QString &name) {
    constexpr qint64 anySize = std::numeric_limits<qint64>::max();
    const int handle = OpenMarkedFile(folder, name, O_RDWR | O_CREAT, anySize);
    const int error = errno;
    if (handle >= 0 || (error != EACCES && error != EPERM && error != EMLINK && error != EROFS))
        return handle;
    const int read = OpenMarkedFile(folder, name, O_RDONLY, anySize);
    if (read < 0)
        errno = error;
    return read;
}

} // namespace

// Polled rather than waited on in the kernel, which has no time-out for flock; the wall clock, not the
// program's injectable one, bounds it, since no event is handled meanwhile.
int LockWithin(int fd, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (std::chrono::steady_clock::now() >= deadline)
            return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TFileLock::TFileLock(const QString &path, Kind kind)
    : path_(kind == Kind::Folder ? QDir(path).filePath(QLatin1String(kFolderLockName)) : path) {
    if (kind == Kind::LockFile) {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } else {
        const TOwnHandle folder(OpenFolder(path));
        if (folder.Get() < 0) {
            error_ = errno ? errno : EIO;
            return;
        }
        fd_ = OpenLockFile(folder.Get(), QLatin1String(kFolderLockName));
    }
    error_ = fd_ < 0 ? (errno ? errno : EIO) : LockWithin(fd_);
    refused_ = kind == Kind::Folder && error_ != 0 && error_ != EWOULDBLOCK;
}

TFileLock::~TFileLock() {
    if (fd_ >= 0)
        ::close(fd_);
}
