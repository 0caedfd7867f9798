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
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode a lock file is made with: readable by all, as a lock on a file open for reading is lock enough on a
// local disk, and writable by each class of users the folder lets write (its group, everyone in a shared drop
// folder), as on a network share only a file open for writing takes the lock. Nothing is ever written into it,
// so a user who may write it gains nothing but the lock, which the folder's own rights give that user anyway;
// a user the folder keeps out of it is not given the lock file to fill either. The group is the folder's, as a
// folder without its set-group bit would give the file the maker's group instead.
void ShareLockFile(int folder, int handle) {
    struct stat shared {};
    if (::fstat(folder, &shared) != 0)
        return;
    const mode_t writers = shared.st_mode & (S_IWGRP | S_IWOTH);
    if (writers & S_IWGRP)
        (void)::fchown(handle, uid_t(-1), shared.st_gid);
    ::fchmod(handle, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH | writers);
}

// The lock file, made where nothing stands (its mode then set, ShareLockFile); -1 with errno. Opened for writing where
// it may be, since a network file system takes an exclusive lock only on a file open for writing (NFS): another user's
// lock file too, which the system lets this user write or not. Nothing is ever read from or written into it, so its
// size and a second name do not matter, and a lock file the program may not write is still locked, opened for reading:
// on a local disk that is lock enough.
int OpenLockFile(int folder, const QString &name, bool make) {
    constexpr qint64 anySize = std::numeric_limits<qint64>::max();
    const QByteArray encoded = EncodedName(name);
    const int made =
        make ? ::openat(folder, encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH)
             : -1;
    if (made >= 0) {
        ShareLockFile(folder, made);
        return made;
    }
    if (make && errno != EEXIST)
        return -1;
    const int handle = OpenMarkedFile(folder, name, O_RDWR, anySize, TWriteCheck::OneName);
    const int error = errno;
    if (handle >= 0 || (error != EACCES && error != EPERM && error != EMLINK && error != EROFS))
        return handle;
    const int read = OpenMarkedFile(folder, name, O_RDONLY, anySize);
    if (read < 0)
        errno = error;
    return read;
}

} // namespace

int OpenSharedLockFile(const QString &folder, const QString &name, bool make) {
    const TOwnHandle opened(OpenFolder(folder));
    if (opened.Get() < 0) {
        if (errno == 0)
            errno = EIO;
        return -1;
    }
    return OpenLockFile(opened.Get(), name, make);
}

namespace {

// Whether the descriptor is open for reading only.
bool ReadOnly(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

} // namespace

// Polled rather than waited on in the kernel, which has no time-out for flock; the wall clock, not the
// program's injectable one, bounds it, since no event is handled meanwhile.
int LockWithin(int fd, int waitMs, int operation) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return 0;
        if (NoLocksOnFileSystem(errno))
            return ENOLCK;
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
        fd_ = OpenSharedLockFile(path, QLatin1String(kFolderLockName), true);
    }
    error_ = fd_ < 0 ? (errno ? errno : EIO) : LockWithin(fd_);
    // A file system that locks only a file open for writing (an NFS client) refuses the lock of one this user may
    // only read: the user lacks the right to write it.
    if (error_ == EBADF && ReadOnly(fd_))
        error_ = EACCES;
}

TFileLock::~TFileLock() {
    if (fd_ >= 0)
        ::close(fd_);
}
