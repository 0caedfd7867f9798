#include "platform/DiskPath.h"
#include "support/DiskNames.h"
#include "support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names a folder holds on the disk, by the system's own listing.
QStringList NamesOnDisk(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A name joined to a folder is the file of that name in that folder whatever its characters, a ':' first among
// them (Qt's mark of its resources): bytes written through the path stand under the folder's name on the disk
// and nowhere else, and are read back and found through it. The folder as a stored one gives it: absolute, with
// and without its separator, one whose own name begins with ':', none (the working folder) and one of the
// working folder's given relative.
TEST(DiskPath, ANameJoinedToAFolderIsTheFileOfThatFolder) {
    QTemporaryDir root;
    const QString top = root.path() + u'/';
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral(":sub")));
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("plain")));
    const WorkingFolder working(root.path());
    struct Folder {
        const char *what;
        QString folder; // as stored
        QString onDisk; // where its files stand
    };
    const Folder folders[] = {
        {"absolute", top + QStringLiteral("plain"), top + QStringLiteral("plain")},
        {"absolute, with its separator", top + QStringLiteral("plain/"), top + QStringLiteral("plain")},
        {"absolute, its own name beginning with ':'", top + QStringLiteral(":sub"), top + QStringLiteral(":sub")},
        {"none: the working folder", QString(), root.path()},
        {"relative, beginning with ':'", QStringLiteral(":sub"), top + QStringLiteral(":sub")},
        {"relative, beginning with ':', with its separator", QStringLiteral(":sub/"), top + QStringLiteral(":sub")},
    };
    const auto fails = [](const Folder &f, const QString &name) {
        const QString path = PathInFolder(f.folder, name);
        const QByteArray onDisk = QFile::encodeName(f.onDisk + u'/' + name);
        const QByteArray bytes = QFile::encodeName(name);
        bool wrong = false;
        {
            QFile file(path);
            wrong = !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size();
        }
        struct stat standing {};
        wrong = wrong || ::stat(onDisk.constData(), &standing) != 0 || !S_ISREG(standing.st_mode);
        wrong = wrong || !QFileInfo(path).isFile() || NamesOnDisk(f.onDisk).count(name) != 1;
        QFile back(path);
        wrong = wrong || !back.open(QIODevice::ReadOnly) || back.readAll() != bytes;
        ::unlink(onDisk.constData());
        // Nothing lands beside the folder's file: the working folder holds only what the test made.
        wrong =
            wrong || NamesOnDisk(QDir::currentPath()) != QStringList({QStringLiteral(":sub"), QStringLiteral("plain")});
        return wrong;
    };
    DiskNameGenerator names(112);
    for (int i = 0; i < 400; ++i) {
        const QString name = names.Next();
        for (const Folder &f : folders)
            if (fails(f, name)) {
                const QString smallest = SmallestFailing(name, [&](const QString &n) { return fails(f, n); });
                ADD_FAILURE() << f.what << ": the smallest name that fails is \"" << smallest.toStdString()
                              << "\", made " << PathInFolder(f.folder, smallest).toStdString();
                return;
            }
    }
}

// A path itself, as a stored one or a typed one gives it: one that begins with ':' is the working folder's file,
// any other stands as it is.
TEST(DiskPath, APathIsAFileOfTheDiskWhateverItsFirstCharacter) {
    QTemporaryDir root;
    const WorkingFolder working(root.path());
    DiskNameGenerator names(307);
    for (int i = 0; i < 400; ++i) {
        const QString name = names.Next();
        const QString path = DiskPath(name);
        EXPECT_EQ(QFileInfo(path).absoluteFilePath(), root.path() + u'/' + name) << name.toStdString();
        EXPECT_EQ(DiskPath(root.path() + u'/' + name), root.path() + u'/' + name) << name.toStdString();
    }
}

} // namespace
