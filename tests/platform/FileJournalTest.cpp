#include "platform/FileJournal.h"
#include "platform/AtomicFile.h"
#include "platform/FileFailure.h"
#include "platform/StartRecovery.h"

#include "support/FolderFiles.h"
#include "support/QStringPrinting.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace file_journal_test {

using namespace folder_files;

QString JournalIn(const QString &folder) {
    const QStringList names = QDir(folder).entryList({QStringLiteral(".r9-journal~*")}, QDir::Files | QDir::Hidden);
    return names.size() == 1 ? names.first() : QString();
}

// A journal of a real change (a file replaced with its old self kept, a page appended to, a file made, and a
// picture noted after the journal was written) left by a kill, then cut at each of its bytes: a cut in what
// Begin wrote is damage, and the start plays none of it back, keeps the journal and tells it; a cut in what
// was appended after (the picture's note) only loses that note, and the change is rolled back whole.
TEST(FileJournalTest, AJournalCutAtAnyByteIsPlayedBackWholeOrNotAtAll) {
    const TempProgramDir dir;
    const QString folder = dir.path("set");
    const TFiles before = {{"a.html", "old a"}, {"b.html", "old b"}};
    Lay(folder, before);
    const QDir set(folder);
    const QString kept = KeptCopyName(set.filePath("a.html"));
    QByteArray journal;
    QString name;
    qsizetype checked = 0;
    {
        TFileJournal changes(folder);
        changes.NoteReplaced(set.filePath("a.html"), kept);
        changes.NoteLength(set.filePath("b.html"), 5);
        ASSERT_TRUE(changes.AddAppended(set.filePath("b.html"), " and more"));
        changes.NoteCreated(set.filePath("c.html"), 5);
        ASSERT_TRUE(changes.Begin());
        name = JournalIn(folder);
        checked = QFileInfo(set.filePath(name)).size();
        ASSERT_TRUE(changes.AddCreated(set.filePath("d.jpg"), 7));
        ASSERT_EQ(::link(QFile::encodeName(set.filePath("a.html")), QFile::encodeName(kept)), 0);
        QFile::remove(set.filePath("a.html"));
        Write(set.filePath("a.html"), "new a");
        Write(set.filePath("b.html"), "old b and more");
        Write(set.filePath("c.html"), "new c");
        Write(set.filePath("d.jpg"), "picture");
        journal = dir.read("set/" + name);
    } // killed: the journal stays
    const TFiles changed = Files(folder);
    ASSERT_GT(checked, 0);
    ASSERT_GT(journal.size(), checked);
    for (qsizetype cut = 0; cut <= journal.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(journal.size()));
        TFiles left = changed;
        left[name] = journal.left(cut);
        Lay(folder, left);
        const Told told;
        TStartRecovery().Folder(folder);
        TFiles now = Files(folder);
        if (cut < checked) {
            EXPECT_EQ(now, left) << "played back in part";
            EXPECT_EQ(told.lines, QStringList{"Файл не принят и оставлен как есть " + set.filePath(name)});
            continue;
        }
        // The picture whose note was cut stays behind, named by no page.
        const bool pictureNoted = cut == journal.size();
        EXPECT_EQ(now.erase(QStringLiteral("d.jpg")), pictureNoted ? 0u : 1u);
        EXPECT_EQ(now, before);
        EXPECT_EQ(told.lines, QStringList());
    }
}

// A journal played long after its change (its folder out of reach meanwhile) removes a file it noted as made
// only while that file is of the size the change made it: a later file of the name, of another size, stays.
TEST(FileJournalTest, AStaleJournalLeavesALaterFileOfTheNameAlone) {
    const TempProgramDir dir;
    const QString folder = dir.path("set");
    Lay(folder, {});
    for (const QByteArray &standing : {QByteArray("new c"), QByteArray("a later file, longer")}) {
        {
            TFileJournal changes(folder);
            changes.NoteCreated(folder + "/c.html", 5);
            ASSERT_TRUE(changes.Begin());
        } // killed
        Write(folder + "/c.html", standing);
        TStartRecovery().Folder(folder);
        const TFiles expected = standing.size() == 5 ? TFiles() : TFiles{{"c.html", standing}};
        EXPECT_EQ(Files(folder), expected);
    }
}

// Where a power cut on a file system whose rename across folders is no single step left a moved file under both
// of its names, the play-back puts it back in one place: its old name keeps it.
TEST(FileJournalTest, AMoveLeftUnderBothNamesIsPutBackInOnePlace) {
    const TempProgramDir dir;
    const QString work = dir.path("work");
    const QString target = dir.path("target");
    Lay(work, {{"p.jpg", "picture"}});
    Lay(target, {});
    {
        TFileJournal move(target);
        move.NoteMoved(target + "/p.jpg", work + "/p.jpg");
        ASSERT_TRUE(move.Begin());
        ASSERT_EQ(::link(QFile::encodeName(work + "/p.jpg"), QFile::encodeName(target + "/p.jpg")), 0);
    } // killed half-way through the move
    TStartRecovery().RecordedFolders();
    EXPECT_EQ(Files(work), (TFiles{{"p.jpg", "picture"}}));
    EXPECT_EQ(Files(target), TFiles());
    EXPECT_EQ(Files(dir.path()).count("p.jpg"), 0u);
}

// A change refused before it wrote (the program may not write one of its pages: another user's in a shared
// folder, a write-protected one, one with a second link) is rolled back, by the change itself and by a start
// alike, without opening for writing what holds its old length or bytes already: every name is back, the
// journal goes, and nothing is told.
TEST(FileJournalTest, APageThatHoldsWhatItHeldIsBackWithoutBeingWritten) {
    struct TCase {
        const char *What;
        std::function<void(const QString &path)> Protect;
    };
    const TCase cases[] = {
        {"another user's page",
         [](const QString &path) { ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0); }},
        {"a page with a second link",
         [](const QString &path) {
             ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".link").constData()), 0);
         }},
        {"a write-protected page",
         [](const QString &path) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0); }},
    };
    for (const TCase &protect : cases) {
        for (const bool byStart : {false, true}) {
            SCOPED_TRACE(std::string(protect.What) + (byStart ? ", by a start" : ", by the change"));
            if (::geteuid() != 0 && QByteArray(protect.What).startsWith("another"))
                continue; // giving a file to another user needs root
            const TempProgramDir dir;
            const QString folder = dir.path("shared");
            Lay(folder, {{"cnt1_1.html", "contents"}, {"_Start_1.html", "frames"}, {"cnt0_1.html", "list"}});
            for (const char *page : {"cnt1_1.html", "_Start_1.html", "cnt0_1.html"})
                protect.Protect(QDir(folder).filePath(page));
            const TFiles before = Files(folder);
            const Told told;
            {
                TFileJournal journal(folder);
                journal.NoteLength(QDir(folder).filePath("cnt1_1.html"), 8);
                journal.NoteLength(QDir(folder).filePath("_Start_1.html"), 6);
                journal.NoteBytes(QDir(folder).filePath("cnt0_1.html"), 0, "li", "LI");
                journal.NoteLength(QDir(folder).filePath("new.html"), -1);
                for (const char *page : {"cnt1_1.html", "_Start_1.html", "new.html"})
                    ASSERT_TRUE(journal.AddAppended(QDir(folder).filePath(page), "an entry"));
                ASSERT_TRUE(journal.Begin());
                if (!byStart) {
                    EXPECT_EQ(journal.RollBack(), QStringList());
                }
            }
            if (byStart) {
                TStartRecovery start;
                EXPECT_TRUE(start.Folder(folder));
            }
            EXPECT_EQ(JournalIn(folder), QString()) << "the journal goes";
            EXPECT_EQ(Files(folder), before);
            EXPECT_EQ(told.lines, QStringList());
        }
    }
}

// The start tells a journal it cannot play back once, however many ways it comes to its folder (its record,
// the schedule's result folder, the last protocol folder), lists that folder once, and keeps its record.
// A record naming a file, or nothing a path, goes and is told; a record whose folder is gone (a stick pulled
// out) stays, untold.
TEST(FileJournalTest, TheStartTellsOnceAndTidiesTheFolderRecords) {
    const TempProgramDir dir;
    const QString results = dir.path("results");
    Lay(results, {{".r9-journal~0badf00d", "r9-journal 2\ndamaged\n"}});
    ASSERT_TRUE(RecordFolderForStart(results));
    Write(dir.path("a file"), "a user's file");
    ASSERT_TRUE(RecordFolderForStart(dir.path("a file")));
    ASSERT_TRUE(RecordFolderForStart(dir.path("gone")));
    Write(dir.path(FolderRecordName("/x")), "not a path");
    const Told told;
    TStartRecovery start;
    start.RecordedFolders();
    EXPECT_FALSE(start.Folder(results + "/"));
    EXPECT_FALSE(start.Folder(dir.path("results/../results")));
    QStringList expected{"Не могу открыть файл " + dir.path("a file"),
                         "Не могу открыть файл " + dir.path(FolderRecordName("/x")),
                         "Файл не принят и оставлен как есть " + results + "/.r9-journal~0badf00d"};
    expected.sort();
    QStringList lines = told.lines;
    lines.sort();
    EXPECT_EQ(lines, expected);
    QStringList records;
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        if (IsFolderRecord(name))
            records << name;
    records.sort();
    QStringList kept{FolderRecordName(results), FolderRecordName(dir.path("gone"))};
    kept.sort();
    EXPECT_EQ(records, kept);
}

// A writer holds its folder's record from the moment it looks at it until its journal is renamed in: a start
// of another copy in that moment never removes the record, so the writer's journal is found by the next
// start should the writer be killed.
TEST(FileJournalTest, ARecordHeldByAWriterStays) {
    const TempProgramDir dir;
    const QString folder = dir.path("set");
    Lay(folder, {{"a.html", "old"}});
    const int held = HoldFolderRecord(folder);
    ASSERT_GE(held, 0);
    const auto startElsewhere = [] {
        const pid_t child = ::fork();
        if (child == 0) {
            TStartRecovery().RecordedFolders();
            _exit(0);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status);
    };
    ASSERT_TRUE(startElsewhere());
    EXPECT_TRUE(QFile::exists(dir.path(FolderRecordName(folder))));
    ::close(held);
    ASSERT_TRUE(startElsewhere());
    EXPECT_FALSE(QFile::exists(dir.path(FolderRecordName(folder))));
}

// A shared drop folder (sticky, as drop folders are) where another user left a journal of the program's current
// format with a correct check line, naming this user's pages: the start of this user's program, run as that
// user, plays back none of it, and tells it once, with what may be done. So for that user's temporary, and for
// that user's file under the name of a kept copy that this user's own journal names (this journal is played
// back: the kept copy is taken for gone), and for that user's files under names this user's journal made or
// moved a file to (later files of those names). This user's own journal and temporary are played back and
// removed.
TEST(FileJournalTest, AnotherUsersJournalKeptCopyAndTemporaryInASharedFolderAreLeftAloneAndTold) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "running the start as two other users needs root and setpriv";
    constexpr uid_t user = 65534;  // the program's user
    constexpr uid_t other = 65533; // another account writing into the same folder
    const TempProgramDir dir;
    const QString shared = dir.path("shared");
    const QString program = dir.path("program");
    const auto own = [](const QString &path, uid_t owner, mode_t mode) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    own(dir.path(), 0, 0755);
    QDir().mkpath(program);
    own(program, user, 0755);
    Lay(shared, {});
    own(shared, 0, 01777);
    const QDir folder(shared);
    const QString keptOfE = KeptCopyName(folder.filePath("e.html"));
    const QString othersTemporary = AtomicWriteTemporaryName(folder.filePath("f.html"));
    const QString ownTemporary = AtomicWriteTemporaryName(folder.filePath("g.html"));
    const auto journal = [](std::vector<TJournalNote> notes) {
        std::vector<TJournalPart> parts(1);
        parts.front().Notes = std::move(notes);
        return JournalText(parts, false);
    };
    using Kind = TJournalNote::Kind;
    const TFiles users = {
        {"a.html", "a page"},
        {"b.html", "b page"},
        {"c.html", "c page"},
        {"e.html", "e page"},
        {QFileInfo(ownTemporary).fileName(), "left by a kill"},
        {".r9-journal~0000000a", journal({{Kind::Replaced, "e.html", QFileInfo(keptOfE).fileName(), -1, -1, {}},
                                          {Kind::Created, "h.html", {}, -1, -1, {}},
                                          {Kind::Length, "i.html", {}, -1, -1, {}},
                                          {Kind::Moved, "j.jpg", "gone.jpg", -1, -1, {}}})}};
    const TFiles others = {{".r9-journal~0000000b", journal({{Kind::Bytes, "a.html", {}, -1, 0, "<script>"},
                                                             {Kind::Length, "b.html", {}, -1, 0, {}},
                                                             {Kind::Created, "c.html", {}, -1, -1, {}}})},
                           {QFileInfo(keptOfE).fileName(), "<script>"},
                           {QFileInfo(othersTemporary).fileName(), "another user's write"},
                           // Later files of names this user's journal made or moved to: that user's, and they stay.
                           {"h.html", "made later"},
                           {"i.html", "made later"},
                           {"j.jpg", "made later"}};
    for (const auto &[files, owner] : {std::pair{users, user}, std::pair{others, other}}) {
        for (const auto &[name, bytes] : files) {
            Write(folder.filePath(name), bytes);
            own(folder.filePath(name), owner, 0644);
        }
    }
    // A journal of that user's whose writer runs (it holds its lock) is not told either.
    const QString running = folder.filePath(".r9-journal~0000000c");
    Write(running, journal({{Kind::Length, "b.html", {}, -1, 0, {}}}));
    own(running, other, 0644);
    const int writer = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    // The start as the program's user, the folder given twice, once by another spelling: told once all the same.
    const auto startOnce = [&] {
        QProcess start;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("R9_PROGRAM_DIR"), program);
        start.setProcessEnvironment(environment);
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(setpriv, {QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                              QStringLiteral("--clear-groups"), QStringLiteral(R9_START_RECOVERY_CHILD), shared,
                              shared + QStringLiteral("/.")});
        EXPECT_TRUE(start.waitForFinished(120000));
        EXPECT_EQ(start.exitCode(), 0);
        QStringList told = QString::fromUtf8(start.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        told.sort();
        return told;
    };
    const QStringList told = startOnce();
    // Another user's journal and temporary stay until that user removes them: the first start tells whose they
    // are and who may remove them, a later start tells them no more.
    const struct passwd *owner = ::getpwuid(other);
    const QString othersText = QStringLiteral("Файл пользователя %1 не принят и оставлен как есть; удалить его из "
                                              "этой папки может только его владелец или администратор: ")
                                   .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(other));
    QStringList expected{othersText + folder.filePath(".r9-journal~0000000b"), othersText + othersTemporary,
                         "Файл не принят и оставлен как есть " + keptOfE};
    expected.sort();
    EXPECT_EQ(told, expected);
    EXPECT_EQ(startOnce(), QStringList());
    ::close(writer);
    TFiles after = users;
    after.erase(QFileInfo(ownTemporary).fileName());
    after.erase(".r9-journal~0000000a");
    after.insert(others.begin(), others.end());
    after[".r9-journal~0000000c"] = journal({{Kind::Length, "b.html", {}, -1, 0, {}}});
    EXPECT_EQ(Files(shared), after);
}

} // namespace file_journal_test
