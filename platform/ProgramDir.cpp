/*
 * Finds the program folder from R9_PROGRAM_DIR if set, else the running application's folder, else
 * the folder of the executable behind /proc/self/exe, always ending it in a slash; the
 * settings-file test builds on it.
 */
#include "platform/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString WithSlash(QString folder) {
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QString ExecutablePath() {
    // canonicalFilePath follows the link to the real executable, and gives an empty string when it
    // cannot.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

QString ProgramDir() {
    const QByteArray overridden = qgetenv("R9_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return WithSlash(QDir(QString::fromLocal8Bit(overridden)).absolutePath());
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    return WithSlash(QFileInfo(ExecutablePath()).absolutePath());
}

bool IsProgramSettingsFile(const QString &fileName) {
    const QString own = QFileInfo(ProgramDir() + QStringLiteral("R9.ini")).absoluteFilePath();
    // An empty name is refused first; both sides are made absolute, so a relative name still
    // matches.
    return !fileName.isEmpty() && QFileInfo(fileName).absoluteFilePath() == own;
}

QString ProgramFileName() {
    return QFileInfo(ExecutablePath()).fileName();
}

QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Also falls back when a runtime folder is named but does not exist.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder;
}
