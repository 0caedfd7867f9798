#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <vector>

// Where a file the user chose may stand, seen from the folder a configuration, a scenario or a results file keeps
// such paths relative to: in that folder, in a sub-folder of it, in a folder whose name differs from it only in
// case, in a folder whose path holds the folder's whole text in its middle, and on another root (the shared
// memory file system where there is one). Every place but the folder's own has a file of the same name in the
// folder itself, which a path cut or folded to a bare name would load in its place without a word.
struct StoredPlace {
    const char *what;
    QString path;
    bool decoyBeside; // a file of the same name stands in the folder itself
};

// Another root for the places: a folder of its own, removed with the object.
class OtherRoot {
public:
    OtherRoot() : dir_(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/r9-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/r9-XXXXXX")) {}
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// `folder` absolute with its '/' at the end, `scratch` a folder of the test's own, `name` the file's name.
inline std::vector<StoredPlace> StoredPlaces(const QString &folder, const QString &scratch, const OtherRoot &other,
                                             const QString &name) {
    const QString bare = folder.chopped(1);
    const qsizetype slash = bare.lastIndexOf(u'/');
    const QString last = bare.mid(slash + 1);
    const QString otherCase = bare.left(slash + 1) + (last.toUpper() != last ? last.toUpper() : last.toLower());
    return {
        {"in the folder", folder + name, false},
        {"in a sub-folder", folder + QStringLiteral("sub/") + name, true},
        {"in a folder differing only in case", otherCase + u'/' + name, true},
        {"in a folder whose path holds the folder's in its middle", scratch + QStringLiteral("/copy") + folder + name,
         true},
        {"on another root", other.path() + u'/' + name, true},
    };
}

// A file of these bytes under the path, its folders made.
inline void PlantFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
