#include "platform/FileSet.h"

#include "support/PermissionsEnforced.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList FolderEntries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ReadOrMissing(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool GiveToAnotherUser(const QString &path) {
    constexpr uid_t otherUser = 4321;
    return ::chown(QFile::encodeName(path).constData(), otherUser, otherUser) == 0;
}

// Every kind of change of a set, and a rename that fails after all of them: in a folder with the sticky bit a
// file of another user cannot be replaced. The file replaced first belongs to another user too, so that it is
// kept as a copy (no hard link to another user's file), the next one as a hard link.
class FileSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir.path("plain")));
        ASSERT_TRUE(QDir().mkpath(dir.path("sticky")));
        for (const auto &[name, bytes] : before)
            dir.write(name, bytes);
        if (!GiveToAnotherUser(dir.path("plain/foreign")) || !GiveToAnotherUser(dir.path("sticky/last")) ||
            !GiveToAnotherUser(dir.path("sticky")))
            GTEST_SKIP() << "giving a file to another user needs root";
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path("sticky")).constData(), 01777), 0);
    }

    // Stages every change; the sticky folder's file last, when `withLast`.
    void StageAll(TFileSet &files, bool withLast) {
        ASSERT_TRUE(files.WriteNew(dir.path("plain/picture"), "picture"));
        ASSERT_TRUE(files.Stage(dir.path("plain/foreign"), "new foreign"));
        ASSERT_TRUE(files.Stage(dir.path("plain/own"), "new own"));
        files.StageRemoval(dir.path("plain/gone"));
        ASSERT_TRUE(files.Stage(dir.path("plain/fresh"), "fresh", TAtomicFile::Target::New));
        ASSERT_TRUE(files.StageCopy(dir.path("plain/copied"), dir.path("source")));
        ASSERT_TRUE(files.StageMove(dir.path("plain/moved"), dir.path("moving")));
        files.RemoveWhenCommitted(dir.path("moving"));
        if (withLast)
            ASSERT_TRUE(files.Stage(dir.path("sticky/last"), "new last"));
    }

    TempProgramDir dir;
    const std::map<QString, QByteArray> before = {
        {"plain/foreign", "old foreign"}, {"plain/own", "old own"},    {"plain/gone", "old gone"},
        {"plain/copied", "old copied"},   {"sticky/last", "old last"}, {"source", "copied source"},
        {"moving", "moved picture"},
    };
};

TEST_F(FileSetTest, ARenameFailingPartWayGivesEveryFileBackItsOldSelf) {
    {
        const PermissionsEnforced enforced;
        TFileSet files;
        StageAll(files, true);
        EXPECT_FALSE(files.Commit());
        EXPECT_EQ(files.FailedPath(), dir.path("sticky/last"));
        EXPECT_EQ(files.TakeBack(), QStringList());
    }
    for (const auto &[name, bytes] : before)
        EXPECT_EQ(ReadOrMissing(dir.path(name)), bytes) << name.toStdString();
    EXPECT_EQ(FolderEntries(dir.path("plain")), (QStringList{"copied", "foreign", "gone", "own"}));
    EXPECT_EQ(FolderEntries(dir.path("sticky")), QStringList{"last"});
}

TEST_F(FileSetTest, ACommittedSetChangesEveryFileAndLeavesNothingElse) {
    {
        const PermissionsEnforced enforced;
        TFileSet files;
        StageAll(files, false);
        EXPECT_TRUE(files.Commit());
        EXPECT_EQ(files.TakeBack(), QStringList()) << "a committed set has nothing to take back";
    }
    EXPECT_EQ(FolderEntries(dir.path("plain")), (QStringList{"copied", "foreign", "fresh", "moved", "own", "picture"}));
    EXPECT_EQ(ReadOrMissing(dir.path("plain/moved")), "moved picture");
    EXPECT_EQ(ReadOrMissing(dir.path("moving")), "<missing>");
    EXPECT_EQ(ReadOrMissing(dir.path("plain/foreign")), "new foreign");
    EXPECT_EQ(ReadOrMissing(dir.path("plain/own")), "new own");
    EXPECT_EQ(ReadOrMissing(dir.path("plain/fresh")), "fresh");
    EXPECT_EQ(ReadOrMissing(dir.path("plain/copied")), "copied source");
    EXPECT_EQ(ReadOrMissing(dir.path("plain/picture")), "picture");
}

// A set that goes without a commit takes back the new files written in at once, and leaves no temporary.
TEST_F(FileSetTest, ASetNotCommittedLeavesEveryFolderAsItWas) {
    {
        TFileSet files;
        StageAll(files, true);
    }
    for (const auto &[name, bytes] : before)
        EXPECT_EQ(ReadOrMissing(dir.path(name)), bytes) << name.toStdString();
    EXPECT_EQ(FolderEntries(dir.path("plain")), (QStringList{"copied", "foreign", "gone", "own"}));
    EXPECT_EQ(FolderEntries(dir.path("sticky")), QStringList{"last"});
}

} // namespace
