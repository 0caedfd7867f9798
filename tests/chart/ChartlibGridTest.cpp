/*
 * Tests for the grid-export helpers of the chart library. They cover writing a QTableWidget as
 * windows-1251 text or as paged HTML, asking for a table file name through a save dialog and an
 * overwrite question, keeping the chosen folder, sizing a column to its text, and saving a results
 * window as a results table. The ChartlibGrid fixture installs a message-box handler and chart
 * dialogs that record every request and hand out queued answers. Each test therefore fills chosen
 * and answers before calling a helper, then inspects requests and messages.
 */
#include "chart/ChartlibChart.h"

#include "engine/catalogue/ParamDescriptor.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/Cp1251.h"
#include "platform/FileErrorText.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "support/FileSizeLimit.h"
#include "support/SaveDialogAnswers.h"
#include "support/TempProgramDir.h"

#include <QHeaderView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a grid owned by the given parent, with as many rows as the outer vector and as many
// columns as its first row; an empty vector gives a 0x0 grid. Every row is indexed up to the first
// row's width, so no row may be shorter than the first.
QTableWidget *MakeGrid(QWidget *parent, const std::vector<std::vector<QString>> &rows) {
    auto *grid = new QTableWidget(int(rows.size()), rows.empty() ? 0 : int(rows[0].size()), parent);
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (!rows[r][c].isNull())
                grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    return grid;
}

// A window with a grid, a program folder, and the dialogs and messages answered by the test.
class ChartlibGrid : public ::testing::Test {
protected:
    ChartlibGrid() {
        // This caption heads the text and HTML exports and is the source of the proposed file
        // name, e.g. "Спектр, 1:2/3.4" is proposed as "Спектр_ 1_2_3_4".
        window.setWindowTitle(QStringLiteral("Спектр, 1:2/3.4"));
        // Each message is recorded and answered with the front queued answer, which is then
        // consumed. With the queue empty the answer is IdNo, so an overwrite question that no test
        // planned for is declined.
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            const int answer = answers.empty() ? int(IdNo) : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
        // Save dialogs are answered from chosen and logged into requests; the other two dialog
        // slots are left empty.
        SetChartDialogs({AnswerSaveDialogs(requests, chosen), {}, {}});
    }
    // Both hooks capture this fixture, so they are reset here; otherwise a later test could call
    // into a destroyed object.
    ~ChartlibGrid() override {
        SetMessageBoxHandler({});
        SetChartDialogs({});
    }

    TempProgramDir dir;
    QWidget window;
    std::vector<QString> chosen; // the dialog's answers in turn; none left means Cancel
    std::vector<int> answers;    // the answers to the overwrite question
    std::vector<TSaveDialogRequest> requests;
    std::vector<MessageRequest> messages;
    // The folders start as fake paths, so a test can tell whether a helper overwrote them. They
    // end in '/' like the folders the helpers store.
    QString maskFolder = QStringLiteral("/masks/");
    QString reportFolder = QStringLiteral("/report/");
};

TEST_F(ChartlibGrid, TextTableJoinsCellsWithSemicolonsInWindows1251) {
    // The newline in the caption checks that line breaks are flattened in the title line too.
    window.setWindowTitle(QStringLiteral("Таблица\nзначений"));
    const QTableWidget *grid = MakeGrid(&window, {{QStringLiteral("Частота,\nкГц"), QStringLiteral("Уровень")},
                                                  {QStringLiteral("1.5"), QString()},
                                                  {QString(), QStringLiteral("-3")}});
    ASSERT_TRUE(WriteGridText(&window, grid, dir.path("t.txt")));
    // Newlines in captions and cells become '_', cells are joined by ';', and an absent cell is
    // written as one space. For example, row {"1.5", null} becomes "1.5; " and row {null, "-3"}
    // becomes " ;-3".
    EXPECT_EQ(dir.read("t.txt"), ToCp1251(QStringLiteral("Таблица_значений\nЧастота,_кГц;Уровень\n1.5; \n ;-3\n")));
}

TEST_F(ChartlibGrid, HtmlTableRepeatsItsHeaderEvery37RowsAndEscapesTexts) {
    // One header row plus 74 data rows r1..r74. Row 5 has no second cell, and the other second
    // cells carry markup that must be escaped.
    std::vector<std::vector<QString>> rows{{QStringLiteral("Частота"), QStringLiteral("A&B")}};
    for (int i = 1; i < 75; ++i)
        rows.push_back({QStringLiteral("r%1").arg(i), i == 5 ? QString() : QStringLiteral("<v%1>").arg(i)});
    const QTableWidget *grid = MakeGrid(&window, rows);
    ASSERT_TRUE(WriteGridHtml(&window, grid, dir.path("t.html")));
    const QString html = FromCp1251(dir.read("t.html"));
    // Checks the raw bytes as well, so the file is really windows-1251 and not just readable after
    // decoding.
    EXPECT_TRUE(dir.read("t.html").contains(ToCp1251(QStringLiteral("Частота"))));

    EXPECT_TRUE(html.startsWith(QStringLiteral(
        "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\"></HEAD><BODY>"
        "<style type=\"text/css\"> p { page-break-after: always; margin-top: 0.5em; margin-bottom: 0.5em; } "
        "</style>\n<h4 align=center>Спектр, 1:2/3.4</h4>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</table></BODY></HTML>\n")));
    // Each page holds the header plus 36 data rows: r1..r36, r37..r72 and r73..r74. That gives
    // three tables and two "<p></p>" page breaks, which the style above turns into page breaks
    // when printed.
    EXPECT_EQ(html.count(QStringLiteral("<table ")), 3);
    EXPECT_EQ(html.count(QStringLiteral("</table>")), 3);
    EXPECT_EQ(html.count(QStringLiteral("<p></p>")), 2);

    const QString header =
        QStringLiteral("<tr bgcolor=\"wheat\"><td align=center>Частота</td><td align=center>A&amp;B</td></tr>");
    const QStringList tables = html.split(QStringLiteral("<p></p>"));
    ASSERT_EQ(tables.size(), 3);
    for (const QString &table : tables) {
        const qsizetype open = table.indexOf(QStringLiteral("<table "));
        // On every page the repeated header must come right after the '>' that closes the opening
        // table tag.
        EXPECT_EQ(table.indexOf(header), table.indexOf(QLatin1Char('>'), open) + 1);
    }
    EXPECT_EQ(html.count(header), 3);
    for (int i = 1; i < 75; ++i) {
        const QString cell = QStringLiteral("<td align=center>r%1</td>").arg(i);
        EXPECT_EQ(html.count(cell), 1) << i;
        // Odd data rows open plainly and even ones are shaded, e.g. r1 plain and r2 gainsboro; the
        // count starts again from the data rows, not the header.
        const QString opening = i % 2 ? QStringLiteral("<tr>") : QStringLiteral("<tr bgcolor=\"gainsboro\">");
        EXPECT_TRUE(html.contains(opening + cell)) << i;
    }
    EXPECT_TRUE(html.contains(QStringLiteral("<td align=center>&lt;v4&gt;</td>")));
    // An absent cell is written as "&nbsp" with no trailing semicolon.
    EXPECT_TRUE(html.contains(QStringLiteral("<td align=center>r5</td><td align=center>&nbsp</td>")));
    // Rows 36 and 37 sit on two pages.
    EXPECT_LT(html.indexOf(QStringLiteral(">r36<")), html.indexOf(QStringLiteral("<p></p>")));
    EXPECT_GT(html.indexOf(QStringLiteral(">r37<")), html.indexOf(QStringLiteral("<p></p>")));
}

// Each kind decides the filters and the start folder. It also decides which folder KeepTableFolder
// updates: Text starts in the report folder but stores into maskFolder.
TEST_F(ChartlibGrid, TableDialogOffersTheKindsFilterAndFolder) {
    struct Case {
        TableFileKind kind;
        QStringList filters;
        QString folder;
        QString *storedInto;
    };
    const Case cases[] = {
        {TableFileKind::TextOrHtml,
         {QStringLiteral("Текстовый файл (*.txt)"), QStringLiteral("Файл (*.html)")},
         QStringLiteral("/report/"),
         &reportFolder},
        {TableFileKind::Filtered, {QStringLiteral("Маски (*.9sf)")}, QStringLiteral("/masks/"), &maskFolder},
        {TableFileKind::Text, {QStringLiteral("Текстовый файл (*.txt)")}, QStringLiteral("/report/"), &maskFolder},
    };
    // The chosen file lies in a real subfolder, so the kept folder can be compared with its
    // absolute path.
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    for (const Case &c : cases) {
        // KeepTableFolder changed one of the folders in the previous case, so both are reset
        // before each case.
        maskFolder = QStringLiteral("/masks/");
        reportFolder = QStringLiteral("/report/");
        requests.clear();
        chosen = {dir.path("sub/x.txt")};
        QString fileName;
        ASSERT_TRUE(
            AskTableFileName(&window, fileName, maskFolder, reportFolder, QStringLiteral("Маски|*.9sf"), c.kind));
        EXPECT_EQ(fileName, dir.path("sub/x.txt"));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].title, QStringLiteral("Сохранение таблицы"));
        // Comma, colon, slash and dot of the window title each become '_', while the space stays.
        EXPECT_EQ(requests[0].fileName, QStringLiteral("Спектр_ 1_2_3_4"));
        EXPECT_EQ(requests[0].filters, c.filters);
        EXPECT_EQ(requests[0].folder, c.folder);
        // The folder is kept once the table is written.
        EXPECT_EQ(maskFolder, QStringLiteral("/masks/"));
        EXPECT_EQ(reportFolder, QStringLiteral("/report/"));
        KeepTableFolder(fileName, c.kind, maskFolder, reportFolder);
        // The stored folder is the chosen file's absolute folder plus a trailing '/'.
        EXPECT_EQ(*c.storedInto, QDir(dir.path("sub")).absolutePath() + QLatin1Char('/'));
    }
}

// The first answer, No, sends the user back to the dialog, which gives the same file again; the
// second answer, Yes, accepts it. The result is two dialog requests and two questions.
TEST_F(ChartlibGrid, ExistingFileIsOnlyTakenAfterYesAndNoAsksAgain) {
    dir.write("old.txt", "old");
    chosen = {dir.path("old.txt"), dir.path("old.txt")};
    answers = {IdNo, IdYes};
    QString fileName;
    ASSERT_TRUE(AskTableFileName(&window, fileName, maskFolder, reportFolder, {}, TableFileKind::TextOrHtml));
    EXPECT_EQ(fileName, dir.path("old.txt"));
    EXPECT_EQ(requests.size(), 2u);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Имя '") + dir.path("old.txt") + QStringLiteral("' уже существует! Перезаписать?"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(messages[0].buttons, MsgButtons::YesNo);
    // Replaced by the writer, not before: a cancelled or failed write keeps the old file.
    EXPECT_EQ(dir.read("old.txt"), QByteArray("old"));
}

TEST_F(ChartlibGrid, SaveGridChoosesTextOrHtmlByExtensionAndCancelWritesNothing) {
    const QTableWidget *grid = MakeGrid(&window, {{QStringLiteral("x")}, {QStringLiteral("1")}});
    // The extension is matched without regard to case: ".TXT" writes text, while ".html" and
    // ".htm" write HTML. A fourth call finds chosen empty, which counts as Cancel.
    chosen = {dir.path("a.TXT"), dir.path("b.html"), dir.path("c.htm")};
    for (int i = 0; i < 3; ++i)
        SaveGridToFile(&window, grid, maskFolder, reportFolder);
    // The text file starts with the window title line, then one line per row.
    EXPECT_TRUE(dir.read("a.TXT").startsWith(ToCp1251(QStringLiteral("Спектр, 1:2/3.4\nx\n1\n"))));
    EXPECT_TRUE(dir.read("b.html").startsWith("<HTML>"));
    EXPECT_TRUE(dir.read("c.htm").startsWith("<HTML>"));

    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    SaveGridToFile(&window, grid, maskFolder, reportFolder);
    // A cancelled dialog writes no file and shows no message.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_TRUE(messages.empty());
    // After the three saves, reportFolder holds the folder of the last file written.
    EXPECT_EQ(reportFolder, QDir(dir.path()).absolutePath() + QLatin1Char('/'));
}

// A folder where the table could not be written is not offered again.
TEST_F(ChartlibGrid, AFailedSaveKeepsTheFolderOfTheLastOne) {
    const QTableWidget *grid = MakeGrid(&window, {{QStringLiteral("x")}});
    chosen = {dir.path("missing/t.txt"), dir.path("missing/t.html")};
    for (int i = 0; i < 2; ++i)
        SaveGridToFile(&window, grid, maskFolder, reportFolder);
    // Both names lie in a folder that does not exist, so each write fails with its own message and
    // no folder is kept.
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(reportFolder, QStringLiteral("/report/"));
    EXPECT_EQ(maskFolder, QStringLiteral("/masks/"));
}

TEST_F(ChartlibGrid, UnwritableTableFileIsReported) {
    const QTableWidget *grid = MakeGrid(&window, {{QStringLiteral("x")}});
    EXPECT_FALSE(WriteGridText(&window, grid, dir.path("missing/t.txt")));
    ASSERT_EQ(messages.size(), 1u);
    // The message names the file, then, on a new line, the system's text for the error: ENOENT
    // here, since the folder is missing.
    EXPECT_EQ(messages[0].text, QStringLiteral("Не могу открыть файл ") + dir.path("missing/t.txt") + u'\n' +
                                    FileErrorText(ENOENT));
}

// A table written over an older one that does not fit (a file-size limit), or over a write-protected one,
// leaves the older file whole and names it in the message; text and HTML alike.
TEST_F(ChartlibGrid, ATableThatCannotReplaceTheOldFileLeavesItWhole) {
    // 200 rows of two Cyrillic words make each export well over the 1000-byte limit used below.
    std::vector<std::vector<QString>> rows(200, {QStringLiteral("Частота"), QStringLiteral("Уровень")});
    const QTableWidget *grid = MakeGrid(&window, rows);
    const struct {
        const char *name;
        bool (*write)(const QWidget *, const QTableWidget *, const QString &);
        bool protect;
    } cases[] = {
        {"t.txt", WriteGridText, false},
        {"t.html", WriteGridHtml, false},
        {"p.txt", WriteGridText, true},
    };
    for (const auto &c : cases) {
        const QString name = QLatin1String(c.name);
        dir.write(name, "the older table");
        if (c.protect) {
            // The protected case makes the old file read-only and raises the limit to 1 << 20
            // bytes, so only the permission fails, with EACCES. The other cases fail on size with
            // EFBIG.
            ASSERT_TRUE(QFile::setPermissions(dir.path(name), QFileDevice::ReadOwner | QFileDevice::ReadOther));
        }
        bool written = true;
        {
            // The limit is scoped to the write, so it is lifted again before the test reads files
            // back.
            const FileSizeLimit limit(c.protect ? 1 << 20 : 1000);
            written = c.write(&window, grid, dir.path(name));
        }
        EXPECT_FALSE(written) << c.name;
        EXPECT_EQ(dir.read(name), "the older table") << c.name;
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].text, QStringLiteral("Не могу открыть файл ") + dir.path(name) + u'\n' +
                                        FileErrorText(c.protect ? EACCES : EFBIG))
            << c.name;
        messages.clear();
    }
    // Only the three named files remain, hidden ones included, so a failed write leaves no other
    // file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(ChartlibGrid, PauseScopeReleasesWhatItPressedWhenTheDialogIsCancelled) {
    std::vector<bool> pauses;
    // Records every pause switch, so the test can check the scope's press and release as a pair.
    SetPauseHandler([&pauses](bool on) { pauses.push_back(on); });
    const QTableWidget *grid = MakeGrid(&window, {{QStringLiteral("x")}});
    {
        TPauseScope pause;
        // With chosen empty the dialog is cancelled inside the scope. Leaving the scope must still
        // release the pause: true then false.
        SaveGridToFile(&window, grid, maskFolder, reportFolder);
    }
    SetPauseHandler({});
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ChartlibGrid, AutoSizeFitsTheWidestTextAndHeaderLines) {
    QTableWidget *grid = MakeGrid(&window, {{QStringLiteral("Ч\nЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧ")}, {QStringLiteral("1")}});
    // The minimum section size is lowered so it cannot raise the width checked below; the default
    // size is set to 20 so the second expectation can be computed.
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->horizontalHeader()->setDefaultSectionSize(20);
    AutoSizeGridColumn(grid, 0);
    const QFontMetrics metrics(grid->font());
    // Only the longer line of the two-line cell counts, plus a 5-pixel margin.
    EXPECT_GE(grid->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("ЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧЧ")) + 5);
    grid->item(0, 0)->setText(QStringLiteral("1"));
    AutoSizeGridColumn(grid, 0);
    // With only "1" in the cells the width becomes the default 20 plus the same 5 pixels, i.e. 25.
    EXPECT_EQ(grid->columnWidth(0), 20 + 5);
}

// A results window: its grid is saved as the results table of its parameter rows.
class ResultsWindow : public QWidget, public TResultsTableSource {
public:
    // Serves its own rows and mask names as the results table source. WriteGridHtml, given this
    // window, writes that table and ignores the grid's cells.
    const ParamDescriptor *ResultRows() const override { return rows.data(); }
    int ResultRowCount() const override { return int(rows.size()); }
    // The row settings LowerMaskName and UpperMaskName index this list.
    QStringList MaskNames() const override { return names; }
    std::vector<ParamDescriptor> rows;
    QStringList names;
};

// An analysed row with no mask slot and no mask names, holding a value, NoValue as the second
// result field, and a verdict.
ParamDescriptor Row(const char *caption, float value, uint8_t verdict) {
    ParamDescriptor row{};
    row.Caption = caption;
    row.MaskSlot = -1;
    WritableRowSettings(row).Analyse = 1;
    WritableRowSettings(row).LowerMaskName = WritableRowSettings(row).UpperMaskName = -1;
    row.Result = {value, NoValue, verdict, {}};
    return row;
}

TEST_F(ChartlibGrid, ResultsWindowIsSavedAsTheResultsTableOfItsAnalysedRows) {
    ResultsWindow results;
    results.setWindowTitle(QStringLiteral("Результаты"));
    results.names = {QStringLiteral("a&b.9sf;c.9sf"), QString()};
    // NoValue with verdict 3 writes "&nbsp"; verdict 0 on the next row writes "Ненорма" in pink.
    // Norm and margin cells of rows that allow no norms are grey.
    results.rows.push_back(Row("Качество\n", NoValue, 3));
    results.rows.push_back(Row("Соответствие\n", NoValue, 0));
    ParamDescriptor level = Row("Уровень,дБм0\n", -12.5f, 1);
    WritableRowSettings(level).Protocol = 0; // the grid export takes it all the same
    // Lower norm allowed but not applied gives a yellow "&nbsp". Upper norm applied at 3 gives
    // "<=3.00", and the margin gives "15.50".
    level.LowerNormAllowed = level.UpperNormAllowed = level.MarginAllowed = 1;
    WritableRowSettings(level).ApplyUpper = 1;
    WritableRowSettings(level).UpperNorm = 3;
    WritableRowSettings(level).ComputeMargin = 1;
    level.Result.Margin = 15.5f;
    results.rows.push_back(level);
    ParamDescriptor curve = Row("АЧХ\n", 0, 1);
    curve.MaskSlot = 9;
    // TextNorms makes the value cell read "Норма". Lower name index 0 takes the first name before
    // ';', escaped and followed by "...": "&gt a&amp;b.9sf...".
    curve.TextNorms = 1;
    curve.LowerNormAllowed = curve.UpperNormAllowed = 1;
    WritableRowSettings(curve).ApplyLower = WritableRowSettings(curve).ApplyUpper = 1;
    WritableRowSettings(curve).LowerMaskName = 0;
    WritableRowSettings(curve).UpperMaskName = 7; // beyond the list: no template
    results.rows.push_back(curve);
    ParamDescriptor skipped = Row("Не анализируется\n", 1, 1);
    WritableRowSettings(skipped).Analyse = 0;
    results.rows.push_back(skipped);
    // MaskArray is global, so the mask put into slot 9 is freed right after the write and does not
    // reach other tests.
    MaskArray[9][MaskLowerSide] = std::make_unique<TMASK>();

    const QTableWidget *grid = MakeGrid(&results, {{QStringLiteral("cell")}});
    ASSERT_TRUE(WriteGridHtml(&results, grid, dir.path("r.html")));
    FreeAllMasks();
    const QString html = FromCp1251(dir.read("r.html"));
    const QString pink = QStringLiteral("<td align=center bgcolor=\"lightpink\" width=\"15%\">");
    const QString plain = QStringLiteral("<td align=center width=\"15%\">");
    const QString yellow = QStringLiteral("<td align=center bgcolor=\"yellow\" width=\"15%\">");
    const QString grey = QStringLiteral("<td align=center bgcolor=\"gainsboro\" width=\"15%\">");
    const QString expected =
        QStringLiteral("<h4 align=center>Результаты</h4>"
                       "<table align=center border=\"1\" cellpadding=\"1\" width=\"100%\">\n"
                       "<TR bgcolor=\"wheat\"><TH>Параметр</TH><TH>Значение</TH><TH>Норма\nснизу</TH>"
                       "<TH>Норма\nсверху</TH><TH>Запас</TH></TR>\n"
                       "<tr><td align=left>Качество\n</td>\n") +
        plain + QStringLiteral("&nbsp</td>\n") + grey + QStringLiteral("</td>\n") + grey + QStringLiteral("</td>\n") +
        grey + QStringLiteral("</td></tr>\n<tr><td align=left>Соответствие\n</td>\n") + pink +
        QStringLiteral("Ненорма</td>\n") + grey + QStringLiteral("</td>\n") + grey + QStringLiteral("</td>\n") + grey +
        QStringLiteral("</td></tr>\n<tr><td align=left>Уровень,дБм0\n</td>\n") + plain +
        QStringLiteral("-12.50</td>\n") + yellow + QStringLiteral("&nbsp</td>\n") + plain +
        QStringLiteral("<=3.00</td>\n") + plain + QStringLiteral("15.50</td></tr>\n<tr><td align=left>АЧХ\n</td>\n") +
        plain + QStringLiteral("Норма</td>\n") + plain + QStringLiteral("&gt a&amp;b.9sf...</td>\n") + plain +
        QStringLiteral("&nbsp</td>\n") + grey + QStringLiteral("</td></tr>\n</table>\n</BODY></HTML>\n");
    // Only the end is compared, from the caption on; the whole file is printed on failure. The row
    // that is not analysed is absent.
    EXPECT_TRUE(html.endsWith(expected)) << qPrintable(html);
    EXPECT_FALSE(html.contains(QStringLiteral(">cell<")));
}

} // namespace
