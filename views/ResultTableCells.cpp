/*
 * Builds the texts and background colours of the cells in a result table from a row's descriptor,
 * its settings and its `ParamResult`. The value, norm and margin cells each check whether the row
 * offers the matching norm and whether its switch is on, in the same way the parameter window
 * does. The functions keep no state and only read the row, so the tables may call them for any
 * cell in any order.
 */
#include "views/ResultTableCells.h"

#include "chartlib/Chartlib.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArray.h"
#include "platform/NoValue.h"
#include "platform/StringTable.h"
#include "views/ParamGridCells.h"

QString ResultKindPrefix(int32_t signalKind, bool remote) {
    // The "_R" mark sits between the kind's name and the dash for the remote side.
    const QString r = remote ? QStringLiteral("_R") : QString();
    switch (signalKind) {
    case 1:
        return QStringLiteral("SIN") + r + QStringLiteral(" - ");
    case 2:
        return QStringLiteral("SIN2") + r + QStringLiteral(" - ");
    case 3:
        return LoadStr(141) + r + QStringLiteral(" - ");
    case 4:
        return LoadStr(425) + r + QStringLiteral(" - ");
    case 6:
        return LoadStr(459) + r + QStringLiteral(" - ");
    case 7:
        return QStringLiteral("SYNC") + r + QStringLiteral(" - ");
    // Kind 5 and any kind not listed take this default name.
    default:
        return LoadStr(152) + r + QStringLiteral(" - ");
    }
}

QString ResultsCaption(bool remote) {
    return LoadStr(remote ? 454 : 444);
}

QString VerdictText(uint8_t verdict) {
    if (verdict == ParamFailed)
        return LoadStr(37);
    if (verdict == ParamPassed)
        return LoadStr(36);
    // A verdict that is neither failed nor passed shows an empty cell.
    return {};
}

QString ResultValueText(const ParamDescriptor &row, int32_t tableRow, const ParamResult &result, bool refresh) {
    // The compliance row always shows a verdict. Other rows show one when they have a mask slot
    // (on refresh) or a graph kind (otherwise), and a number when they have neither.
    const bool verdict = tableRow == ComplianceRow || (refresh ? row.MaskSlot >= 0 : row.GraphKind >= 0);
    if (verdict)
        return VerdictText(result.Verdict);
    // The quality row holds a margin, so it is formatted as one.
    return tableRow == QualityRow ? FormatMargin(result.Value) : FormatValue(result.Value);
}

QString ResultNormText(const ParamDescriptor &row, bool upper, bool byMaskObject) {
    const ParamSettings &s = row.Settings;
    // A norm that is not offered, or not switched on, leaves the cell empty.
    if (!(upper ? row.UpperNormAllowed && s.ApplyUpper : row.LowerNormAllowed && s.ApplyLower))
        return {};
    // A numeric upper norm of 3.5 shows as "<=" followed by the formatted 3.5; a lower norm uses
    // ">=".
    if (!row.TextNorms)
        return (upper ? QStringLiteral("<=") : QStringLiteral(">=")) + FormatValue(upper ? s.UpperNorm : s.LowerNorm);
    const int16_t name = upper ? s.UpperMaskName : s.LowerMaskName;
    // A mask counts as known when its side exists in the slot, or, without mask objects, when its
    // name entry is not empty.
    const bool known = byMaskObject ? SlotMask(row.MaskSlot, upper ? MaskUpperSide : MaskLowerSide) != nullptr
                                    : name >= 0 && !MaskNameAt(name).isEmpty();
    if (!known)
        return {};
    return (upper ? QStringLiteral("<") : QStringLiteral(">")) + MaskTemplateText(name);
}

QString ResultMarginText(const ParamDescriptor &row, const ParamResult &result) {
    const ParamSettings &s = row.Settings;
    const bool applied = (row.LowerNormAllowed && s.ApplyLower) || (row.UpperNormAllowed && s.ApplyUpper);
    // The margin shows only when the row allows one and at least one norm is applied.
    return applied && row.MarginAllowed ? FormatMargin(result.Margin) : QString();
}

int32_t ResultCellColour(const ParamDescriptor &row, const ParamResult &result, int column) {
    const ParamSettings &s = row.Settings;
    switch (column) {
    case ResColValue:
        // A failed verdict turns the value cell red, whatever norms the row offers.
        if (result.Verdict == ParamFailed)
            return CellRed;
        // Grey marks a row that has a graph kind but offers no norm to judge it by.
        return row.LowerNormAllowed || row.UpperNormAllowed || row.GraphKind < 0 ? CellWhite : CellGrey;
    case ResColLower:
        return !row.LowerNormAllowed ? CellGrey : s.ApplyLower ? CellWhite : CellYellow;
    case ResColUpper:
        return !row.UpperNormAllowed ? CellGrey : s.ApplyUpper ? CellWhite : CellYellow;
    case ResColMargin: {
        if (!row.MarginAllowed)
            return CellGrey;
        const bool applied = (row.LowerNormAllowed && s.ApplyLower) || (row.UpperNormAllowed && s.ApplyUpper);
        if (!applied || !s.ComputeMargin)
            return CellYellow;
        // A missing margin (the no-value sentinel) stays white; only a real negative margin turns
        // red.
        return result.Margin != NoValue && result.Margin < 0 ? CellRed : CellWhite;
    }
    default:
        return CellWhite;
    }
}
