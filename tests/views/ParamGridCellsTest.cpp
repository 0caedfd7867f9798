/*
 * Tests the cell logic of the parameter grid and the results table on the SIN table (table 1). It
 * covers which norm column a click leads to, how typed norms snap to a row's code steps and range,
 * which boxes are enabled and which colour each cell gets. It also covers how mask template names
 * are stored and shown, how norms, values, margins and verdicts are written, and the captions for
 * each signal kind. SetUp rebuilds the catalogue, which also empties the mask name list, and sets
 * two decimals, so each test starts from the same state.
 */
#include "views/ParamGridCells.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "views/ResultTableCells.h"

#include "chart/ResultsTableHtml.h"
#include "chartlib/Chartlib.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ParamJudging.h"
#include "platform/NoValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Rows of the SIN table that show the cases.
constexpr int32_t SinLevel = 3;        // "Сигнал,дБм0": both norms, margin, 16-bit code of 0.005 dB
constexpr int32_t SinTimer = 17;       // "Таймер,с": lower norm only, a code step of 10 s
constexpr int32_t SinFrequency = 2;    // "Частота,кГц": travels as a float (4 bytes)
constexpr int32_t SinSelective = 27;   // "Сел.уровни,дБм0": a curve with mask slot 1 and an upper norm
constexpr int32_t SinOscillogram = 29; // "Осциллограмма": graph kind 0 without a mask slot

class ParamCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildParamCatalogue();
        SetPrecisionZeros(2);
    }
    // Returns a reference into the live SIN table, so the tests read and change the catalogue's
    // own rows.
    static ParamDescriptor &Sin(int32_t row) { return ParameterTableOf(1).Rows[row]; }
};

TEST_F(ParamCellsTest, OnlyTheNormColumnsBecomeCurrentAndTheirNeighboursLeadAcross) {
    struct Case {
        int current, clicked, expected;
    };
    // From the lower norm, a click on either apply box or on the upper norm moves to the upper
    // norm. From the upper norm, a click on its apply box, the margin or the lower norm moves to
    // the lower norm. Every other pair gives -1, including the lower norm with the margin and the
    // upper norm with the lower apply box.
    const Case cases[] = {
        {ColLowerNorm, ColApplyLower, ColUpperNorm},
        {ColLowerNorm, ColApplyUpper, ColUpperNorm},
        {ColUpperNorm, ColApplyUpper, ColLowerNorm},
        {ColUpperNorm, ColMargin, ColLowerNorm},
        {ColLowerNorm, ColUpperNorm, ColUpperNorm},
        {ColUpperNorm, ColLowerNorm, ColLowerNorm},
        {ColLowerNorm, ColAnalyse, -1},
        {ColUpperNorm, ColApplyLower, -1},
        {ColLowerNorm, ColMargin, -1},
        {ColUpperNorm, ColCaption, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormColumnFor(c.current, c.clicked), c.expected) << c.current << " -> " << c.clicked;
}

// The code of a row is MinValue + k (MaxValue - MinValue) / CodeSteps; a typed norm goes to the nearer k,
// inside the row's range, and a float row keeps it at the user precision.
TEST_F(ParamCellsTest, NormsSnapToTheRowsCodeAndStayInItsRange) {
    ASSERT_EQ(Sin(SinTimer).CodeSteps, 8640);
    ASSERT_FLOAT_EQ(Sin(SinTimer).MaxValue, 86400);
    EXPECT_DOUBLE_EQ(NormCodeStep(Sin(SinTimer)), 10);
    struct Case {
        int32_t row;
        double typed, kept;
    };
    // 904 is nearer 900 than 910, and 905, halfway, goes to 910. The timer clamps 200000 to 86400
    // and -3 to 0. The float frequency row rounds 3.14159 to two decimals and clamps 20000 to
    // 10000. The level row keeps -20.0 for -20.004 and clamps 250 and -170 to 100 and -160.
    const Case cases[] = {
        {SinTimer, 904, 900}, {SinTimer, 905, 910},          {SinTimer, 86395, 86400},     {SinTimer, 200000, 86400},
        {SinTimer, -3, 0},    {SinFrequency, 3.14159, 3.14}, {SinFrequency, 20000, 10000}, {SinLevel, -20.004, -20.0},
        {SinLevel, 250, 100}, {SinLevel, -170, -160},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(SnapNorm(Sin(c.row), c.typed), c.kept, 1e-9) << Sin(c.row).Caption << c.typed;
}

TEST_F(ParamCellsTest, BoxesFollowTheAnalysisSwitchAndTheLock) {
    ParamDescriptor &level = Sin(SinLevel);
    WritableRowSettings(level).Analyse = 1;
    WritableRowSettings(level).ApplyLower = 0;
    WritableRowSettings(level).ApplyUpper = 0;
    // With Analyse on and no norm applied, the analysis and apply boxes are enabled, but the
    // margin box is not until a norm is applied.
    EXPECT_TRUE(ParamBoxEnabled(level, ColAnalyse, false));
    EXPECT_TRUE(ParamBoxEnabled(level, ColApplyUpper, false));
    EXPECT_FALSE(ParamBoxEnabled(level, ColMargin, false)) << "no norm applied: no margin";
    WritableRowSettings(level).ApplyUpper = 1;
    EXPECT_TRUE(ParamBoxEnabled(level, ColMargin, false));
    // Locked: analysis, norms and margin stay, protocol, time diagram and value window follow Analyse.
    for (int column : {ColAnalyse, ColApplyLower, ColApplyUpper, ColMargin})
        EXPECT_FALSE(ParamBoxEnabled(level, column, true)) << column;
    for (int column : {ColProtocol, ColTimeDiagram, ColTextWindow})
        EXPECT_TRUE(ParamBoxEnabled(level, column, true)) << column;
    // Unlocked but with analysis off, the protocol, time diagram, value window, apply and margin
    // boxes are all disabled.
    WritableRowSettings(level).Analyse = 0;
    for (int column : {ColProtocol, ColTimeDiagram, ColTextWindow, ColApplyUpper, ColMargin})
        EXPECT_FALSE(ParamBoxEnabled(level, column, false)) << column;
    // The compliance row has no time diagram.
    EXPECT_FALSE(ParamCellAllowed(Sin(ComplianceRow), ColTimeDiagram));
    // Only checkbox columns have a switch: a norm column gives null, and the margin column gives
    // the row's own ComputeMargin flag.
    EXPECT_EQ(ParamSwitch(level, ColLowerNorm), nullptr);
    EXPECT_EQ(ParamSwitch(level, ColMargin), &level.Settings->ComputeMargin);
}

TEST_F(ParamCellsTest, CellColoursShowWhatIsAppliedAndWhatTheRowLacks) {
    ParamDescriptor &level = Sin(SinLevel);
    WritableRowSettings(level) = {};
    WritableRowSettings(level).Analyse = 1;
    WritableRowSettings(level).ApplyUpper = 1;
    // White marks a cell in use and yellow one that is off. The lower norm is not applied and the
    // margin is not computed yet, while the applied upper norm is white.
    EXPECT_EQ(ParamCellColour(level, ColAnalyse), CellWhite);
    EXPECT_EQ(ParamCellColour(level, ColLowerNorm), CellYellow);
    EXPECT_EQ(ParamCellColour(level, ColUpperNorm), CellWhite);
    EXPECT_EQ(ParamCellColour(level, ColMargin), CellYellow);
    WritableRowSettings(level).ComputeMargin = 1;
    EXPECT_EQ(ParamCellColour(level, ColMargin), CellWhite);
    WritableRowSettings(level).Analyse = 0;
    EXPECT_EQ(ParamCellColour(level, ColAnalyse), CellYellow);
    // Grey marks cells the compliance row does not have, as with its time diagram above.
    EXPECT_EQ(ParamCellColour(Sin(ComplianceRow), ColLowerNorm), CellGrey);
    EXPECT_EQ(ParamCellColour(Sin(ComplianceRow), ColTimeDiagram), CellGrey);
}

TEST_F(ParamCellsTest, TemplateNamesAreTheFirstFileWithDotsForMore) {
    int16_t first = -1, second = -1, damaged = 40;
    // Indexes start at -1 for no name, and each name stored under a new index takes the next list
    // entry, 0 then 1.
    StoreMaskName(first, QStringLiteral("low.9sf;more.9sf;"));
    StoreMaskName(second, QStringLiteral("C:\\R9\\Masks\\one.9sf;"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Only the first ';'-separated entry is shown, without its folder, and three dots follow when
    // more entries come after it.
    EXPECT_EQ(MaskTemplateText(first), QStringLiteral("low.9sf..."));
    EXPECT_EQ(MaskTemplateText(second), QStringLiteral("one.9sf"));
    // Storing under an index already set rewrites that entry in place, so the list stays at two.
    StoreMaskName(first, QStringLiteral("new.9sf;"));
    EXPECT_EQ(MaskNameList.size(), 2);
    EXPECT_EQ(MaskTemplateText(first), QStringLiteral("new.9sf"));
    // An index beyond the list (a damaged configuration) gets an entry of its own.
    StoreMaskName(damaged, QStringLiteral("x.9sf;"));
    EXPECT_EQ(damaged, 2);
    EXPECT_EQ(MaskTemplateText(-1), QString());
    BuildParamCatalogue();
    EXPECT_TRUE(MaskNameList.isEmpty());
}

TEST_F(ParamCellsTest, ResultCellsShowNormsValuesAndVerdicts) {
    ParamDescriptor &level = Sin(SinLevel);
    WritableRowSettings(level).Analyse = 1;
    WritableRowSettings(level).ApplyLower = 0;
    WritableRowSettings(level).ApplyUpper = 1;
    WritableRowSettings(level).UpperNorm = -10;
    WritableRowSettings(level).ComputeMargin = 1;
    // A value of -4.5 against an upper norm of -10 fails with a margin of -10 - (-4.5) = -5.5, and
    // both the value and the margin show red.
    ParamResult result{-4.5f, -5.5f, ParamFailed, {}};
    // The call with false writes nothing and the lower cell is yellow, as only the upper norm is
    // applied. With true, the upper norm shows as "<=-10.00" at the two decimals set in SetUp.
    EXPECT_EQ(ResultNormText(level, false, false), QString());
    EXPECT_EQ(ResultCellColour(level, result, ResColLower), CellYellow);
    EXPECT_EQ(ResultNormText(level, true, false), QStringLiteral("<=-10.00"));
    EXPECT_EQ(ResultValueText(level, SinLevel, result, true), QStringLiteral("-4.50"));
    EXPECT_EQ(ResultMarginText(level, result), QStringLiteral("-5.50"));
    EXPECT_EQ(ResultCellColour(level, result, ResColValue), CellRed);
    EXPECT_EQ(ResultCellColour(level, result, ResColMargin), CellRed);
    // A passing value with no margin (NoValue) leaves the margin text empty and the cell white;
    // only switching ComputeMargin off turns that cell yellow.
    result = {-20, NoValue, ParamPassed, {}};
    EXPECT_EQ(ResultMarginText(level, result), QString());
    EXPECT_EQ(ResultCellColour(level, result, ResColMargin), CellWhite);
    EXPECT_EQ(ResultCellColour(level, result, ResColValue), CellWhite);
    WritableRowSettings(level).ComputeMargin = 0;
    EXPECT_EQ(ResultCellColour(level, result, ResColMargin), CellYellow);

    // The compliance row shows its verdict; a curve with a graph but no mask slot shows its verdict after
    // a rebuild and its value once refreshed.
    EXPECT_EQ(ResultValueText(Sin(ComplianceRow), ComplianceRow, {NoValue, NoValue, ParamFailed, {}}, true),
              QStringLiteral("Ненорма"));
    EXPECT_EQ(ResultValueText(Sin(ComplianceRow), ComplianceRow, {NoValue, NoValue, ParamNotJudged, {}}, false),
              QString());
    const ParamDescriptor &oscillogram = Sin(SinOscillogram);
    ASSERT_GE(oscillogram.GraphKind, 0);
    ASSERT_LT(oscillogram.MaskSlot, 0);
    const ParamResult curve{1.25f, NoValue, ParamPassed, {}};
    EXPECT_EQ(ResultValueText(oscillogram, SinOscillogram, curve, false), QStringLiteral("Норма"));
    EXPECT_EQ(ResultValueText(oscillogram, SinOscillogram, curve, true), QStringLiteral("1.25"));
    EXPECT_EQ(ResultCellColour(oscillogram, curve, ResColValue), CellGrey);

    // A curve row names its template by the name list, or by the mask object where that is asked for.
    ParamDescriptor &selective = Sin(SinSelective);
    WritableRowSettings(selective).ApplyUpper = 1;
    // With the upper norm applied but no name stored, the template text is empty; once a name is
    // stored, it shows after "<".
    EXPECT_EQ(ResultNormText(selective, true, false), QString());
    StoreMaskName(WritableRowSettings(selective).UpperMaskName, QStringLiteral("top.9sf;"));
    EXPECT_EQ(ResultNormText(selective, true, false), QStringLiteral("<top.9sf"));
    EXPECT_EQ(ResultNormText(selective, true, true), QString()) << "no mask in the slot";
}

// A value a hair outside its norm shows as the norm at the precision set, and its margin rounds to zero: the margin
// keeps its minus there, in the margin cell, in the quality (the smallest margin) and in the HTML table, at every
// precision, for a lower and an upper norm; a value on the norm or inside it shows none.
TEST_F(ParamCellsTest, AFailingMarginKeepsItsMinusAtEveryPrecision) {
    ParamDescriptor *rows = ParameterTableOf(1).Rows;
    const int32_t count = ParameterTableOf(1).RowCount;
    ParamDescriptor &level = rows[SinLevel];
    ParamDescriptor &quality = rows[QualityRow];
    WritableRowSettings(level).Analyse = WritableRowSettings(level).ComputeMargin = 1;
    WritableRowSettings(quality).Analyse = 1;
    // The quality row must judge against an applied lower norm of 0, so it fails exactly when its
    // smallest margin is below zero.
    ASSERT_TRUE(quality.LowerNormAllowed && quality.Settings->ApplyLower && quality.Settings->LowerNorm == 0);
    for (int precision = 0; precision <= 10; ++precision) {
        SetPrecisionZeros(precision);
        // One unit of the last printed decimal: 1 at precision 0, 0.01 at precision 2.
        const double shown = std::pow(10.0, -precision);
        for (const bool upper : {false, true}) {
            WritableRowSettings(level).ApplyLower = !upper;
            WritableRowSettings(level).ApplyUpper = upper;
            for (const float norm : {0.0f, -5.0f, 12.5f, -47.375f}) {
                (upper ? WritableRowSettings(level).UpperNorm : WritableRowSettings(level).LowerNorm) = norm;
                // The gap from |norm| to the next float above it is the smallest offset a float
                // value can take away from the norm.
                const double ulp = std::nextafter(std::fabs(norm), HUGE_VALF) - std::fabs(norm);
                for (const double step : {0.4 * shown, 0.0004 * shown, 1e-6, ulp, 0.0}) {
                    for (const int side : {-1, 1}) {
                        // side -1 lies outside the norm (below a lower norm, above an upper one).
                        const double offset = std::max(step, step > 0 ? ulp : 0.0) * side * (upper ? -1 : 1);
                        const float value = float(norm + offset);
                        const bool fails = upper ? value > norm : value < norm;
                        // This checks the cases themselves before judging: only a positive step on
                        // side -1 may fail.
                        ASSERT_EQ(fails, step > 0 && side < 0) << norm << ' ' << offset;
                        level.Result.Value = value;
                        // Evaluating the whole table recomputes the level's verdict and margin,
                        // and the quality row as well.
                        EvaluateParamTable(rows, count);
                        const QString where = QStringLiteral("precision %1, %2 norm %3, value %4")
                                                  .arg(precision)
                                                  .arg(upper ? "upper" : "lower")
                                                  .arg(double(norm))
                                                  .arg(double(value), 0, 'g', 12);
                        ASSERT_EQ(level.Result.Verdict, fails ? ParamFailed : ParamPassed) << where.toStdString();
                        ASSERT_EQ(quality.Result.Verdict, fails ? ParamFailed : ParamPassed) << where.toStdString();
                        const QString margin = ResultMarginText(level, level.Result);
                        const QString best = ResultValueText(quality, QualityRow, quality.Result, true);
                        // Both texts must start with '-' exactly when the value fails, even when
                        // the margin rounds to zero. For example, a margin of -0.000004 at two
                        // decimals must print as "-0.00". Each text must also lie within half a
                        // printed unit of the margin.
                        for (const QString &text : {margin, best}) {
                            EXPECT_EQ(text.startsWith(u'-'), fails)
                                << where.toStdString() << ": " << text.toStdString();
                            EXPECT_NEAR(text.toDouble(), level.Result.Margin, shown / 2 + 1e-12) << where.toStdString();
                        }
                        // The HTML table must carry the same margin text at the end of a row and
                        // the same quality text in a 15% cell, so both views show the same sign.
                        QStringList html;
                        WriteResultsTableHtml(html, rows, count, -1, {});
                        const QString page = html.join(QString());
                        const QString cell = QStringLiteral("<td align=center width=\"15%\">");
                        EXPECT_TRUE(page.contains(cell + margin + QStringLiteral("</td></tr>")))
                            << where.toStdString() << ": " << margin.toStdString();
                        EXPECT_TRUE(page.contains(QStringLiteral("width=\"15%\">") + best + QStringLiteral("</td>\n")))
                            << where.toStdString() << ": " << best.toStdString();
                    }
                }
            }
        }
    }
    // A NoValue margin prints empty, and the precision goes back to the two decimals that SetUp
    // sets.
    level.Result = quality.Result = {NoValue, NoValue, ParamPassed, {}};
    EXPECT_EQ(ResultMarginText(level, level.Result), QString());
    SetPrecisionZeros(2);
}

TEST_F(ParamCellsTest, CaptionsFollowTheKindAndKeepOneSection) {
    EXPECT_EQ(ResultKindPrefix(1, false) + ResultsCaption(false), QStringLiteral("SIN - Результаты измерений"));
    EXPECT_EQ(ResultKindPrefix(3, true), QStringLiteral("МЧС_R - "));
    EXPECT_EQ(ResultKindPrefix(0, false), QStringLiteral("ШУМ - "));
    // Signal kinds 0 and 5 share one prefix.
    EXPECT_EQ(ResultKindPrefix(5, false), QStringLiteral("ШУМ - "));
    EXPECT_EQ(ResultsCaption(true), QStringLiteral("Результаты измерений от удаленного R9"));
    EXPECT_EQ(ParamTitlePrefix(3), QStringLiteral("ПСС - "));
    EXPECT_EQ(ParamTextWindowPrefix(5), QStringLiteral("Мирвак:"));
    // Kind 7 has no text-window prefix, so its text is empty.
    EXPECT_EQ(ParamTextWindowPrefix(7), QString());
}

} // namespace
