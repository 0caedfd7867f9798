#include "platform/StartRecovery.h"
#include "platform/AtomicFile.h"
#include "platform/FileFailure.h"
#include "platform/FileJournal.h"

#include "support/QStringPrinting.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace start_recovery_test {

constexpr uid_t kOtherUser = 65533;

// What stands in a folder: each name with its kind and, for a file, its bytes; a link with where it leads.
std::map<QString, QString> Snapshot(const QString &folder) {
    std::map<QString, QString> found;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = QDir(folder).filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        QFile file(path);
        found[name] = S_ISLNK(status.st_mode)          ? "link to " + QFile::symLinkTarget(path)
                      : S_ISDIR(status.st_mode)        ? QStringLiteral("folder")
                      : file.open(QIODevice::ReadOnly) ? "file " + QString::fromUtf8(file.readAll())
                                                       : QStringLiteral("unreadable");
    }
    return found;
}

// The program folder remembers the other users' files its starts told of, so that each is told once for good.
// Whatever stands under the memory's name (a link to a user's document, a link leading nowhere, a folder,
// another user's file, this user's file with a second name) stays as it is, and nothing it leads to is
// written or made: it is told once, like the other user's file, and neither is told again at the next starts.
// Only where every name the memory may take is taken so are both told again at each start.
TEST(StartRecoveryTest, WhatStandsUnderTheMemoryOfOtherUsersFilesIsLeftAloneAndToldOnce) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const QString memory = QStringLiteral(".r9-told~others");
    struct TCase {
        const char *What;
        std::function<void(const QString &path, const QString &outside)> Plant;
        bool EveryNameTaken = false;
    };
    const auto link = [](const QString &path, const QString &to) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(path).constData()), 0);
    };
    const TCase cases[] = {
        {"a link to a user's document",
         [&](const QString &path, const QString &outside) { link(path, outside + "/document.txt"); }},
        {"a link leading nowhere",
         [&](const QString &path, const QString &outside) { link(path, outside + "/nothing.txt"); }},
        {"a folder", [](const QString &path, const QString &) { ASSERT_TRUE(QDir().mkdir(path)); }},
        {"another user's file",
         [](const QString &path, const QString &) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("that user's lines\n");
             file.close();
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
         }},
        {"a file with a second name",
         [](const QString &path, const QString &outside) {
             ASSERT_EQ(
                 ::link(QFile::encodeName(outside + "/document.txt").constData(), QFile::encodeName(path).constData()),
                 0);
         }},
        {"links under every name",
         [&](const QString &path, const QString &outside) {
             for (const QString &name : {path, path + "~2", path + "~3"})
                 link(name, outside + "/document.txt");
         },
         true},
    };
    const struct passwd *owner = ::getpwuid(kOtherUser);
    const QString othersText = QStringLiteral("Файл пользователя %1 не принят и оставлен как есть; удалить его из "
                                              "этой папки может только его владелец или администратор: ")
                                   .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(kOtherUser));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TempProgramDir dir;
        const QTemporaryDir outside;
        {
            QFile document(outside.filePath("document.txt"));
            ASSERT_TRUE(document.open(QIODevice::WriteOnly));
            document.write("a user's document\n");
        }
        // Another user's temporary in the program folder, which only its owner may remove.
        const QString temporary = AtomicWriteTemporaryName(dir.path("page.html"));
        {
            QFile file(temporary);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("another user's write");
        }
        ASSERT_EQ(::chown(QFile::encodeName(temporary).constData(), kOtherUser, kOtherUser), 0);
        c.Plant(dir.path(memory), outside.path());
        const auto outsideBefore = Snapshot(outside.path());
        const QString inTheWay = Snapshot(dir.path()).at(memory);
        const QString inTheWayText = QByteArray(c.What).startsWith("another")
                                         ? othersText
                                         : QStringLiteral("Файл не принят и оставлен как есть ");
        QStringList toldFirst{othersText + temporary, inTheWayText + dir.path(memory)};
        if (c.EveryNameTaken)
            toldFirst << inTheWayText + dir.path(memory + "~2") << inTheWayText + dir.path(memory + "~3");
        toldFirst.sort();
        for (int start = 0; start < 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start + 1));
            QStringList told;
            SetFileFailureTeller([&](const QString &text, const QString &name, int) { told << text + u' ' + name; });
            TStartRecovery().RecordedFolders();
            SetFileFailureTeller({});
            told.sort();
            EXPECT_EQ(told, start == 0 || c.EveryNameTaken ? toldFirst : QStringList());
            EXPECT_EQ(Snapshot(outside.path()), outsideBefore);
            EXPECT_EQ(Snapshot(dir.path()).at(memory), inTheWay);
            EXPECT_TRUE(QFile::exists(temporary));
        }
    }
}

// A cut change of a shared folder (an append with its journal) whose lock the start cannot have (something that is no
// lock file under its name) is left for later, told once. Before the program writes there, the play-back is tried
// again: while the lock still cannot be had the write is refused, naming the lock file, and nothing is told twice;
// once it can, the cut change is taken out first and the write may go on. A folder with nothing left waiting, or
// never waiting, holds up no write.
TEST(StartRecoveryTest, AJournalLeftForLaterIsPlayedBackBeforeTheNextWriteThere) {
    const TempProgramDir dir;
    const QTemporaryDir shared;
    const QString page = shared.filePath("cnt1_1.html");
    const QString lock = shared.filePath(".r9-lock");
    const QByteArray before = "<HEAD>the page as it was</HEAD>\n";
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    {
        // Cut after its append: the journal stays, neither finished nor taken back.
        const QByteArray appended = "<tr>a cut entry's row</tr>\n";
        TFileJournal journal(shared.path());
        journal.NoteLength(page, before.size());
        ASSERT_TRUE(journal.AddAppended(page, appended));
        ASSERT_TRUE(journal.Begin());
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(appended);
    }
    ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(lock).constData()), 0);
    QStringList told;
    SetFileFailureTeller([&](const QString &text, const QString &name, int) { told << text + u' ' + name; });
    EXPECT_FALSE(TStartRecovery().Folder(shared.path()));
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.front().startsWith(QStringLiteral("Прерванная запись в папке будет убрана")))
        << told.front().toStdString();
    told.clear();
    QString failed;
    EXPECT_EQ(PlayBackBeforeWrite(dir.path(), failed), 0) << "another folder waits for nothing";
    EXPECT_EQ(PlayBackBeforeWrite(shared.path(), failed), ENOTSUP);
    EXPECT_EQ(failed, lock);
    EXPECT_EQ(told, QStringList()) << "told once, by the start";
    EXPECT_NE(Snapshot(shared.path()).at("cnt1_1.html"), "file " + QString::fromUtf8(before));
    ASSERT_TRUE(QFile::remove(lock));
    EXPECT_EQ(PlayBackBeforeWrite(shared.path(), failed), 0);
    SetFileFailureTeller({});
    EXPECT_EQ(told, QStringList());
    const auto after = Snapshot(shared.path());
    EXPECT_EQ(after.at("cnt1_1.html"), "file " + QString::fromUtf8(before)) << "the cut change taken out";
    for (const auto &[name, what] : after)
        EXPECT_FALSE(name.startsWith(QStringLiteral(".r9-journal"))) << name.toStdString();
    // Nothing waits there any longer: the next write is not held up, even with the lock out of reach again.
    ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(lock).constData()), 0);
    EXPECT_EQ(PlayBackBeforeWrite(shared.path(), failed), 0);
}

} // namespace start_recovery_test
