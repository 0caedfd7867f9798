#include "platform/FileSet.h"

#include "platform/FileJournalText.h"

#include "support/PermissionsEnforced.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <random>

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

namespace {

// A name of `bytes` bytes in the folder's encoding, of ASCII letters and two-byte Cyrillic ones drawn by `random`.
QString NameOfBytes(std::mt19937 &random, qsizetype bytes) {
    QString name;
    qsizetype used = 0;
    while (used < bytes) {
        const bool cyrillic = bytes - used >= 2 && random() % 3 == 0;
        name += cyrillic ? QChar(u'а' + char16_t(random() % 32)) : QChar(u'a' + char16_t(random() % 26));
        used += cyrillic ? 2 : 1;
    }
    return name;
}

} // namespace

// A file replaced keeps its old self under a longer name until the set is in place. Where the folder does not
// take that name, the set fails on that file, and taking it back gives every file its old self and leaves nothing
// behind: no journal waits for a start for what never changed.
TEST(FileSetNames, AFileWhoseKeptNameTheFolderDoesNotTakeFailsTheSetAndLeavesEveryFileAsItWas) {
    TempProgramDir dir;
    const QString folder = dir.path("long");
    ASSERT_TRUE(QDir().mkpath(folder));
    const qsizetype longest = LongestName(folder);
    ASSERT_GT(longest, 40);
    std::mt19937 random(255);
    for (int run = 0; run < 120; ++run) {
        const qsizetype bytes = longest - qsizetype(random() % 40);
        const QString name = NameOfBytes(random, bytes);
        SCOPED_TRACE(bytes);
        const QString path = folder + u'/' + name;
        dir.write(QStringLiteral("long/") + name, "old long");
        dir.write(QStringLiteral("long/short"), "old short");
        const QStringList before = FolderEntries(folder);
        const bool keptFits = QFile::encodeName(QFileInfo(KeptCopyName(path)).fileName()).size() <= longest;
        {
            TFileSet files;
            ASSERT_TRUE(files.Stage(folder + QStringLiteral("/short"), "new short"));
            ASSERT_TRUE(files.StageCopy(path, dir.path("long/short"), TAtomicFile::Target::Own));
            ASSERT_EQ(files.Commit(), keptFits);
            if (!keptFits) {
                EXPECT_EQ(files.FailedPath(), path);
                EXPECT_EQ(files.TakeBack(), QStringList());
            }
        }
        EXPECT_EQ(FolderEntries(folder), before);
        EXPECT_EQ(ReadOrMissing(path), keptFits ? "old short" : "old long");
        EXPECT_EQ(ReadOrMissing(folder + QStringLiteral("/short")), keptFits ? "new short" : "old short");
        ASSERT_TRUE(QFile::remove(path));
    }
}
