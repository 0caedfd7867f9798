/*
 * Builds disk paths from typed or stored names: one beginning with ':' is prefixed with "./", so
 * Qt never reads it as a resource.
 */
#include "platform/DiskPath.h"

QString PathInFolder(const QString &folder, const QString &name) {
    if (name.startsWith(u'/'))
        return name;
    if (folder.isEmpty())
        return DiskPath(name);
    const QString base = DiskPath(folder);
    return base.endsWith(u'/') ? base + name : base + u'/' + name;
}

QString DiskPath(const QString &path) {
    return path.startsWith(u':') ? QStringLiteral("./") + path : path;
}
