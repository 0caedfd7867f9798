#include "platform/FolderMake.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

namespace {

// A path made whole, however much of it stands; a link to a folder stands for the folder; a file in the way
// or a folder that cannot be written into fails with the system's reason.
TEST(FolderMake, MakesWhatIsMissingAndTellsWhatStandsInTheWay) {
    const QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("real")));
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("real"))).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("link"))).constData()),
              0);
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("closed")));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("closed")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool root = ::geteuid() == 0;
    const struct {
        const char *path;
        int error; // 0: made
    } cases[] = {
        {"new", 0},
        {"a/b/c/", 0},
        {"real", 0},
        {"link", 0},
        {"link/under/a/link", 0},
        {"file", ENOTDIR},
        {"file/below", ENOTDIR},
        {"closed/below", root ? 0 : EACCES},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        const bool made = MakeFolderPath(dir.filePath(QString::fromLatin1(c.path)));
        EXPECT_EQ(made, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(QFileInfo(dir.filePath(QString::fromLatin1(c.path))).isDir(), c.error == 0);
    }
}

} // namespace
