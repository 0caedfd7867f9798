#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

TFileLock::TFileLock(const QString &path, Kind kind) {
    const QByteArray name = QFile::encodeName(path);
    fd_ = kind == Kind::Folder ? ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    error_ = fd_ < 0 ? (errno ? errno : EIO) : LockWithin(fd_);
}

TFileLock::~TFileLock() {
    if (fd_ >= 0)
        ::close(fd_);
}
