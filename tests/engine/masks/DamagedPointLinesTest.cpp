#include "engine/masks/MaskEditFile.h"
#include "engine/masks/MaskFile.h"
#include "engine/masks/WeightingFile.h"

#include "platform/Cp1251.h"
#include "support/DamagedPointLines.h"
#include "support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A file of comments, blank lines, points and lines that are no point, drawn from a seed; the points lie
// in every kind's ranges (x 0 to 100 ascending, y 0 to 30), so that only the damaged lines can stop a save.
struct DrawnFile {
    QStringList lines;
    std::vector<int> damaged; // their numbers, from 1
    std::vector<std::pair<double, double>> points;
    std::vector<int> rowsOfDamaged; // the table row each damaged line becomes
};

DrawnFile DrawFile(std::mt19937 &random, bool oneNumber) {
    DrawnFile file;
    const int count = std::uniform_int_distribution<int>(3, 12)(random);
    int rows = 0;
    double x = 0;
    bool anyDamaged = false;
    for (int n = 0; n < count || !anyDamaged; ++n) {
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        if (kind == 0) {
            file.lines << QStringLiteral("==Маска %1").arg(n);
        } else if (kind == 1) {
            file.lines << QString();
        } else if (kind <= 3) {
            file.lines << DamagedPointLine(random, oneNumber);
            file.damaged.push_back(int(file.lines.size()));
            file.rowsOfDamaged.push_back(rows++);
            anyDamaged = true;
        } else {
            x += std::uniform_int_distribution<int>(1, 8)(random) * 0.5;
            const double y = std::uniform_int_distribution<int>(0, 60)(random) * 0.5;
            file.lines << QString::asprintf("%g   %g", x, y);
            file.points.push_back({x, y});
            ++rows;
        }
    }
    return file;
}

QByteArray Bytes(const DrawnFile &file) {
    return ToCp1251(file.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

std::vector<int> Numbers(const std::vector<TDamagedLine> &lines) {
    std::vector<int> numbers;
    for (const TDamagedLine &line : lines)
        numbers.push_back(line.Number);
    return numbers;
}

int Runs() {
    return qEnvironmentVariableIsSet("R9_DAMAGED_LINE_FILES") ? qEnvironmentVariableIntValue("R9_DAMAGED_LINE_FILES")
                                                              : 300;
}

// The mask editor opens a file of any kind with each line that is no point named (number and text) and shown
// whole as its row's x with an empty y, the points as their numbers; no kind's check passes such a table, so
// no save writes anything in the user's line's place.
TEST(DamagedPointLines, TheMaskEditorNamesAndKeepsEveryLineThatIsNoPoint) {
    std::mt19937 random(1996);
    for (int run = 0; run < Runs(); ++run) {
        const DrawnFile file = DrawFile(random, true);
        SCOPED_TRACE(file.lines.join(u'|').toStdString());
        const TMaskEditContents contents = ParseMaskEditFile(Bytes(file));
        ASSERT_EQ(Numbers(contents.Damaged), file.damaged);
        for (std::size_t i = 0; i < file.damaged.size(); ++i) {
            const QString line = file.lines[file.damaged[i] - 1];
            EXPECT_EQ(contents.Damaged[i].Text, line);
            EXPECT_EQ(contents.Rows[std::size_t(file.rowsOfDamaged[i])], (TMaskRow{line.trimmed(), QString()}));
        }
        ASSERT_EQ(contents.Rows.size(), file.points.size() + file.damaged.size());
        std::size_t point = 0;
        for (std::size_t row = 0; row < contents.Rows.size(); ++row) {
            if (std::find(file.rowsOfDamaged.begin(), file.rowsOfDamaged.end(), int(row)) != file.rowsOfDamaged.end())
                continue;
            const auto [x, y] = file.points[point++];
            EXPECT_EQ(contents.Rows[row], (TMaskRow{QString::asprintf("%.5f", x), QString::asprintf("%.5f", y)}));
        }
        for (const TMaskKind &kind : MaskKindTable) {
            std::vector<TMaskRow> rows = contents.Rows;
            const TMaskCheck check = CheckMaskRows(rows, kind);
            EXPECT_FALSE(check.Ok) << kind.Title;
            if (contents.Rows.size() >= 2) {
                EXPECT_EQ(check.Row, file.rowsOfDamaged.front()) << kind.Title;
            }
        }
    }
}

// A weighting characteristic names every line that is no point and keeps its points in file order.
TEST(DamagedPointLines, AWeightingFileNamesEveryLineThatIsNoPoint) {
    std::mt19937 random(2996);
    for (int run = 0; run < Runs(); ++run) {
        const DrawnFile file = DrawFile(random, true);
        SCOPED_TRACE(file.lines.join(u'|').toStdString());
        const TWeightingPoints read = ParseWeightingFile(Bytes(file));
        EXPECT_EQ(Numbers(read.Damaged), file.damaged);
        for (std::size_t i = 0; i < std::min(read.Damaged.size(), file.damaged.size()); ++i)
            EXPECT_EQ(read.Damaged[i].Text, file.lines[file.damaged[i] - 1]);
        ASSERT_EQ(read.X.size(), file.points.size());
        for (std::size_t i = 0; i < file.points.size(); ++i) {
            EXPECT_EQ(read.X[i], float(file.points[i].first));
            EXPECT_EQ(read.Y[i], float(file.points[i].second));
        }
    }
}

// The masks in force, upper and lower alike, take no file with a line that is no point (a single number is
// a point the graph had no value for, passed over): the first such line is named and no point is kept.
TEST(DamagedPointLines, AMaskInForceIsNoMaskWithALineThatIsNoPoint) {
    std::mt19937 random(3996);
    for (int run = 0; run < Runs(); ++run) {
        const DrawnFile file = DrawFile(random, false);
        SCOPED_TRACE(file.lines.join(u'|').toStdString());
        const TMaskFileContents read = ParseMaskPoints(Bytes(file));
        EXPECT_TRUE(read.Points.empty());
        EXPECT_TRUE(read.Error.startsWith(QStringLiteral("строка %1: ").arg(file.damaged.front())) &&
                    read.Error.endsWith(u'«' + file.lines[file.damaged.front() - 1] + u'»'))
            << read.Error.toStdString();
    }
}

// What a comment is, is one rule for every reader of point files: a line holding "==" anywhere; a lone '='
// among the numbers makes a line that is no point, which the editor shows and names, the weighting reader
// names, and the mask in force refuses naming its line. Each shape stands between two points.
TEST(DamagedPointLines, EveryReaderTakesTheSameLinesForComments) {
    enum class Is { Comment, Blank, Point, Damaged };
    const struct {
        const char *line;
        Is is;
    } shapes[] = {
        {"==Маска ADSL", Is::Comment},
        {"  == заметка", Is::Comment},
        {"==", Is::Comment},
        {"=====================", Is::Comment},
        {"==ед.изм1==ед.изм2 ", Is::Comment},
        {"5 6 ==", Is::Comment},
        {"заметка == 5 6", Is::Comment},
        {"1000 =-3", Is::Damaged},
        {"1000=-3", Is::Damaged},
        {"1000= -3", Is::Damaged},
        {"x=5 6", Is::Damaged},
        {"= 5 6", Is::Damaged},
        {"5 6 =", Is::Damaged},
        {"=", Is::Damaged},
        {"5 = 6", Is::Damaged},
        {"1,5 2", Is::Damaged},
        {"1 2 3", Is::Damaged},
        {"Маска", Is::Damaged},
        {"5 nan", Is::Damaged},
        {"", Is::Blank},
        {" \t", Is::Blank},
        {"5 6", Is::Point},
    };
    for (const auto &shape : shapes) {
        const QString line = QString::fromUtf8(shape.line);
        SCOPED_TRACE(shape.line);
        const QByteArray bytes = ToCp1251(QStringLiteral("1 -1\r\n") + line + QStringLiteral("\r\n9 -2\r\n"));
        const std::size_t points = shape.is == Is::Point ? 3 : 2;
        const std::vector<int> damaged = shape.is == Is::Damaged ? std::vector<int>{2} : std::vector<int>{};

        const TMaskFileContents inForce = ParseMaskPoints(bytes);
        if (shape.is == Is::Damaged) {
            EXPECT_TRUE(inForce.Error.startsWith(QStringLiteral("строка 2: ")) &&
                        inForce.Error.endsWith(u'«' + line + u'»'))
                << inForce.Error.toStdString();
            EXPECT_TRUE(inForce.Points.empty());
        } else {
            EXPECT_TRUE(inForce.Error.isEmpty()) << inForce.Error.toStdString();
            EXPECT_EQ(inForce.Points.size(), points);
        }

        const TMaskEditContents edited = ParseMaskEditFile(bytes);
        EXPECT_EQ(edited.Comment, shape.is == Is::Comment ? QStringList{line} : QStringList{});
        EXPECT_EQ(Numbers(edited.Damaged), damaged);
        EXPECT_EQ(edited.Rows.size(), points + damaged.size());

        const TWeightingPoints weighting = ParseWeightingFile(bytes);
        EXPECT_EQ(Numbers(weighting.Damaged), damaged);
        EXPECT_EQ(weighting.X.size(), points);
    }
}

} // namespace
