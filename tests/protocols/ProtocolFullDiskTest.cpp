// The open protocol on a full disk and after a kill: a file-size limit makes a write fail as a full disk
// does.
#include "ProtocolEntryFixture.h"

#include "ProtocolLinks.h"
#include "RefusedName.h"
#include "protocols/PackageWork.h"

#include "support/FileSizeLimit.h"
#include "support/PermissionsEnforced.h"
#include "platform/FileErrorText.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 LargestFile(const QString &folder) {
    qint64 largest = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
        largest = std::max(largest, info.size());
    return largest;
}

const QString CannotWrite = QStringLiteral("Не могу открыть файл");

// The contents row fits, the data section does not: the row is taken back with it, and the next try
// writes the whole entry after the first one.
TEST_F(ProtocolEntryTest, AnEntryThatDoesNotFitIsTakenBackFromEveryPage) {
    Entry(March15(10, 22, 5));
    const auto before = Contents(Work());
    const qint64 contentsSize = QFileInfo(Work(QStringLiteral("cnt1_1.html"))).size();
    const qint64 limitSize = LargestFile(Work()) + 100;
    ASSERT_GT(limitSize - contentsSize, 1000) << "the contents row must fit for this test to mean anything";

    TProtocolSnapshot holder = Ready(March15(10, 22, 9));
    {
        const FileSizeLimit limit(limitSize);
        AddProtocolEntry(0, holder, 0, {});
    }
    EXPECT_EQ(Contents(Work()), before);
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_EQ(holder.HasData, 1) << "the results wait for another try";
    ASSERT_EQ(messages.size(), 1u) << "one message for the entry";
    EXPECT_EQ(messages[0].text,
              CannotWrite + u' ' + Work(QStringLiteral("150313 102205 _data_1.html")) + u'\n' + FileErrorText(EFBIG))
        << "the message names the page that failed, and why";

    AddProtocolEntry(0, holder, 0, {});
    EXPECT_EQ(holder.HasData, 0);
    for (const auto &[name, bytes] : before)
        EXPECT_TRUE(Read(Work(name)).startsWith(bytes)) << name.toStdString();
    const QString contents = Text(Work(QStringLiteral("cnt1_1.html")));
    EXPECT_EQ(contents.count(QStringLiteral("<tr align=center>")), 2);
    EXPECT_EQ(contents.count(QStringLiteral("#15.03.13_10:22:09__1\">")), 2); // data and settings links
    for (const char *page : {"150313 102205 _data_1.html", "150313 102205 _sett_1.html"})
        EXPECT_EQ(Text(Work(QString::fromLatin1(page))).count(QStringLiteral("<A NAME=\"15.03.13_10:22:09__1\">")), 1)
            << page;
}

// The first entry does not fit: the protocol it began goes with it, no page left empty or torn.
TEST_F(ProtocolEntryTest, AFirstEntryThatDoesNotFitLeavesNoProtocol) {
    TProtocolSnapshot holder = Ready(March15(10, 22, 5));
    {
        const FileSizeLimit limit(200);
        AddProtocolEntry(0, holder, 0, {});
    }
    EXPECT_EQ(Files(Work()), QStringList());
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_EQ(messages.size(), 1u);

    AddProtocolEntry(0, holder, 0, {});
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_TRUE(Text(Work(QStringLiteral("_Start_1.html"))).contains(QStringLiteral("<FRAMESET")));
}

// A kill between creating a page and writing it leaves it empty or with a piece of its head; the next
// protocol writes it anew. A page that holds something else is not ours to rewrite.
TEST_F(ProtocolEntryTest, APageLeftEmptyOrTornIsWrittenAgainByTheNextProtocol) {
    Entry(March15(10, 22, 5));
    const QByteArray frameset = Read(Work(QStringLiteral("_Start_1.html")));
    ASSERT_TRUE(frameset.contains("<FRAMESET"));
    struct Case {
        const char *name;
        QByteArray left;
        QByteArray expected;
    };
    const Case cases[] = {
        {"empty", QByteArray(), frameset},
        {"torn", frameset.left(frameset.size() / 2), frameset},
        {"another page", QByteArray("<HTML>kept</HTML>\n"), QByteArray("<HTML>kept</HTML>\n")},
    };
    for (const Case &c : cases) {
        ResetProtocol();
        ASSERT_TRUE(QDir(Work()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Work()));
        QFile page(Work(QStringLiteral("_Start_1.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(c.left);
        page.close();
        Entry(March15(11, 0, 0));
        EXPECT_EQ(ProtocolState, 1) << c.name;
        EXPECT_EQ(Read(Work(QStringLiteral("_Start_1.html"))), c.expected) << c.name;
    }
}

// The messages of a filing that failed: the file that could not be written, then the filing's own word.
void ExpectNotFiled(const std::vector<MessageRequest> &messages, const QString &folder) {
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.startsWith(CannotWrite + u' ' + folder)) << messages[0].text.toStdString();
    EXPECT_FALSE(messages[0].text.contains(QStringLiteral("~r9-write~"))) << "the page's own name";
    EXPECT_EQ(messages[1].text,
              QStringLiteral("Сохранение протокола в каталог ") + folder + QStringLiteral(" не произведено!"));
}

using FolderContents = std::map<QString, QByteArray>;

// Filings into a folder that fail, and the filing of the same protocol that follows.
class ProtocolFilingTest : public ProtocolEntryTest {
protected:
    // The filing into `target` was refused: the protocol stays open and whole in the work folder, the folder
    // keeps what it held, and the user was told.
    void ExpectRefused(const QString &target, const FolderContents &filed, const FolderContents &work) {
        EXPECT_EQ(ProtocolState, 1);
        EXPECT_EQ(Contents(target), filed);
        EXPECT_EQ(Contents(Work()), work);
        ExpectNotFiled(messages, target);
    }
    // The protocol "второй" is filed whole into `target` beside what the folder held, every link resolving.
    void ExpectFiledBeside(const QString &target, const FolderContents &filed) {
        EXPECT_EQ(ProtocolState, 0);
        EXPECT_TRUE(Files(Work()).isEmpty());
        for (const auto &[name, bytes] : filed)
            EXPECT_TRUE(Read(target + name).startsWith(bytes)) << name.toStdString();
        EXPECT_TRUE(Text(target + QStringLiteral("cnt0_1.html")).contains(QStringLiteral("второй")));
        ExpectLinksResolve({target});
    }
};

// A filing is whole or nothing. Whatever room a full disk leaves the files it writes (every limit from one
// that takes no page to one that takes them all), the target folder ends either holding the whole protocol
// beside the one filed there before, every link resolving, or as it held before, with the protocol open
// and whole in the work folder, which a Start keeps; the user is told which file failed and that the
// protocol was not filed.
TEST_F(ProtocolFilingTest, AFilingThatCannotWriteEveryFileFilesNothing) {
    const QString target = dir.path(QStringLiteral("folder/"));
    EntryWithPicture(March15(10, 22, 5));
    FileInto(target, QStringLiteral("первый"));
    ASSERT_EQ(ProtocolState, 0);
    EntryWithPicture(March15(11, 0, 0));
    Entry(March15(11, 0, 5));
    const auto work = Contents(Work());
    const auto filed = Contents(target);
    int failures = 0;
    for (rlim_t limit = 64; ProtocolState == 1 && limit < 1000000; limit += 256) {
        SCOPED_TRACE(limit);
        messages.clear();
        {
            const FileSizeLimit full(limit);
            FileInto(target, QStringLiteral("второй"));
        }
        if (ProtocolState == 0)
            break;
        ++failures;
        // The comment is kept for a later filing; where the limit leaves the keep no room either, that is told after
        // the filing's failure.
        const QString keep = dir.path(QStringLiteral("Report/Temp1.comment"));
        if (!Read(keep).endsWith(QStringLiteral("второй").toUtf8())) {
            ASSERT_EQ(messages.size(), 4u);
            EXPECT_TRUE(messages[2].text.startsWith(CannotWrite + u' ' + keep)) << messages[2].text.toStdString();
            EXPECT_TRUE(messages[3].text.startsWith(QStringLiteral("Комментарий протокола \"второй\" не сохранен")))
                << messages[3].text.toStdString();
            messages.resize(2);
        }
        ExpectRefused(target, filed, work);
        if (HasFailure())
            return;
        ClearWorkFolderForStart();
        ASSERT_EQ(Contents(Work()), work) << "a Start keeps the protocol that was not filed";
    }
    EXPECT_GT(failures, 5) << "the limits must fail the filing at several of its files";
    ExpectFiledBeside(target, filed);
    EXPECT_EQ(Text(target + QStringLiteral("cnt1_1.html")).count(QStringLiteral("</table>\n")), 2);
}

// A folder that cannot be made (a file stands in its place) takes nothing; the protocol, still open, is
// filed whole into another folder afterwards.
TEST_F(ProtocolEntryTest, AFolderThatCannotBeMadeTakesNothingAndTheProtocolStaysOpen) {
    Settings.PeerConnectState = 2; // Report/Remote/ is the target under remote control
    EntryWithPicture(March15(10, 22, 5), {}, true);
    Settings.PeerConnectState = 0;
    dir.write(QStringLiteral("Report/Remote"), "not a folder");
    const auto work = Contents(Work());
    CloseProtocol(false);
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_EQ(Contents(Work()), work);
    EXPECT_EQ(dir.read(QStringLiteral("Report/Remote")), "not a folder");
    ExpectNotFiled(messages, dir.path(QStringLiteral("Report/Remote/")));

    const QString target = dir.path(QStringLiteral("folder/"));
    FileInto(target, QString());
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_TRUE(Files(Work()).isEmpty());
    EXPECT_EQ(Files(target).size(), 6); // five pages and the picture
    ExpectLinksResolve({target});
}

// A folder the user may not write takes nothing: the filing is refused with its message, the folder keeps
// the protocol filed there before, and the protocol, still open and whole, is filed whole into a folder the
// user may write afterwards.
TEST_F(ProtocolFilingTest, AFolderTheUserMayNotWriteTakesNothingAndTheProtocolStaysOpen) {
    const QString locked = dir.path(QStringLiteral("locked/"));
    EntryWithPicture(March15(10, 22, 5));
    FileInto(locked, QStringLiteral("первый"));
    ASSERT_EQ(ProtocolState, 0);
    EntryWithPicture(March15(11, 0, 0));
    const auto work = Contents(Work());
    const auto filed = Contents(locked);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    messages.clear();
    {
        const PermissionsEnforced enforced;
        FileInto(locked, QStringLiteral("второй"));
    }
    ExpectRefused(locked, filed, work);

    const QString good = dir.path(QStringLiteral("good/"));
    {
        const PermissionsEnforced enforced;
        FileInto(good, QStringLiteral("второй"));
    }
    ExpectFiledBeside(good, {});
    EXPECT_EQ(Files(good).size(), 6); // five pages and the picture
}

// A rename that fails part-way through the filing (here the contents page's, the last: in a folder with the
// sticky bit a file of another user cannot be replaced) takes back every file renamed in before it: the
// folder holds what it held, the protocol stays open, and once the page may be replaced it is filed whole.
TEST_F(ProtocolFilingTest, AFilingWhoseRenameFailsPartWayFilesNothing) {
    const QString target = dir.path(QStringLiteral("shared/"));
    EntryWithPicture(March15(10, 22, 5));
    FileInto(target, QStringLiteral("первый"));
    ASSERT_EQ(ProtocolState, 0);
    EntryWithPicture(March15(11, 0, 0));
    Entry(March15(11, 0, 5));
    const auto work = Contents(Work());
    const auto filed = Contents(target);
    constexpr uid_t otherUser = 4321;
    const QByteArray contents = QFile::encodeName(target + QStringLiteral("cnt1_1.html"));
    if (::chown(contents.constData(), otherUser, otherUser) != 0 ||
        ::chown(QFile::encodeName(target).constData(), otherUser, otherUser) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 01777), 0);
    messages.clear();
    {
        const PermissionsEnforced enforced;
        FileInto(target, QStringLiteral("второй"));
    }
    ExpectRefused(target, filed, work);
    EXPECT_EQ(messages[0].text,
              CannotWrite + u' ' + target + QStringLiteral("cnt1_1.html") + QStringLiteral("\nНет прав на запись"));

    ASSERT_EQ(::chown(contents.constData(), ::geteuid(), ::getegid()), 0);
    {
        const PermissionsEnforced enforced;
        FileInto(target, QStringLiteral("второй"));
    }
    ExpectFiledBeside(target, filed);
}

// A filed protocol whose pages cannot leave the work folder (made read-only meanwhile) is told, and no later
// start takes it for a protocol left open and files it a second time; once the folder may be written again,
// a Start empties it.
TEST_F(ProtocolEntryTest, AFiledProtocolThatCannotLeaveTheWorkFolderIsNeverFiledAgain) {
    const QString target = dir.path(QStringLiteral("folder/"));
    EntryWithPicture(March15(10, 22, 5));
    const QByteArray work = QFile::encodeName(Work());
    ASSERT_EQ(::chmod(work.constData(), 0555), 0);
    {
        const PermissionsEnforced enforced;
        FileInto(target, QStringLiteral("первый"));
    }
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_EQ(Files(target).size(), 6); // five pages and the picture
    ExpectLinksResolve({target});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Не могу удалить файл ") + Work()))
        << messages[0].text.toStdString();
    ASSERT_FALSE(Files(Work()).isEmpty());

    const auto filed = Contents(target);
    ResetProtocol();
    InitProtocolFiles();
    CloseProtocol(true);
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_TRUE(Files(dir.path(QStringLiteral("Report/UnsavedProtocol/"))).isEmpty()) << "filed once only";
    EXPECT_EQ(Contents(target), filed);

    ASSERT_EQ(::chmod(work.constData(), 0755), 0);
    ClearWorkFolderForStart();
    EXPECT_TRUE(Files(Work()).isEmpty());
}

// A protocol the start could not file away, under a schedule that names no result folder: a close (Stop,
// the program's end) files it into Report/UnsavedProtocol with blank comment fields, never into the program
// folder beside R9.ini, or, when it does not fit there either, leaves it open and whole in the work folder.
// The log says where it is.
TEST_F(ProtocolEntryTest, ABatchCloseWithoutAResultFolderFilesAWorkFolderProtocolAwayOrLeavesItOpen) {
    const QString unsaved = dir.path(QStringLiteral("Report/UnsavedProtocol/"));
    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "room" : "full");
        ResetProtocol();
        ASSERT_TRUE(QDir(dir.path(QStringLiteral("Report"))).removeRecursively());
        EntryWithPicture(March15(10, 22, 5));
        ASSERT_EQ(ProtocolState, 1);
        const auto work = Contents(Work());
        BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), QString());
        ProtocolComment = QStringLiteral("Кабель 3");
        {
            // No page fits with its head.
            qint64 largestPage = 0;
            for (const QFileInfo &page : QDir(Work()).entryInfoList({QStringLiteral("*.html")}, QDir::Files))
                largestPage = std::max(largestPage, page.size());
            std::optional<FileSizeLimit> full;
            if (!fits)
                full.emplace(rlim_t(largestPage));
            CloseProtocol(false);
        }
        const QString log = FromCp1251(dir.read(QStringLiteral("R9_307.msg")));
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            EXPECT_FALSE(name.endsWith(QStringLiteral(".html")) || name.endsWith(QStringLiteral(".jpg")))
                << name.toStdString() << " in the program folder";
        if (fits) {
            EXPECT_EQ(ProtocolState, 0);
            EXPECT_TRUE(
                log.contains(QStringLiteral("Протокол сохранен в каталоге ") + unsaved + QStringLiteral(" \r\n")))
                << log.toStdString();
            EXPECT_TRUE(Files(Work()).isEmpty());
            EXPECT_TRUE(Text(unsaved + QStringLiteral("cnt0_1.html")).contains(QString(59, u' ')));
            EXPECT_FALSE(Text(unsaved + QStringLiteral("cnt0_1.html")).contains(QStringLiteral("Кабель 3")));
            ExpectLinksResolve({unsaved});
        } else {
            EXPECT_EQ(ProtocolState, 1);
            EXPECT_EQ(Contents(Work()), work);
            EXPECT_TRUE(log.contains(QStringLiteral("Сохранение протокола в каталог ") + unsaved +
                                     QStringLiteral(" не произведено!")))
                << log.toStdString();
            EXPECT_TRUE(
                log.contains(QStringLiteral("Протокол оставлен в каталоге ") + Work() + QStringLiteral(" \r\n")))
                << log.toStdString();
        }
    }
}

// While batch control runs the filing only fills the comment fields of the pages in the result folder and
// closes the contents table: all of it or, when a page does not fit, none, the protocol still open.
TEST_F(ProtocolEntryTest, ABatchFilingThatDoesNotFitChangesNoPage) {
    const QString results = dir.path(QStringLiteral("results/"));
    BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
    ProtocolComment = QStringLiteral("Кабель 3");
    EntryWithPicture(March15(10, 22, 5));
    const auto pages = Contents(results);
    {
        // The contents page, which grows by its table's end, does not fit.
        const FileSizeLimit full(rlim_t(QFileInfo(results + QStringLiteral("cnt1_1.html")).size()));
        CloseProtocol(false);
    }
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_EQ(Contents(results), pages);
    // Under batch control the messages are lines of the batch log.
    const QStringList log = FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(log.size(), 4) << log.join(u'|').toStdString();
    EXPECT_TRUE(log[0].contains(CannotWrite + u' ' + results)) << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(u' ' + FileErrorText(EFBIG) + u' ')) << "the cause, a line of its own";
    EXPECT_TRUE(log[2].endsWith(QStringLiteral("Сохранение протокола в каталог ") + results +
                                QStringLiteral(" не произведено! ")))
        << log[2].toStdString();

    CloseProtocol(false);
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_EQ(FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).count(u'\n'), 3) << "nothing more to tell";
    EXPECT_TRUE(Text(results + QStringLiteral("cnt1_1.html")).endsWith(QStringLiteral("</table>\n")));
    EXPECT_TRUE(Text(results + QStringLiteral("cnt0_1.html")).contains(QStringLiteral("Кабель 3") + QString(51, ' ')));
    ExpectLinksResolve({results});
}

// The comment a failed filing was to give (SAVE_PRT's, or the save dialog's) is kept beside the work folder for
// the filing that succeeds, after a cut and the next start too. A keep that cannot be written (its folder full or
// closed to the program as well) is told when it fails, naming the comment and what its loss means; a keep that
// cannot be read at the start leaves the protocol open, told, for a later start to file under it. Never is the
// protocol filed under an empty comment in place of the user's without a word: so for a protocol filed in place
// in the batch result folder and for one filed away from the work folder at the start.
TEST_F(ProtocolEntryTest, ACommentAFailedFilingKeepsIsFiledAfterACutOrItsLossIsTold) {
    struct Case {
        const char *name;
        bool batch;
        bool writeFails;     // else the keep, written, cannot be read at the start
        bool linkToDocument; // the keep's name a link to a user's document, which must stay as it is
    };
    const Case cases[] = {
        {"batch result folder, the keep not written", true, true, false},
        {"batch result folder, the keep not read", true, false, false},
        {"work folder, the keep not written", false, true, false},
        {"work folder, the keep not read", false, false, false},
        {"work folder, a link to a user's document at the keep's name", false, true, true},
    };
    const QTemporaryDir outside;
    const QString document = outside.filePath(QStringLiteral("document.txt"));
    const QString comment = QStringLiteral("Кабель 3, пара 2");
    const QString report = dir.path(QStringLiteral("Report"));
    const QString keep = dir.path(QStringLiteral("Report/Temp1.comment"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetProtocol();
        messages.clear();
        QDir(dir.path()).removeRecursively();
        InitProtocolFiles(); // the run's start: no protocol open
        const QString results = dir.path(QStringLiteral("results/"));
        const QString target = dir.path(QStringLiteral("folder/"));
        QDir().mkpath(results);
        QDir().mkpath(report);
        std::optional<BatchControlForTest> batch;
        if (c.batch)
            batch.emplace(dir.path(QStringLiteral("none.lst")), results);
        Entry(March15(10, 22, 5));
        ASSERT_EQ(ProtocolState, 1);
        // What was told: the boxes, and under batch control the lines of the batch log.
        const auto told = [&] {
            QString text = FromCp1251(dir.read(QStringLiteral("R9_307.msg")));
            for (const MessageRequest &message : messages)
                text += message.text + u'\n';
            return text;
        };
        {
            // The filing fails on a page it may not change; the keep's folder closed to the program, the keep too.
            const RefusedName refused((c.batch ? results : target) + QStringLiteral("cnt0_1.html"));
            if (c.linkToDocument) {
                QFile file(document);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("a user's text") > 0);
                file.close();
                ASSERT_TRUE(QFile::link(document, keep));
            } else if (c.writeFails) {
                ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0555), 0);
            }
            {
                std::optional<PermissionsEnforced> enforced;
                if (c.writeFails)
                    enforced.emplace();
                if (c.batch) {
                    ProtocolComment = comment;
                    CloseProtocol(false);
                } else {
                    FileInto(target, comment);
                }
            }
            ::chmod(QFile::encodeName(report).constData(), 0755);
        }
        ASSERT_EQ(ProtocolState, 1) << "the filing failed";
        if (c.linkToDocument) {
            QFile file(document);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("a user's text")) << "the keep written through the link";
            EXPECT_TRUE(QFileInfo(keep).isSymLink());
            QFile::remove(keep);
        }
        const QString filing = told();
        EXPECT_TRUE(filing.contains(QStringLiteral(" не произведено!"))) << filing.toStdString();
        if (c.writeFails) {
            EXPECT_TRUE(filing.contains(CannotWrite + u' ' + keep)) << filing.toStdString();
            EXPECT_TRUE(filing.contains(QStringLiteral("Комментарий протокола \"") + comment +
                                        QStringLiteral("\" не сохранен")))
                << filing.toStdString();
        } else {
            EXPECT_FALSE(filing.contains(keep)) << filing.toStdString();
        }

        // Cut off: the next start knows only what is on disk, and begins a log of its own.
        ResetProtocol();
        messages.clear();
        QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
        const QString filed = c.batch ? results + QStringLiteral("cnt0_1.html")
                                      : dir.path(QStringLiteral("Report/UnsavedProtocol/cnt0_1.html"));
        const auto start = [&] {
            if (c.batch) {
                CloseProtocolLeftIn(results);
            } else {
                InitProtocolFiles();
                CloseProtocol(true);
            }
        };
        if (c.writeFails) {
            start();
            EXPECT_EQ(ProtocolState, 0);
            EXPECT_TRUE(Text(filed).contains(CommentFieldText(QString()))) << "filed, the comment's loss told before";
            continue;
        }
        {
            const RefusedName unreadable(keep);
            start();
            const QString text = told();
            EXPECT_TRUE(text.contains(CannotWrite + u' ' + keep)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral(" не произведено!"))) << text.toStdString();
            EXPECT_TRUE(Text(c.batch ? filed : Work(QStringLiteral("cnt0_1.html"))).contains(ProtocolCommentField()))
                << "left open";
        }
        ResetProtocol();
        start();
        EXPECT_EQ(ProtocolState, 0);
        EXPECT_TRUE(Text(filed).contains(CommentFieldText(comment))) << "filed under the kept comment";
        EXPECT_FALSE(Text(filed).contains(ProtocolCommentField()));
        ExpectLinksResolve({QFileInfo(filed).absolutePath()});
    }
}

// A comment kept for a filing that failed goes with the filing that succeeds. Where the keep cannot be removed
// (its folder closed to the program) it is emptied, so that the next protocol a cut leaves open in the work folder
// is never filed under the earlier one's comment; a keep that can be neither removed nor emptied is told.
TEST_F(ProtocolEntryTest, AKeptCommentThatCannotBeRemovedGoesToNoLaterProtocol) {
    const QString report = dir.path(QStringLiteral("Report"));
    const QString keep = dir.path(QStringLiteral("Report/Temp1.comment"));
    const QString target = dir.path(QStringLiteral("folder/"));
    const QString earlier = QStringLiteral("Кабель 3, пара 2");
    const auto told = [&] {
        QString text = FromCp1251(dir.read(QStringLiteral("R9_307.msg")));
        for (const MessageRequest &message : messages)
            text += message.text + u'\n';
        return text;
    };
    for (const bool keepWritable : {true, false}) {
        SCOPED_TRACE(keepWritable ? "the keep may be emptied" : "the keep may not be written either");
        ResetProtocol();
        messages.clear();
        QDir(dir.path()).removeRecursively();
        InitProtocolFiles();
        QDir().mkpath(target);
        QDir().mkpath(report);
        Entry(March15(10, 22, 5));
        {
            const RefusedName refused(target + QStringLiteral("cnt0_1.html"));
            FileInto(target, earlier);
        }
        ASSERT_EQ(ProtocolState, 1) << "the first filing failed";
        ASSERT_TRUE(Read(keep).contains(earlier.toUtf8())) << "the comment kept";
        if (!keepWritable)
            ASSERT_EQ(::chmod(QFile::encodeName(keep).constData(), 0444), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0555), 0);
        messages.clear();
        {
            const PermissionsEnforced enforced;
            FileInto(target, earlier);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0755), 0);
        ASSERT_EQ(ProtocolState, 0) << "the second filing done";
        EXPECT_TRUE(Text(target + QStringLiteral("cnt0_1.html")).contains(CommentFieldText(earlier)));
        if (!keepWritable) {
            EXPECT_TRUE(told().contains(QStringLiteral("Не могу удалить файл ") + keep)) << told().toStdString();
            continue;
        }
        EXPECT_FALSE(Read(keep).contains(earlier.toUtf8()));
        EXPECT_FALSE(told().contains(keep)) << told().toStdString();
        // The next protocol, cut off in the work folder and filed by the next start.
        Entry(March15(11, 0, 0));
        ResetProtocol();
        messages.clear();
        InitProtocolFiles();
        CloseProtocol(true);
        const QString filed = dir.path(QStringLiteral("Report/UnsavedProtocol/cnt0_1.html"));
        EXPECT_EQ(ProtocolState, 0);
        EXPECT_TRUE(Text(filed).contains(CommentFieldText(QString()))) << Text(filed).toStdString();
        EXPECT_FALSE(Text(filed).contains(CommentFieldText(earlier))) << "filed under the earlier protocol's comment";
    }
}

// A start that cannot file the protocol a cut left open (a page it may not change, the kept comment it cannot read,
// a folder it cannot look into, a full disk) leaves the protocol open without knowing its data and settings pages.
// No later entry joins it: each one tries the filing again first, and is refused, told, with its results still
// ready, while the filing fails; once the filing succeeds, the entry opens a protocol of its own, whole. So in the
// batch result folder (filed in place) and in the work folder (filed away unattended at the start).
TEST_F(ProtocolEntryTest, AnEntryAfterAStartThatCouldNotFileIsWholeOrRefused) {
    enum class Road { RefusedPage, UnreadableKeep, ClosedFolder, FullDisk };
    struct Case {
        const char *name;
        bool batch;
        Road road;
    };
    const Case cases[] = {
        {"batch, a page it may not change", true, Road::RefusedPage},
        {"batch, the kept comment unreadable", true, Road::UnreadableKeep},
        {"batch, the result folder closed", true, Road::ClosedFolder},
        {"batch, a full disk", true, Road::FullDisk},
        {"work folder, a page it may not change", false, Road::RefusedPage},
        {"work folder, the kept comment unreadable", false, Road::UnreadableKeep},
        {"work folder, the target folder closed", false, Road::ClosedFolder},
        {"work folder, a full disk", false, Road::FullDisk},
    };
    const QString refusal = QStringLiteral("сначала должен быть сохранен протокол, оставленный открытым");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetProtocol();
        messages.clear();
        QDir(dir.path()).removeRecursively();
        InitProtocolFiles();
        const QString results = dir.path(QStringLiteral("results/"));
        const QString unsaved = dir.path(QStringLiteral("Report/UnsavedProtocol/"));
        const QString keep = dir.path(QStringLiteral("Report/Temp1.comment"));
        QDir().mkpath(results);
        QDir().mkpath(unsaved);
        std::optional<BatchControlForTest> batch;
        if (c.batch)
            batch.emplace(dir.path(QStringLiteral("none.lst")), results);
        Entry(March15(10, 22, 5));
        ASSERT_EQ(ProtocolState, 1);
        ResetProtocol(); // cut off: the next start knows only what is on disk
        if (c.road == Road::UnreadableKeep) {
            QFile file(keep);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write((c.batch ? results : Work()).toUtf8() + "cnt1_1.html\nкомментарий");
        }
        const QString filedInto = c.batch ? results : unsaved;
        const QStringList folders = {results, Work(), unsaved};
        const auto told = [&] {
            QString text = FromCp1251(dir.read(QStringLiteral("R9_307.msg")));
            for (const MessageRequest &message : messages)
                text += message.text + u'\n';
            return text;
        };
        {
            std::optional<RefusedName> refused;
            std::optional<PermissionsEnforced> enforced;
            std::optional<FileSizeLimit> limit;
            if (c.road == Road::RefusedPage)
                refused.emplace(filedInto + QStringLiteral("cnt0_1.html"));
            if (c.road == Road::UnreadableKeep)
                refused.emplace(keep);
            if (c.road == Road::ClosedFolder) {
                ASSERT_EQ(::chmod(QFile::encodeName(filedInto).constData(), 0), 0);
                enforced.emplace();
            }
            if (c.road == Road::FullDisk)
                // In place the contents table's end does not fit; filed away, no page with its head does.
                limit.emplace(
                    rlim_t(c.batch ? QFileInfo(results + QStringLiteral("cnt1_1.html")).size() : LargestFile(Work())));
            if (c.batch) {
                CloseProtocolLeftIn(results);
            } else {
                InitProtocolFiles();
                CloseProtocol(true);
            }
            messages.clear();
            TProtocolSnapshot holder = Ready(March15(10, 30, 0));
            EXPECT_FALSE(AddProtocolEntry(0, holder, 0, QString()));
            EXPECT_NE(holder.HasData, 0) << "the results stay ready";
            enforced.reset();
            ::chmod(QFile::encodeName(filedInto).constData(), 0755);
            limit.reset();
            EXPECT_TRUE(told().contains(refusal)) << told().toStdString();
        }
        for (const QString &folder : folders)
            for (const QString &name : Files(folder))
                EXPECT_FALSE(Text(QDir(folder).filePath(name)).contains(QStringLiteral("href=\".\\#")))
                    << "a row leading to no page in " << (folder + name).toStdString();
        // What stood in the way is gone: the next entry files the protocol left open first and stands whole.
        TProtocolSnapshot holder = Ready(March15(10, 31, 0));
        EXPECT_TRUE(AddProtocolEntry(0, holder, 0, QString()));
        ASSERT_EQ(ProtocolState, 1);
        EXPECT_TRUE(Text(ProtocolFilePaths[DataPage]).contains(QStringLiteral("15.03.13_10:31:00__1")));
        EXPECT_TRUE(Text(filedInto + QStringLiteral("cnt1_1.html")).contains(QStringLiteral("15.03.13_10:22:05__1")));
        ExpectLinksResolve(c.batch ? QStringList{results} : QStringList{Work(), unsaved});
        batch.reset();
    }
}

} // namespace
