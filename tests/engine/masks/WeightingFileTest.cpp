/*
 * Tests ParseWeightingFile, which reads weighting points in file order into separate float X and Y
 * arrays and lists by number each line that is no point. It also tests ReadWeightingFile, which
 * gives no result for a file it cannot read.
 */
#include "engine/masks/WeightingFile.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

struct Case {
    const char *name;
    QByteArray text;
    std::vector<float> x, y;
    std::vector<int> damaged; // numbers of the lines that are no point
};

TEST(WeightingFile, ReadsPointsInFileOrderAndNamesTheLinesThatAreNoPoints) {
    const Case cases[] = {
        {"blanks and a tab", "1.5   0.25\r\n2\t-3\r\n", {1.5f, 2}, {0.25f, -3}, {}},
        {"no blank between", "1.5-3\n", {1.5f}, {-3}, {}},
        {"comments anywhere", "==Взвешивающая характеристика\n1 2\nзаметка == 5 6\n3 4 ==\n", {1}, {2}, {}},
        {"descending order kept", "3.4 -1\n0.3 -20\n1 0\n", {3.4f, 0.3f, 1}, {-1, -20, 0}, {}},
        {"blank lines are nothing", "\n1 2\n\r\n   \n3 4", {1, 3}, {2, 4}, {}},
        {"text, one number, a word after a number", "abc\n1 2\n7\n5 x\n3 4", {1, 3}, {2, 4}, {1, 3, 4}},
        {"text after the two numbers", "1 2 3 4\n5 6abc\n7 8\n", {7}, {8}, {1, 2}},
        {"non-finite and out of range", "nan 1\n1 inf\n1e39 2\n2 1e-50\n-inf -inf\n", {2}, {0}, {1, 2, 3, 5}},
        {"comma is not a decimal mark", "1,5 2\n", {}, {}, {1}},
        {"every line a comment", "==\n==1 2==\n", {}, {}, {}},
        {"exponents", "1e1 -2.5E-1\n", {10}, {-0.25f}, {}},
    };
    for (const Case &c : cases) {
        // Any line holding == is dropped without being named, even after numbers, and two numbers
        // need no blank between them (1.5-3). 1e39 is beyond a float and names its line, while
        // 1e-50 underflows to 0 and is kept. Descending order is kept, unlike in the mask reader.
        const TWeightingPoints p = ParseWeightingFile(c.text);
        EXPECT_EQ(p.X, c.x) << c.name;
        EXPECT_EQ(p.Y, c.y) << c.name;
        std::vector<int> damaged;
        for (const TDamagedLine &line : p.Damaged)
            damaged.push_back(line.Number);
        EXPECT_EQ(damaged, c.damaged) << c.name;
    }
}

TEST(WeightingFile, ReadsAFileAndReportsOneThatCannotBeRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("psof.9wf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToCp1251(QStringLiteral("==Псофометр\r\n0.3 -20\r\n1 0\r\n")));
    file.close();
    // The file is written in windows-1251 with CR LF, and its comment line does not count as a
    // point.
    const auto points = ReadWeightingFile(path);
    ASSERT_TRUE(points);
    EXPECT_EQ(points->X, (std::vector<float>{0.3f, 1}));
    EXPECT_FALSE(ReadWeightingFile(dir.filePath(QStringLiteral("missing.9wf"))));
}

} // namespace
