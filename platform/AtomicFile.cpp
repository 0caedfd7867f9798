#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace {

bool IsAsciiUpper(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

bool IsAsciiLower(QChar c) {
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

// The save file's temporary name: six letters drawn from both cases.
bool IsTemporarySuffix(QStringView suffix) {
    if (suffix.size() != 6)
        return false;
    bool lower = false;
    bool laterUpper = false;
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        const QChar c = suffix[i];
        if (!IsAsciiUpper(c) && !IsAsciiLower(c))
            return false;
        lower = lower || IsAsciiLower(c);
        laterUpper = laterUpper || (i > 0 && IsAsciiUpper(c));
    }
    return lower && laterUpper;
}

} // namespace

bool CommitWhenWritten(QSaveFile &file) {
    // An uncommitted save file discards its temporary file when it goes out of scope.
    return file.flush() && ::fsync(file.handle()) == 0 && file.commit();
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && CommitWhenWritten(file);
}

void RemoveAtomicWriteLeftovers(const QString &folder, const QStringList &nameFilters) {
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0 || !IsTemporarySuffix(QStringView(name).mid(dot + 1)))
            continue;
        const QString target = name.left(dot);
        if (QDir::match(nameFilters, target) && QFileInfo(dir.filePath(target)).isFile())
            QFile::remove(dir.filePath(name));
    }
}
