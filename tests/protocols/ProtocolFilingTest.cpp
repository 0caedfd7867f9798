#include "ProtocolEntryFixture.h"

#include "ProtocolLinks.h"
#include "chart/HtmlText.h"
#include "platform/FileLock.h"
#include "protocols/PackageWork.h"

#include "support/FileSizeLimit.h"
#include "support/PermissionsEnforced.h"
#include "support/QStringPrinting.h"
#include "support/Screenshot.h"
#include "support/TypedKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString Blanks59 = QString(59, ' ');

std::map<QString, qint64> Sizes(const QString &folder) {
    std::map<QString, qint64> sizes;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
        sizes[info.fileName()] = info.size();
    return sizes;
}

TEST_F(ProtocolEntryTest, FilingIntoAnEmptyFolderGivesEachPageItsHead) {
    Entry(March15(10, 22, 5));
    Entry(March15(10, 22, 9));
    const auto before = Sizes(Work());
    const QString target = dir.path(QStringLiteral("Отчёт/"));
    FileInto(target, QString());
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_TRUE(Files(Work()).isEmpty());
    EXPECT_EQ(Files(target).size(), 5);
    // The frameset moves as it is; each other page is its head and then the work page, whose comment
    // fields took 59 blanks in place of the marker, so that its length stayed.
    EXPECT_EQ(QFileInfo(target + QStringLiteral("_Start_1.html")).size(), before.at(QStringLiteral("_Start_1.html")));
    const QString list = Text(target + QStringLiteral("cnt0_1.html"));
    EXPECT_TRUE(list.startsWith(QStringLiteral("<HTML><HEAD><TITLE>Протокол</TITLE>\n")));
    EXPECT_TRUE(list.contains(QStringLiteral("<H5 align=left><NOBR>Результаты измерений</NOBR></H5>\n<HEAD>")));
    EXPECT_TRUE(list.contains(QStringLiteral("15.03.13 10:22:05 ") + Blanks59 + QStringLiteral("</SMALL>")));
    EXPECT_FALSE(list.contains(QStringLiteral("NOBR/NOBR")));
    const QString contents = Text(target + QStringLiteral("cnt1_1.html"));
    EXPECT_TRUE(contents.startsWith(QStringLiteral("<HTML><HEAD><TITLE>Протокол</TITLE>")));
    EXPECT_TRUE(contents.endsWith(QStringLiteral("</table>\n")));
    EXPECT_EQ(contents.count(QStringLiteral("</table>\n")), 1);
    const QString settings = Text(target + QStringLiteral("150313 102205 _sett_1.html"));
    EXPECT_TRUE(settings.startsWith(QStringLiteral("<HTML><HEAD><TITLE>Настройки прибора</TITLE>")));
    EXPECT_TRUE(
        Text(target + QStringLiteral("150313 102205 _data_1.html")).contains(QStringLiteral("h5 { margin-top")));
    for (const char *name :
         {"cnt0_1.html", "cnt1_1.html", "150313 102205 _data_1.html", "150313 102205 _sett_1.html"}) {
        const QString page = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        // The work page starts at its own META line; the contents page gained its closing "</table>\n".
        const QByteArray bytes = Read(target + page);
        EXPECT_EQ(bytes.size() - bytes.indexOf("<HEAD><META"), before.at(page) + (page == "cnt1_1.html" ? 9 : 0));
    }
    EXPECT_EQ(ProtocolDirReport(), target);
    ExpectLinksResolve({target});
}

TEST_F(ProtocolEntryTest, FilingASecondProtocolAppendsWithoutASecondHead) {
    const QString target = dir.path(QStringLiteral("folder/"));
    Entry(March15(10, 22, 5));
    FileInto(target, QStringLiteral("первый"));
    const QByteArray frameset = Read(target + QStringLiteral("_Start_1.html"));
    Entry(March15(11, 0, 0));
    EXPECT_EQ(ProtocolState, 1);
    FileInto(target, QStringLiteral("второй"));
    EXPECT_TRUE(Files(Work()).isEmpty());
    EXPECT_EQ(Read(target + QStringLiteral("_Start_1.html")), frameset);
    EXPECT_EQ(
        Files(target),
        (QStringList{QStringLiteral("150313 102205 _data_1.html"), QStringLiteral("150313 102205 _sett_1.html"),
                     QStringLiteral("150313 110000 _data_1.html"), QStringLiteral("150313 110000 _sett_1.html"),
                     QStringLiteral("_Start_1.html"), QStringLiteral("cnt0_1.html"), QStringLiteral("cnt1_1.html")}));
    for (const char *name : {"cnt0_1.html", "cnt1_1.html"}) {
        const QString page = Text(target + QLatin1String(name));
        EXPECT_EQ(page.count(QStringLiteral("<HTML><HEAD><TITLE>")), 1) << name;
        EXPECT_TRUE(page.contains(QStringLiteral("первый") + QString(59 - 6, ' '))) << name;
        EXPECT_TRUE(page.contains(QStringLiteral("второй") + QString(59 - 6, ' '))) << name;
    }
    EXPECT_EQ(Text(target + QStringLiteral("cnt0_1.html")).count(QStringLiteral("<LI>")), 2);
    ExpectLinksResolve({target});
}

// The comment field keeps its 59 characters (bytes in windows-1251) whatever the comment: escaped, cut
// without splitting an entity or a character reference.
TEST_F(ProtocolEntryTest, CommentFieldText) {
    struct Case {
        QString comment;
        QString field;
    };
    const QString a55(55, 'a');
    const Case cases[] = {
        {QString(), Blanks59},
        {a55, a55 + QStringLiteral("    ")},
        {QStringLiteral("<b>"), QStringLiteral("&lt;b&gt;") + QString(50, ' ')},
        // 57 characters and then an entity of four: the entity does not fit and goes whole.
        {QString(57, 'x') + QStringLiteral("<"), QString(57, 'x') + QStringLiteral("  ")},
        // "&amp;" after 55 characters does not fit either.
        {QString(55, 'x') + QStringLiteral("&&"), QString(55, 'x') + QStringLiteral("    ")},
        // Control characters go; what windows-1251 lacks stands as character references.
        {QStringLiteral("Линия 日本 №5\t€"), QStringLiteral("Линия &#26085;&#26412; №5€") + QString(33, ' ')},
        {QString(70, u'ж'), QString(59, u'ж')},
    };
    for (const Case &c : cases) {
        const QString field = CommentFieldText(c.comment);
        EXPECT_EQ(field, c.field) << c.comment.toStdString();
        EXPECT_EQ(ToCp1251(field).size(), 59);
    }
}

// The marker is found wherever it stands, also past the 199th byte of a long line, and only the field
// changes.
TEST_F(ProtocolEntryTest, CommentFieldsAreReplacedOverTheWholeFile) {
    const QByteArray field = ToCp1251(ProtocolCommentField());
    const QByteArray page = QByteArray(195, 'a') + field + "b\n" + QByteArray(10, 'c') + field + "\n" + field;
    ProtocolComment = QStringLiteral("Замечание");
    const QByteArray filled = ToCp1251(QStringLiteral("Замечание") + QString(50, ' '));
    EXPECT_EQ(WithCommentFields(page),
              QByteArray(195, 'a') + filled + "b\n" + QByteArray(10, 'c') + filled + "\n" + filled);
}

// A picture whose name the target holds already goes under a free name, and the data page shows it there.
TEST_F(ProtocolEntryTest, APictureNameTakenInTheTargetGetsAFreeNameAndTheLinkFollows) {
    const QString target = dir.path(QStringLiteral("folder/"));
    QDir().mkpath(target);
    dir.write(QStringLiteral("folder/150313_102205_1_Кнс.jpg"), "old picture");
    Entry(March15(10, 22, 5));
    dir.write(QStringLiteral("Report/Temp1/150313_102205_1_Кнс.jpg"), "new picture");
    // A picture of the work folder holding the free name the first one gets: each keeps a name of its own.
    dir.write(QStringLiteral("Report/Temp1/150313_102205_1_Кнс_2.jpg"), "second picture");
    QFile data(Work(QStringLiteral("150313 102205 _data_1.html")));
    ASSERT_TRUE(data.open(QIODevice::Append));
    data.write(ToCp1251(QStringLiteral("<P align=center><IMG SRC=\".\\150313_102205_1_Кнс.jpg\" BORDER=1></P>\n"
                                       "<P align=center><IMG SRC=\".\\150313_102205_1_Кнс_2.jpg\" BORDER=1></P>\n")));
    data.close();
    FileInto(target, QString());
    EXPECT_EQ(dir.read(QStringLiteral("folder/150313_102205_1_Кнс.jpg")), QByteArray("old picture"));
    EXPECT_EQ(dir.read(QStringLiteral("folder/150313_102205_1_Кнс_2.jpg")), QByteArray("new picture"));
    EXPECT_EQ(dir.read(QStringLiteral("folder/150313_102205_1_Кнс_2_2.jpg")), QByteArray("second picture"));
    EXPECT_TRUE(Text(target + QStringLiteral("150313 102205 _data_1.html"))
                    .contains(QStringLiteral("<IMG SRC=\".\\150313_102205_1_Кнс_2.jpg\" BORDER=1>")));
    ExpectLinksResolve({target});
}

// Two protocols of two entries each, all four in the same second, filed one after the other into one
// folder (or, in a batch run, written straight into its result folder): the second one's pages are
// appended to the first one's, and still every entry keeps an anchor and pictures of its own, so that
// each row of the contents and each item of the list opens its own entry.
TEST_F(ProtocolEntryTest, ProtocolsOfOneSecondInOneFolderKeepTheirOwnEntries) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        const QString target = dir.path(batch ? QStringLiteral("results/") : QStringLiteral("folder/"));
        // A batch controller diverts the messages while it exists.
        std::optional<TPackageWork> work;
        if (batch) {
            work.emplace(dir.path(QStringLiteral("none.lst")));
            work->ResultPath = target;
            PackageWork = &*work;
        }
        for (const QString &comment : {QStringLiteral("первый"), QStringLiteral("второй")}) {
            EntryWithPicture(March15(10, 22, 5), comment);
            EntryWithPicture(March15(10, 22, 5), comment);
            ProtocolComment = comment;
            if (batch)
                CloseProtocol(false);
            else
                FileInto(target, comment);
        }
        PackageWork = nullptr;
        // Filed in place, the second protocol of the second has a data page of its own; filed into a folder, it
        // is appended to its namesake there.
        const QStringList dataPages = QDir(target).entryList({QStringLiteral("*_data_1.html")}, QDir::Files);
        const QStringList expected = batch ? QStringList{QStringLiteral("150313 102205 _data_1.html"),
                                                         QStringLiteral("150313 102205-2 _data_1.html")}
                                           : QStringList{QStringLiteral("150313 102205 _data_1.html")};
        EXPECT_EQ(dataPages, expected);
        QString data;
        for (const QString &page : dataPages)
            data += Text(target + page);
        const QString contents = Text(target + QStringLiteral("cnt1_1.html"));
        const QString list = Text(target + QStringLiteral("cnt0_1.html"));
        for (const int n : {1, 2, 3, 4}) {
            const QString anchor =
                QStringLiteral("15.03.13_10:22:05__1") + (n > 1 ? QStringLiteral("-") + QString::number(n) : QString());
            SCOPED_TRACE(anchor.toStdString());
            const QString name = QStringLiteral("<A NAME=\"") + anchor + QStringLiteral("\">");
            ASSERT_EQ(data.count(name), 1);
            EXPECT_EQ(contents.count(QStringLiteral("_data_1.html#") + anchor + '"'), 1);
            // The section the anchor opens is the entry of its own protocol.
            const QString section = data.mid(data.indexOf(name), 400);
            EXPECT_TRUE(section.contains(n < 3 ? QStringLiteral("(первый)") : QStringLiteral("(второй)")));
        }
        EXPECT_EQ(list.count(QStringLiteral("href=\".\\cnt1_1.html#15.03.13_10:22:05__1\"")), 1);
        EXPECT_EQ(list.count(QStringLiteral("href=\".\\cnt1_1.html#15.03.13_10:22:05__1-3\"")), 1);
        const QStringList pictures = QDir(target).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        EXPECT_EQ(pictures.size(), 4) << pictures.join(' ').toStdString();
        for (const QString &picture : pictures)
            EXPECT_EQ(data.count(QStringLiteral("<IMG SRC=\".\\") + picture + '"'), 1) << picture.toStdString();
        ExpectLinksResolve({target});
        ResetProtocol();
    }
}

TEST_F(ProtocolEntryTest, CancelDeletesTheWorkFilesAndTheNextEntryOpensANewProtocol) {
    Entry(March15(10, 22, 5));
    ProtocolDirReport() = dir.path(QStringLiteral("folder/"));
    WhenDialogShows([](TForm_Cmt &form) {
        form.Edit1->setText(QStringLiteral("отказ"));
        form.BitBtn2->click();
    });
    CloseProtocol(false);
    EXPECT_EQ(ProtocolState, -1);
    EXPECT_TRUE(Files(Work()).isEmpty());
    EXPECT_TRUE(Files(dir.path(QStringLiteral("folder/"))).isEmpty());
    // Cancel still keeps the comment and the folder.
    EXPECT_EQ(ProtocolComment, QStringLiteral("отказ"));
    EXPECT_EQ(ProtocolDirReport(), dir.path(QStringLiteral("folder/")));
    // Closing again changes nothing but the state.
    CloseProtocol(false);
    EXPECT_EQ(ProtocolState, 0);
    Entry(March15(10, 30, 0));
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_EQ(Text(Work(QStringLiteral("cnt0_1.html"))).count(QStringLiteral("<LI>")), 1);
    EXPECT_TRUE(QFileInfo::exists(Work(QStringLiteral("150313 103000 _data_1.html"))));
}

TEST_F(ProtocolEntryTest, UnderRemoteControlTheProtocolGoesToReportRemote) {
    Settings.PeerConnectState = 2;
    Entry(March15(10, 22, 5), {}, 0, true);
    EXPECT_EQ(UnderRemoteControl, 1);
    CloseProtocol(false);
    EXPECT_EQ(UnderRemoteControl, 0);
    EXPECT_EQ(ProtocolState, 0);
    const QString remote = dir.path(QStringLiteral("Report/Remote/"));
    EXPECT_EQ(ProtocolDirReport(), remote);
    const QString field = QStringLiteral("Комплекс под удаленным управлением");
    EXPECT_TRUE(Text(remote + QStringLiteral("cnt0_1.html")).contains(field + QString(59 - field.size(), ' ')));
    EXPECT_TRUE(Text(remote + QStringLiteral("cnt1_1.html")).contains(field));
    ExpectLinksResolve({remote});
}

// Start-up: a protocol an earlier run left open (all three of its main pages) is filed without a dialog
// into Report/UnsavedProtocol with blank comment fields; with one of them missing there is none.
TEST_F(ProtocolEntryTest, StartUpFilesAProtocolLeftOpen) {
    Entry(March15(10, 22, 5));
    ResetProtocol();
    InitProtocolFiles();
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_EQ(ProtocolFilePaths[FramesetPage], Work(QStringLiteral("_Start_1.html")));
    CloseProtocol(true);
    EXPECT_EQ(ProtocolState, 0);
    const QString unsaved = dir.path(QStringLiteral("Report/UnsavedProtocol/"));
    EXPECT_EQ(Files(unsaved).size(), 5);
    EXPECT_TRUE(Text(unsaved + QStringLiteral("cnt1_1.html")).contains(QStringLiteral("10:22:05 ") + Blanks59));
    EXPECT_TRUE(Files(Work()).isEmpty());
    ExpectLinksResolve({unsaved});

    QDir().mkpath(Work());
    dir.write(QStringLiteral("Report/Temp1/_Start_1.html"), "x");
    dir.write(QStringLiteral("Report/Temp1/cnt0_1.html"), "x");
    InitProtocolFiles();
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_TRUE(ProtocolFilePaths[FramesetPage].isEmpty());
    EXPECT_TRUE(ProtocolFilePaths[ContentsPage].isEmpty());
    CloseProtocol(true);
    EXPECT_EQ(Files(Work()).size(), 2);
}

// While batch control runs the pages are written in its result folder and filing only fills the comment. The
// closing program deletes the controller before its child windows close and keeps the messages on the batch
// road: a protocol filed then (the scenario window files the series it interrupts) still asks nobody and
// stays in the result folder too.
TEST_F(ProtocolEntryTest, BatchProtocolsStayInTheResultFolder) {
    for (const bool controllerDeleted : {false, true}) {
        SCOPED_TRACE(controllerDeleted);
        const QString results = dir.path(controllerDeleted ? QStringLiteral("late/") : QStringLiteral("results/"));
        TPackageWork work(dir.path(QStringLiteral("none.lst")));
        work.ResultPath = results;
        PackageWork = &work;
        ProtocolComment = QStringLiteral("SAVE_PRT");
        Entry(March15(10, 22, 5));
        if (controllerDeleted) {
            PackageWork = nullptr;
            SetBatchMessageSink(LogBatchMessage);
        }
        int dialogs = 0;
        CommentDialogAnswer = [&dialogs](TForm_Cmt &form) {
            ++dialogs;
            form.BitBtn2->click();
        };
        CloseProtocol(false);
        CommentDialogAnswer = {};
        PackageWork = nullptr;
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(ProtocolState, 0);
        EXPECT_FALSE(QDir(Work()).exists());
        EXPECT_EQ(Files(results).size(), 5);
        EXPECT_TRUE(
            Text(results + QStringLiteral("cnt0_1.html")).contains(QStringLiteral("SAVE_PRT") + QString(51, ' ')));
        EXPECT_EQ(ProtocolDirReport(), results);
        ExpectLinksResolve({results});
    }
}

// A close that cannot tell whether the protocol's folder is a work folder (Report, which holds them, cannot be
// listed) does not go on as if it were none: told by Report's name, the protocol stays open; once Report can be
// listed, the next close files it.
TEST_F(ProtocolEntryTest, ACloseThatCannotListReportKeepsTheProtocolOpen) {
    const QString results = dir.path(QStringLiteral("results/"));
    QDir().mkpath(dir.path(QStringLiteral("Report")));
    const QString report = QFileInfo(dir.path(QStringLiteral("Report"))).canonicalFilePath();
    const QByteArray reportName = QFile::encodeName(report);
    TPackageWork work(dir.path(QStringLiteral("none.lst")));
    work.ResultPath = results;
    PackageWork = &work;
    // The batch log's lines, as the controller would write them.
    SetBatchMessageSink([this](const MessageRequest &request) {
        messages.push_back(request);
        return int(IdOk);
    });
    ProtocolComment = QStringLiteral("SAVE_PRT");
    Entry(March15(10, 22, 5));
    ASSERT_EQ(::chmod(reportName.constData(), 0311), 0);
    {
        const PermissionsEnforced enforced;
        CloseProtocol(false);
    }
    ASSERT_EQ(::chmod(reportName.constData(), 0755), 0);
    EXPECT_EQ(ProtocolState, 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Не могу открыть файл ") + report))
        << messages[0].text.toStdString();
    EXPECT_FALSE(Text(results + QStringLiteral("cnt0_1.html")).contains(QStringLiteral("SAVE_PRT")));
    CloseProtocol(false);
    PackageWork = nullptr;
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_TRUE(Text(results + QStringLiteral("cnt0_1.html")).contains(QStringLiteral("SAVE_PRT") + QString(51, ' ')));
}

// A batch protocol left open in the result folder by a kill (after SAVE_PRT, or inside STOP_R9's filing) is
// filed by the next start with its own empty comment, before the next run writes there: the next run's
// comment labels only its own protocol.
TEST_F(ProtocolEntryTest, ABatchProtocolLeftOpenIsFiledByTheNextStartUnderItsOwnComment) {
    const QString results = dir.path(QStringLiteral("results/"));
    BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
    TPackageWork &controller = batch.Controller;
    ProtocolComment = QStringLiteral("первый");
    Entry(March15(10, 22, 5));
    // Killed: the next start knows nothing of the protocol.
    ResetProtocol();
    PackageWork = &controller;
    CloseProtocolLeftIn(results);
    EXPECT_EQ(ProtocolState, 0);
    ProtocolComment = QStringLiteral("второй");
    Entry(March15(10, 30, 0));
    CloseProtocol(false);
    const QString list = Text(results + QStringLiteral("cnt0_1.html"));
    EXPECT_EQ(list.count(QStringLiteral("второй")), 1) << list.toStdString();
    EXPECT_EQ(list.count(ProtocolCommentField()), 0);
    const QString contents = Text(results + QStringLiteral("cnt1_1.html"));
    EXPECT_EQ(contents.count(QStringLiteral("второй")), 1);
    EXPECT_EQ(contents.count(QStringLiteral("</table>\n")), 2);
    // A start that finds the protocol filed leaves it alone.
    const auto filed = Contents(results);
    ResetProtocol();
    PackageWork = &controller;
    CloseProtocolLeftIn(results);
    EXPECT_EQ(Contents(results), filed);
    ExpectLinksResolve({results});
}

// A batch protocol whose contents table another filing closed behind its rows (another program filing there, or
// another program's start that took it for one left open in its own result folder and filed it first) gets its
// fields filled and its table is not closed a second time: by the next start after a kill, which finds its fields
// open, and by its own run's close.
TEST_F(ProtocolEntryTest, AFilingNeverClosesAContentsTableThatIsClosedAlready) {
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "the next start after a kill" : "the run's close");
        const QString results = dir.path(atStart ? QStringLiteral("start/") : QStringLiteral("close/"));
        BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
        ProtocolComment = QStringLiteral("SAVE_PRT");
        Entry(March15(10, 22, 5));
        const QString contents = results + QStringLiteral("cnt1_1.html");
        {
            QFile page(contents);
            ASSERT_TRUE(page.open(QIODevice::Append));
            page.write("</table>\n");
        }
        ASSERT_TRUE(Text(contents).contains(ProtocolCommentField()));
        ASSERT_EQ(Text(contents).count(QStringLiteral("</table>\n")), 1);
        if (atStart) {
            ResetProtocol();
            PackageWork = &batch.Controller;
            CloseProtocolLeftIn(results);
        } else {
            CloseProtocol(false);
        }
        EXPECT_EQ(ProtocolState, 0);
        const QString text = Text(contents);
        EXPECT_FALSE(text.contains(ProtocolCommentField()));
        EXPECT_TRUE(text.endsWith(QStringLiteral("</table>\n")));
        EXPECT_EQ(text.count(QStringLiteral("</table>\n")), 1) << text.toStdString();
        ExpectLinksResolve({results});
        ResetProtocol();
    }
}

// Two copies of the program write into one batch result folder. Instance 2's protocol stays open there,
// the heading of its scenario summary holding a comment field, while instance 1 files its own: at Stop
// with the last SAVE_PRT comment, or at the start after a kill with its own empty comment. Only instance
// 1's fields are filled; every page of instance 2 keeps every byte, for its own filing.
TEST_F(ProtocolEntryTest, ABatchFilingFillsOnlyThisCopysPages) {
    const auto addSummaryHeading = [] {
        QFile data(ProtocolFilePaths[DataPage]);
        ASSERT_TRUE(data.open(QIODevice::Append));
        data.write(ToCp1251(QStringLiteral("<H5 align=left><FONT COLOR=\"#0000FF\">Итог: ") +
                            ScenarioPassPart(QStringLiteral("линия"), 1) + ProtocolCommentField() +
                            QStringLiteral("</FONT></H5>\n")));
    };
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart);
        const QString results = dir.path(atStart ? QStringLiteral("start/") : QStringLiteral("stop/"));
        BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
        InstanceNumber = 2;
        Entry(March15(10, 0, 0));
        addSummaryHeading();
        const auto other = Contents(results);
        ResetProtocol();
        InstanceNumber = 1;
        Entry(March15(10, 22, 5));
        addSummaryHeading();
        if (atStart) {
            ResetProtocol(); // killed: the next start knows nothing of the protocol
            ProtocolComment = QStringLiteral("SAVE_PRT");
            CloseProtocolLeftIn(results);
        } else {
            ProtocolComment = QStringLiteral("SAVE_PRT");
            CloseProtocol(false);
        }
        EXPECT_EQ(ProtocolState, 0);
        const auto after = Contents(results);
        for (const auto &[name, bytes] : other)
            EXPECT_EQ(after.at(name), bytes) << name.toStdString();
        const QString field = CommentFieldText(atStart ? QString() : QStringLiteral("SAVE_PRT"));
        for (const char *name : {"cnt0_1.html", "cnt1_1.html", "150313 102205 _data_1.html"}) {
            const QString page = Text(results + QLatin1String(name));
            EXPECT_FALSE(page.contains(ProtocolCommentField())) << name;
            EXPECT_TRUE(page.contains(field)) << name;
        }
        ResetProtocol();
    }
}

// Two program folders (each instance 1) write into one batch result folder: their pages have the same names,
// and protocols begun in the same second share a data page. The other folder's protocol opened first (its
// list item, contents heading and a scenario summary's heading in the shared data page, each with its comment
// field) and is still open, or was filed by its own run meanwhile (its comment in its fields, the shared
// contents table closed). This run's protocols are filed at Stop, at the close after the controller went, or
// at a series' end (two protocols): each takes this run's comment, the other's fields keep theirs, and a table the
// other's filing closed is not closed again.
TEST_F(ProtocolEntryTest, TwoProgramFoldersInOneResultFolderKeepTheirOwnComments) {
    const QString otherAnchor = QStringLiteral("15.03.13_10:22:05__1");
    const QString summaryAnchor = QStringLiteral("15.03.13_10:22:09_ITOG_1");
    const QString summaryPart = ScenarioPassPart(QStringLiteral("линия"), 1);
    const QString dataPage = QStringLiteral("150313 102205 _data_1.html");
    // The field after the anchor's section begins with `lead` (the header's stamp, a summary's pass).
    const auto fieldAfter = [](const QString &page, const QString &anchor, const QString &lead) {
        const qsizetype at = page.indexOf(QStringLiteral("<A NAME=\"") + anchor + '"');
        const qsizetype start = at < 0 ? -1 : page.indexOf(lead, at);
        return start < 0 ? QString() : page.mid(start + lead.size(), ProtocolCommentFieldSize);
    };
    enum class Close { Stop, ControllerGone, SeriesEnd };
    for (const Close close : {Close::Stop, Close::ControllerGone, Close::SeriesEnd})
        for (const bool otherFiled : {false, true}) {
            SCOPED_TRACE(testing::Message() << "close " << int(close) << ", other filed " << otherFiled);
            const QString name = QStringLiteral("%1-%2/").arg(int(close)).arg(otherFiled);
            const QString results = dir.path(QStringLiteral("results") + name);
            {
                // What the other folder's run wrote when it opened its protocol, taken from a run of its own.
                const QString otherPages = dir.path(QStringLiteral("other") + name);
                const BatchControlForTest other(dir.path(QStringLiteral("none.lst")), otherPages);
                Entry(March15(10, 22, 5));
                QFile data(ProtocolFilePaths[DataPage]);
                ASSERT_TRUE(data.open(QIODevice::Append));
                data.write(ToCp1251(QStringLiteral("<A NAME=\"") + summaryAnchor + QStringLiteral("\"></A>\n") +
                                    QStringLiteral("<H5 align=left><FONT COLOR=\"#0000FF\">Итог: ") + summaryPart +
                                    ProtocolCommentField() + QStringLiteral("</FONT></H5>\n")));
                data.close();
                QDir().mkpath(results);
                for (const QString &file : Files(otherPages))
                    ASSERT_TRUE(QFile::copy(otherPages + file, results + file));
                CloseProtocol(false);
                ASSERT_EQ(ProtocolState, 0);
            }
            std::optional<BatchControlForTest> batch(std::in_place, dir.path(QStringLiteral("none.lst")), results);
            Entry(March15(10, 22, 5));
            if (close == Close::SeriesEnd) {
                ProtocolState = 0; // set aside for the series' end, as a run of a series ends
                Entry(March15(10, 30, 0));
            }
            if (otherFiled) {
                // The other run's filing in place: its own three fields, and the contents table closed.
                for (const QString &page : {QStringLiteral("cnt0_1.html"), QStringLiteral("cnt1_1.html"), dataPage}) {
                    QByteArray bytes = Read(results + page);
                    const qsizetype field = bytes.indexOf(ToCp1251(ProtocolCommentField()));
                    ASSERT_GE(field, 0);
                    bytes.replace(field, ProtocolCommentFieldSize, ToCp1251(CommentFieldText(QStringLiteral("alpha"))));
                    dir.write(QStringLiteral("results") + name + page, bytes);
                }
                QFile contents(results + QStringLiteral("cnt1_1.html"));
                ASSERT_TRUE(contents.open(QIODevice::Append));
                contents.write("</table>\n");
            }
            ProtocolComment = QStringLiteral("beta");
            if (close == Close::ControllerGone) {
                batch.reset();
                SetBatchMessageSink(LogBatchMessage);
            }
            CloseProtocol(false);
            SetBatchMessageSink({});
            batch.reset();
            EXPECT_EQ(ProtocolState, 0);
            const QString other = otherFiled ? CommentFieldText(QStringLiteral("alpha")) : ProtocolCommentField();
            const QString own = CommentFieldText(QStringLiteral("beta"));
            std::vector<std::pair<QString, QString>> ownHeaders = {
                {QStringLiteral("15.03.13_10:22:05__1-2"), QStringLiteral("10:22:05 ")}};
            if (close == Close::SeriesEnd)
                ownHeaders.emplace_back(QStringLiteral("15.03.13_10:30:00__1"), QStringLiteral("10:30:00 "));
            for (const char *page : {"cnt0_1.html", "cnt1_1.html"}) {
                SCOPED_TRACE(page);
                const QString text = Text(results + QLatin1String(page));
                EXPECT_EQ(fieldAfter(text, otherAnchor, QStringLiteral("10:22:05 ")), other);
                for (const auto &[anchor, stamp] : ownHeaders)
                    EXPECT_EQ(fieldAfter(text, anchor, stamp), own) << anchor.toStdString();
            }
            EXPECT_EQ(fieldAfter(Text(results + dataPage), summaryAnchor, summaryPart), other);
            // The contents table closed once at the page's end, by whichever filing came first.
            const QString contents = Text(results + QStringLiteral("cnt1_1.html"));
            EXPECT_TRUE(contents.endsWith(QStringLiteral("</table>\n")));
            EXPECT_FALSE(contents.endsWith(QStringLiteral("</table>\n</table>\n")));
            ExpectLinksResolve({results});
            ResetProtocol();
        }
}

// A filing takes the pictures its data page shows, and no other: a picture that no page names (an entry
// taken back after a power cut that kept its name but not its bytes) is not carried into the target and
// goes from the work folder with the filing; a value window's file goes along as ever. Nothing is taken
// through a link: a picture the page shows that is a link in the work folder stays out of the target, and
// so does what it leads to, or what a reference out of the work folder names. So for every close that
// files the work folder away: the save dialog's, the start's of a protocol left open, under remote control.
TEST_F(ProtocolEntryTest, AFilingTakesOnlyThePicturesItsPagesShow) {
    enum class Close { Dialog, StartUp, Remote };
    for (const Close close : {Close::Dialog, Close::StartUp, Close::Remote}) {
        SCOPED_TRACE(int(close));
        Settings.PeerConnectState = close == Close::Remote ? 2 : 0;
        EntryWithPicture(March15(10, 22, 5), {}, close == Close::Remote);
        const QStringList shown = QDir(Work()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        ASSERT_EQ(shown.size(), 1);
        dir.write(QStringLiteral("Report/Temp1/150313_102209_1_Кнс.jpg"), QByteArray());
        dir.write(QStringLiteral("Report/Temp1/Уровень=дБ"), "10.03.2013 10:22:05\r\n=-3.5\r\n \r\n");
        dir.write(QStringLiteral("outside.jpg"), "not the protocol's");
        ASSERT_TRUE(
            QFile::link(dir.path(QStringLiteral("outside.jpg")), Work(QStringLiteral("150313_102210_1_Кнс.jpg"))));
        QFile data(Work(QStringLiteral("150313 102205 _data_1.html")));
        ASSERT_TRUE(data.open(QIODevice::Append));
        data.write(ToCp1251(QStringLiteral("<P align=center><IMG SRC=\".\\150313_102210_1_Кнс.jpg\" BORDER=1></P>\n"
                                           "<P align=center><IMG SRC=\".\\..\\..\\outside.jpg\" BORDER=1></P>\n")));
        data.close();
        QString target;
        if (close == Close::Dialog) {
            target = dir.path(QStringLiteral("folder/"));
            FileInto(target, QString());
        } else if (close == Close::StartUp) {
            target = dir.path(QStringLiteral("Report/UnsavedProtocol/"));
            ResetProtocol();
            InitProtocolFiles();
            CloseProtocol(true);
        } else {
            target = dir.path(QStringLiteral("Report/Remote/"));
            CloseProtocol(false);
        }
        EXPECT_EQ(ProtocolState, 0);
        QStringList filed = Files(target);
        QStringList expected = {QStringLiteral("150313 102205 _data_1.html"),
                                QStringLiteral("150313 102205 _sett_1.html"),
                                shown[0],
                                QStringLiteral("_Start_1.html"),
                                QStringLiteral("cnt0_1.html"),
                                QStringLiteral("cnt1_1.html"),
                                QStringLiteral("Уровень=дБ")};
        filed.sort();
        expected.sort();
        EXPECT_EQ(filed.join(u'|').toStdString(), expected.join(u'|').toStdString());
        EXPECT_FALSE(QFileInfo(target + QStringLiteral("150313_102210_1_Кнс.jpg")).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(Work(QStringLiteral("150313_102209_1_Кнс.jpg"))));
        EXPECT_EQ(dir.read(QStringLiteral("outside.jpg")), QByteArray("not the protocol's"));
        ResetProtocol();
    }
}

// A close that arrives while the save dialog is open waits for it: the contents table is closed once,
// and no entry grows the pages meanwhile.
TEST_F(ProtocolEntryTest, ACloseDuringTheSaveDialogWaitsForIt) {
    Entry(March15(10, 22, 5));
    const QString target = dir.path(QStringLiteral("folder/"));
    ProtocolDirReport() = target;
    bool entryTaken = true;
    WhenDialogShows([&entryTaken](TForm_Cmt &form) {
        CloseProtocol(true);
        TProtocolSnapshot holder = Ready(March15(10, 23, 0));
        AddProtocolEntry(0, holder, 0, {});
        entryTaken = holder.HasData == 0;
        form.BitBtn1->click();
    });
    CloseProtocol(false);
    EXPECT_FALSE(entryTaken);
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_EQ(Text(target + QStringLiteral("cnt1_1.html")).count(QStringLiteral("</table>\n")), 1);
    EXPECT_FALSE(QDir(dir.path(QStringLiteral("Report/UnsavedProtocol"))).exists());
    EXPECT_FALSE(Form_Cmt);
}

// The peer's results are offered once, as they arrive; those that arrive while the protocol button's
// comment dialog is open become an entry when it closes, whichever button closed it. Own results wait in
// their holder for the button meanwhile.
TEST_F(ProtocolEntryTest, PeerResultsArrivingDuringTheCommentDialogAreWrittenWhenItCloses) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        ResetProtocol();
        QDir(Work()).removeRecursively();
        Entry(March15(10, 22, 5));
        LastDataTime = March15(10, 23, 0);
        TProtocolSnapshot peer = Ready(March15(9, 0, 0));
        TProtocolSnapshot own = Ready(March15(10, 22, 59));
        QString duringDialog;
        WhenDialogShows([&](TForm_Cmt &form) {
            AddProtocolEntry(1, peer, 0, {});
            AddProtocolEntry(0, own, 0, {});
            duringDialog = Text(Work(QStringLiteral("cnt1_1.html")));
            ok ? form.BitBtn1->click() : form.BitBtn2->click();
        });
        EXPECT_EQ(AskProtocolDialog(0), ok);
        EXPECT_FALSE(duringDialog.contains(QStringLiteral("REMOTE_R9"))) << "the pages do not grow meanwhile";
        const QString contents = Text(Work(QStringLiteral("cnt1_1.html")));
        EXPECT_EQ(contents.count(QStringLiteral("<tr align=center>")), 2);
        EXPECT_TRUE(contents.contains(QStringLiteral("#15.03.13_10:23:00_REMOTE_R9_1\">")));
        EXPECT_TRUE(Text(Work(QStringLiteral("150313 102205 _data_1.html")))
                        .contains(QStringLiteral("<A NAME=\"15.03.13_10:23:00_REMOTE_R9_1\">")));
        EXPECT_EQ(peer.HasData, 0);
        EXPECT_EQ(own.HasData, 1);
    }
}

// Filing gives the protocol's anchors free names in every page or in none: when a page cannot be rewritten
// (the disk full) nothing is filed, the user is told, and the protocol stays open as it was; the next
// close files it whole, every link resolving.
TEST_F(ProtocolEntryTest, AFilingThatCannotRenameEveryAnchorFilesNothing) {
    const QString target = dir.path(QStringLiteral("folder/"));
    Entry(March15(10, 22, 5));
    FileInto(target, QStringLiteral("первый"));
    Entry(March15(10, 22, 5)); // the same anchors as the filed protocol's
    const auto work = Contents(Work());
    const auto filed = Contents(target);
    // The largest page cannot be rewritten; every other one can, with its longer anchors.
    std::vector<std::pair<qint64, QString>> pages;
    for (const auto &[name, bytes] : work)
        pages.emplace_back(bytes.size(), name);
    std::sort(pages.rbegin(), pages.rend());
    ASSERT_GT(pages[0].first - pages[1].first, 100);
    {
        const FileSizeLimit limit(rlim_t(pages[0].first - 1));
        FileInto(target, QStringLiteral("второй"));
    }
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_EQ(Contents(Work()), work);
    EXPECT_EQ(Contents(target), filed);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Не могу открыть файл ") + target));
    EXPECT_EQ(messages[1].text,
              QStringLiteral("Сохранение протокола в каталог ") + target + QStringLiteral(" не произведено!"));

    FileInto(target, QStringLiteral("второй"));
    EXPECT_EQ(ProtocolState, 0);
    const QString contents = Text(target + QStringLiteral("cnt1_1.html"));
    EXPECT_TRUE(contents.contains(QStringLiteral("#15.03.13_10:22:05__1\"")));
    EXPECT_TRUE(contents.contains(QStringLiteral("#15.03.13_10:22:05__1-2\"")));
    ExpectLinksResolve({target});
}

// Start empties the work folder, so the save dialog refuses it (this instance's or another's) with a
// message and stays open; another folder then takes the protocol, its contents table closed once.
TEST_F(ProtocolEntryTest, TheSaveDialogRefusesTheWorkFolder) {
    Entry(March15(10, 22, 5));
    const QString target = dir.path(QStringLiteral("folder/"));
    QDir().mkpath(target);
    QDir().mkpath(dir.path(QStringLiteral("Report/Temp2")));
    // A work folder may be a link to another folder, which Start then empties.
    QDir().mkpath(dir.path(QStringLiteral("linked")));
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("linked")), dir.path(QStringLiteral("Report/Temp3"))));
    ProtocolDirReport() = Work();
    int refused = 0;
    WhenDialogShows([&](TForm_Cmt &form) {
        for (const QString &work :
             {Work(), dir.path(QStringLiteral("Report/Temp2/")), dir.path(QStringLiteral("linked/"))}) {
            form.DirListChange(work);
            form.BitBtn1->click();
            refused += form.isVisible() ? 1 : 0;
        }
        form.Edit2->setText(dir.path(QStringLiteral("Report/../Report/Temp1")));
        form.BitBtn1->click();
        refused += form.isVisible() ? 1 : 0;
        form.DirListChange(target);
        form.BitBtn1->click();
    });
    CloseProtocol(false);
    EXPECT_EQ(refused, 4);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Каталог ") + Work() +
                                    QStringLiteral(" служит для построения протоколов и очищается при каждом "
                                                   "пуске измерения.\nУкажите другой каталог."));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_EQ(ProtocolDirReport(), target);
    EXPECT_TRUE(Files(Work()).isEmpty());
    EXPECT_EQ(Text(target + QStringLiteral("cnt1_1.html")).count(QStringLiteral("</table>\n")), 1);
}

// A folder the dialog cannot tell from a work folder (Report, which holds them, cannot be listed) is not taken
// either: told, the dialog stays; once Report can be listed, the folder is taken and the protocol filed there.
TEST_F(ProtocolEntryTest, TheSaveDialogRefusesAFolderItCannotTellFromAWorkFolder) {
    Entry(March15(10, 22, 5));
    const QString target = dir.path(QStringLiteral("folder/"));
    QDir().mkpath(target);
    const QString report = QFileInfo(dir.path(QStringLiteral("Report"))).canonicalFilePath();
    const QByteArray reportName = QFile::encodeName(report);
    bool refused = false;
    WhenDialogShows([&](TForm_Cmt &form) {
        form.DirListChange(target);
        ASSERT_EQ(::chmod(reportName.constData(), 0311), 0);
        {
            const PermissionsEnforced enforced;
            form.BitBtn1->click();
        }
        ASSERT_EQ(::chmod(reportName.constData(), 0755), 0);
        refused = form.isVisible();
        form.BitBtn1->click();
    });
    CloseProtocol(false);
    EXPECT_TRUE(refused);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Не могу открыть файл ") + report))
        << messages[0].text.toStdString();
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_EQ(Text(target + QStringLiteral("cnt1_1.html")).count(QStringLiteral("</table>\n")), 1);
}

TEST_F(ProtocolEntryTest, SaveDialogPanelsFolderAndComment) {
    {
        WhenDialogShows([](TForm_Cmt &form) {
            EXPECT_FALSE(form.Panel_Path->isVisible());
            EXPECT_TRUE(form.Panel_Cmt->isVisible());
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Сохранение протокола"));
            form.Edit1->setFocus();
            form.Edit1->insert(QString(60, 'z'));
            SaveScreenshot(form, QStringLiteral("protocol-comment"));
            form.BitBtn1->click();
        });
        EXPECT_TRUE(AskProtocolDialog(0));
        EXPECT_EQ(ProtocolComment, QString(55, 'z'));
        // What the paste left out is told, once.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text,
                  QStringLiteral("Комментарий к протоколу - не более 55 символов: из вставленных 60 принято 55."));
        messages.clear();
    }
    // A folder that no longer exists is made when the dialog opens; a typed one that does not exist is
    // made on Yes and refused on No.
    ProtocolDirReport() = dir.path(QStringLiteral("gone/deeper/"));
    WhenDialogShows([this](TForm_Cmt &form) {
        EXPECT_TRUE(form.Panel_Path->isVisible());
        EXPECT_TRUE(QDir(dir.path(QStringLiteral("gone/deeper"))).exists());
        EXPECT_EQ(form.Edit2->text(), dir.path(QStringLiteral("gone/deeper/")));
        answer = IdNo;
        form.Edit2->setText(dir.path(QStringLiteral("refused")));
        form.Edit2Exit();
        EXPECT_EQ(form.Edit2->text(), dir.path(QStringLiteral("gone/deeper/")));
        answer = IdYes;
        form.Edit2->setText(dir.path(QStringLiteral("made/here")));
        form.Edit2Exit();
        EXPECT_EQ(form.CurrentFolder(), dir.path(QStringLiteral("made/here/")));
        EXPECT_TRUE(form.DirList->findItems(QStringLiteral(".."), Qt::MatchExactly).size() == 1);
        SaveScreenshot(form, QStringLiteral("protocol-save"));
        form.BitBtn2->click();
    });
    EXPECT_FALSE(AskProtocolDialog(1));
    EXPECT_FALSE(QDir(dir.path(QStringLiteral("refused"))).exists());
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Каталог ") + dir.path(QStringLiteral("refused")) +
                                    QStringLiteral(" не существует.\n Создать его?"));
    EXPECT_EQ(ProtocolDirReport(), dir.path(QStringLiteral("made/here/")));
}

// The comment as the user types it stands whole in the protocol's comment fields: the edit takes only what
// the fields hold once escaped ('&' five characters there, '<' and '>' four each), up to its 55 characters.
TEST_F(ProtocolEntryTest, TheSaveDialogTakesOnlyACommentTheProtocolHoldsWhole) {
    const struct {
        QString typed, kept;
    } cases[] = {
        {QString(20, u'&'), QString(11, u'&')}, // 55 characters in the field; a twelfth would need 60
        {QString(20, u'<'), QString(14, u'<')}, // 56
        {QString(20, u'>'), QString(14, u'>')},
        {QString(50, u'x') + QStringLiteral("&&"), QString(50, u'x') + u'&'},
        {QString(60, u'a'), QString(55, u'a')},
        {QStringLiteral("R&D <линия> №5"), QStringLiteral("R&D <линия> №5")},
    };
    for (const auto &c : cases) {
        QString shown;
        WhenDialogShows([&](TForm_Cmt &form) {
            form.Edit1->setFocus();
            for (const QChar ch : c.typed)
                QTest::sendKeyEvent(QTest::Click, form.Edit1, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            shown = form.Edit1->text();
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        });
        EXPECT_TRUE(AskProtocolDialog(0)) << c.typed.toStdString();
        EXPECT_EQ(shown, c.kept) << c.typed.toStdString();
        EXPECT_EQ(ProtocolComment, c.kept) << c.typed.toStdString();
        EXPECT_EQ(CommentFieldText(ProtocolComment).trimmed(), HtmlEscaped(c.kept)) << c.typed.toStdString();
    }
    EXPECT_TRUE(messages.empty());
}

// A folder deeper than the 250 characters one types in the dialog shows whole and is the folder taken: cut, it
// would read as another folder, asked about and made.
TEST_F(ProtocolEntryTest, TheSaveDialogShowsADeepFolderWhole) {
    const QString deep = dir.path(QString(120, u'a') + u'/' + QString(120, u'b') + u'/');
    ASSERT_GT(deep.size(), 250);
    ASSERT_TRUE(QDir().mkpath(deep));
    ProtocolDirReport() = deep;
    answer = IdYes;
    QString shown;
    WhenDialogShows([&](TForm_Cmt &form) {
        shown = form.Edit2->text();
        form.Edit2->setFocus();
        form.Edit1->setFocus();
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(AskProtocolDialog(1));
    EXPECT_EQ(shown, deep);
    EXPECT_EQ(ProtocolDirReport(), deep);
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(QDir(dir.path(QString(120, u'a'))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QString(120, u'b')});
}

// Enter in the folder controls chooses a folder and never files the protocol: in the folder field it takes
// the typed folder (asking once about one that does not exist) and moves on to the comment, in the folder
// list and the drive list it leaves the dialog open. Enter in the comment then ends it with both values.
TEST_F(ProtocolEntryTest, EnterInTheFolderControlsChoosesTheFolderAndEnterInTheCommentSaves) {
    const QString typed = dir.path(QStringLiteral("typed/"));
    QDir().mkpath(typed + QStringLiteral("inner"));
    ProtocolDirReport() = dir.path(QStringLiteral("start/"));
    WhenDialogShows([&](TForm_Cmt &form) {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        struct Case {
            QString text;
            int answer;
            QString folder; // the folder chosen after Enter
            size_t questions;
        };
        for (const Case &c :
             {Case{typed, IdYes, typed, 0}, Case{dir.path(QStringLiteral("refused")), IdNo, typed, 1},
              Case{dir.path(QStringLiteral("made/here")), IdYes, dir.path(QStringLiteral("made/here/")), 1}}) {
            SCOPED_TRACE(c.text.toStdString());
            messages.clear();
            answer = c.answer;
            QTest::mouseClick(form.Edit2, Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), form.Edit2);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(c.text);
            Press(Qt::Key_Return);
            ASSERT_TRUE(form.isVisible()) << "Enter in the folder field filed the protocol";
            EXPECT_EQ(form.result(), QDialog::Rejected);
            EXPECT_EQ(QApplication::focusWidget(), form.Edit1);
            EXPECT_EQ(form.CurrentFolder(), c.folder);
            EXPECT_EQ(form.Edit2->text(), c.folder);
            EXPECT_EQ(messages.size(), c.questions);
        }
        EXPECT_TRUE(QDir(dir.path(QStringLiteral("made/here"))).exists());
        EXPECT_FALSE(QDir(dir.path(QStringLiteral("refused"))).exists());

        // The folder list opens the folder Enter is pressed on; the drive list keeps the dialog open too.
        form.DirListChange(typed);
        form.DirList->setFocus();
        form.DirList->setCurrentItem(form.DirList->findItems(QStringLiteral("inner"), Qt::MatchExactly).value(0));
        Press(Qt::Key_Return);
        ASSERT_TRUE(form.isVisible()) << "Enter in the folder list filed the protocol";
        EXPECT_EQ(form.CurrentFolder(), typed + QStringLiteral("inner/"));
        form.DriveList->setFocus();
        Press(Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_TRUE(form.isVisible()) << "Enter in the drive list filed the protocol";

        QTest::mouseClick(form.Edit1, Qt::LeftButton);
        Type(QStringLiteral("линия 7"));
        SaveScreenshot(form, QStringLiteral("protocol-save-comment"));
        Press(Qt::Key_Return);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(AskProtocolDialog(1));
    EXPECT_EQ(ProtocolComment, QStringLiteral("линия 7"));
    EXPECT_EQ(ProtocolDirReport(), typed + QStringLiteral("inner/"));
}

// Another program holding the protocol folder's lock past the wait (stuck, or not the program at all) fails the
// entry and the filing that need the folder, told once each, and leaves everything as it was: the results stay
// ready, the protocol open in its work folder. Once the lock is let go both go through.
// A folder's lock held by "another program" (a descriptor of the test's own on the folder's lock file) until
// released; a wait that never ends is cut after a generous deadline, which the test then reports, rather than
// hanging.
class HeldFolderLock {
public:
    explicit HeldFolderLock(const QString &folder) {
        QDir().mkpath(folder);
        handle_ = ::open(QFile::encodeName(QDir(folder).filePath(QLatin1String(kFolderLockName))).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_EQ(::flock(handle_, LOCK_EX | LOCK_NB), 0);
        watchdog_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!released_.wait_for(lock, std::chrono::minutes(2), [this] { return done_; })) {
                cutOff = true;
                ::flock(handle_, LOCK_UN);
            }
        });
    }
    ~HeldFolderLock() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        released_.notify_one();
        watchdog_.join();
        ::close(handle_);
    }
    std::atomic<bool> cutOff = false;

private:
    int handle_ = -1;
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    std::thread watchdog_;
};

// A protocol of a run the peer controlled, under batch control, is given its comment where it was built, in the
// result folder: its filing waits for the lock of that folder, which another copy filing there holds, not for
// that of the folder such protocols go to outside batch control.
TEST_F(ProtocolEntryTest, AFilingInPlaceTakesTheLockOfTheFolderItChanges) {
    const QString results = dir.path(QStringLiteral("results/"));
    BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
    Entry(March15(10, 22, 5));
    ASSERT_EQ(ProtocolState, 1);
    const auto before = Contents(results);
    UnderRemoteControl = 1;
    {
        const HeldFolderLock held(results);
        CloseProtocol(false);
        EXPECT_FALSE(held.cutOff) << "the filing waited for the lock without end";
    }
    EXPECT_EQ(ProtocolState, 1) << "filed while another copy held the result folder";
    EXPECT_EQ(Contents(results), before);
    CloseProtocol(false);
    EXPECT_EQ(ProtocolState, 0);
    ExpectLinksResolve({results});
}

// Another program holding the protocol folder's lock past the wait (stuck, or not the program at all) fails the
// entry into the batch result folder and the filing that need the folder, told once each, and leaves everything
// as it was: the results stay ready, the protocol open in its work folder. Once the lock is let go both go
// through.
TEST_F(ProtocolEntryTest, AFolderAnotherProgramKeepsLockedFailsTheEntryAndTheFilingTold) {
    // In a box, or under batch control in the batch log, the cause on a line of its own after the file's.
    const auto toldBusy = [this] {
        const QString busy = QStringLiteral("Занято другой программой");
        const QStringList log = FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).split(QStringLiteral("\r\n"));
        qsizetype logged = 0;
        for (qsizetype line = 1; line < log.size(); ++line)
            logged += log[line].contains(busy) && log[line - 1].contains(QStringLiteral("Не могу открыть файл"));
        return logged + std::count_if(messages.begin(), messages.end(), [&busy](const MessageRequest &message) {
                   return message.text.startsWith(QStringLiteral("Не могу открыть файл")) &&
                          message.text.endsWith(busy);
               });
    };
    const QString results = dir.path(QStringLiteral("results/"));
    {
        BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
        TProtocolSnapshot holder = Ready(March15(10, 22, 5));
        {
            const HeldFolderLock held(results);
            AddProtocolEntry(0, holder, 0, {});
            EXPECT_FALSE(held.cutOff) << "the entry waited for the lock without end";
        }
        EXPECT_EQ(toldBusy(), 1);
        EXPECT_EQ(holder.HasData, 1) << "the results stay ready";
        EXPECT_TRUE(Files(results).isEmpty());
        AddProtocolEntry(0, holder, 0, {});
        EXPECT_EQ(toldBusy(), 1);
        EXPECT_EQ(holder.HasData, 0);
        ProtocolComment = QStringLiteral("SAVE_PRT");
        CloseProtocol(false);
        EXPECT_EQ(ProtocolState, 0);
        ResetProtocol();
    }
    Entry(March15(10, 22, 5));
    ASSERT_FALSE(Files(Work()).isEmpty());
    const auto work = Contents(Work());

    const QString target = dir.path(QStringLiteral("shared/"));
    {
        const HeldFolderLock held(target);
        FileInto(target, QStringLiteral("первый"));
        EXPECT_FALSE(held.cutOff) << "the filing waited for the lock without end";
    }
    EXPECT_EQ(toldBusy(), 2);
    EXPECT_EQ(Contents(Work()), work) << "the protocol stays open in its work folder";
    EXPECT_TRUE(Files(target).isEmpty());
    FileInto(target, QStringLiteral("первый"));
    EXPECT_EQ(toldBusy(), 2);
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_TRUE(Text(target + QStringLiteral("cnt0_1.html")).contains(QStringLiteral("первый")));
    ExpectLinksResolve({target});
}

} // namespace
