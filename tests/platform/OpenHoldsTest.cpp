#include "platform/OpenHolds.h"
#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

// Protocol anchors as entries name them ("dd.mm.yy_hh:mm:ss_<remote>_<n>", a suffix for a second entry of one
// second), from their parts: `count` of them, from `first` on.
QList<QByteArray> HoldAnchors(int first, int count) {
    QList<QByteArray> anchors;
    for (int i = first; i < first + count; ++i) {
        const QByteArray time = QByteArray::number(10 + i % 18) + '.' + QByteArray::number(10 + i % 3) + ".26_" +
                                QByteArray::number(10 + i % 14) + ':' + QByteArray::number(10 + i % 50) + ':' +
                                QByteArray::number(10 + (i / 7) % 50) + '_';
        anchors << time + (i % 5 == 0 ? "REMOTE_R9" : "") + '_' + QByteArray::number(1 + i % 3) +
                       (i % 11 == 0 ? "-2" : "");
    }
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
    return anchors;
}

// Run as a child of the test below (R9_OPEN_HOLDS_CHILD names the folder): holds the first half of the anchors,
// says so by a file, and waits to be killed.
TEST(OpenHoldsChild, HoldsUntilKilled) {
    const QString folder = qEnvironmentVariable("R9_OPEN_HOLDS_CHILD");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by OpenHolds.AHoldIsSeenByAnotherProcessUntilItsHolderEnds";
    const QList<QByteArray> anchors = HoldAnchors(0, 400);
    for (const QByteArray &anchor : anchors.mid(0, anchors.size() / 2))
        ASSERT_EQ(HoldOpen(folder, anchor), 0);
    // One held and let go again: another process finds it free.
    ASSERT_EQ(HoldOpen(folder, "let go"), 0);
    ReleaseOpen(folder, "let go");
    QFile(QDir(folder).filePath(QStringLiteral("holding"))).open(QIODevice::WriteOnly);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

bool HeldByAnother(const QString &folder, const QByteArray &anchor) {
    bool held = false;
    EXPECT_EQ(OpenHeldElsewhere(folder, anchor, held), 0) << anchor.toStdString();
    return held;
}

// What another process holds open in a folder is seen held from here, name by name, and free once that process is
// killed; what this process holds itself is never another's; the folder's own lock is taken beside the holds, as they
// lie on a file of their own.
TEST(OpenHolds, AHoldIsSeenByAnotherProcessUntilItsHolderEnds) {
    const QTemporaryDir dir;
    const QList<QByteArray> anchors = HoldAnchors(0, 400);
    const QList<QByteArray> held = anchors.mid(0, anchors.size() / 2);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("R9_OPEN_HOLDS_CHILD"), dir.path());
    child.setProcessEnvironment(environment);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=OpenHoldsChild.HoldsUntilKilled")});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!QFile::exists(dir.filePath(QStringLiteral("holding"))) && child.state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("holding")))) << child.readAll().toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QLatin1String(kOpenHoldsName))).isFile());
    for (const QByteArray &anchor : held)
        EXPECT_TRUE(HeldByAnother(dir.path(), anchor)) << anchor.toStdString();
    int falselyHeld = 0;
    for (const QByteArray &anchor : anchors.mid(held.size()))
        falselyHeld += HeldByAnother(dir.path(), anchor) ? 1 : 0;
    EXPECT_EQ(falselyHeld, 0);
    EXPECT_FALSE(HeldByAnother(dir.path(), "let go"));
    // This process's own holds are its own: not another's, and they do not keep the folder's lock.
    ASSERT_EQ(HoldOpen(dir.path(), anchors.back()), 0);
    EXPECT_FALSE(HeldByAnother(dir.path(), anchors.back()));
    {
        const TFileLock lock(dir.path(), TFileLock::Kind::Folder);
        EXPECT_TRUE(lock.Held()) << lock.Error();
    }
    child.kill();
    child.waitForFinished(60000);
    for (const QByteArray &anchor : held)
        EXPECT_FALSE(HeldByAnother(dir.path(), anchor)) << anchor.toStdString();
    ReleaseOpen(dir.path(), anchors.back());
}

// A folder where the holds' file cannot be had (not there, or something that is no lock file under its name) answers
// with the error, never with "free".
TEST(OpenHolds, AFolderWhoseHoldsCannotBeToldAnswersWithTheError) {
    const QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(kOpenHoldsName)));
    bool held = true;
    EXPECT_NE(OpenHeldElsewhere(dir.path(), "anchor", held), 0);
    EXPECT_FALSE(held);
    EXPECT_NE(HoldOpen(dir.path(), "anchor"), 0);
}

// A folder where no program ever held a name holds none, and is left without the holds' file; one made anew under the
// same name is held on afresh, seen by another process.
TEST(OpenHolds, AFolderNeverHeldInHoldsNothingAndAFolderMadeAnewIsHeldAfresh) {
    const QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("results"));
    ASSERT_TRUE(QDir().mkpath(folder));
    bool held = true;
    EXPECT_EQ(OpenHeldElsewhere(folder, "anchor", held), 0);
    EXPECT_FALSE(held);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QLatin1String(kOpenHoldsName))));
    EXPECT_EQ(OpenHeldElsewhere(dir.filePath(QStringLiteral("missing")), "anchor", held), 0);
    EXPECT_FALSE(held);
    ASSERT_EQ(HoldOpen(folder, "anchor"), 0);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(HoldOpen(folder, "anchor"), 0);
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QLatin1String(kOpenHoldsName))).isFile());
    ReleaseOpen(folder, "anchor");
}

} // namespace
