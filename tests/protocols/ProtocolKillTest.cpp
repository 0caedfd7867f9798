#include "ProtocolEntryFixture.h"

#include "ProtocolLinks.h"

#include "platform/AtomicFile.h"
#include "platform/FileJournal.h"
#include "platform/StartRecovery.h"
#include "platform/StringTable.h"

#include "support/FolderFiles.h"
#include "support/KillEachCall.h"
#include "support/ShimCalls.h"

#include "protocols/PackageWork.h"
#include "protocols/ProtocolFiles.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// Marked names that a start must leave in no folder: write temporaries, kept copies and journals.
std::string MarkedNames(const QString &folder) {
    QStringList marked;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsAtomicWriteTemporary(name) || IsKeptCopy(name) || IsFileJournal(name))
            marked << name;
    return marked.join(u' ').toStdString();
}

int Count(const QByteArray &text, const QByteArray &what) {
    return int(text.count(what));
}

// A picture, under its name or a temporary one of its own.
bool IsPicture(const QString &path) {
    return QFileInfo(path).fileName().contains(QStringLiteral(".jpg"));
}

class ProtocolKillTest : public ProtocolEntryTest {
protected:
    QString Unsaved(const QString &name = {}) const {
        return dir.path(QStringLiteral("Report/UnsavedProtocol/") + name);
    }

    // The start's play-back, then its filing of a protocol left open, as the program starts.
    void Start() {
        ResetProtocol();
        TStartRecovery start;
        start.RecordedFolders();
        for (const QString &folder : ProtocolStartFolders())
            start.Folder(folder);
        InitProtocolFiles();
        CloseProtocol(true);
    }

    // A protocol filed away into Report/UnsavedProtocol and another, of an entry at 10:22:09, left open in the work
    // folder, in a folder of their own.
    void FiledAndLeftOpen() {
        ResetProtocol();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        EntryWithPicture(March15(10, 22, 5));
        CloseProtocol(true);
        ResetProtocol();
        EntryWithPicture(March15(10, 22, 9));
        ResetProtocol();
    }

    // Every entry of the folder's protocols is whole: its list line or contents row, its data and settings
    // sections stand once each, and every link and anchor resolves.
    void ExpectWholeEntries(const QString &folder, const QStringList &anchors, const QString &call) {
        SCOPED_TRACE("killed at " + call.toStdString());
        const QByteArray contents = Read(QDir(folder).filePath("cnt1_1.html"));
        const QStringList data = QDir(folder).entryList({"*_data_1.html"}, QDir::Files);
        const QStringList settings = QDir(folder).entryList({"*_sett_1.html"}, QDir::Files);
        QByteArray sections;
        for (const QString &page : data + settings)
            sections += Read(QDir(folder).filePath(page));
        for (const QString &anchor : anchors) {
            const QByteArray name = "<A NAME=\"" + anchor.toLatin1() + "\"></A>";
            const int rows = Count(contents, "#" + anchor.toLatin1() + "\"><STRONG>");
            EXPECT_LE(rows, 1) << anchor.toStdString();
            EXPECT_EQ(Count(sections, name), 2 * rows) << anchor.toStdString();
        }
        if (QFileInfo::exists(QDir(folder).filePath("cnt1_1.html")))
            ExpectLinksResolve({folder});
        EXPECT_EQ(MarkedNames(folder), "");
    }
};

// The first two entries of a protocol, each with a picture, killed at each of their calls: the start takes
// a half-written entry back (a first entry with the pages and frameset it made), so that every row it
// finds links to a whole section, and files what is left.
TEST_F(ProtocolKillTest, AnEntryKilledAtAnyCallIsTakenBackWholeAtTheStart) {
    const QStringList anchors = {"15.03.13_10:22:05__1", "15.03.13_10:22:09__1"};
    int torn = 0;
    const auto prepare = [&] {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    };
    const TKilledCalls calls = KillAtEachCall(
        QStringLiteral(R9_PROTOCOL_KILL_CHILD), {"entries"}, {dir.path().chopped(1)}, prepare,
        [&](bool killed, const QString &call) {
            const QByteArray contents = Read(Work("cnt1_1.html"));
            torn += killed && contents.contains("<tr align=center>") &&
                    Count(contents, "<tr align=center>") != Count(Read(Work("150313 102205 _data_1.html")), "<A NAME");
            Start();
            ExpectWholeEntries(Unsaved(), anchors, call);
            EXPECT_EQ(Files(Work()), QStringList()) << call.toStdString();
            EXPECT_EQ(MarkedNames(Work()), "") << call.toStdString();
            EXPECT_EQ(MarkedNames(dir.path()), "") << call.toStdString();
            if (!killed)
                EXPECT_EQ(Count(Read(Unsaved("cnt1_1.html")), "<tr align=center>"), 2);
        });
    EXPECT_TRUE(calls.Completed);
    EXPECT_GT(torn, 0) << "no kill fell between an entry's contents row and its data section";
}

// A later entry killed at each of its calls, then another program appending to every page of the protocol before
// the start (two analysers filing into one folder): the entry's journal names the entry (its time, and its anchor,
// which every part of it holds), and the start takes out whatever of the entry stands (unless the entry was
// committed), keeps the other program's bytes, and tells of no page: a kill leaves a page's write whole or not
// begun, so no part of the entry is left.
TEST_F(ProtocolKillTest, AnEntryKilledBeforeAnotherProgramAppendsIsTakenOutUntold) {
    const QByteArray anchor = "15.03.13_10:22:05__1-2\"";
    const QByteArray other = "<P>another program's entry</P>\n";
    int planted = 0;
    const auto prepare = [&] {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        EntryWithPicture(March15(10, 22, 5));
        ResetProtocol();
    };
    const TKilledCalls calls =
        KillAtEachCall(QStringLiteral(R9_PROTOCOL_KILL_CHILD), {"next-entry"}, {dir.path().chopped(1)}, prepare,
                       [&](bool killed, const QString &call) {
                           TJournalText journal;
                           for (const QString &name : QDir(Work()).entryList(QDir::Files | QDir::Hidden))
                               if (IsFileJournal(name))
                                   ASSERT_TRUE(ReadJournalText(Read(Work(name)), journal)) << call.toStdString();
                           if (!killed || journal.Parts.empty())
                               return;
                           ++planted;
                           EXPECT_EQ(journal.Parts.front().Label, QStringLiteral("15.03.13 10:22:05"))
                               << call.toStdString();
                           EXPECT_EQ(journal.Parts.front().Anchor, anchor) << call.toStdString();
                           const QStringList pages = QDir(Work()).entryList({QStringLiteral("*.html")}, QDir::Files);
                           for (const QString &page : pages)
                               dir.write(QStringLiteral("Report/Temp1/") + page, Read(Work(page)) + other);
                           const folder_files::Told told;
                           ResetProtocol();
                           TStartRecovery start;
                           start.RecordedFolders();
                           start.Folder(ReportTempFolder());
                           EXPECT_EQ(told.lines, QStringList()) << call.toStdString();
                           for (const QString &page : pages) {
                               const QByteArray bytes = Read(Work(page));
                               EXPECT_TRUE(journal.Committed || !bytes.contains(anchor))
                                   << page.toStdString() << ", " << call.toStdString();
                               EXPECT_TRUE(bytes.endsWith(other)) << page.toStdString() << ", " << call.toStdString();
                           }
                       });
    EXPECT_TRUE(calls.Completed);
    EXPECT_GT(planted, 0) << "no kill fell after the entry's journal was named";
}

// A picture's journal note carries the size the picture will have: after a kill, a file of another size under
// the picture's name (a later file of that name, not the entry's) is left by the start's roll-back.
TEST_F(ProtocolKillTest, TheStartLeavesAFileOfAnotherSizeUnderAKilledEntrysPictureName) {
    static const QRegularExpression note(QStringLiteral("^created (\\S+\\.jpg) "), QRegularExpression::MultilineOption);
    const QByteArray later = "a later file of that name";
    int planted = 0;
    const auto prepare = [&] {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    };
    const TKilledCalls calls =
        KillAtEachCall(QStringLiteral(R9_PROTOCOL_KILL_CHILD), {"entry"}, {dir.path().chopped(1)}, prepare,
                       [&](bool killed, const QString &call) {
                           QString picture;
                           for (const QString &name : QDir(Work()).entryList(QDir::Files | QDir::Hidden))
                               if (const auto found = note.match(QString::fromLatin1(Read(Work(name))));
                                   killed && IsFileJournal(name) && found.hasMatch())
                                   picture =
                                       QFile::decodeName(QByteArray::fromPercentEncoding(found.captured(1).toLatin1()));
                           if (picture.isEmpty())
                               return;
                           ++planted;
                           QFile::remove(Work(picture));
                           dir.write(QStringLiteral("Report/Temp1/") + picture, later);
                           ResetProtocol();
                           TStartRecovery start;
                           start.RecordedFolders();
                           start.Folder(ReportTempFolder());
                           EXPECT_EQ(Read(Work(picture)), later) << "killed at " << call.toStdString();
                       });
    EXPECT_TRUE(calls.Completed);
    EXPECT_GT(planted, 0) << "no kill fell after a picture's note";
}

// A protocol filed into a folder that holds an earlier one, killed at each call of the filing: the start
// rolls the filing back and files the protocol then, so that each entry stands once, and nothing marked
// stays in either folder.
TEST_F(ProtocolKillTest, AFilingKilledAtAnyCallFilesTheProtocolOnceAtTheStart) {
    const QStringList anchors = {"15.03.13_10:22:05__1", "15.03.13_10:22:09__1"};
    const auto prepare = [&] { FiledAndLeftOpen(); };
    const TKilledCalls calls =
        KillAtEachCall(QStringLiteral(R9_PROTOCOL_KILL_CHILD), {"close"}, {dir.path().chopped(1)}, prepare,
                       [&](bool, const QString &call) {
                           // Cut anywhere, the filing leaves no page of the target with a second name, which
                           // another program entering or filing there would refuse.
                           for (const QString &name : QDir(Unsaved()).entryList({"*.html"}, QDir::Files)) {
                               struct stat status {};
                               ASSERT_EQ(::lstat(QFile::encodeName(Unsaved(name)).constData(), &status), 0);
                               EXPECT_EQ(status.st_nlink, 1u)
                                   << name.toStdString() << " killed at " << call.toStdString();
                           }
                           Start();
                           ExpectWholeEntries(Unsaved(), anchors, call);
                           const QByteArray contents = Read(Unsaved("cnt1_1.html"));
                           for (const QString &anchor : anchors)
                               EXPECT_EQ(Count(contents, "#" + anchor.toLatin1() + "\"><STRONG>"), 1)
                                   << anchor.toStdString() << " killed at " << call.toStdString();
                           EXPECT_EQ(Files(Work()), QStringList()) << call.toStdString();
                           EXPECT_EQ(MarkedNames(dir.path()), "") << call.toStdString();
                       });
    EXPECT_TRUE(calls.Completed);
    EXPECT_GT(calls.Calls.filter(QRegularExpression("^rename")).size(), 2);
}

// A protocol filed away into a folder that holds an earlier one, killed at each call of the filing, then another
// program appending an entry to the list and the contents page there, its bytes beginning as every append of a
// protocol does: the filing's journal names the protocol (its first entry's time and its anchor), and the start takes
// out whatever of the filing stands, keeps the other program's bytes and tells of no page, as no part of the filing
// is left; then it files the protocol once.
TEST_F(ProtocolKillTest, AFilingAwayKilledBeforeAnotherProgramAppendsIsTakenOutUntold) {
    const QByteArray anchor = "15.03.13_10:22:09__1\"";
    const QByteArray other = "<HEAD><META content=\"text/html; charset=windows-1251\" http-equiv=Content-Type></HEAD>\n"
                             "<P>another program's entry</P>\n";
    const QStringList pages = {QStringLiteral("cnt0_1.html"), QStringLiteral("cnt1_1.html")};
    int planted = 0;
    const auto prepare = [&] { FiledAndLeftOpen(); };
    const TKilledCalls calls = KillAtEachCall(
        QStringLiteral(R9_PROTOCOL_KILL_CHILD), {"close"}, {dir.path().chopped(1)}, prepare,
        [&](bool killed, const QString &call) {
            TJournalText journal;
            for (const QString &folder : {dir.path(), Unsaved(), Work()})
                for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                    if (IsFileJournal(name))
                        ASSERT_TRUE(ReadJournalText(Read(QDir(folder).filePath(name)), journal));
            const auto target = std::find_if(journal.Parts.begin(), journal.Parts.end(), [](const TJournalPart &part) {
                return part.Folder.endsWith(QStringLiteral("Report/UnsavedProtocol"));
            });
            if (!killed || target == journal.Parts.end())
                return;
            ++planted;
            EXPECT_EQ(target->Label, QStringLiteral("15.03.13 10:22:09")) << call.toStdString();
            EXPECT_EQ(target->Anchor, anchor) << call.toStdString();
            for (const QString &page : pages)
                dir.write(QStringLiteral("Report/UnsavedProtocol/") + page, Read(Unsaved(page)) + other);
            const folder_files::Told told;
            Start();
            EXPECT_EQ(told.lines, QStringList()) << call.toStdString();
            for (const QString &page : pages)
                EXPECT_EQ(Count(Read(Unsaved(page)), other), 1) << page.toStdString() << ", " << call.toStdString();
            EXPECT_EQ(Count(Read(Unsaved("cnt1_1.html")), "#" + anchor.chopped(1) + "\"><STRONG>"), 1)
                << call.toStdString();
            EXPECT_EQ(MarkedNames(dir.path()), "") << call.toStdString();
        });
    EXPECT_TRUE(calls.Completed);
    EXPECT_GT(planted, 0) << "no kill fell after the filing's journal was written";
}

// A filing that fails keeps the comment it was to give beside the work folder (Report/Temp1.comment), written
// whole under a temporary name and renamed: killed at each call of that write (as a power cut stops it), the start
// leaves no piece of it in any folder, and files the protocol left open under the comment kept, or none.
TEST_F(ProtocolKillTest, AKeptCommentsWriteKilledAtAnyCallLeavesNothingAfterTheStart) {
    const auto prepare = [&] {
        ResetProtocol();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        Entry(March15(10, 22, 5));
        ResetProtocol();
        // A user's file where the folder of the peer's protocols would be: the filing fails, its comment is kept.
        dir.write(QStringLiteral("Report/Remote"), "a user's file");
    };
    const TKilledCalls calls = KillAtEachCall(
        QStringLiteral(R9_PROTOCOL_KILL_CHILD), {QStringLiteral("remote-close")}, {dir.path(QStringLiteral("Report"))},
        prepare, [&](bool, const QString &call) {
            SCOPED_TRACE("killed at " + call.toStdString());
            Start();
            for (const QString &folder : {dir.path(QStringLiteral("Report")), Work(), Unsaved()})
                EXPECT_EQ(MarkedNames(folder), "") << folder.toStdString();
            EXPECT_EQ(ProtocolState, 0) << "the protocol left open not filed at the start";
            const QString filed = Text(Unsaved(QStringLiteral("cnt0_1.html")));
            EXPECT_TRUE(filed.contains(CommentFieldText(LoadStr(452))) || filed.contains(CommentFieldText(QString())));
        });
    EXPECT_TRUE(calls.Completed);
    EXPECT_FALSE(calls.Calls.filter(QStringLiteral("Temp1.comment.~r9-write~")).isEmpty())
        << "no call of the keep's write killed";
}

// The syncs of `entries` entries (`pictures` pictures each) and their filing under the file-call shim, step by
// step: each entry's, then the filing's, told apart by the empty file the child makes before each step.
std::vector<std::vector<TShimCall>> SyncsByStep(const QString &folder, int entries, int pictures = 1) {
    const TShimRun run =
        RunUnderShim(QStringLiteral(R9_PROTOCOL_KILL_CHILD),
                     {QStringLiteral("counted"), QString::number(entries), QString::number(pictures)}, {folder});
    EXPECT_EQ(run.ExitCode, 0);
    std::vector<std::vector<TShimCall>> steps;
    for (const TShimCall &call : run.Calls) {
        if (call.Kind == "open" && call.Path.contains(QStringLiteral("/step-")))
            steps.emplace_back();
        else if (!steps.empty())
            steps.back().push_back(call);
    }
    return steps;
}

int Waits(const std::vector<TShimCall> &step) {
    return int(std::count_if(step.begin(), step.end(), [](const TShimCall &call) {
        return call.Kind == "sync" && call.Function != "sync_file_range";
    }));
}

// What entries and their filing cost the disk, in the calls the file-call shim sees: each entry syncs what it
// wrote (its pages, its picture, their folder, its journal), the filing too, each several files' write-backs
// started before the first wait, and none syncs the whole file system. Every entry after the first syncs as
// often as the one before, and the filing of twenty entries as often as that of two.
TEST_F(ProtocolKillTest, EntriesAndTheirFilingSyncOnlyTheirOwnFilesWhateverTheirCount) {
    std::vector<int> filings;
    for (const int entries : {2, 20}) {
        SCOPED_TRACE(entries);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        const auto steps = SyncsByStep(dir.path().chopped(1), entries);
        ASSERT_EQ(steps.size(), std::size_t(entries) + 1);
        for (std::size_t step = 0; step < steps.size(); ++step) {
            SCOPED_TRACE(step);
            const TSyncFaults faults = SyncFaults(steps[step]);
            EXPECT_EQ(faults.Whole.join(u'\n').toStdString(), "");
            EXPECT_EQ(faults.NotWritten.join(u'\n').toStdString(), "");
            EXPECT_EQ(faults.StartedLate.join(u'\n').toStdString(), "");
            EXPECT_GT(Waits(steps[step]), 0) << "the shim saw no sync";
            if (step > 1 && step < std::size_t(entries)) {
                EXPECT_EQ(Waits(steps[step]), Waits(steps[step - 1]));
            }
        }
        // The entry's picture is among the files it synced.
        const auto &entry = steps[1];
        EXPECT_TRUE(std::any_of(entry.begin(), entry.end(), [](const TShimCall &call) {
            return call.Function == "fdatasync" && IsPicture(call.Path);
        }));
        filings.push_back(Waits(steps.back()));
        EXPECT_EQ(Files(Unsaved()).filter(QStringLiteral(".jpg")).size(), entries);
    }
    EXPECT_EQ(filings[0], filings[1]) << "the filing's syncs grow with its entries";
}

// Each folder the calls made, with what is amiss: a folder whose name was not synced into the folder that holds it
// before a call reached into it (on a file system that writes names out of order, a power cut would take the
// folder with what was committed into it).
QStringList FoldersUsedBeforeTheirNames(const std::vector<TShimCall> &calls, QStringList &made) {
    QStringList faults;
    for (auto call = calls.begin(); call != calls.end(); ++call) {
        if (call->Kind != "mkdir" || call->Result != "0")
            continue;
        made << call->Path;
        const QString above = QFileInfo(call->Path).path();
        const auto synced = std::find_if(call + 1, calls.end(), [&above](const TShimCall &later) {
            return later.Function == "fsync" && later.Path == above;
        });
        const auto reached = std::find_if(call + 1, calls.end(), [&call](const TShimCall &later) {
            return later.Path.startsWith(call->Path + u'/') || later.Second.startsWith(call->Path + u'/');
        });
        if (reached != calls.end() && (synced == calls.end() || synced > reached))
            faults << call->Path + QStringLiteral(" used by ") + reached->Kind + ' ' + reached->Path +
                          QStringLiteral(" before its name was synced");
    }
    return faults;
}

// The folders the program makes to put committed files into: Report and its work folder at a new program
// folder's first entry, Report/UnsavedProtocol at the start's filing of what a run left open, a batch result
// folder not there yet at its first entry. Each one's name is synced into the folder that holds it before
// anything is put into it.
TEST_F(ProtocolKillTest, AFolderMadeForAProtocolHasItsNameOnDiskBeforeAnythingIsCommittedIntoIt) {
    const QString go = dir.path(QStringLiteral("go"));
    const QString results = dir.path(QStringLiteral("out/deep/"));
    const struct {
        const char *what;
        QStringList before; // the child's run that lays out what the watched one starts from
        QStringList watched;
        QStringList made;
    } cases[] = {
        {"first entry", {}, {"entry"}, {dir.path("Report"), Work().chopped(1)}},
        {"start's filing", {"entry"}, {"close"}, {Unsaved().chopped(1)}},
        {"batch entry",
         {},
         {"batch-entries", results, "1", "1", go},
         {dir.path("out"), results.chopped(1)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        dir.write(QStringLiteral("go"), "");
        if (!c.before.isEmpty()) {
            ASSERT_EQ(QProcess::execute(QStringLiteral(R9_PROTOCOL_KILL_CHILD), c.before), 0);
        }
        const TShimRun run = RunUnderShim(QStringLiteral(R9_PROTOCOL_KILL_CHILD), c.watched, {dir.path().chopped(1)});
        ASSERT_EQ(run.ExitCode, 0);
        QStringList made;
        EXPECT_EQ(FoldersUsedBeforeTheirNames(run.Calls, made).join(u'\n').toStdString(), "");
        for (const QString &folder : c.made)
            EXPECT_TRUE(made.contains(folder)) << folder.toStdString() << " not made; made: "
                                               << made.join(u' ').toStdString();
    }
}

// The names the calls made: the files opened for writing and the new names of renames.
void AddMadeNames(const std::vector<TShimCall> &calls, QStringList &known) {
    for (const TShimCall &call : calls)
        known << (call.Kind == "rename" ? call.Second : call.Kind == "open" ? call.Path : QString());
}

// The calls of an entry made before its journal was on disk: the journal stands under its name and its
// folder is synced before any file that stood before the entry (`known`: the names earlier steps made) is
// opened for writing, written, renamed, cut or removed (the journal's own temporary and the folder records
// aside). A picture, a new name the journal notes before it is made (a kill finds it noted), is made before
// that sync, which brings its name to the disk with the journal's; a page the entry makes, once the journal
// stands under its name, is a new name of the folder after the journal's, synced with it.
QStringList ChangedBeforeTheJournal(const std::vector<TShimCall> &entry, const QStringList &known = {}) {
    QStringList changed;
    QString folder; // the journal's, once the journal stands under its name
    bool noted = false;
    QStringList made; // the new names the entry made once its journal stood under its name
    for (const TShimCall &call : entry) {
        if (call.Kind == "rename" && IsFileJournal(QFileInfo(call.Second).fileName()))
            folder = QFileInfo(call.Second).path();
        else if (call.Function == "fsync" && !folder.isEmpty() && call.Path == folder)
            return changed;
        else if (call.Kind == "write" && QFileInfo(call.Path).fileName().startsWith(QStringLiteral(".r9-journal~")))
            noted = true; // a picture's note, appended before the picture is made
        else if (!folder.isEmpty() && call.Kind == "open" && !known.contains(call.Path))
            made << call.Path;
        else if (call.Kind != "sync" && call.Kind != "mkdir" && !call.Path.contains(QStringLiteral("/.r9-journal")) &&
                 !(noted && IsPicture(call.Path)) && !made.contains(call.Path))
            changed << call.Kind + ' ' + call.Path;
    }
    if (folder.isEmpty() || made.isEmpty())
        changed << QStringLiteral("no journal synced into its folder");
    return changed;
}

// The entry's journal is written while the entry draws and encodes its pictures, but no page of the entry that
// stood before changes before the journal is on disk: the first entry (which makes the protocol's pages) and
// the later ones alike.
TEST_F(ProtocolKillTest, NoFileOfAnEntryChangesBeforeItsJournalIsOnDisk) {
    const auto steps = SyncsByStep(dir.path().chopped(1), 3);
    ASSERT_EQ(steps.size(), 4u);
    QStringList known;
    for (std::size_t entry = 0; entry < 3; ++entry) {
        EXPECT_EQ(ChangedBeforeTheJournal(steps[entry], known).join(u'\n').toStdString(), "") << "entry " << entry;
        AddMadeNames(steps[entry], known);
    }
}

// Whether each note the journal took (the pictures' among them, appended after it was begun) is on disk before
// the name it notes can be, and before the first page is touched: every write to the journal is waited on
// before a picture gets its name and before a page is opened or written.
QStringList NotesNotOnDisk(const std::vector<TShimCall> &entry) {
    QStringList faults;
    bool unsynced = false; // a write to the journal not waited on yet
    bool pictures = false;
    for (const TShimCall &call : entry) {
        const QString name = QFileInfo(call.Kind == "rename" ? call.Second : call.Path).fileName();
        const bool journal = name.startsWith(QStringLiteral(".r9-journal~"));
        if (call.Kind == "write" && journal) {
            unsynced = true;
        } else if (call.Function == "fdatasync" && journal) {
            unsynced = false;
        } else if (call.Kind == "rename" && IsPicture(name) && !IsAtomicWriteTemporary(name)) {
            pictures = true;
            if (unsynced)
                faults << "a picture named before its note is on disk: " + name;
        } else if ((call.Kind == "open" || call.Kind == "write") && name.endsWith(QStringLiteral(".html"))) {
            if (unsynced)
                faults << "a page touched before the journal's notes are on disk: " + name;
            break;
        }
    }
    if (!pictures)
        faults << QStringLiteral("no picture named");
    return faults;
}

// What breaks the order a power cut needs in an entry's calls: a file's data waited on before its journal's
// (the journal's temporary), a file of the entry written and not synced before the commit mark (the last
// wait on the journal under its name), a name made (a rename, or an open of a name no earlier step made)
// with no sync of its folder between it and the mark, a wait after the mark. `known`: the names earlier
// steps made; the entry's are added.
QStringList OrderFaults(const std::vector<TShimCall> &entry, QStringList &known) {
    QStringList faults;
    QStringList unsynced;      // files written since their last wait
    QStringList unsyncedNames; // folders with a name made since their last sync
    bool journalSynced = false;
    bool committed = false;
    const auto journal = [](const QString &path) {
        return QFileInfo(path).fileName().startsWith(QStringLiteral(".r9-journal~"));
    };
    std::size_t mark = entry.size(); // the commit mark's wait: the last on the journal under its name
    for (std::size_t i = 0; i < entry.size(); ++i)
        if (entry[i].Function == "fdatasync" && IsFileJournal(QFileInfo(entry[i].Path).fileName()))
            mark = i;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        const TShimCall &call = entry[i];
        const QString name = QFileInfo(call.Path).fileName();
        if (name.startsWith(QStringLiteral(".r9-journals~")))
            continue; // the folder's record, written whole once for every later journal of the folder
        if (call.Kind == "sync" && call.Function != "sync_file_range" && committed)
            faults << "a wait after the commit mark: " + call.Function + ' ' + call.Path;
        if (call.Kind == "open" || call.Kind == "write") {
            if (!journal(call.Path) && !unsynced.contains(call.Path))
                unsynced << call.Path;
            if (call.Kind == "open" && !known.contains(call.Path)) {
                known << call.Path;
                unsyncedNames << QFileInfo(call.Path).path();
            }
        } else if (call.Kind == "rename") {
            // A file renamed keeps what of it is on disk: its data waited on before stays waited on.
            if (unsynced.removeAll(call.Path) > 0 && !journal(call.Second))
                unsynced << call.Second;
            known << call.Second;
            unsyncedNames << QFileInfo(call.Second).path();
        } else if (call.Function == "fdatasync" && journal(call.Path) && IsAtomicWriteTemporary(name)) {
            journalSynced = true;
        } else if (i == mark) {
            for (const QString &file : unsynced)
                faults << "not synced before the commit mark: " + file;
            for (const QString &folder : unsyncedNames)
                faults << "a name made and not synced before the commit mark in " + folder;
            committed = true;
        } else if (call.Function == "fdatasync") {
            // A file still under a temporary name may be synced with the journal: no start takes it for one of
            // the entry's.
            if (!journalSynced && !IsAtomicWriteTemporary(name))
                faults << "synced before the journal: " + call.Path;
            unsynced.removeAll(call.Path);
        } else if (call.Function == "fsync") {
            unsyncedNames.removeAll(call.Path);
        }
    }
    if (!committed)
        faults << QStringLiteral("no commit mark");
    return faults;
}

// An entry with two pictures waits on the disk no more often than the journal's order needs: the journal's
// bytes with the pictures' notes and each picture's bytes, the folder's names (the journal's and the
// pictures'), each page's bytes, the commit mark; the first entry, which makes the protocol's pages, syncs the
// folder's names once, with theirs. The order a power cut needs holds in every entry, and each picture's note
// is on disk before the picture gets its name, so that a start takes back a picture of an entry a power cut
// stopped.
TEST_F(ProtocolKillTest, AnEntryWithTwoPicturesWaitsOnlyAsOftenAsItsJournalsOrderNeeds) {
    const auto steps = SyncsByStep(dir.path().chopped(1), 3, 2);
    ASSERT_EQ(steps.size(), 4u);
    QStringList known;
    for (std::size_t entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE(entry);
        const auto &calls = steps[entry];
        const QStringList before = known;
        EXPECT_EQ(OrderFaults(calls, known).join(u'\n').toStdString(), "");
        EXPECT_EQ(ChangedBeforeTheJournal(calls, before).join(u'\n').toStdString(), "");
        EXPECT_EQ(NotesNotOnDisk(calls).join(u'\n').toStdString(), "");
        const auto pictures = std::count_if(calls.begin(), calls.end(), [](const TShimCall &call) {
            return call.Function == "fdatasync" && IsPicture(call.Path);
        });
        EXPECT_EQ(pictures, 2) << "each picture's data is waited on once";
        // The folder's record with the sync of its name, written once for every later journal of the folder,
        // is not the entry's, nor is the sync of a folder's name the first entry makes.
        std::vector<TShimCall> own;
        bool record = false;
        QStringList madeIn; // the folders that hold a folder made, whose names are synced once
        for (const TShimCall &call : calls) {
            const bool recorded = QFileInfo(call.Path).fileName().startsWith(QStringLiteral(".r9-journals~"));
            if (call.Kind == "mkdir")
                madeIn << QFileInfo(call.Path).path();
            const bool folderMade = call.Function == "fsync" && madeIn.removeOne(call.Path);
            if (!recorded && !(record && call.Function == "fsync") && !folderMade)
                own.push_back(call);
            record = recorded;
        }
        QStringList files; // the pictures and pages written
        for (const TShimCall &call : own) {
            const QString file = call.Kind == "rename" ? call.Second : call.Path;
            if ((call.Kind == "rename" ||
                 (call.Kind == "open" && !IsAtomicWriteTemporary(QFileInfo(file).fileName()))) &&
                !IsFileJournal(QFileInfo(file).fileName()) && !files.contains(file))
                files << file;
        }
        // The journal's bytes, the folder's names, each file's bytes, the commit mark.
        EXPECT_LE(Waits(own), 3 + files.size()) << files.join(u' ').toStdString();
        if (entry > 0)
            EXPECT_LE(Waits(calls), 8);
    }
}

// An entry whose journal cannot be synced at its start, whose files cannot be synced at its end, or whose
// journal cannot take its commit mark (the fault shim fails that one call with EIO) is taken back whole, and
// its results stay ready for another try.
TEST_F(ProtocolKillTest, AnEntryWhoseSyncFailsIsTakenBackWithItsResultsLeftReady) {
    const QString child = QStringLiteral(R9_PROTOCOL_KILL_CHILD);
    const TShimRun clean = RunUnderShim(child, {QStringLiteral("entry")}, {dir.path().chopped(1)});
    ASSERT_EQ(clean.ExitCode, 0) << "the entry stands when nothing fails";
    const QString work = QFileInfo(Work("cnt1_1.html")).path();
    const auto named = [](const TShimCall &call) { return QFileInfo(call.Path).fileName(); };
    struct Case {
        const char *name;
        std::function<bool(const TShimCall &)> is; // the last sync of the clean run that this holds for fails
    };
    const Case cases[] = {
        {"the journal's at its start",
         [&](const TShimCall &call) {
             return call.Function == "fdatasync" && IsAtomicWriteTemporary(named(call)) &&
                    named(call).startsWith(QStringLiteral(".r9-journal~"));
         }},
        {"the picture's", [&](const TShimCall &call) { return IsPicture(call.Path); }},
        {"the data page's",
         [&](const TShimCall &call) { return named(call).endsWith(QStringLiteral("_data_1.html")); }},
        {"the folder's", [&](const TShimCall &call) { return call.Function == "fsync" && call.Path == work; }},
        {"the commit mark's",
         [&](const TShimCall &call) { return call.Function == "fdatasync" && IsFileJournal(named(call)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int number = 0; // the syncs are numbered apart from the other calls
        int chosen = 0;
        for (const TShimCall &call : clean.Calls)
            if (call.Kind == "sync" && ++number && call.Function != "sync_file_range" && c.is(call))
                chosen = number;
        ASSERT_GT(chosen, 0);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("R9_FAULT_KIND"), QStringLiteral("sync"));
        environment.insert(QStringLiteral("R9_FAULT_WHEN"), QString::number(chosen));
        environment.insert(QStringLiteral("R9_FAULT_ERRNO"), QString::number(EIO));
        const TShimRun failed = RunUnderShim(child, {QStringLiteral("entry")}, {dir.path().chopped(1)}, environment);
        EXPECT_EQ(failed.ExitCode, 1) << "1: taken back, the results ready; 3: the results gone";
        EXPECT_EQ(Files(Work()), QStringList()) << "the first entry's pages go with it";
        EXPECT_EQ(MarkedNames(Work()), "");
    }
}

// A batch protocol filed in place (STOP_R9), killed at each call of the filing: after the start's play-back
// either every page holds the comment and the contents table is closed, or no page does and it is open.
TEST_F(ProtocolKillTest, AFilingInPlaceKilledAtAnyCallLeavesNoPageFilledAndAnotherNot) {
    const QString results = dir.path(QStringLiteral("results/"));
    const QByteArray comment = ToCp1251(CommentFieldText(QStringLiteral("SAVE_PRT")));
    // The entries are a program's of their own, ended before the filing: a run's entries stay held open until
    // its own filing, and a program that ended holds nothing.
    const auto prepare = [&] {
        ResetProtocol();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        const QString go = dir.path(QStringLiteral("go"));
        ASSERT_TRUE(QFile(go).open(QIODevice::WriteOnly));
        ASSERT_EQ(QProcess::execute(QStringLiteral(R9_PROTOCOL_KILL_CHILD),
                                    {QStringLiteral("batch-entries"), results, QStringLiteral("2"), QStringLiteral("1"),
                                     go}),
                  0);
    };
    const TKilledCalls calls =
        KillAtEachCall(QStringLiteral(R9_PROTOCOL_KILL_CHILD), {"batch-close", results}, {dir.path().chopped(1)},
                       prepare, [&](bool killed, const QString &call) {
                           SCOPED_TRACE("killed at " + call.toStdString());
                           TStartRecovery().RecordedFolders();
                           const bool closed = Read(results + "cnt1_1.html").endsWith("</table>\n");
                           EXPECT_TRUE(closed || killed);
                           for (const QString &page : {QStringLiteral("cnt0_1.html"), QStringLiteral("cnt1_1.html")}) {
                               const QByteArray bytes = Read(results + page);
                               EXPECT_EQ(bytes.contains(comment), closed) << page.toStdString();
                               EXPECT_EQ(bytes.contains(ToCp1251(ProtocolCommentField())), !closed)
                                   << page.toStdString();
                           }
                           EXPECT_EQ(MarkedNames(results), "");
                       });
    EXPECT_TRUE(calls.Completed);
}

// On a memory stick with a few kilobytes free, STOP_R9 files the protocol in place: the comment fields are
// filled where they stand, and nothing is copied.
TEST_F(ProtocolKillTest, AFilingInPlaceNeedsNoRoomBeyondItsJournal) {
    const QString results = dir.path(QStringLiteral("stick/"));
    QDir().mkpath(results);
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=128k", "tmpfs", results}) != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const std::unique_ptr<const QString, void (*)(const QString *)> unmount(
        &results, [](const QString *folder) { QProcess::execute("umount", {*folder}); });
    BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
    for (const int second : {5, 6, 7, 8})
        EntryWithPicture(March15(10, 22, second));
    // Everything but 8 KB taken: less than copies of the pages would need.
    struct statvfs space {};
    ASSERT_EQ(statvfs(QFile::encodeName(results).constData(), &space), 0);
    const qint64 free = qint64(space.f_bavail) * qint64(space.f_frsize);
    ASSERT_GT(free, 8192);
    QFile filler(results + "filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_EQ(filler.write(QByteArray(free - 8192, 'f')), free - 8192);
    filler.close();
    qint64 pages = 0;
    for (const QString &page : Files(results).filter(".html"))
        pages += QFileInfo(results + page).size();
    ASSERT_GT(pages, 3 * 8192) << "the pages are too small to show it";
    ProtocolComment = QStringLiteral("Кабель 3");
    CloseProtocol(false);
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_TRUE(Text(results + "cnt0_1.html").contains(QStringLiteral("Кабель 3") + QString(51, ' ')));
    EXPECT_TRUE(Text(results + "cnt1_1.html").endsWith(QStringLiteral("</table>\n")));
    EXPECT_EQ(MarkedNames(results), "");
    ExpectLinksResolve({results});
}

} // namespace
