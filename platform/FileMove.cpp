#include "platform/FileMove.h"

#include "platform/AtomicFile.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kCopyBufferSize = 64 * 1024;

bool Fail(QString *error, int number) {
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(number));
    return false;
}

bool Fail(QString *error, const QString &reason) {
    if (error)
        *error = reason;
    return false;
}

QByteArray Encoded(const QString &path) {
    return QFile::encodeName(path);
}

// The source's place is given up only once the copy stands under the target's name; when the source
// cannot go, the copy goes instead, so the file is never in two places and never in none.
bool RemoveSourceOrCopy(const QString &source, const QString &target, QString *error) {
    if (::unlink(Encoded(source).constData()) == 0)
        return true;
    const int number = errno;
    ::unlink(Encoded(target).constData());
    return Fail(error, number);
}

bool MoveLinkAcross(const QString &source, const QString &target, QString *error) {
    std::array<char, 4096> text{};
    const ssize_t size = ::readlink(Encoded(source).constData(), text.data(), text.size() - 1);
    if (size < 0)
        return Fail(error, errno);
    if (::symlink(text.data(), Encoded(target).constData()) != 0)
        return Fail(error, errno);
    return RemoveSourceOrCopy(source, target, error);
}

bool CopyAcross(const QString &source, const QString &target, QString *error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(error, in.errorString());
    TAtomicFile out(target, TAtomicFile::Target::New);
    if (!out.Open())
        return Fail(error, out.ErrorString());
    QFileDevice &copy = out.Device();
    copy.setPermissions(in.permissions());
    QByteArray buffer(kCopyBufferSize, Qt::Uninitialized);
    for (;;) {
        const qint64 count = in.read(buffer.data(), buffer.size());
        if (count < 0)
            return Fail(error, in.errorString());
        if (count == 0)
            break;
        if (copy.write(buffer.constData(), count) != count)
            return Fail(error, copy.errorString());
    }
    if (!out.Sync())
        return Fail(error, out.ErrorString());
    if (copy.size() != in.size())
        return Fail(error, EIO);
    copy.setFileTime(in.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
    if (!out.Commit())
        return Fail(error, out.ErrorString());
    return RemoveSourceOrCopy(source, target, error);
}

} // namespace

bool MoveFileSafely(const QString &source, const QString &target, QString *error) {
    struct stat status {};
    if (::lstat(Encoded(source).constData(), &status) != 0)
        return Fail(error, errno);
    const int renamed = RenameWithoutReplacing(source, target);
    if (renamed != EXDEV)
        return renamed == 0 || Fail(error, renamed);
    if (S_ISLNK(status.st_mode))
        return MoveLinkAcross(source, target, error);
    if (!S_ISREG(status.st_mode))
        return Fail(error, EXDEV);
    return CopyAcross(source, target, error);
}
