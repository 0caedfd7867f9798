/*
 * Opens each own file by first opening its folder from the path, then handing that folder's
 * descriptor and the bare file name to the marked-file layer (OpenMarkedFile, ReadMarkedFile),
 * always capped at kLargestOwnFile. TOwnHandle closes the folder and file descriptors when these
 * functions return, and Release hands a descriptor on, as happens once a QFile owns it. Failures
 * come back as errno values, with EIO used wherever errno was left at zero.
 */
#include "platform/OwnFile.h"

#include "platform/MarkedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TOwnHandle::~TOwnHandle() {
    if (handle_ >= 0)
        ::close(handle_);
}

// The descriptor held so far is closed before the other's is taken; the self-check keeps a
// self-move from closing the very descriptor it would keep.
TOwnHandle &TOwnHandle::operator=(TOwnHandle &&other) noexcept {
    if (this != &other) {
        if (handle_ >= 0)
            ::close(handle_);
        handle_ = other.Release();
    }
    return *this;
}

int TOwnHandle::Release() {
    const int handle = handle_;
    handle_ = -1;
    return handle;
}

int OpenOwnFile(const QString &path, int flags, TWriteCheck check) {
    const QFileInfo info(path);
    // Needed only while OpenMarkedFile runs; it is closed when this function returns.
    const TOwnHandle folder(OpenFolder(info.path()));
    if (folder.Get() < 0)
        return -1;
    return OpenMarkedFile(folder.Get(), info.fileName(), flags, kLargestOwnFile, check);
}

bool OpenOwnFileForWriting(const QString &path, int flags, QFile &file, TWriteCheck check) {
    TOwnHandle handle(OpenOwnFile(path, flags, check));
    if (handle.Get() < 0)
        return false;
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                     ((flags & O_APPEND) ? QIODevice::Append : QIODevice::NotOpen);
    if (file.open(handle.Get(), mode, QFileDevice::AutoCloseHandle)) {
        // With AutoCloseHandle the QFile now closes the descriptor, so the handle gives it up
        // rather than closing it a second time.
        handle.Release();
        return true;
    }
    // QFile::open sets no errno, so EIO stands in for its failure.
    errno = EIO;
    return false;
}

TOwnFileGone RemoveOrEmptyOwnFile(const QString &path) {
    // A name already gone counts as removed.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return TOwnFileGone::Removed;
    // The unlink error is saved because the emptying attempt may overwrite errno, and it is put
    // back so the caller learns why removal failed.
    const int error = errno;
    QFile file;
    // Without O_CREAT, a name that vanished meanwhile is not made again.
    const bool emptied = OpenOwnFileForWriting(path, O_WRONLY, file) && file.resize(0);
    errno = error;
    return emptied ? TOwnFileGone::Emptied : TOwnFileGone::Stays;
}

int LookAtOwnFile(const QString &path, qint64 *size) {
    const QFileInfo info(path);
    const TOwnHandle folder(OpenFolder(info.path()));
    if (folder.Get() < 0)
        return errno ? errno : EIO;
    return LookAtOwnFileIn(folder.Get(), info.fileName(), size);
}

int LookAtOwnFileIn(int folder, const QString &name, qint64 *size) {
    const TOwnHandle file(OpenMarkedFile(folder, name, O_RDONLY, kLargestOwnFile));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0)
        return errno ? errno : EIO;
    if (size)
        *size = status.st_size;
    return 0;
}

int ReadOwnFile(const QString &path, QByteArray &bytes) {
    // Cleared first, so a failed read never leaves earlier contents behind.
    bytes.clear();
    const TOwnHandle file(OpenOwnFile(path, O_RDONLY));
    if (file.Get() < 0 || !ReadMarkedFile(file.Get(), bytes, kLargestOwnFile))
        return errno ? errno : EIO;
    return 0;
}
