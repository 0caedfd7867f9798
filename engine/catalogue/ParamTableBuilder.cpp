/*
 * Fills the rows of one signal kind's parameter table from ParamRowData records, one call of Add
 * per row in table order. Each row gets its fixed description, default settings with zeroed gap
 * bytes, and an unmeasured result that is copied into the row's remote result. Where a row has a
 * graph kind or a result slot, the address of its settings or of its result value is published
 * into GraphParamSettings or ParamResultSlots. A copy of each row's starting settings goes into
 * StartSettings, which StartParamSettings returns later.
 */
#include "engine/catalogue/ParamTableBuilder.h"

#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamSettingsWrite.h"

#include <algorithm>
#include <iterator>

namespace {

// The settings each row was built with, by signal kind and row.
constexpr int32_t MaxTableRows = *std::max_element(std::begin(ParamTableRowCounts), std::end(ParamTableRowCounts));
// Sized by the longest table (51 rows), so every kind fits. As static storage it is zero until a
// row is added, so a row that was never built reads as a zero record.
ParamSettings StartSettings[LastTableKind + 1][MaxTableRows];

// Out pointers of rows that publish nothing.
const ParamSettings *ScratchSettings;
float *ScratchResult;

uint8_t Bit(uint8_t mask, uint8_t bit) {
    return (mask & bit) ? 1 : 0;
}

void SetParamDescriptor(ParamDescriptor &row, const ParamRowData &data) {
    row.Caption = data.Caption;
    row.Hint = data.Hint;
    row.MinValue = data.MinValue;
    row.MaxValue = data.MaxValue;
    row.Increment = data.Increment;
    row.ScaleMin = data.ScaleMin;
    row.ScaleMax = data.ScaleMax;
    row.CodeSteps = data.CodeSteps;
    row.WireBytes = data.WireBytes;
    row.TextNorms = Bit(data.Allowed, AllowT);
    row.ProtocolAllowed = Bit(data.Allowed, AllowP);
    row.TimeDiagramAllowed = Bit(data.Allowed, AllowD);
    row.TextWindowAllowed = Bit(data.Allowed, AllowW);
    row.LowerNormAllowed = Bit(data.Allowed, AllowL);
    row.UpperNormAllowed = Bit(data.Allowed, AllowU);
    row.MarginAllowed = Bit(data.Allowed, AllowM);
    row.MaskSlot = data.MaskSlot;
    row.FileMask = data.FileMask;
    row.GraphKind = data.GraphKind;
    row.ParamId = data.ParamId;
    row.UnitGroup = data.UnitGroup;
}

void SetParamSettings(ParamSettings &settings, const ParamSettings *&out, const ParamRowData &data) {
    // Assigning a value-initialised record first zeroes Reserved1 and Reserved2, so the bytes
    // stored in snapshots do not depend on what the row held before.
    settings = ParamSettings{};
    settings.Analyse = Bit(data.Defaults, DefaultA);
    settings.Protocol = Bit(data.Defaults, DefaultP);
    settings.ApplyLower = Bit(data.Defaults, DefaultL);
    settings.ApplyUpper = Bit(data.Defaults, DefaultU);
    settings.LowerNorm = data.LowerNorm;
    settings.UpperNorm = data.UpperNorm;
    settings.ComputeMargin = Bit(data.Defaults, DefaultM);
    settings.Factor = data.Factor;
    settings.TimeDiagram = 0;
    settings.TextWindow = data.TextWindow;
    // -1 is the no-mask index into MaskNameList, so every new row starts without a mask template
    // name.
    settings.LowerMaskName = -1;
    settings.UpperMaskName = -1;
    settings.YScaleMin = data.YScaleMin;
    settings.YScaleMax = data.YScaleMax;
    settings.Colour = data.Colour;
    // The published pointer is the row's own settings, so later writes to the row are read through
    // it.
    out = &settings;
}

void SetParamResult(ParamResult &result, ParamResult &remote, float *&out, float value, float margin, uint8_t verdict) {
    result = ParamResult{value, margin, verdict, {}};
    remote = result;
    out = &result.Value;
}

} // namespace

ParamTableBuilder::ParamTableBuilder(int32_t signalKind)
    : SignalKind(signalKind), Table(ParameterTableOf(signalKind)) {}

void ParamTableBuilder::Add(const ParamRowData &data) {
    // NextRow grows even for rejected rows, so RowsOffered reports how many rows the caller sent.
    // For a kind outside 1..7, ParameterTableOf gives RowCount 0, so every call returns here
    // before StartSettings is touched.
    const int32_t index = NextRow++;
    if (index >= Table.RowCount)
        return;
    ParamDescriptor &row = Table.Rows[index];
    SetParamDescriptor(row, data);

    const bool publishesGraph = data.GraphKind >= 0 && data.GraphKind < GraphKindCount;
    SetParamSettings(WritableRowSettings(row),
                     publishesGraph ? PublishedGraphSettings(data.GraphKind, SignalKind) : ScratchSettings, data);
    // Copied once the defaults are set, so it holds the builder's values and not a loaded
    // configuration.
    StartSettings[SignalKind][index] = row.Settings;

    const bool publishesResult = data.ResultSlot >= 0 && data.ResultSlot < ParamResultSlotCount;
    SetParamResult(row.Result, Table.RemoteResults[index],
                   publishesResult ? ParamResultSlots[data.ResultSlot] : ScratchResult, NoValue, NoValue,
                   ParamNotJudged);
}

void ParamTableBuilder::Add(std::span<const ParamRowData> rows) {
    for (const ParamRowData &data : rows)
        Add(data);
}

ParamSettings StartParamSettings(int32_t signalKind, int32_t row) {
    if (signalKind < FirstTableKind || signalKind > LastTableKind || row < 0 || row >= ParamTableRowCounts[signalKind])
        return {};
    return StartSettings[signalKind][row];
}
