/*
 * Carries waiting masks, emptied mask-file names and an emptied weighting characteristic into the
 * tables and windows. Every window reaction goes through an entry of the one shared
 * TSettingsResetViews, and an empty entry is skipped. ResetGraphsAndMasks first has the graph
 * windows drop their mask bindings, then, slot by slot, frees the verdicts, moves the pending
 * masks in and allocates the verdicts again. ResetAllResults empties the generator tables' mask
 * names, runs the remote apply and a second mask reset, then rebinds the graphs and clears the
 * weighting.
 */
#include "storage/SettingsResets.h"

#include "engine/EngineBuffers.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/PointVerdicts.h"
#include "engine/masks/MaskArrayWrite.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

#include <utility>

namespace {

// An entry is called only when one is registered; an empty std::function stands for a window this
// run lacks.
template <typename... Args> void Call(const std::function<void(Args...)> &entry, Args... args) {
    if (entry)
        entry(args...);
}

// The tables of the generator kinds, whose mask files a reset forgets.
constexpr int32_t GeneratorTableKinds[] = {1, 2, 3, 4, 5};

// A negative or too-large index is ignored. The entry is emptied rather than removed, so other
// rows' indexes into MaskNameList stay valid.
void ClearMaskName(int16_t index) {
    if (index >= 0 && index < MaskNameList.size())
        WritableMaskNameList()[index].clear();
}

} // namespace

// A function-local static gives one set of entries shared by every caller, built on first use.
TSettingsResetViews &SettingsResetViews() {
    static TSettingsResetViews views;
    return views;
}

void RefreshParamTables() {
    Call(SettingsResetViews().RefreshParamWindows);
}

void ResetGraphsAndMasks() {
    Call(SettingsResetViews().ResetGraphMaskBindings);
    // Each slot's per-point verdicts are freed before its two masks change and allocated again
    // afterwards, around the masks now in place.
    for (int32_t slot = 0; slot < MaskSlotCount; ++slot) {
        FreePointVerdicts(slot);
        for (int32_t side : {MaskUpperSide, MaskLowerSide})
            MaskArray[slot][side] = std::move(PendingMaskArray[slot][side]);
        AllocPointVerdicts(slot);
    }
}

// A null table does nothing. Only rows with a nonzero TextNorms have their lower and upper mask
// names emptied.
void ClearMaskFileNames(ParamDescriptor *table, int32_t rows) {
    if (!table)
        return;
    for (int32_t i = 0; i < rows; ++i) {
        const ParamDescriptor &row = table[i];
        if (!row.TextNorms)
            continue;
        ClearMaskName(row.Settings->LowerMaskName);
        ClearMaskName(row.Settings->UpperMaskName);
    }
}

void ApplyRemoteParamSettings() {
    RefreshParamTables();
    // The received masks replace those in force only while PeerConnectState is above zero.
    if (DeviceSettings->PeerConnectState > 0)
        ResetGraphsAndMasks();
    // The Mode bit is set on every call, paired or not.
    WritableDeviceSettings().Mode |= 0x100;
}

void ResetAllResults() {
    for (int32_t kind : GeneratorTableKinds) {
        const ParameterTable table = ParameterTableOf(kind);
        ClearMaskFileNames(table.Rows, table.RowCount);
    }
    // Under a peer the first pass puts whatever was received into use and the second leaves none.
    ApplyRemoteParamSettings();
    ResetGraphsAndMasks();
    Call(SettingsResetViews().RebindGraphMasks);
    // A zero count with null arrays leaves the weighting curve empty.
    SetWeightingCurve(0, nullptr, nullptr);
    Call(SettingsResetViews().ClearWeightingName);
    Call(SettingsResetViews().RefreshMeterPage);
}
