/*
 * Judges the rows of a parameter table against their norms or masks and computes each row's margin
 * to its nearest applied norm. The analysed rows are then folded into two summary rows: a quality
 * row holding the smallest margin and a compliance row holding the combined verdict.
 */
#include "engine/evaluation/ParamJudging.h"

#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArray.h"

#include <algorithm>

// Verdicts combine by bitwise AND starting from ParamNotJudged, so a row with no active mask and
// no applied norm keeps that value; a masked row takes its active masks' Passed and ignores its
// norms.
uint8_t JudgeParam(ParamDescriptor &row) {
    uint8_t verdict = ParamNotJudged;
    const ParamSettings &s = row.Settings;
    if (row.MaskSlot >= 0) {
        for (int32_t side = MaskUpperSide; side <= MaskLowerSide; ++side)
            if (const TMASK *mask = SlotMask(row.MaskSlot, side); mask && mask->Active)
                verdict &= mask->Passed;
    } else if (!row.TextNorms && row.Result.Value != NoValue) {
        if (row.LowerNormAllowed && s.ApplyLower)
            verdict &= row.Result.Value >= s.LowerNorm ? ParamPassed : ParamFailed;
        if (row.UpperNormAllowed && s.ApplyUpper)
            verdict &= row.Result.Value <= s.UpperNorm ? ParamPassed : ParamFailed;
    }
    row.Result.Verdict = verdict;
    return verdict;
}

void ComputeParamMargin(ParamDescriptor &row) {
    if (row.TextNorms)
        return;
    const ParamSettings &s = row.Settings;
    row.Result.Margin = NoValue;
    if (!row.MarginAllowed || !s.ComputeMargin || row.Result.Value == NoValue)
        return;
    const double value = row.Result.Value;
    const bool lower = row.LowerNormAllowed && s.ApplyLower;
    const bool upper = row.UpperNormAllowed && s.ApplyUpper;
    const double below = value - double(s.LowerNorm);
    const double above = double(s.UpperNorm) - value;
    // The margin is the distance inside the nearest applied norm, negative outside: lower 0, upper
    // 10 and value 12 give min(12, -2) = -2.
    if (lower && upper)
        row.Result.Margin = float(std::min(below, above));
    else if (lower)
        row.Result.Margin = float(below);
    else if (upper)
        row.Result.Margin = float(above);
}

void JudgeIfAnalysed(ParamDescriptor &row) {
    if (!row.Settings->Analyse)
        return;
    JudgeParam(row);
    ComputeParamMargin(row);
}

void EvaluateParamTable(ParamDescriptor *rows, int32_t count) {
    // Rows up to ComplianceRow are summary rows; a table too short to hold them is left alone.
    if (!rows || count <= ComplianceRow)
        return;
    ParamDescriptor &quality = rows[QualityRow];
    ParamDescriptor &compliance = rows[ComplianceRow];
    // -NoValue seeds the running minimum; if no analysed row yields a margin, the quality value
    // becomes NoValue.
    quality.Result.Value = -NoValue;
    compliance.Result.Verdict = ParamNotJudged;
    int32_t margins = 0;
    for (int32_t i = ComplianceRow + 1; i < count; ++i) {
        ParamDescriptor &row = rows[i];
        JudgeIfAnalysed(row);
        if (!row.Settings->Analyse)
            continue;
        if (row.Result.Margin != NoValue) {
            quality.Result.Value = std::min(quality.Result.Value, row.Result.Margin);
            ++margins;
        }
        compliance.Result.Verdict &= row.Result.Verdict;
    }
    if (margins == 0 || !quality.Settings->Analyse)
        quality.Result.Value = NoValue;
    // The quality row is judged after its value is set, so its own norms apply to the smallest
    // margin.
    JudgeIfAnalysed(quality);
    if (quality.Settings->Analyse)
        compliance.Result.Verdict &= quality.Result.Verdict;
}
