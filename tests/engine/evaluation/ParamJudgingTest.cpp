/*
 * Tests how parameter rows are judged, one row at a time with JudgeIfAnalysed and a whole table
 * with EvaluateParamTable. NumberRow builds a row outside the catalogue with both norms allowed
 * and applied, a margin computed, and no mask slot. Table puts quality and compliance rows in
 * front, as the catalogue tables have them. The cases trace how a value and its norms give a
 * verdict and a margin. They then trace how the table takes the smallest margin as its quality and
 * combines the verdicts into compliance.
 */
#include "engine/evaluation/ParamJudging.h"

#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/NoValue.h"

#include <gtest/gtest.h>

namespace {

// A number row whose norms are both allowed and applied, and which computes a margin.
ParamDescriptor NumberRow(float value, float lower, float upper) {
    ParamDescriptor row{};
    // -1 means no mask slot, so the row is judged as a number against its norms.
    row.MaskSlot = -1;
    row.LowerNormAllowed = row.UpperNormAllowed = row.MarginAllowed = 1;
    WritableRowSettings(row).Analyse = WritableRowSettings(row).ApplyLower = WritableRowSettings(row).ApplyUpper =
        WritableRowSettings(row).ComputeMargin = 1;
    WritableRowSettings(row).LowerNorm = lower;
    WritableRowSettings(row).UpperNorm = upper;
    row.Result.Value = value;
    // Starts as NoValue, so a test can see whether judging wrote a margin.
    row.Result.Margin = NoValue;
    return row;
}

struct NormCase {
    const char *name;
    float value, lower, upper;
    uint8_t verdict;
    float margin;
};

TEST(ParamJudging, NumbersAgainstTheirNorms) {
    // The margin is the distance to the nearer applied norm, negative outside it. 13 against upper
    // 10 gives -3, and 8 gives the smaller of 8 and 2, so 2. A value exactly on a norm passes with
    // margin 0, and NoValue leaves the row unjudged with no margin.
    const NormCase cases[] = {
        {"inside", 5, 0, 10, ParamPassed, 5},
        {"exactly on the lower norm", 0, 0, 10, ParamPassed, 0},
        {"exactly on the upper norm", 10, 0, 10, ParamPassed, 0},
        {"below", -2, 0, 10, ParamFailed, -2},
        {"above", 13, 0, 10, ParamFailed, -3},
        {"nearer the upper norm", 8, 0, 10, ParamPassed, 2},
        {"no value", NoValue, 0, 10, ParamNotJudged, NoValue},
    };
    for (const NormCase &c : cases) {
        SCOPED_TRACE(c.name);
        ParamDescriptor row = NumberRow(c.value, c.lower, c.upper);
        JudgeIfAnalysed(row);
        EXPECT_EQ(row.Result.Verdict, c.verdict);
        EXPECT_EQ(row.Result.Margin, c.margin);
    }
}

TEST(ParamJudging, OnlyAppliedAndAllowedNormsCount) {
    ParamDescriptor row = NumberRow(50, 0, 10);
    // With the upper norm not applied, 50 is judged against lower 0 alone, so it passes with
    // margin 50.
    WritableRowSettings(row).ApplyUpper = 0;
    JudgeIfAnalysed(row);
    EXPECT_EQ(row.Result.Verdict, ParamPassed);
    EXPECT_EQ(row.Result.Margin, 50);

    // With the lower norm also disallowed, no norm is left: the row is not judged and its margin
    // is cleared.
    row.LowerNormAllowed = 0;
    JudgeIfAnalysed(row);
    EXPECT_EQ(row.Result.Verdict, ParamNotJudged);
    EXPECT_EQ(row.Result.Margin, NoValue);

    ParamDescriptor text = NumberRow(50, 0, 10);
    // A row with text norms is left to its masks: it gets no verdict, and the margin of 7 set
    // beforehand stays.
    text.TextNorms = 1;
    text.Result.Margin = 7;
    JudgeIfAnalysed(text);
    EXPECT_EQ(text.Result.Verdict, ParamNotJudged);
    EXPECT_EQ(text.Result.Margin, 7); // a curve's margin comes from its masks

    ParamDescriptor off = NumberRow(50, 0, 10);
    // With Analyse off, judging leaves the verdict as it was, here the 1 set beforehand.
    WritableRowSettings(off).Analyse = 0;
    off.Result.Verdict = 1;
    JudgeIfAnalysed(off);
    EXPECT_EQ(off.Result.Verdict, 1);
}

// Quality and compliance rows as the tables begin, with the quality's default lower norm 0.
std::vector<ParamDescriptor> Table(std::vector<ParamDescriptor> rows) {
    // Quality applies only the lower norm 0, so a smallest margin below 0 fails it.
    ParamDescriptor quality = NumberRow(0, 0, 0);
    WritableRowSettings(quality).ApplyUpper = 0;
    // The compliance row has Analyse on and no norms, and its value starts as NoValue.
    ParamDescriptor compliance{};
    compliance.MaskSlot = -1;
    WritableRowSettings(compliance).Analyse = 1;
    compliance.Result.Value = NoValue;
    std::vector<ParamDescriptor> table{quality, compliance};
    for (const ParamDescriptor &row : rows)
        table.push_back(row);
    return table;
}

TEST(ParamJudging, TableWithoutMarginsHasNoQualityAndIsNotJudged) {
    ParamDescriptor plain = NumberRow(5, 0, 10);
    // With neither norm applied, neither row yields a margin. The quality row then gets no value,
    // and neither quality nor compliance is judged.
    WritableRowSettings(plain).ApplyLower = WritableRowSettings(plain).ApplyUpper = 0;
    std::vector<ParamDescriptor> rows = Table({plain, plain});
    EvaluateParamTable(rows.data(), int32_t(rows.size()));
    EXPECT_EQ(rows[QualityRow].Result.Value, NoValue);
    EXPECT_EQ(rows[QualityRow].Result.Verdict, ParamNotJudged);
    EXPECT_EQ(rows[ComplianceRow].Result.Verdict, ParamNotJudged);
}

TEST(ParamJudging, QualityIsTheSmallestMarginAndComplianceTheAndOfVerdicts) {
    ParamDescriptor unjudged = NumberRow(NoValue, 0, 10);
    // The margins 5 and 1 give a quality of 1, which passes lower norm 0. The unjudged row adds
    // neither a margin nor a verdict.
    std::vector<ParamDescriptor> rows = Table({NumberRow(5, 0, 10), NumberRow(9, 0, 10), unjudged});
    EvaluateParamTable(rows.data(), int32_t(rows.size()));
    EXPECT_EQ(rows[QualityRow].Result.Value, 1);
    EXPECT_EQ(rows[QualityRow].Result.Verdict, ParamPassed);
    EXPECT_EQ(rows[ComplianceRow].Result.Verdict, ParamPassed); // 3 is neutral in the AND

    // Value 12 has margin -2. That becomes the quality and fails it, and one failed verdict fails
    // the compliance, whose own value stays NoValue.
    rows.push_back(NumberRow(12, 0, 10));
    EvaluateParamTable(rows.data(), int32_t(rows.size()));
    EXPECT_EQ(rows[QualityRow].Result.Value, -2);
    EXPECT_EQ(rows[QualityRow].Result.Verdict, ParamFailed);
    EXPECT_EQ(rows[ComplianceRow].Result.Verdict, ParamFailed);
    EXPECT_EQ(rows[ComplianceRow].Result.Value, NoValue);
}

TEST(ParamJudging, QualitySwitchedOffStaysEmptyAndOutOfTheCompliance) {
    std::vector<ParamDescriptor> rows = Table({NumberRow(5, 0, 10)});
    // With quality off, compliance is the AND of the remaining rows, so the single passing row
    // gives a pass.
    WritableRowSettings(rows[QualityRow]).Analyse = 0;
    EvaluateParamTable(rows.data(), int32_t(rows.size()));
    EXPECT_EQ(rows[QualityRow].Result.Value, NoValue);
    EXPECT_EQ(rows[ComplianceRow].Result.Verdict, ParamPassed);
}

} // namespace
