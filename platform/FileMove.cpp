#include "platform/FileMove.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(QString *error, int number) {
    if (error)
        *error = FileErrorText(number);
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

// A copy renamed in is kept only once its name is on the disk (its folder synced); a move then gives up the
// source's place, so a power cut never keeps the source's removal and loses the copy's name. When the folder
// cannot be synced or the source cannot go, the copy goes instead: a copy reported failed is not there, and a
// moved file is never in two places and never in none.
bool SettleCopy(const QString &source, const QString &target, bool removeSource, QString *error) {
    errno = 0;
    if (SyncFolderOf(target) && (!removeSource || ::unlink(Encoded(source).constData()) == 0))
        return true;
    const int number = errno ? errno : EIO;
    ::unlink(Encoded(target).constData());
    return Fail(error, number);
}

// The link's bytes as they were written, empty when the path is no link.
QByteArray LinkBytes(const QString &link) {
    std::array<char, 4096> text{};
    const ssize_t size = ::readlink(Encoded(link).constData(), text.data(), text.size() - 1);
    return size > 0 ? QByteArray(text.data(), size) : QByteArray();
}

bool MoveLinkAcross(const QString &source, const QString &target, QString *error) {
    const QByteArray text = LinkBytes(source);
    if (text.isEmpty())
        return Fail(error, errno);
    if (::symlink(text.constData(), Encoded(target).constData()) != 0)
        return Fail(error, errno);
    return SettleCopy(source, target, true, error);
}

// Writes the source, with its permissions and time, into the new file's synced temporary, ready to be
// renamed in.
bool WriteCopy(TAtomicFile &out, const QString &source, QString *error) {
    const QFileInfo from(source);
    if (!out.Open())
        return Fail(error, out.ErrorString());
    out.Device().setPermissions(from.permissions());
    if (!out.WriteCopyOf(source))
        return Fail(error, out.ErrorString());
    out.Device().setFileTime(from.lastModified(), QFileDevice::FileModificationTime);
    return true;
}

// Copies a regular file onto a name no file holds, renaming it in only once whole, and settles it.
bool CopyInto(const QString &source, const QString &target, bool removeSource, QString *error) {
    TAtomicFile out(target, TAtomicFile::Target::New);
    return WriteCopy(out, source, error) && (out.Rename() || Fail(error, out.ErrorString())) &&
           SettleCopy(source, target, removeSource, error);
}

} // namespace

bool CopyFileSafely(const QString &source, const QString &target, QString *error) {
    return CopyInto(source, target, false, error);
}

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
    return CopyInto(source, target, true, error);
}

bool ReadLinkText(const QString &link, QString &text) {
    const QByteArray bytes = LinkBytes(link);
    text = QFile::decodeName(bytes);
    return !bytes.isEmpty();
}

bool ReplaceWithLink(const QString &target, const QString &text, QString *error) {
    const QByteArray linked = QFile::encodeName(text);
    if (::symlink(linked.constData(), Encoded(target).constData()) == 0)
        return SyncFolderOf(target) || Fail(error, errno ? errno : EIO);
    if (errno != EEXIST)
        return Fail(error, errno);
    const QString made = AtomicWriteTemporaryName(target);
    if (::symlink(linked.constData(), Encoded(made).constData()) != 0)
        return Fail(error, errno);
    // A folder is never replaced: renaming a link over it fails.
    if (::rename(Encoded(made).constData(), Encoded(target).constData()) != 0) {
        const int number = errno;
        ::unlink(Encoded(made).constData());
        return Fail(error, number);
    }
    return SyncFolderOf(target) || Fail(error, errno ? errno : EIO);
}
