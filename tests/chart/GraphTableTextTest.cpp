/*
 * Tests the graph-table writers: text lines with a caption, a units line and one line per point;
 * the windows-1251 mask file save; and the HTML mask tables. Points whose value is NoValue are
 * written blank, some low values are left out, and HTML tables are split into pages and filled
 * column by column. The save case also checks that a failed write keeps the older file and reports
 * it.
 */
#include "chart/GraphTableText.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "platform/Cp1251.h"
#include "platform/FileErrorText.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"

#include "support/FileSizeLimit.h"
#include "support/TempProgramDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GraphTableText, TextLinesCarryCaptionUnitsAndOneLinePerPoint) {
    const float x[] = {1, 2, 3};
    const float y[] = {-10, NoValue, -300};
    QStringList lines;
    // Three points give the caption line, the units line and one line per kept point, four lines
    // in all.
    WriteGraphTableText(lines, 3, 21, 2, x, nullptr, y, nullptr, true);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "==Мирвак: Селективно\n");
    EXPECT_EQ(lines[1], "==кГц дБм0 \n");
    EXPECT_EQ(lines[2], "1.00 -10.00 \n");
    EXPECT_EQ(lines[3], "2.00  \n"); // the sentinel is a lone blank; the point at -300 is skipped

    const float distance[] = {150, 300};
    const float delay[] = {1.5f, 3};
    const float level[] = {70, 12.25f};
    lines.clear();
    // With distance passed as the second array, each line holds delay, distance, then level, e.g.
    // "3.00 300.00 12.25".
    WriteGraphTableText(lines, 2, 3, 3, delay, distance, level, nullptr, false);
    EXPECT_EQ(lines[1], "==мкс м дБ \n");
    EXPECT_EQ(lines[3], "3.00 300.00 12.25 \n");

    lines.clear();
    // Zero points give no lines at all, not even the caption.
    WriteGraphTableText(lines, 0, 3, 3, delay, distance, level, nullptr, false);
    EXPECT_TRUE(lines.isEmpty());
}

TEST(GraphTableText, MaskFileIsWindows1251WithThreeAndFourDecimals) {
    TempProgramDir dir;
    const float x[] = {0.5f, 1};
    const float y[] = {-1.25f, NoValue};
    ASSERT_TRUE(SaveGraphTableText(dir.path("a.9vt"), 2, 0, x, y, 0, 1));
    // The caption and an empty units line come first. Then each point follows without trailing
    // zeros, e.g. "0.5 -1.25", and the NoValue point has a blank after its x.
    EXPECT_EQ(dir.read("a.9vt"), ToCp1251(QStringLiteral("==Осциллограмма\n==  \n0.5 -1.25 \n1  \n")));
}

// A graph saved as a mask over an older mask that it does not fit beside (a file-size limit) leaves the
// older mask whole and says which file it could not write.
TEST(GraphTableText, AMaskThatDoesNotFitLeavesTheOlderMaskWhole) {
    TempProgramDir dir;
    QStringList messages;
    // Collects every message text and answers Ok, so the failed save is reported without blocking.
    SetMessageBoxHandler([&messages](const MessageRequest &request) {
        messages << request.text;
        return int(IdOk);
    });
    dir.write("a.9vt", "==older mask\n");
    // 300 points make the file larger than the 1000-byte limit set below.
    std::vector<float> x(300, 1.5f);
    std::vector<float> y(300, -20.25f);
    bool saved = true;
    {
        const FileSizeLimit limit(1000);
        saved = SaveGraphTableText(dir.path("a.9vt"), 300, 0, x.data(), y.data(), 0, 1);
    }
    SetMessageBoxHandler({});
    EXPECT_FALSE(saved);
    EXPECT_EQ(dir.read("a.9vt"), "==older mask\n");
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не могу открыть файл ") + dir.path("a.9vt") + u'\n' +
                                    FileErrorText(EFBIG)});
    // The directory holds only the older mask, hidden files included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.9vt")});
}

int Count(const QString &text, const QString &what) {
    return text.count(what);
}

TEST(GraphTableText, HtmlSplitsTheTableEvery37RowsAndFillsPairsColumnByColumn) {
    // Point i has x = i and y = -i, so each cell shows which point filled it.
    std::vector<float> x(186), y(186);
    for (int i = 0; i < 186; ++i) {
        x[i] = float(i);
        y[i] = -float(i);
    }
    std::vector<uint8_t> marks(186, 1);
    // The mark 255 on point 7 colours that one cell lightpink, and its value -7.00 is still shown.
    marks[7] = 255;
    ParamDescriptor row{};
    QStringList lines;
    WriteMaskTablesHtml(lines, row, {}, 186, 5, 2, x.data(), nullptr, y.data(), marks.data());
    const QString html = lines.join(QString());
    EXPECT_EQ(Count(html, "<TR bgcolor=\"wheat\">"), 2);
    EXPECT_EQ(Count(html, "<p></p>"), 1);
    // ceil(186 / 5) = 38 rows, more than fit under one header, so the table goes on after one page
    // break with a second header.
    EXPECT_EQ(Count(html, "<TR>") + Count(html, "<TR bgcolor=\"gainsboro\">"), 38);
    EXPECT_EQ(Count(html, "lightpink"), 1);
    EXPECT_TRUE(html.contains("-7.00"));
    // R = 38 rows: row 0 shows points 0, 38, 76, 114, 152.
    const QString firstRow =
        html.mid(html.indexOf("<TR>"), html.indexOf("</TR>\n", html.indexOf("<TR>")) - html.indexOf("<TR>"));
    EXPECT_TRUE(firstRow.contains(">38.00<") && firstRow.contains(">152.00<")) << firstRow.toStdString();
}

TEST(GraphTableText, ElevenPointsGiveThreeRowsWithEmptyPairsAtTheEnd) {
    // With 5 pairs per row, ceil(11 / 5) = 3 rows. Column k holds points 3k..3k+2, so columns 3
    // and 4 run short of the 11 points.
    std::vector<float> x(11), y(11, 1);
    for (int i = 0; i < 11; ++i)
        x[i] = float(i);
    ParamDescriptor row{};
    QStringList lines;
    WriteMaskTablesHtml(lines, row, {}, 11, 5, 2, x.data(), nullptr, y.data(), nullptr);
    const QString html = lines.join(QString());
    EXPECT_EQ(Count(html, "<TR>") + Count(html, "<TR bgcolor=\"gainsboro\">"), 3);
    // Each empty pair writes two "&nbsp".
    EXPECT_EQ(Count(html, "&nbsp"), 2 * 4); // one empty pair in rows 0 and 1, two in row 2
}

TEST(GraphTableText, HtmlEscapesMaskNamesAndLeavesOutSelectiveGaps) {
    ParamDescriptor row{};
    row.LowerNormAllowed = 1;
    WritableRowSettings(row).ApplyLower = 1;
    WritableRowSettings(row).LowerMaskName = 0;
    WritableRowSettings(row).UpperMaskName = -1;
    const float x[] = {100, 200, 300};
    const float y[] = {-300, -20, NoValue};
    QStringList lines;
    // The first name before ';' is escaped and followed by "..."; UpperMaskName -1 gives no
    // upper-mask line.
    WriteMaskTablesHtml(lines, row, {QStringLiteral("a<b>&c.9sf;second.9sf")}, 3, 21, 2, x, nullptr, y, nullptr);
    const QString html = lines.join(QString());
    EXPECT_TRUE(html.contains("Маска снизу: a&lt;b&gt;&amp;c.9sf...\n"));
    EXPECT_FALSE(html.contains("Маска сверху"));
    // The point at -300 and the NoValue point are left out of the HTML table.
    EXPECT_FALSE(html.contains(">100.00<"));
    EXPECT_TRUE(html.contains(">200.00<"));
    EXPECT_FALSE(html.contains(">300.00<"));
}

} // namespace
