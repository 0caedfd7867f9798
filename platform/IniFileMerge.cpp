#include "platform/IniFileMerge.h"

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/ProgramDir.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>


namespace {

// Held across one writer's read, change and write of a file: the other copies' writers wait. The lock file
// lies in the runtime folder, not beside the file, where a filing's lock on that folder would meet it. A lock
// file that cannot be made leaves the write unlocked rather than not done.
QString IniLockPath(const QString &fileName) {
    const QByteArray hash =
        QCryptographicHash::hash(QFileInfo(fileName).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return RuntimeFolder() + QStringLiteral("/WinR9_Ini-") + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

} // namespace

IniFileRead ReadIniFileBytes(const QString &fileName, QByteArray &bytes) {
    bytes.clear();
    QFile file(fileName);
    if (!file.exists())
        return IniFileRead::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return IniFileRead::Unreadable;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? IniFileRead::Loaded : IniFileRead::Unreadable;
}

IniDocument MergedOver(const QByteArray &current, const QByteArray &base, const IniDocument &wanted) {
    if (current == base)
        return wanted;
    IniDocument merged(current);
    merged.AllowUtf8(wanted.Utf8Allowed());
    merged.ApplyChanges(IniDocument(base), wanted);
    return merged;
}

std::optional<IniDocument> WriteIniChanges(const QString &fileName, const QByteArray &base, const IniDocument &wanted,
                                           int *error, QByteArray *bytes) {
    const TFileLock lock(IniLockPath(fileName), TFileLock::Kind::LockFile);
    QByteArray current;
    // Writing over a file that exists but could not be read would lose everything in it.
    errno = 0;
    if (ReadIniFileBytes(fileName, current) == IniFileRead::Unreadable) {
        if (error)
            *error = errno ? errno : EIO;
        return std::nullopt;
    }
    IniDocument written = MergedOver(current, base, wanted);
    const QByteArray text = written.ToBytes();
    if (!WriteFileAtomically(fileName, text, error))
        return std::nullopt;
    if (bytes)
        *bytes = text;
    return written;
}
