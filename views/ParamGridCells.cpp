/*
 * Works out, for one cell of a parameter row, whether the row has that setting, whether its check
 * box may change, which background colour it gets and which switch it stores. It also turns a
 * typed norm into the value the row keeps, picks the norm column that becomes current, and builds
 * the texts of captions and mask cells. Every function reads only the row's descriptor and its
 * `Settings`, so the parameter window can redraw a row in any order. Writing a switch back is left
 * to the caller, through the field that `ParamSwitchField` returns.
 */
#include "views/ParamGridCells.h"

#include "chartlib/Chartlib.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cmath>

namespace {

// A norm counts as applied only when the row offers it and its switch is on; the margin cell needs
// at least one applied norm.
bool LowerApplied(const ParamDescriptor &row) {
    return row.LowerNormAllowed && row.Settings->ApplyLower;
}

bool UpperApplied(const ParamDescriptor &row) {
    return row.UpperNormAllowed && row.Settings->ApplyUpper;
}

} // namespace

// A norm column and its apply switch share one permission, and any unknown column has none.
bool ParamCellAllowed(const ParamDescriptor &row, int column) {
    switch (column) {
    case ColCaption:
    case ColAnalyse:
        return true;
    case ColProtocol:
        return row.ProtocolAllowed;
    case ColTimeDiagram:
        return row.TimeDiagramAllowed;
    case ColTextWindow:
        return row.TextWindowAllowed;
    case ColApplyLower:
    case ColLowerNorm:
        return row.LowerNormAllowed;
    case ColApplyUpper:
    case ColUpperNorm:
        return row.UpperNormAllowed;
    case ColMargin:
        return row.MarginAllowed;
    default:
        return false;
    }
}

// A pointer to member lets one column table serve every row, for reading here and for writing
// elsewhere; the caption and both norm columns hold no switch, so they give null.
uint8_t ParamSettings::*ParamSwitchField(int column) {
    switch (column) {
    case ColAnalyse:
        return &ParamSettings::Analyse;
    case ColProtocol:
        return &ParamSettings::Protocol;
    case ColTimeDiagram:
        return &ParamSettings::TimeDiagram;
    case ColTextWindow:
        return &ParamSettings::TextWindow;
    case ColApplyLower:
        return &ParamSettings::ApplyLower;
    case ColApplyUpper:
        return &ParamSettings::ApplyUpper;
    case ColMargin:
        return &ParamSettings::ComputeMargin;
    default:
        return nullptr;
    }
}

const uint8_t *ParamSwitch(const ParamDescriptor &row, int column) {
    uint8_t ParamSettings::*field = ParamSwitchField(column);
    // The pointer goes into the row's own settings, so it stays valid only while those settings
    // live.
    return field ? &(row.Settings.get().*field) : nullptr;
}

// The switches read `Analyse` first, so switching analysis off greys out every other box of the
// row at once.
bool ParamBoxEnabled(const ParamDescriptor &row, int column, bool locked) {
    const bool analysed = row.Settings->Analyse;
    switch (column) {
    case ColAnalyse:
        return !locked;
    case ColProtocol:
    case ColTimeDiagram:
    case ColTextWindow:
        return ParamCellAllowed(row, column) && analysed;
    case ColApplyLower:
    case ColApplyUpper:
        return ParamCellAllowed(row, column) && analysed && !locked;
    case ColMargin:
        // The margin box follows the applied norms and the lock, without consulting
        // `ParamCellAllowed`.
        return analysed && (LowerApplied(row) || UpperApplied(row)) && !locked;
    default:
        return false;
    }
}

int32_t ParamCellColour(const ParamDescriptor &row, int column) {
    const ParamSettings &s = row.Settings;
    // For example, a row that is not analysed has a yellow base, so each of its allowed cells
    // shows yellow whatever its own switch says.
    const int32_t base = s.Analyse ? CellWhite : CellYellow;
    switch (column) {
    case ColProtocol:
    case ColTimeDiagram:
    case ColTextWindow:
        return ParamCellAllowed(row, column) ? base : CellGrey;
    case ColApplyLower:
    case ColLowerNorm:
        return !row.LowerNormAllowed ? CellGrey : s.ApplyLower ? base : CellYellow;
    case ColApplyUpper:
    case ColUpperNorm:
        return !row.UpperNormAllowed ? CellGrey : s.ApplyUpper ? base : CellYellow;
    case ColMargin:
        if (!row.MarginAllowed)
            return CellGrey;
        // White only when a norm is applied and the margin is computed; otherwise the margin cell
        // is yellow.
        return (LowerApplied(row) || UpperApplied(row)) && s.ComputeMargin ? base : CellYellow;
    default:
        return base;
    }
}

double NormCodeStep(const ParamDescriptor &row) {
    // Worked in double; a range of -10 to 10 over 200 code steps gives a step of 0.1.
    return row.CodeSteps > 0 ? (double(row.MaxValue) - double(row.MinValue)) / row.CodeSteps : 0;
}

double SnapNorm(const ParamDescriptor &row, double typed) {
    double v = RoundToPrecision(typed);
    // A NaN or infinite input falls back to the row's minimum.
    if (!std::isfinite(v))
        v = row.MinValue;
    // A norm outside the row's range would not fit its code; it is kept at the nearer end.
    v = std::clamp(v, double(std::min(row.MinValue, row.MaxValue)), double(std::max(row.MinValue, row.MaxValue)));
    // A row with `CodeSteps` 0 has no code to round-trip through, so it keeps the clamped value.
    if (row.WireBytes != 4 && row.CodeSteps > 0)
        DequantizeByDescriptor(row, v, QuantizeByDescriptor(row, v));
    return v;
}

// Examples: with the lower norm current, a click on column 5 or 7 gives column 8; with the upper
// norm current, a click on 7 or 9 gives 6. A click on 6 or 8 always wins.
int NormColumnFor(int current, int clicked) {
    if (clicked == ColLowerNorm || clicked == ColUpperNorm)
        return clicked;
    if (current == ColLowerNorm && (clicked == ColApplyLower || clicked == ColApplyUpper))
        return ColUpperNorm;
    if (current == ColUpperNorm && (clicked == ColApplyUpper || clicked == ColMargin))
        return ColLowerNorm;
    return -1;
}

QString MaskTemplateText(int16_t nameIndex) {
    const QString entry = MaskNameAt(nameIndex);
    // With no separator, both searches give -1, so `mid(0)` keeps the whole entry.
    const qsizetype folderEnd = std::max(entry.lastIndexOf(QLatin1Char('/')), entry.lastIndexOf(QLatin1Char('\\')));
    return CutAtSeparator(entry.mid(folderEnd + 1), QStringLiteral(";"), QStringLiteral("..."));
}

QString ParamTitlePrefix(int32_t index) {
    // Indices 2 to 5 take their words from the string table; the other indices have fixed text.
    switch (index) {
    case 0:
        return QStringLiteral("SIN - ");
    case 1:
        return QStringLiteral("SIN2 - ");
    case 2:
        return LoadStr(141) + QStringLiteral(" - ");
    case 3:
        return LoadStr(425) + QStringLiteral(" - ");
    case 4:
        return LoadStr(152) + QStringLiteral(" - ");
    case 5:
        return LoadStr(459) + QStringLiteral(" - ");
    case 6:
        return QStringLiteral("SYNC - ");
    default:
        return {};
    }
}

QString ParamTextWindowPrefix(int32_t index) {
    static const char16_t *const prefixes[] = {u"SIN:", u"SIN2:", u"МЧС:", u"ПСС:", u"ШУМ:", u"Мирвак:", u"SYNC:"};
    // The bounds check keeps a negative or too-large index out of the table.
    return index >= 0 && index < int32_t(std::size(prefixes)) ? QString::fromUtf16(prefixes[index]) : QString();
}

QString ParamCaptionText(const ParamDescriptor &row) {
    // Newlines become spaces before the trim, so a caption that ends in a newline gets no trailing
    // blank.
    return ReplaceAll(QString::fromUtf8(row.Caption), QStringLiteral("\n"), QStringLiteral(" ")).trimmed();
}
