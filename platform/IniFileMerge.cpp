#include "platform/IniFileMerge.h"

#include "platform/AtomicFile.h"
#include "platform/ProgramDir.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Held across one writer's read, change and write of a file: the other copies' writers wait. The lock file
// lies in the runtime folder, not beside the file, where a filing's lock on that folder would meet it. The
// kernel drops the lock when its holder ends, however it ends. A lock file that cannot be made leaves the
// write unlocked rather than not done.
class TIniWriteLock {
public:
    explicit TIniWriteLock(const QString &fileName) {
        const QByteArray hash =
            QCryptographicHash::hash(QFileInfo(fileName).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .left(16);
        const QString path =
            RuntimeFolder() + QStringLiteral("/WinR9_Ini-") + QString::fromLatin1(hash) + QStringLiteral(".lock");
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~TIniWriteLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TIniWriteLock(const TIniWriteLock &) = delete;
    TIniWriteLock &operator=(const TIniWriteLock &) = delete;

private:
    int fd_ = -1;
};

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
    merged.ApplyChanges(IniDocument(base), wanted);
    return merged;
}

std::optional<IniDocument> WriteIniChanges(const QString &fileName, const QByteArray &base, const IniDocument &wanted,
                                           int *error) {
    const TIniWriteLock lock(fileName);
    QByteArray current;
    // Writing over a file that exists but could not be read would lose everything in it.
    errno = 0;
    if (ReadIniFileBytes(fileName, current) == IniFileRead::Unreadable) {
        if (error)
            *error = errno ? errno : EIO;
        return std::nullopt;
    }
    IniDocument written = MergedOver(current, base, wanted);
    if (!WriteFileAtomically(fileName, written.ToBytes(), error))
        return std::nullopt;
    return written;
}
