#include "platform/FileMove.h"

#include "support/FileSizeLimit.h"
#include "support/OtherFileSystem.h"
#include "support/PermissionsEnforced.h"
#include "support/TempProgramDir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QStringList Entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Both ends of a move: the source's folder, and the target's on this file system or on another one.
class FileMove : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            other = FolderOnOtherFileSystem(dir.path());
            if (!other)
                GTEST_SKIP() << OtherFileSystemSkipReason();
        } else {
            ASSERT_TRUE(QDir().mkdir(dir.path("to")));
        }
    }
    QString From(const QString &name) const { return dir.path(name); }
    QString To(const QString &name = {}) const { return (other ? other->path() : dir.path("to")) + '/' + name; }

    TempProgramDir dir;
    std::unique_ptr<QTemporaryDir> other;
};

// Small files as well as large ones: a copy of a small file is where a move across file systems used to
// lose it.
TEST_P(FileMove, MovesTheFileWholeWithItsPermissionsAndTime) {
    for (const int size : {0, 100, 20000, 300000}) {
        const QByteArray bytes(size, char('a' + size % 26));
        Write(From("page.html"), bytes);
        ASSERT_TRUE(QFile::setPermissions(From("page.html"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QFileDevice::Permissions permissions = QFile::permissions(From("page.html"));
        const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000);
        {
            QFile file(From("page.html"));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        QString error;
        EXPECT_TRUE(MoveFileSafely(From("page.html"), To("page.html"), &error)) << size << ' ' << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(From("page.html"))) << size;
        EXPECT_EQ(Read(To("page.html")), bytes) << size;
        EXPECT_EQ(QFile::permissions(To("page.html")), permissions) << size;
        EXPECT_EQ(QFileInfo(To("page.html")).lastModified(), time) << size;
        EXPECT_EQ(Entries(To()), QStringList{QStringLiteral("page.html")}) << size;
        ASSERT_TRUE(QFile::remove(To("page.html")));
    }
}

// Nothing is replaced: a file, a folder or a link under the target's name stays, and so does the source.
TEST_P(FileMove, NeverReplacesWhatIsThere) {
    Write(From("page.html"), "new page");
    Write(To("file"), "the user's file");
    ASSERT_TRUE(QDir().mkdir(To("folder")));
    ASSERT_TRUE(QFile::link(To("file"), To("link")));
    ASSERT_TRUE(QFile::link(To("nowhere"), To("dangling")));
    for (const char *name : {"file", "folder", "link", "dangling"}) {
        QString error;
        EXPECT_FALSE(MoveFileSafely(From("page.html"), To(QLatin1String(name)), &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        EXPECT_EQ(Read(From("page.html")), "new page") << name;
    }
    EXPECT_EQ(Read(To("file")), "the user's file");
    EXPECT_EQ(Entries(To()), (QStringList{"dangling", "file", "folder", "link"}));
    EXPECT_EQ(Entries(To("folder")), QStringList());
}

TEST_P(FileMove, AMissingSourceOrTargetFolderMovesNothing) {
    EXPECT_FALSE(MoveFileSafely(From("none.html"), To("none.html")));
    Write(From("page.html"), "page");
    EXPECT_FALSE(MoveFileSafely(From("page.html"), To("missing/page.html")));
    EXPECT_EQ(Read(From("page.html")), "page");
    EXPECT_EQ(Entries(To()), QStringList());
}

// A link is moved as the link, never as the file it points to.
TEST_P(FileMove, ALinkMovesAsALink) {
    Write(From("real.html"), "real");
    ASSERT_TRUE(QFile::link(From("real.html"), From("link.html")));
    ASSERT_TRUE(MoveFileSafely(From("link.html"), To("link.html")));
    EXPECT_FALSE(QFileInfo(From("link.html")).isSymLink());
    EXPECT_TRUE(QFileInfo(To("link.html")).isSymLink());
    EXPECT_EQ(QFileInfo(To("link.html")).symLinkTarget(), From("real.html"));
    EXPECT_EQ(Read(From("real.html")), "real");
}

// A source the program may not remove (its folder write-protected) stays where it was, and no copy of it
// is left at the target.
TEST_P(FileMove, ASourceThatCannotBeRemovedStaysAndLeavesNoCopy) {
    ASSERT_TRUE(QDir().mkdir(From("locked")));
    Write(From("locked/page.html"), "page");
    ASSERT_TRUE(QFile::setPermissions(From("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    bool moved = true;
    RunWithPermissionsEnforced([&] { moved = MoveFileSafely(From("locked/page.html"), To("page.html")); });
    QFile::setPermissions(From("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(moved);
    EXPECT_EQ(Read(From("locked/page.html")), "page");
    EXPECT_EQ(Entries(To()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(SameAndOtherFileSystem, FileMove, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Across" : "Within"; });

// Across file systems a copy that does not fit (a full memory stick, imitated by a file-size limit) fails:
// the source stays whole, and neither the target nor a temporary is left on the other side; a plain copy
// fails the same way.
TEST(FileMoveAcross, ACopyThatDoesNotFitKeepsTheSourceAndLeavesNothing) {
    TempProgramDir dir;
    const auto other = FolderOnOtherFileSystem(dir.path());
    if (!other)
        GTEST_SKIP() << OtherFileSystemSkipReason();
    for (const auto operation : {MoveFileSafely, CopyFileSafely}) {
        for (const int size : {1000, 15000, 100000}) {
            const QByteArray bytes(size, 'p');
            Write(dir.path("page.html"), bytes);
            bool done = true;
            QString error;
            {
                const FileSizeLimit limit(size / 2);
                done = operation(dir.path("page.html"), other->path() + "/page.html", &error);
            }
            EXPECT_FALSE(done) << size;
            EXPECT_FALSE(error.isEmpty()) << size;
            EXPECT_EQ(Read(dir.path("page.html")), bytes) << size;
            EXPECT_EQ(Entries(other->path()), QStringList()) << size;
        }
    }
}

// A folder cannot be copied across by a move: it is refused and stays whole.
TEST(FileMoveAcross, AFolderIsRefused) {
    TempProgramDir dir;
    const auto other = FolderOnOtherFileSystem(dir.path());
    if (!other)
        GTEST_SKIP() << OtherFileSystemSkipReason();
    ASSERT_TRUE(QDir().mkdir(dir.path("Temp1")));
    Write(dir.path("Temp1/cnt0.html"), "contents");
    EXPECT_FALSE(MoveFileSafely(dir.path("Temp1"), other->path() + "/Temp1"));
    EXPECT_EQ(Read(dir.path("Temp1/cnt0.html")), "contents");
    EXPECT_EQ(Entries(other->path()), QStringList());
}

} // namespace
