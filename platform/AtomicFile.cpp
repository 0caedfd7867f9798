#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The marker between the target's name and eight hexadecimal digits.
constexpr QLatin1String kTemporaryMarker(".~r9-write~");
constexpr qsizetype kTemporaryDigits = 8;

bool IsLowerHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// A symbolic link is kept: the file it points to is replaced.
QString ResolvedTarget(const QString &path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

bool Exists(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

// A new file is made under the name given, even where a link of that name points nowhere.
TAtomicFile::TAtomicFile(const QString &path, Target mode)
    : target_(mode == Target::New ? path : ResolvedTarget(path)), mode_(mode) {}

TAtomicFile::~TAtomicFile() {
    Discard();
}

bool TAtomicFile::Fail(int error) {
    error_ = error;
    Discard();
    return false;
}

QString TAtomicFile::ErrorString() const {
    return QString::fromLocal8Bit(std::strerror(error_));
}

bool TAtomicFile::Open() {
    Discard();
    if (mode_ == Target::New && Exists(target_))
        return Fail(EEXIST);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString digits = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), int(kTemporaryDigits),
                                                        16, QLatin1Char('0'));
        temp_.setFileName(target_ + kTemporaryMarker + digits);
        errno = 0;
        if (temp_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QFileInfo old(target_);
            if (mode_ == Target::Replace && old.isFile())
                temp_.setPermissions(old.permissions());
            return true;
        }
        const int error = errno ? errno : EIO;
        if (temp_.error() != QFileDevice::OpenError || !QFileInfo::exists(temp_.fileName())) {
            temp_.setFileName(QString());
            return Fail(error);
        }
    }
    temp_.setFileName(QString());
    return Fail(EEXIST);
}

bool TAtomicFile::Sync() {
    if (!temp_.isOpen())
        return false;
    errno = 0;
    if (temp_.flush() && temp_.error() == QFileDevice::NoError && ::fdatasync(temp_.handle()) == 0)
        return true;
    return Fail(errno ? errno : EIO);
}

bool TAtomicFile::Commit() {
    if (!Sync())
        return false;
    const QString temporary = temp_.fileName();
    int error = 0;
    if (mode_ == Target::New)
        error = RenameWithoutReplacing(temporary, target_);
    else if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target_).constData()) != 0)
        error = errno;
    if (error != 0)
        return Fail(error);
    temp_.close();
    temp_.setFileName(QString());
    return true;
}

void TAtomicFile::Discard() {
    if (temp_.fileName().isEmpty())
        return;
    temp_.close();
    QFile::remove(temp_.fileName());
    temp_.setFileName(QString());
}

bool WriteFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write) {
    TAtomicFile file(path);
    return file.Open() && write(file.Device()) && file.Commit();
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes) {
    return WriteFileAtomically(path, [&](QIODevice &file) { return file.write(bytes) == bytes.size(); });
}

int RenameWithoutReplacing(const QString &from, const QString &to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot refuse by itself: the name is looked at first.
    if (Exists(to))
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

bool IsAtomicWriteTemporary(const QString &fileName) {
    const qsizetype at = fileName.size() - kTemporaryDigits - kTemporaryMarker.size();
    if (at <= 0 || QStringView(fileName).mid(at, kTemporaryMarker.size()) != kTemporaryMarker)
        return false;
    for (qsizetype i = fileName.size() - kTemporaryDigits; i < fileName.size(); ++i)
        if (!IsLowerHexDigit(fileName[i]))
            return false;
    return true;
}

void RemoveAtomicWriteLeftovers(const QString &folder) {
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (IsAtomicWriteTemporary(name))
            QFile::remove(dir.filePath(name));
}
