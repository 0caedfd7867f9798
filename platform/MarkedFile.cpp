#include "platform/MarkedFile.h"

#include <QFile>

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray EncodedName(const QString &name) {
    return QFile::encodeName(name);
}

namespace {

// Refuses what is no regular file of a sane size, and, to be written, what the check refuses: the error number,
// 0 when it may be taken.
int Refusal(const struct stat &status, qint64 maxSize, int flags, TWriteCheck check) {
    if (!S_ISREG(status.st_mode))
        return ENOTSUP;
    if (status.st_size > maxSize)
        return EFBIG;
    if ((flags & O_PATH) || (flags & O_ACCMODE) == O_RDONLY)
        return 0;
    if (check == TWriteCheck::OneName)
        return status.st_nlink > 1 ? EMLINK : 0;
    return WriteRefusal(status);
}

} // namespace

bool WriteProtected(const struct stat &status) {
    const mode_t bits = ::geteuid() == 0 ? S_IWUSR | S_IWGRP | S_IWOTH : S_IWUSR;
    return !(status.st_mode & bits);
}

int WriteRefusal(const struct stat &status) {
    if (status.st_uid != ::geteuid())
        return EPERM;
    if (WriteProtected(status))
        return EACCES;
    return status.st_nlink > 1 ? EMLINK : 0;
}

int OpenMarkedFile(int folder, const QString &name, int flags, qint64 maxSize, TWriteCheck check) {
    const QByteArray encoded = EncodedName(name);
    // Looked at before it is opened, so that a device is never opened at all.
    struct stat named {};
    if (::fstatat(folder, encoded.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !(flags & O_CREAT))
            return -1;
        // Made only where nothing stands: a link or a pipe put there meanwhile makes the creation fail, and
        // is then looked at as any name that stood there.
        const int made =
            ::openat(folder, encoded.constData(), flags | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (made >= 0 || errno != EEXIST)
            return made;
        return OpenMarkedFile(folder, name, flags & ~O_CREAT, maxSize, check);
    }
    if (const int refused = Refusal(named, maxSize, flags, check)) {
        errno = refused;
        return -1;
    }
    const int handle = ::openat(folder, encoded.constData(), (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return errno == ELOOP ? (errno = ENOTSUP, -1) : -1;
    // What was opened may have been put there after the look: it is looked at again.
    struct stat opened {};
    int refused = ::fstat(handle, &opened) != 0 ? errno : Refusal(opened, maxSize, flags, check);
    if (!refused && (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino))
        refused = ENOTSUP;
    if (refused) {
        ::close(handle);
        errno = refused;
        return -1;
    }
    return handle;
}

bool ReadMarkedFile(int handle, QByteArray &bytes, qint64 maxSize) {
    bytes.clear();
    char buffer[65536];
    try {
        for (;;) {
            const ssize_t count = ::read(handle, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return false;
            if (count == 0)
                return true;
            if (count > maxSize - bytes.size()) {
                bytes.clear();
                errno = EFBIG;
                return false;
            }
            bytes.append(buffer, count);
        }
    } catch (const std::bad_alloc &) {
        bytes = QByteArray();
        errno = ENOMEM;
        return false;
    }
}

int OpenFolder(const QString &folder) {
    return ::open(EncodedName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
}

bool IdentityOf(int folder, const QString &name, TFileIdentity &identity) {
    struct stat status {};
    if (::fstatat(folder, EncodedName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    identity = {status.st_dev, status.st_ino};
    return true;
}

TFileIdentity IdentityOf(int handle) {
    struct stat status {};
    if (::fstat(handle, &status) != 0)
        return {};
    return {status.st_dev, status.st_ino};
}

bool NameIsOpenFile(int folder, const QString &name, int handle) {
    TFileIdentity named;
    const TFileIdentity open = IdentityOf(handle);
    return IdentityOf(folder, name, named) && open.Inode != 0 && named == open;
}

int RenameAt(int fromFolder, const QString &from, int toFolder, const QString &to, bool replace) {
    const QByteArray source = EncodedName(from);
    const QByteArray target = EncodedName(to);
    if (replace)
        return ::renameat(fromFolder, source.constData(), toFolder, target.constData()) == 0 ? 0 : errno;
    if (::renameat2(fromFolder, source.constData(), toFolder, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot refuse by itself: the name is looked at first.
    struct stat status {};
    if (::fstatat(toFolder, target.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFolder, source.constData(), toFolder, target.constData()) == 0 ? 0 : errno;
}

bool IsOwnFile(int handle) {
    struct stat status {};
    return ::fstat(handle, &status) == 0 && status.st_uid == ::geteuid();
}
