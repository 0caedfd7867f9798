/*
 * Finds a file ignoring letter case: the DiskPath form of the name when that is a file, else the
 * first same-named entry of its folder in name order (hidden ones included), else empty.
 */
#include "chartlib/FileNameCase.h"

#include "platform/DiskPath.h"

#include <QDir>
#include <QFileInfo>

QString FindFileIgnoringCase(const QString &asked) {
    const QString path = DiskPath(asked);
    const QFileInfo info(path);
    if (info.isFile())
        return path;
    const QString name = info.fileName();
    if (name.isEmpty())
        return {};
    const QDir folder = info.dir();
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return PathInFolder(folder.path(), entry);
    return {};
}
