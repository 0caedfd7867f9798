#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <stdio.h>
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

} // namespace

TAtomicFile::TAtomicFile(const QString &path) : target_(ResolvedTarget(path)) {}

TAtomicFile::~TAtomicFile() {
    Discard();
}

bool TAtomicFile::Open() {
    Discard();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString digits = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), int(kTemporaryDigits),
                                                        16, QLatin1Char('0'));
        temp_.setFileName(target_ + kTemporaryMarker + digits);
        if (temp_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QFileInfo old(target_);
            if (old.isFile())
                temp_.setPermissions(old.permissions());
            return true;
        }
        if (temp_.error() != QFileDevice::OpenError || !QFileInfo::exists(temp_.fileName()))
            return false;
    }
    return false;
}

bool TAtomicFile::Commit() {
    if (!temp_.isOpen())
        return false;
    const bool written = temp_.flush() && temp_.error() == QFileDevice::NoError && ::fdatasync(temp_.handle()) == 0;
    temp_.close();
    if (!written || temp_.error() != QFileDevice::NoError ||
        ::rename(QFile::encodeName(temp_.fileName()).constData(), QFile::encodeName(target_).constData()) != 0) {
        Discard();
        return false;
    }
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
