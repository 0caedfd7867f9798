#include "platform/FileFailure.h"
#include "platform/FileJournal.h"
#include "platform/FileLock.h"
#include "platform/StartRecovery.h"

#include "support/FolderFiles.h"
#include "support/QStringPrinting.h"
#include "support/ShimCalls.h"
#include "support/TempProgramDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// A change cut off by a kill in a folder another program appends to (two analysers filing into one result
// folder): the start takes back what the change wrote, and only that, whatever the other program wrote since.
namespace file_journal_shared_page_test {

using namespace folder_files;

QString LeftText(const QString &path) {
    return QStringLiteral("Файл оставлен как есть: после прерванной записи в него писала другая программа; "
                          "проверьте, не осталось ли в нём части этой записи: ") +
           path;
}

// Rows as a protocol's pages hold them, each naming an anchor of its own.
QByteArray Rows(const char *who, int count) {
    QByteArray rows;
    for (int n = 0; n < count; ++n)
        rows +=
            "<tr><td><A href=\"data.html#" + QByteArray(who) + QByteArray::number(n) + "\">" + who + "</A></td></tr>\n";
    return rows;
}

const QByteArray kHead = "<META content=\"text/html; charset=windows-1251\" http-equiv=Content-Type>\n";
const QByteArray kOwn = Rows("own", 3);         // what the change appends
const QByteArray kLater = Rows("later", 2);     // what another program appends after the kill
const QByteArray kLong = Rows("own-long", 300); // an append longer than a page of the file's cache

// The case's page after the change's kill and the other program's writes, and after the start.
struct TCase {
    const char *What;
    QByteArray Before; // the page before the change (empty: the change makes it)
    QByteArray Appended;
    QByteArray Killed; // the page as the kill and the later writer left it
    QByteArray After;
    bool Told;
};

// The change's journal left by a kill, its length note and append noted as the entry and the filing note them,
// with the page as the case leaves it; then a start.
TEST(FileJournalSharedPageTest, TheStartTakesOutOnlyTheChangesOwnBytes) {
    const qsizetype cut = 4096 - kHead.size(); // where the first cache page of the file ends within kLong
    const TCase cases[] = {
        {"the page ends with the change's bytes", kHead, kOwn, kHead + kOwn, kHead, false},
        {"the page grown past them", kHead, kOwn, kHead + kOwn + kLater, kHead + kLater, false},
        {"the change's bytes altered", kHead, kOwn, kHead + Rows("own", 2) + Rows("0wn", 1) + kLater,
         kHead + Rows("own", 2) + Rows("0wn", 1) + kLater, true},
        {"the write never reached the page, another one did", kHead, kOwn, kHead + kLater, kHead + kLater, false},
        {"the write never reached the page", kHead, kOwn, kHead, kHead, false},
        {"the write never reached the page, the same bytes standing before it", kHead + kOwn, kOwn,
         kHead + kOwn + kLater, kHead + kOwn + kLater, false},
        {"a long write cut at a cache page", kHead, kLong, kHead + kLong.left(cut), kHead, false},
        {"a long write cut at a cache page, another one after it", kHead, kLong, kHead + kLong.left(cut) + kLater,
         kHead + kLater, false},
        {"a long write cut elsewhere, another one after it", kHead, kLong, kHead + kLong.left(cut - 1) + kLater,
         kHead + kLong.left(cut - 1) + kLater, true},
        {"a page the change made, holding its bytes", {}, kHead + kOwn, kHead + kOwn, {}, false},
        {"a page the change made, another one appended after",
         {},
         kHead + kOwn,
         kHead + kOwn + kHead + kLater,
         kHead + kLater,
         false},
        {"a page the change made empty, another one wrote it", {}, kHead + kOwn, kHead + kLater, kHead + kLater, true},
        {"a page the change made empty", {}, kHead + kOwn, QByteArray(""), {}, false},
    };
    for (const TCase &c : cases) {
        for (const bool noteAfterBegin : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (noteAfterBegin ? ", the append noted after Begin" : ""));
            const TempProgramDir dir;
            const QString folder = dir.path("shared");
            const QString page = folder + "/cnt1_1.html";
            Lay(folder, {{".r9-lock", {}}, {"other.html", "another page"}});
            if (!c.Before.isEmpty())
                Write(page, c.Before);
            {
                TFileJournal journal(folder);
                journal.NoteLength(page, c.Before.isEmpty() ? -1 : c.Before.size());
                if (!noteAfterBegin) {
                    ASSERT_TRUE(journal.AddAppended(page, c.Appended));
                }
                ASSERT_TRUE(journal.Begin());
                if (noteAfterBegin) {
                    ASSERT_TRUE(journal.AddAppended(page, c.Appended));
                }
            } // killed
            if (!c.Killed.isNull())
                Write(page, c.Killed);
            const Told told;
            EXPECT_TRUE(TStartRecovery().Folder(folder));
            TFiles expected{{".r9-lock", {}}, {"other.html", "another page"}};
            if (!c.After.isNull())
                expected[QStringLiteral("cnt1_1.html")] = c.After;
            EXPECT_EQ(Files(folder), expected);
            EXPECT_EQ(told.lines, c.Told ? QStringList{LeftText(page)} : QStringList());
        }
    }
}

// A field a filing overwrote in place gets its old bytes back where it holds the filing's; where another program
// wrote its own there meanwhile, they stay, told.
TEST(FileJournalSharedPageTest, AFieldGetsItsOldBytesBackOnlyWhereItHoldsTheChangesOwn) {
    const QByteArray old = "<NOBR/NOBR>     ";
    const QByteArray own = "cable 3, pair 2 ";
    const QByteArray others = "cable 9, pair 9 ";
    for (const bool overwritten : {false, true}) {
        SCOPED_TRACE(overwritten ? "another program's field" : "the change's field");
        const TempProgramDir dir;
        const QString folder = dir.path("shared");
        const QString page = folder + "/cnt0_1.html";
        Lay(folder, {{"cnt0_1.html", kHead + old + kLater}});
        {
            TFileJournal journal(folder);
            journal.NoteBytes(page, kHead.size(), old, own);
            ASSERT_TRUE(journal.Begin());
        }
        Write(page, kHead + (overwritten ? others : own) + kLater);
        const Told told;
        EXPECT_TRUE(TStartRecovery().Folder(folder));
        EXPECT_EQ(Files(folder), (TFiles{{"cnt0_1.html", kHead + (overwritten ? others : old) + kLater}}));
        EXPECT_EQ(told.lines, overwritten ? QStringList{LeftText(page)} : QStringList());
    }
}

// A journal the program before this one left (format 2) knows only the page's length before the append and the
// field's old bytes: it is played back as that program played it, the page cut back to that length, the field
// given its old bytes.
TEST(FileJournalSharedPageTest, AJournalOfTheProgramBeforeIsPlayedBackAsItPlayedIt) {
    const TempProgramDir dir;
    const QString folder = dir.path("shared");
    const QByteArray journal = "r9-journal 2\nlength cnt1_1.html " + QByteArray::number(kHead.size()) +
                               "\nbytes cnt0_1.html 0 " + QByteArray("old").toHex() + "\n";
    const QByteArray check = QCryptographicHash::hash(journal, QCryptographicHash::Sha256).toHex().left(16);
    Lay(folder, {{".r9-journal~0000000a", journal + "check 3 " + check + "\n"},
                 {"cnt1_1.html", kHead + kOwn + kLater},
                 {"cnt0_1.html", "new list"}});
    const Told told;
    EXPECT_TRUE(TStartRecovery().Folder(folder));
    EXPECT_EQ(Files(folder), (TFiles{{"cnt1_1.html", kHead}, {"cnt0_1.html", "old list"}}));
    EXPECT_EQ(told.lines, QStringList());
}

// A page a filing replaced whole (its old self kept, the new one put in its place) gets its old self back only
// where it holds the filing's page still: where another program appended to it since, the old self gets those
// bytes after it; where it holds anything else, it stays as it is, told. A journal of the program before knows
// nothing of the page put there: the old self goes back, as that program put it back.
TEST(FileJournalSharedPageTest, APageReplacedWholeGetsItsOldSelfBackWithWhatAnotherProgramAppendedSince) {
    const QByteArray old = kHead + Rows("earlier", 2);
    const QByteArray staged = old + kOwn; // the filing's page: the old one with the filed protocol after it
    struct TReplacedCase {
        const char *What;
        bool Noted; // the journal notes the page put in the name's place
        QByteArray Killed;
        QByteArray After;
        bool Told;
    };
    const TReplacedCase cases[] = {
        {"the name holds the filing's page", true, staged, old, false},
        {"another program appended to it", true, staged + kLater, old + kLater, false},
        {"the name holds another page", true, kHead + kLater, kHead + kLater, true},
        {"the filing never reached the name", true, old, old, false},
        {"a journal without the page's note", false, staged + kLater, old, false},
    };
    for (const TReplacedCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TempProgramDir dir;
        const QString folder = dir.path("shared");
        const QString page = folder + "/cnt1_1.html";
        const QString kept = page + ".~r9-kept~0000abcd";
        Lay(folder, {{".r9-lock", {}}, {"cnt1_1.html", c.Killed}, {"cnt1_1.html.~r9-kept~0000abcd", old}});
        {
            TFileJournal journal(folder);
            if (c.Noted)
                journal.NoteReplaced(page, kept, staged.size(), JournalChecksum(staged));
            else
                journal.NoteReplaced(page, kept);
            ASSERT_TRUE(journal.Begin());
        } // killed
        const Told told;
        EXPECT_TRUE(TStartRecovery().Folder(folder));
        EXPECT_EQ(Files(folder), (TFiles{{".r9-lock", {}}, {"cnt1_1.html", c.After}}));
        EXPECT_EQ(told.lines, c.Told ? QStringList{LeftText(page)} : QStringList());
    }
}

// A frameset a cut entry or filing made stays where another program's protocol entered under it since keeps the
// pages it leads to standing; with nothing of another's in them, it goes with them.
TEST(FileJournalSharedPageTest, AFramesetACutChangeMadeStaysWhereAnotherProtocolReliesOnIt) {
    const QByteArray frameset = "<FRAMESET cols=25%,*>\n<FRAME src=\"cnt0_1.html\"><FRAME src=\"cnt1_1.html\">\n";
    const QByteArray own = kHead + kOwn;
    for (const bool filing : {false, true}) {
        for (const bool entered : {false, true}) {
            SCOPED_TRACE(std::string(filing ? "a filing" : "an entry") +
                         (entered ? ", another program entered since" : ", nothing entered since"));
            const TempProgramDir dir;
            const QString folder = dir.path("shared");
            const QString start = folder + "/_Start_1.html";
            const QString list = folder + "/cnt0_1.html";
            const QString contents = folder + "/cnt1_1.html";
            Lay(folder, {{".r9-lock", {}}});
            {
                TFileJournal journal(folder);
                if (filing) {
                    // The filing makes its pages whole (staged, then renamed in).
                    journal.NoteCreated(start, frameset.size(), {list, contents});
                    journal.NoteCreated(list, own.size());
                    journal.NoteCreated(contents, own.size());
                    ASSERT_TRUE(journal.Begin());
                } else {
                    journal.NoteLength(start, -1, {list, contents});
                    journal.NoteLength(list, -1);
                    journal.NoteLength(contents, -1);
                    ASSERT_TRUE(journal.Begin());
                    ASSERT_TRUE(journal.AddAppended(start, frameset));
                    ASSERT_TRUE(journal.AddAppended(list, own));
                    ASSERT_TRUE(journal.AddAppended(contents, own));
                }
            } // killed
            const QByteArray later = entered ? kHead + kLater : QByteArray();
            Write(start, frameset);
            Write(list, own + later);
            Write(contents, own + later);
            const Told told;
            EXPECT_TRUE(TStartRecovery().Folder(folder));
            TFiles expected{{".r9-lock", {}}};
            // A page the filing made whole is a later file of its name once another program appended to it.
            const QByteArray left = filing ? own + later : later;
            if (entered)
                expected.insert({{"_Start_1.html", frameset}, {"cnt0_1.html", left}, {"cnt1_1.html", left}});
            EXPECT_EQ(Files(folder), expected);
            EXPECT_EQ(told.lines, QStringList());
        }
    }
}

// Entries appending to one page in turn, each cut by a kill after its journal was written (its write having
// reached `Written` of its bytes, -1: all) or standing, and then another program's entry after them all: the
// journals, played in every order, each take out their own bytes, wherever the others' play-back left them, and
// nothing else.
struct TTurn {
    const char *Who; // the entry's rows, each naming an anchor of the entry's own
    int Rows;
    bool Cut;
    qsizetype Written = -1;
};

TEST(FileJournalSharedPageTest, CutChangesOfOnePageEachTakeOutTheirOwnBytesWhicheverIsPlayedFirst) {
    const qsizetype aCut = 4096 - kHead.size();                       // where a cache page of the file ends within
    const qsizetype bCut = 4096 - kHead.size() - Rows("a", 3).size(); // a's long rows, and within b's after a's
    const struct {
        const char *What;
        std::vector<TTurn> Turns;
    } cases[] = {
        {"a and b cut", {{"a", 3, true}, {"b", 2, true}}},
        {"a cut twice, b's entry between", {{"a", 3, true}, {"b", 2, false}, {"a-2", 3, true}}},
        {"a, b and a again cut", {{"a", 3, true}, {"b", 2, true}, {"a-2", 3, true}}},
        {"a cut at a cache page, b cut after it", {{"a", 300, true, aCut}, {"b", 2, true}}},
        {"b cut at a cache page after a", {{"a", 3, true}, {"b", 300, true, bCut}}},
        {"a cut, b's entry after it, a's second entry standing", {{"a", 3, true}, {"b", 2, false}, {"a-2", 3, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const TempProgramDir dir;
        const QString folder = dir.path("shared");
        const QString page = folder + "/cnt1_1.html";
        Lay(folder, {{".r9-lock", {}}, {"cnt1_1.html", kHead}});
        QByteArray written = kHead;
        QByteArray after = kHead;
        std::vector<QByteArray> journals;
        for (const TTurn &turn : c.Turns) {
            const QByteArray bytes = Rows(turn.Who, turn.Rows);
            if (turn.Cut) {
                {
                    TFileJournal journal(folder);
                    journal.NoteEntry(turn.Who, "#" + QByteArray(turn.Who) + "0\"");
                    journal.NoteLength(page, written.size());
                    ASSERT_TRUE(journal.Begin());
                    ASSERT_TRUE(journal.AddAppended(page, bytes));
                } // killed
                const QString name =
                    QDir(folder).entryList({QStringLiteral(".r9-journal~*")}, QDir::Files | QDir::Hidden).value(0);
                ASSERT_FALSE(name.isEmpty());
                journals.push_back(Files(folder)[name]);
                QFile::remove(QDir(folder).filePath(name));
            } else {
                after += bytes;
            }
            written += turn.Written < 0 ? bytes : bytes.left(turn.Written);
        }
        written += kLater;
        after += kLater;
        std::vector<std::size_t> order(journals.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        do {
            std::string played = "played:";
            TFiles left{{".r9-lock", {}}, {"cnt1_1.html", written}};
            for (std::size_t turn = 0; turn < order.size(); ++turn) {
                // The start plays a folder's journals in the order of their names.
                left[QStringLiteral(".r9-journal~0000000%1").arg(turn)] = journals[order[turn]];
                played += ' ' + std::to_string(order[turn]);
            }
            SCOPED_TRACE(played);
            Lay(folder, left);
            const Told told;
            EXPECT_TRUE(TStartRecovery().Folder(folder));
            EXPECT_EQ(Files(folder), (TFiles{{".r9-lock", {}}, {"cnt1_1.html", after}}));
            EXPECT_EQ(told.lines, QStringList());
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// An entry's cut append, another program's entry after it: a beginning the cut left (where a cache page of the
// file ends) is taken out at any length where it holds the entry's anchor; what stays is told, naming the entry,
// only where a part of it may be left: never where the page holds nothing of it (the cut came before its write, or
// after a play-back took it out). A change that names no entry (a filing) keeps to beginnings long enough to be
// its own.
TEST(FileJournalSharedPageTest, AnEntrysCutBeginningIsKnownByItsAnchorAndWhatStaysIsToldWithTheEntry) {
    const QByteArray anchor = "15.03.13_10:22:05__1\"";
    const QString label = QStringLiteral("15.03.13 10:22:05 cable 3");
    // As a data page's section begins: the anchor first.
    const QByteArray entry = "<A NAME=\"" + anchor + "></A>\n" + Rows("entry", 4);
    const qsizetype anchorEnd = entry.indexOf(anchor) + anchor.size();
    enum TTold { Nothing, WithEntry, WithoutEntry };
    const struct {
        const char *What;
        bool Named;     // the journal names the entry
        qsizetype Cut;  // where a cache page of the file ends within the entry
        qsizetype Kept; // how many of its bytes the page holds
        bool Taken;
        TTold Told;
    } cases[] = {
        {"a short beginning holding the anchor", true, anchorEnd + 10, anchorEnd + 10, true, Nothing},
        {"a short beginning ending before the anchor", true, anchorEnd - 5, anchorEnd - 5, false, WithEntry},
        {"nothing of the entry", true, anchorEnd + 10, 0, false, Nothing},
        {"a part cut where no cache page ends", true, anchorEnd + 10, anchorEnd + 9, false, WithEntry},
        {"a short beginning of a change naming no entry", false, anchorEnd + 10, anchorEnd + 10, false, WithoutEntry},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const TempProgramDir dir;
        const QString folder = dir.path("shared");
        const QString page = folder + "/data.html";
        const QByteArray before = kHead + QByteArray(4096 - c.Cut - kHead.size(), ' ');
        Lay(folder, {{".r9-lock", {}}, {"data.html", before}});
        {
            TFileJournal journal(folder);
            if (c.Named)
                journal.NoteEntry(label, anchor);
            journal.NoteLength(page, before.size());
            ASSERT_TRUE(journal.AddAppended(page, entry));
            ASSERT_TRUE(journal.Begin());
        } // killed
        const QByteArray killed = before + entry.left(c.Kept) + kLater;
        Write(page, killed);
        const Told told;
        EXPECT_TRUE(TStartRecovery().Folder(folder));
        EXPECT_EQ(Files(folder), (TFiles{{".r9-lock", {}}, {"data.html", c.Taken ? before + kLater : killed}}));
        const QString withEntry = QStringLiteral("Файл оставлен как есть: после прерванной записи в него писала "
                                                 "другая программа; проверьте, не осталось ли в нём части записи "
                                                 "«15.03.13 10:22:05 cable 3»: ") +
                                  page;
        EXPECT_EQ(told.lines, c.Told == Nothing     ? QStringList()
                              : c.Told == WithEntry ? QStringList{withEntry}
                                                    : QStringList{LeftText(page)});
    }
}

// A journal this program wrote before its checksums changed (format 3, truncated SHA-256 sums) is played back as
// it was: the append's bytes, known by that sum, are taken out from before another program's.
TEST(FileJournalSharedPageTest, AJournalWithTheOlderChecksumsIsPlayedBackAsBefore) {
    const TempProgramDir dir;
    const QString folder = dir.path("shared");
    const auto sha = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
    };
    const QByteArray journal = "r9-journal 3\nlength cnt1_1.html " + QByteArray::number(kHead.size()) +
                               "\nappended cnt1_1.html " + QByteArray::number(kOwn.size()) + ' ' + sha(kOwn) + "\n";
    Lay(folder, {{".r9-lock", {}},
                 {".r9-journal~0000000a", journal + "check 3 " + sha(journal) + "\n"},
                 {"cnt1_1.html", kHead + kOwn + kLater}});
    const Told told;
    EXPECT_TRUE(TStartRecovery().Folder(folder));
    EXPECT_EQ(Files(folder), (TFiles{{".r9-lock", {}}, {"cnt1_1.html", kHead + kLater}}));
    EXPECT_EQ(told.lines, QStringList());
}

// The journal a kill left in the folder, taken out of it: the case lays the journals of several cut changes under
// names of its own, in the order the start is to play them.
QByteArray TakeJournal(const QString &folder) {
    const QString name = QDir(folder).entryList({QStringLiteral(".r9-journal~*")}, QDir::Files | QDir::Hidden).value(0);
    if (name.isEmpty())
        return {};
    const QByteArray journal = Files(folder)[name];
    QFile::remove(QDir(folder).filePath(name));
    return journal;
}

// A protocol's comment field that a filing in place filled, the filing cut before its commit, and another program's
// entry cut before its commit in the same page, before the protocol's item (its play-back moves the field) or after
// it: whichever journal the start plays first, the entry's bytes go and the field gets its old bytes back where it
// stands by then, found by what stands before it; nothing is written where it is not. Where another program's bytes
// stand in the field, they stay, told with the page and the protocol. Each kind of field a filing fills: a list
// item's, a contents heading's, a scenario summary's on a data page.
TEST(FileJournalSharedPageTest, AFieldACutFilingFilledGetsItsOldBytesBackWhereverAnotherPlayBackMovedIt) {
    const QByteArray old = "<NOBR/NOBR>" + QByteArray(48, ' ');
    const QByteArray own = "y1" + QByteArray(57, ' ');
    const QByteArray others = "b2" + QByteArray(57, ' ');
    const QString label = QStringLiteral("15.03.13 10:22:06 y1");
    const struct {
        const char *Page;
        QByteArray Lead; // from the protocol's anchor to its field
        QByteArray Tail;
    } kinds[] = {
        {"cnt0_1.html",
         "<LI><A NAME=\"15.03.13_10:22:06__1\"></A><A href=\".\\cnt1_1.html#15.03.13_10:22:06__1\">\n"
         "<NOBR><STRONG><SMALL>15.03.13 10:22:06 ",
         "</SMALL></STRONG></NOBR></A></LI>\n"},
        {"cnt1_1.html", "</table><A NAME=\"15.03.13_10:22:06__1\"></A>\n<H5 align=left><NOBR>15.03.13 10:22:06 ",
         "</NOBR></H5>\n<table border=\"1\">" + Rows("y", 2)},
        {"150313 102206 _data_1.html",
         "<A NAME=\"15.03.13_10:22:06_ITOG_1\"></A>\n<H5 align=left><FONT COLOR=\"#0000FF\"><NOBR>15.03.13 "
         "10:22:06 </NOBR> <NOBR>Итог</NOBR>: <NOBR>scenario №0001</NOBR>  ",
         "</FONT></H5>\n" + Rows("y", 2)},
    };
    enum TField { Untouched, Filled, Others };
    for (const auto &kind : kinds) {
        for (const bool entryBefore : {true, false}) {
            for (const TField field : {Untouched, Filled, Others}) {
                const std::string what = std::string(kind.Page) +
                                         (entryBefore ? ", the entry before the field" : ", the entry after it") +
                                         (field == Untouched ? ", the field not reached"
                                          : field == Filled  ? ", the field filled"
                                                             : ", another program's bytes in the field");
                SCOPED_TRACE(what);
                const TempProgramDir dir;
                const QString folder = dir.path("shared");
                const QString page = folder + '/' + kind.Page;
                const QByteArray entry = "<A NAME=\"x0\"></A>\n" + Rows("x", 3);
                const QByteArray item = kind.Lead + old + kind.Tail;
                const QByteArray before = entryBefore ? kHead : kHead + item;
                Lay(folder, {{".r9-lock", {}}, {kind.Page, before}});
                // The entry's journal, and its bytes appended.
                {
                    TFileJournal journal(folder);
                    journal.NoteEntry(QStringLiteral("x"), "x0\"");
                    journal.NoteLength(page, before.size());
                    ASSERT_TRUE(journal.Begin());
                    ASSERT_TRUE(journal.AddAppended(page, entry));
                } // killed
                const QByteArray entryJournal = TakeJournal(folder);
                ASSERT_FALSE(entryJournal.isEmpty());
                const QByteArray filed = entryBefore ? kHead + entry + item : kHead + item + entry;
                const qsizetype at = filed.indexOf(old);
                // The filing's journal, its field noted with what stands before it.
                {
                    TFileJournal journal(folder);
                    journal.NoteEntry(label, {});
                    journal.NoteBytes(page, at, old, own, filed.mid(at - kind.Lead.size(), kind.Lead.size()));
                    ASSERT_TRUE(journal.Begin());
                } // killed
                const QByteArray filingJournal = TakeJournal(folder);
                ASSERT_FALSE(filingJournal.isEmpty());
                const QByteArray inField = field == Untouched ? old : field == Filled ? own : others;
                const QByteArray killed = QByteArray(filed).replace(at, old.size(), inField) + kLater;
                for (const bool entryFirst : {true, false}) {
                    SCOPED_TRACE(entryFirst ? "the entry's journal played first" : "the filing's played first");
                    Lay(folder, {{".r9-lock", {}},
                                 {kind.Page, killed},
                                 {".r9-journal~00000000", entryFirst ? entryJournal : filingJournal},
                                 {".r9-journal~00000001", entryFirst ? filingJournal : entryJournal}});
                    const Told told;
                    EXPECT_TRUE(TStartRecovery().Folder(folder));
                    const QByteArray after = kHead + kind.Lead + (field == Others ? others : old) + kind.Tail + kLater;
                    EXPECT_EQ(Files(folder), (TFiles{{".r9-lock", {}}, {kind.Page, after}}));
                    const QString withProtocol =
                        QStringLiteral("Файл оставлен как есть: после прерванной записи в него писала другая "
                                       "программа; проверьте, не осталось ли в нём части записи «") +
                        label + QStringLiteral("»: ") + page;
                    EXPECT_EQ(told.lines, field == Others ? QStringList{withProtocol} : QStringList());
                }
            }
        }
    }
}

// A filing cut once it closed its protocol's table, behind another program's entry cut before its commit: played
// after the entry's journal, whose play-back moved them, the filing's closing lines are found right after the field
// it filled (an earlier protocol of the page ends with the same lines) and go, from the page's end or from before a
// later writer's bytes, nothing told.
TEST(FileJournalSharedPageTest, AFilingsClosingLinesGoWhereAnotherPlayBackMovedThem) {
    const QByteArray closing = "</table>\n";
    const QByteArray old = "<NOBR/NOBR>" + QByteArray(48, ' ');
    const QByteArray own = "y1" + QByteArray(57, ' ');
    const QByteArray lead = "</table><A NAME=\"15.03.13_10:22:06__1\"></A>\n<H5 align=left><NOBR>15.03.13 10:22:06 ";
    const QByteArray earlier = kHead + "<table border=\"1\">" + Rows("w", 1) + closing;
    const QByteArray entry = "<A NAME=\"x0\"></A>\n" + Rows("x", 3);
    const QByteArray item = lead + old + "</NOBR></H5>\n<table border=\"1\">" + Rows("y", 2);
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "a later writer's bytes after the closing lines" : "the closing lines end the page");
        const TempProgramDir dir;
        const QString folder = dir.path("shared");
        const QString page = folder + "/cnt1_1.html";
        Lay(folder, {{".r9-lock", {}}, {"cnt1_1.html", earlier}});
        {
            TFileJournal journal(folder);
            journal.NoteEntry(QStringLiteral("x"), "x0\"");
            journal.NoteLength(page, earlier.size());
            ASSERT_TRUE(journal.Begin());
            ASSERT_TRUE(journal.AddAppended(page, entry));
        } // killed
        const QByteArray entryJournal = TakeJournal(folder);
        ASSERT_FALSE(entryJournal.isEmpty());
        const QByteArray filed = earlier + entry + item;
        const qsizetype at = filed.indexOf(old);
        Lay(folder, {{".r9-lock", {}}, {"cnt1_1.html", filed}});
        {
            TFileJournal journal(folder);
            journal.NoteEntry(QStringLiteral("15.03.13 10:22:06 y1"), {});
            journal.NoteBytes(page, at, old, own, filed.mid(at - lead.size(), lead.size()));
            journal.NoteLength(page, filed.size());
            ASSERT_TRUE(journal.Begin());
            ASSERT_TRUE(journal.AddAppended(page, closing));
        } // killed
        const QByteArray filingJournal = TakeJournal(folder);
        ASSERT_FALSE(filingJournal.isEmpty());
        const QByteArray after = later ? kLater : QByteArray();
        Lay(folder, {{".r9-lock", {}},
                     {"cnt1_1.html", QByteArray(filed).replace(at, old.size(), own) + closing + after},
                     {".r9-journal~00000000", entryJournal},
                     {".r9-journal~00000001", filingJournal}});
        const Told told;
        EXPECT_TRUE(TStartRecovery().Folder(folder));
        EXPECT_EQ(Files(folder), (TFiles{{".r9-lock", {}}, {"cnt1_1.html", earlier + item + after}}));
        EXPECT_EQ(told.lines, QStringList());
    }
}

// A field noted without what stands before it (a journal of an older program) is looked for at its offset only:
// a page that another change's play-back cut back to end before it, or within it, gets nothing written, never
// bytes past its end; one cut within the field is told.
TEST(FileJournalSharedPageTest, AFieldNotedWithoutItsLeadIsNeverWrittenPastThePagesEnd) {
    const QByteArray old = "<NOBR/NOBR>     ";
    const QByteArray own = "cable 3, pair 2 ";
    const struct {
        const char *What;
        QByteArray Shortened;
        bool Told;
    } cases[] = {
        {"the page ends before the field", kHead, false},
        {"the page ends where the field begins", kHead + kOwn, false},
        {"the page ends within the field", kHead + kOwn + own.left(5), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const TempProgramDir dir;
        const QString folder = dir.path("shared");
        const QString page = folder + "/cnt0_1.html";
        Lay(folder, {{"cnt0_1.html", kHead + kOwn + old}});
        {
            TFileJournal journal(folder);
            journal.NoteBytes(page, kHead.size() + kOwn.size(), old, own);
            ASSERT_TRUE(journal.Begin());
        }
        Write(page, c.Shortened);
        const Told told;
        EXPECT_TRUE(TStartRecovery().Folder(folder));
        EXPECT_EQ(Files(folder), (TFiles{{"cnt0_1.html", c.Shortened}}));
        EXPECT_EQ(told.lines, c.Told ? QStringList{LeftText(page)} : QStringList());
    }
}

// The folder with its lock file and a page, and the journal of an append of kOwn to the page that a kill left
// begun: the page as the case's writes then leave it is the caller's.
void LayKilledAppend(const QString &folder, const QString &page) {
    Lay(folder, {{".r9-lock", {}}, {"cnt1_1.html", kHead}});
    TFileJournal journal(folder);
    journal.NoteLength(page, kHead.size());
    ASSERT_TRUE(journal.AddAppended(page, kOwn));
    ASSERT_TRUE(journal.Begin());
}

// The start plays a journal back only under its folder's lock, which another copy of the program holds while it
// writes there: held past the wait, the journal stays for a later start, told, and the page is untouched; the
// next start, the lock free, plays it back.
TEST(FileJournalSharedPageTest, AJournalIsPlayedBackUnderItsFoldersLockOrLeftForALaterStart) {
    const TempProgramDir dir;
    const QString folder = dir.path("shared");
    const QString page = folder + "/cnt1_1.html";
    ASSERT_NO_FATAL_FAILURE(LayKilledAppend(folder, page));
    Write(page, kHead + kOwn);
    // Another copy holds the lock: a process of its own, as flock's locks are the open file's. It ends with the
    // test, however the test ends.
    struct THolder {
        pid_t Pid = -1;
        ~THolder() {
            if (Pid > 0 && ::kill(Pid, SIGKILL) == 0)
                ::waitpid(Pid, nullptr, 0);
        }
    } holder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray lockFile = QFile::encodeName(folder + "/.r9-lock");
    holder.Pid = ::fork();
    if (holder.Pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int lock = ::open(lockFile.constData(), O_RDWR | O_CLOEXEC);
        const char held = lock >= 0 && ::flock(lock, LOCK_EX) == 0 ? 1 : 0;
        (void)!::write(ready[1], &held, 1);
        for (;;)
            ::pause();
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(held, 1);
    {
        const Told told;
        EXPECT_FALSE(TStartRecovery().Folder(folder));
        EXPECT_EQ(Files(folder)[QStringLiteral("cnt1_1.html")], kHead + kOwn);
        ASSERT_EQ(told.lines.size(), 1);
        EXPECT_TRUE(told.lines.first().endsWith(folder + "/.r9-lock")) << told.lines.first().toStdString();
    }
    ::kill(holder.Pid, SIGKILL);
    ::waitpid(holder.Pid, nullptr, 0);
    holder.Pid = -1;
    const Told told;
    EXPECT_TRUE(TStartRecovery().Folder(folder));
    EXPECT_EQ(Files(folder), (TFiles{{".r9-lock", {}}, {"cnt1_1.html", kHead}}));
    EXPECT_EQ(told.lines, QStringList());
}

// A file system that gives no lock at all (a share mounted without locks: the fault shim fails every lock of a file
// there with ENOLCK, the journal's own too) gives it to no start either: the journal is played back without it,
// never left waiting for a lock no start gets, nor taken for one its writer still holds.
TEST(FileJournalSharedPageTest, AJournalInAFolderWhoseFileSystemGivesNoLockIsPlayedBackUnlocked) {
    const TempProgramDir dir;
    const QString folder = dir.path("shared");
    const QString page = folder + "/cnt1_1.html";
    ASSERT_NO_FATAL_FAILURE(LayKilledAppend(folder, page));
    Write(page, kHead + kOwn + kLater);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("R9_FAULT_FLOCK"), QString::number(ENOLCK));
    const TShimRun start =
        RunUnderShim(QStringLiteral(R9_START_RECOVERY_CHILD), {folder}, {folder}, environment);
    ASSERT_EQ(start.ExitCode, 0);
    EXPECT_EQ(Files(folder), (TFiles{{".r9-lock", {}}, {"cnt1_1.html", kHead + kLater}}));
}

} // namespace file_journal_shared_page_test
