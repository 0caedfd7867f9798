/*
 * Tests the mask editor's file handling. ParseMaskEditFile splits windows-1251 text into comment
 * lines, grid rows and a list of lines that are no point. CheckMaskRows rewrites grid cells in
 * place and checks the point count, x monotonicity and the kind's ranges, reporting the first
 * failing row and column. MaskCommentLines and MaskEditFileText build the text a save writes.
 * MaskPathWithExtension completes a path with the kind's extension. MaskKindTable supplies the
 * patterns, units and bounds the checks use.
 */
#include "engine/masks/MaskEditFile.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks a kind up by its row in MaskKindTable.
const TMaskKind &Kind(int row) {
    return MaskKindTable[std::size_t(row)];
}

// Builds grid rows from UTF-8 pairs of x and y cell text.
std::vector<TMaskRow> Rows(std::initializer_list<std::pair<const char *, const char *>> cells) {
    std::vector<TMaskRow> rows;
    for (const auto &[x, y] : cells)
        rows.push_back({QString::fromUtf8(x), QString::fromUtf8(y)});
    return rows;
}

TEST(MaskKindTable, EveryTitleNamesItsPattern) {
    for (const TMaskKind &kind : MaskKindTable) {
        SCOPED_TRACE(kind.Title);
        const QString title = QString::fromUtf8(kind.Title);
        // A title must end in its pattern in brackets; for example, a pattern *.9wf needs a title
        // ending in (*.9wf).
        EXPECT_TRUE(title.endsWith(QStringLiteral("(") + QString::fromUtf8(kind.Pattern) + QStringLiteral(")")));
        EXPECT_LT(kind.XMin, kind.XMax);
        EXPECT_LT(kind.YMin, kind.YMax);
        // The fields of the record are 10 and 50 bytes of windows-1251 with their terminating zero.
        EXPECT_LT(ToCp1251(QString::fromUtf8(kind.XUnit)).size(), 10);
        EXPECT_LT(ToCp1251(QString::fromUtf8(kind.YUnit)).size(), 10);
        EXPECT_LT(ToCp1251(title).size(), 50);
    }
    EXPECT_STREQ(Kind(WeightingMaskKind).Pattern, "*.9wf");
    EXPECT_EQ(Kind(15).XMax, 250000000.0f);
    EXPECT_EQ(Kind(16).XMax, 250000000.0f);
}

// Comments and points: a point line is a row of its numbers, a blank line nothing, and a line that is no
// point a row of its own text with an empty y (which no save passes), named with its number, so that
// nothing stands in its place that the user did not write.
TEST(MaskEditFile, OpenShowsCommentsPointsAndTheTextOfLinesThatAreNoPoints) {
    const QByteArray bytes = ToCp1251(QStringLiteral("abc\r\n==Маска АЧХ\r\n10   -3.5\r\n\r\n 1.0 x5 \r\n7\r\n"
                                                     "x==y\r\n20\t-4,5\r\n250000000.5   1\r\na=1 2\r\n30 1"));
    const TMaskEditContents contents = ParseMaskEditFile(bytes);
    EXPECT_EQ(contents.Comment, (QStringList{QStringLiteral("==Маска АЧХ"), QStringLiteral("x==y")}));
    const std::vector<TMaskRow> expected = Rows({
        {"abc", ""},
        {"10.00000", "-3.50000"},
        {"1.0 x5", ""},
        {"7", ""},
        {"20\t-4,5", ""},
        {"250000000.50000", "1.00000"},
        {"a=1 2", ""},
        {"30.00000", "1.00000"},
    });
    EXPECT_EQ(contents.Rows, expected);
    const std::vector<std::pair<int, const char *>> damaged = {
        {1, "abc"}, {5, " 1.0 x5 "}, {6, "7"}, {8, "20\t-4,5"}, {10, "a=1 2"}};
    ASSERT_EQ(contents.Damaged.size(), damaged.size());
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        EXPECT_EQ(contents.Damaged[i].Number, damaged[i].first);
        EXPECT_EQ(contents.Damaged[i].Text, QString::fromUtf8(damaged[i].second));
    }
    EXPECT_EQ(MaskCellText(10), "10.00000");
    EXPECT_EQ(MaskCellText(-3.5), "-3.50000");
}

// Reflectogram distances are kept to the metre and below when a file is opened and saved again.
TEST(MaskEditFile, LargeDistancesSurviveAReSave) {
    // The cell keeps the fraction .25, which single precision could not hold at this size; the
    // check against row 15 and a save with no comment both pass it unchanged.
    const TMaskEditContents first = ParseMaskEditFile("123456789.25   -10\n249999999   5\n");
    std::vector<TMaskRow> rows = first.Rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "123456789.25000");
    ASSERT_TRUE(CheckMaskRows(rows, Kind(15)).Ok);
    const TMaskEditContents again = ParseMaskEditFile(MaskEditFileText({}, rows));
    EXPECT_EQ(again.Rows, rows);
    EXPECT_TRUE(again.Damaged.empty());
}

TEST(MaskEditFile, OnePointIsTooFew) {
    std::vector<TMaskRow> rows = Rows({{"1", "2"}});
    // A single row fails, reported at row 0.
    const TMaskCheck check = CheckMaskRows(rows, Kind(4));
    EXPECT_FALSE(check.Ok);
    EXPECT_EQ(check.Message, QString::fromUtf8("Недостаточно значений в маске"));
    EXPECT_EQ(check.Row, 0);
}

struct MonotonicCase {
    std::vector<const char *> xs;
    int failingRow; // -1: passes
};

class MaskMonotonic : public ::testing::TestWithParam<MonotonicCase> {};

TEST_P(MaskMonotonic, XRunsOneWayWithEqualNeighboursAllowed) {
    std::vector<TMaskRow> rows;
    for (const char *x : GetParam().xs)
        rows.push_back({QString::fromLatin1(x), QStringLiteral("0")});
    // Direction runs through equal neighbours: in 1, 1, 2 the rise after the equal pair fails at
    // row 2, and in 5, 4, 4, 6 the rise fails at row 3; a failing x is reported in column 0.
    const TMaskCheck check = CheckMaskRows(rows, Kind(4));
    if (GetParam().failingRow < 0) {
        EXPECT_TRUE(check.Ok) << check.Message.toStdString();
        return;
    }
    EXPECT_FALSE(check.Ok);
    EXPECT_EQ(check.Message, QString::fromUtf8("Значения по Х должны быть монотонны!"));
    EXPECT_EQ(check.Row, GetParam().failingRow);
    EXPECT_EQ(check.Column, 0);
}

// Rows count from 0 here; the grid shows the failing row of 1, 3, 2 as its third.
INSTANTIATE_TEST_SUITE_P(Xs, MaskMonotonic,
                         ::testing::Values(MonotonicCase{{"1", "2", "2", "3"}, -1},
                                           MonotonicCase{{"3", "2", "2", "1"}, -1},
                                           MonotonicCase{{"1", "3", "2"}, 2},
                                           MonotonicCase{{"1", "1", "2"}, 2},
                                           MonotonicCase{{"5", "4", "4", "6"}, 3}));

TEST(MaskEditFile, RangesNameTheValueAndTheKindsBounds) {
    std::vector<TMaskRow> inside = Rows({{"0", "0"}, {"5000", "120"}});
    EXPECT_TRUE(CheckMaskRows(inside, Kind(4)).Ok);

    std::vector<TMaskRow> wideX = Rows({{"0", "0"}, {"5000.1", "0"}});
    // 5000.1 is just past the x bound 5000 of row 4; the message quotes the value as typed along
    // with the kind's bounds.
    TMaskCheck check = CheckMaskRows(wideX, Kind(4));
    EXPECT_FALSE(check.Ok);
    EXPECT_EQ(check.Message, QString::fromUtf8("Значение 5000.1 по оси Х вне разрешенного диапазона [0,5000]"));
    EXPECT_EQ(check.Row, 1);
    EXPECT_EQ(check.Column, 0);

    std::vector<TMaskRow> lowY = Rows({{"-40000", "-100.5"}, {"0", "0"}});
    // Row 0 bounds y to [-100, 100], so -100.5 is reported in column 1.
    check = CheckMaskRows(lowY, Kind(0));
    EXPECT_EQ(check.Message, QString::fromUtf8("Значение -100.5 по оси Y вне разрешенного диапазона [-100,100]"));
    EXPECT_EQ(check.Column, 1);

    std::vector<TMaskRow> far = Rows({{"0", "0"}, {"250000000", "0"}, {"250000001", "0"}});
    // The bound 250000000 itself passes, and one more fails.
    check = CheckMaskRows(far, Kind(15));
    EXPECT_EQ(check.Message,
              QString::fromUtf8("Значение 250000001 по оси Х вне разрешенного диапазона [0,250000000]"));
}

TEST(MaskEditFile, ACommaBecomesThePointInTheCellBeforeTheCheck) {
    std::vector<TMaskRow> rows = Rows({{"1,5", "2"}, {"3", "x"}});
    // The grid is taken by reference: its comma cell is rewritten to 1.5 even though the check
    // then fails on the x in row 1, column 1.
    const TMaskCheck check = CheckMaskRows(rows, Kind(4));
    EXPECT_EQ(rows[0][0], "1.5");
    EXPECT_FALSE(check.Ok);
    EXPECT_EQ(check.Message, QString::fromUtf8("Неверное значение"));
    EXPECT_EQ(check.Row, 1);
    EXPECT_EQ(check.Column, 1);
}

TEST(MaskEditFile, SavedTextIsWindows1251WithCrLf) {
    // A line lacking the == mark gets it, and an empty line becomes == alone.
    const QStringList comment = MaskCommentLines({QStringLiteral("==Маска"), QStringLiteral("без знаков"), {}});
    EXPECT_EQ(comment, (QStringList{QStringLiteral("==Маска"), QStringLiteral("==без знаков"), QStringLiteral("==")}));
    // Comment lines come first, then the cells as they stand, with x and y parted by three blanks
    // and each line ended with CR LF.
    const QByteArray bytes = MaskEditFileText(comment, Rows({{"1.5", "-2"}, {"3", "4.25"}}));
    EXPECT_EQ(bytes, QByteArray("==\xCC\xE0\xF1\xEA\xE0\r\n==\xE1\xE5\xE7 \xE7\xED\xE0\xEA\xEE\xE2\r\n==\r\n"
                                "1.5   -2\r\n3   4.25\r\n"));
}

TEST(MaskEditFile, AMissingExtensionIsTheKinds) {
    // Only the file name's own extension counts: the dot in /m.d does not stop .9vt from being
    // added, while .txt is kept.
    EXPECT_EQ(MaskPathWithExtension(QStringLiteral("/m/afc"), Kind(4)), "/m/afc.9af");
    EXPECT_EQ(MaskPathWithExtension(QStringLiteral("/m/afc.txt"), Kind(4)), "/m/afc.txt");
    EXPECT_EQ(MaskPathWithExtension(QStringLiteral("/m.d/afc"), Kind(0)), "/m.d/afc.9vt");
}

} // namespace
