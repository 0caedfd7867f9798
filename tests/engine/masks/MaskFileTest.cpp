/*
 * Tests the mask point reader and the combined-set writer. ParseMaskPoints turns windows-1251
 * bytes into single-precision points, skipping blank, comment and one-number lines. It turns a
 * wholly descending file round. Any other text, a non-finite value or the lack of any point
 * rejects the whole file with a message. ReadMaskPoints does the same for a path and reports one
 * it cannot read. WriteCombinedMaskSet writes a set in its own layout, which ReadMaskPoints reads
 * back. Parsing and writing are also run under a comma-decimal C locale when one exists.
 */
#include "engine/masks/MaskFile.h"
#include "platform/Cp1251.h"

#include "support/EscapedCp1251.h"
#include "support/TempProgramDir.h"
#include "support/TextClasses.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

using Points = std::vector<TMaskPoint>;

// Compares exactly: the parser's floats are widened to double, and the expected values are written
// the same way.
void ExpectPoints(const Points &actual, const Points &expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << "point " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << "point " << i;
    }
}

// Switches the C library to a locale whose decimal separator is a comma for the length of a test, when
// the system has one.
class CommaLocale {
public:
    // Keeps the current locale's name, then takes the first of three comma locales the system has.
    // If none exists, the test runs in the unchanged locale and Active is false.
    CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        for (const char *name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8"})
            if (std::setlocale(LC_ALL, name)) {
                active_ = true;
                break;
            }
    }
    // Restores the saved locale so later tests parse as before.
    ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool Active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

// The sample of the file format: a header, one data line, a comment after numbers, and an empty line.
const QByteArray SampleFile = ToCp1251(QStringLiteral("==Маска образец\r\n1   2\r\n5 6 ==заметка\r\n\r\n"));

TEST(MaskFile, SampleReadsAsOnePoint) {
    // The line with a == note after 5 6 is no point, so only 1 2 is read.
    const TMaskFileContents contents = ParseMaskPoints(SampleFile);
    EXPECT_TRUE(contents.Error.isEmpty());
    ExpectPoints(contents.Points, {{1, 2}});
}

TEST(MaskFile, SampleReadsAsOnePointUnderACommaLocale) {
    CommaLocale locale;
    if (locale.Active()) {
        EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
    }
    // Under the comma locale a point still reads as the decimal mark.
    ExpectPoints(ParseMaskPoints(SampleFile).Points, {{1, 2}});
    ExpectPoints(ParseMaskPoints("0.5 1.25\n").Points, {{0.5, 1.25}});
}

struct ParseCase {
    const char *name;
    QByteArray bytes;
    Points expected;
};

TEST(MaskFile, DataLinesAreReadAsTheScannerReadsThem) {
    // Each value is rounded to single precision, so -4.5E-1 and 0.1 compare as floats, and 1e-50
    // underflows to 0 rather than failing.
    const ParseCase cases[] = {
        {"signs and exponents", "+1 -2\n3e1\t-4.5E-1\n", {{1, -2}, {30, double(-0.45f)}}},
        // The table writer leaves a number out where the graph had no value.
        {"one number is not a point", "7\n 8 \n8 9\n", {{8, 9}}},
        {"blanks after the pair", "1 2 \t\r\n", {{1, 2}}},
        {"blank lines", " \r\n\t\n1 2\n", {{1, 2}}},
        {"values are single precision", "0.1 0.2\n", {{double(0.1f), double(0.2f)}}},
        {"a value too small for a float is zero", "1e-50 2\n", {{0, 2}}},
        {"no line feed at the end", "5 6", {{5, 6}}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TMaskFileContents contents = ParseMaskPoints(c.bytes);
        EXPECT_TRUE(contents.Error.isEmpty());
        ExpectPoints(contents.Points, c.expected);
    }
}

TEST(MaskFile, DescendingFileIsTurnedRoundAscendingAndMixedAreKept) {
    // The all-descending file is reversed as a whole, so the two points at x 20 swap order too. A
    // mixed file and a constant x are kept as written.
    ExpectPoints(ParseMaskPoints("30 3\n20 2\n20 5\n10 1\n").Points, {{10, 1}, {20, 5}, {20, 2}, {30, 3}});
    ExpectPoints(ParseMaskPoints("1 1\n3 3\n2 2\n").Points, {{1, 1}, {3, 3}, {2, 2}});
    ExpectPoints(ParseMaskPoints("4 1\n4 2\n").Points, {{4, 1}, {4, 2}});
}

TEST(MaskFile, NumbersThatAreNotFiniteMakeTheFileAnError) {
    // 1e50 overflows a float and 1e400 a double; either, like inf or nan, empties Points and sets
    // Error.
    for (const char *bytes : {"1 2\n1e50 3\n", "1 inf\n", "nan 2\n", "1 2\n2 1e400\n"}) {
        SCOPED_TRACE(bytes);
        const TMaskFileContents contents = ParseMaskPoints(bytes);
        EXPECT_FALSE(contents.Error.isEmpty());
        EXPECT_TRUE(contents.Points.empty());
    }
}

// A point line that holds anything besides its numbers would drop the point or read part of a number: the
// file is not taken as a mask, and the line is named.
TEST(MaskFile, ALineThatIsNoPointMakesTheFileAnError) {
    const struct {
        const char *name;
        QByteArray bytes;
        std::string error;
    } cases[] = {
        {"a decimal comma", "1 2\n1,5 2\n3 4\n", "строка 2: не число: «1,5 2»"},
        {"a decimal comma in y", "1 2,5\r\n", "строка 1: не число: «1 2,5»"},
        {"a word", "==Маска\nМаска ADSL\n1 2\n", "строка 2: не число: «Маска ADSL»"},
        {"text before the pair", "x 1 2\n", "строка 1: не число: «x 1 2»"},
        {"text after the pair", "1 2 abc\n", "строка 1: не число: «1 2 abc»"},
        {"a third number", "1 2 3\n", "строка 1: не число: «1 2 3»"},
        {"a sign alone", "1 -\n", "строка 1: не число: «1 -»"},
        {"a lone equals sign before a number", "1 2\n1000 =-3\n", "строка 2: не число: «1000 =-3»"},
        {"a long line is cut", QByteArray(100, 'x'), "строка 1: не число: «" + std::string(80, 'x') + "...»"},
        {"an equals sign after a letter", "x=5 6\n", "строка 1: не число: «x=5 6»"},
        // A file without a point would put no curve, or an older one, in force unseen.
        {"an empty file", "", "в нем нет ни одной точки"},
        {"blank lines only", " \r\n\t\n", "в нем нет ни одной точки"},
        {"comments only", "==Маска\r\n==ед.изм1==ед.изм2 \r\n=====\r\n", "в нем нет ни одной точки"},
        {"single numbers only", "7\n 8 \n", "в нем нет ни одной точки"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The texts are written in UTF-8 and converted to windows-1251 first, as stored files are.
        // The message numbers lines from 1 and quotes the line, cut after 80 characters with ...
        // appended.
        const TMaskFileContents contents = ParseMaskPoints(ToCp1251(QString::fromUtf8(c.bytes)));
        EXPECT_EQ(contents.Error, QString::fromStdString(c.error));
        EXPECT_TRUE(contents.Points.empty());
    }
}

TEST(MaskFile, UnreadableFileIsAnError) {
    TempProgramDir dir;
    // A missing file and a folder path both give an Error.
    EXPECT_FALSE(ReadMaskPoints(dir.path(QStringLiteral("missing.9sf"))).Error.isEmpty());
    EXPECT_FALSE(ReadMaskPoints(dir.path()).Error.isEmpty()); // a folder
}

TEST(MaskFile, CombinedSetIsWrittenInItsFormatAndReadsBack) {
    TempProgramDir dir;
    const QString path = dir.path(QStringLiteral("набор.9sf"));
    CommaLocale locale;
    // Written under the comma locale, the numbers still use a point, with six decimals: x follows
    // three blanks and y four. Lines end in LF. A header naming the path and a units line come
    // first, and a line of = signs closes the set.
    ASSERT_TRUE(WriteCombinedMaskSet(path, {{0.5, -1.25}, {1000, 20}}));
    const QByteArray expected = ToCp1251(QStringLiteral("==Маска ") + path + QStringLiteral(" \n")) +
                                ToCp1251(QStringLiteral("==ед.изм1==ед.изм2 \n")) +
                                "   0.500000    -1.250000\n"
                                "   1000.000000    20.000000\n"
                                "=====================\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    ExpectPoints(ReadMaskPoints(path).Points, {{0.5, -1.25}, {1000, 20}});
}

// The header names the set's file by each of its characters, those windows-1251 lacks as their codes; the points
// read back whatever the name.
TEST(MaskFile, CombinedSetsHeaderNamesItsFileAsGiven) {
    TempProgramDir dir;
    // The lambda answers false when the set cannot be written or opened, or when the unescaped
    // first line or the two points read back differ.
    ForEachGeneratedText(9, 20, 10, QStringLiteral("/"), [&dir](TextClass, const QString &name) {
        const QString path = dir.path(name + QStringLiteral(".9sf"));
        if (!WriteCombinedMaskSet(path, {{1, 2}, {3, 4}}))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray header = file.readLine();
        return UnescapedCp1251(header) == QStringLiteral("==Маска ") + path + QStringLiteral(" \n") &&
               ReadMaskPoints(path).Points.size() == 2;
    });
}

TEST(MaskFile, CombinedSetIntoAFolderThatCannotBeWrittenFails) {
    TempProgramDir dir;
    // Writing returns false when the target folder does not exist.
    EXPECT_FALSE(WriteCombinedMaskSet(dir.path(QStringLiteral("no/such/folder/set.9sf")), {{1, 2}}));
}

} // namespace
