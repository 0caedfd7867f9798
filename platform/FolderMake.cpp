/*
 * Makes a folder and every missing folder above it, outermost first, syncing each new name into
 * its parent before the next is made; true once the path stands as a folder, else false with
 * errno.
 */
#include "platform/FolderMake.h"

#include "platform/DiskSync.h"
#include "platform/MarkedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>

bool MakeFolderPath(const QString &path) {
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    struct stat status {};
    // Climbs only while the name is missing; any other stat error ends the climb and is left for
    // the final check.
    for (QString at = folder; ::stat(EncodedName(at).constData(), &status) != 0 && errno == ENOENT;) {
        missing.prepend(at);
        const QString above = QFileInfo(at).path();
        // At the root, path() gives the same name back, which ends the climb.
        if (above == at)
            break;
        at = above;
    }
    for (const QString &made : missing) {
        // One another copy of the program made meanwhile may not have its name on disk yet either.
        if (::mkdir(EncodedName(made).constData(), 0777) != 0 &&
            (errno != EEXIST || ::stat(EncodedName(made).constData(), &status) != 0 || !S_ISDIR(status.st_mode)))
            return false;
        if (!SyncFolderOf(made))
            return false;
    }
    // Also reached when nothing was missing or the climb stopped on another error: the path must
    // name a folder.
    if (::stat(EncodedName(folder).constData(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}
