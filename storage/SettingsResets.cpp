#include "storage/SettingsResets.h"

#include "engine/EngineBuffers.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/PointVerdicts.h"
#include "engine/masks/MaskArray.h"
#include "state/DeviceSettings.h"
#include "state/FileNameList.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

template <typename... Args> void Call(const std::function<void(Args...)> &entry, Args... args) {
    if (entry)
        entry(args...);
}

// The tables of the generator kinds, whose mask files a reset forgets.
constexpr int32_t GeneratorTableKinds[] = {1, 2, 3, 4, 5};

void ClearMaskName(int16_t index) {
    if (index >= 0 && index < MaskNameList.size())
        MaskNameList[index].clear();
}

// The norms of one row judged by mask files, as the user had them.
struct HeldRow {
    ParamDescriptor *Row;
    uint8_t ApplyLower, ApplyUpper;
    QString LowerNames, UpperNames;
};

// What HoldUserMasks kept.
struct HeldMasks {
    std::unique_ptr<TMASK> Masks[MaskSlotCount][2];
    std::vector<HeldRow> Rows;
    std::vector<float> WeightingFrequencies, WeightingAttenuations;
    QString WeightingName;
};

std::unique_ptr<HeldMasks> &Held() {
    static std::unique_ptr<HeldMasks> held;
    return held;
}

// The weighting file's name is the FileNameList entry of the settings' index; none without an entry.
bool HasWeightingEntry() {
    const int index = DeviceSettings->WeightingIndex;
    return index >= 0 && index < FileNameList.size();
}

template <typename Visit> void ForEachMaskFileRow(Visit visit) {
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i)
            if (table.Rows[i].TextNorms)
                visit(table.Rows[i]);
    }
}


} // namespace

TSettingsResetViews &SettingsResetViews() {
    static TSettingsResetViews views;
    return views;
}

void RefreshParamTables() {
    Call(SettingsResetViews().RefreshParamWindows);
}

void ResetGraphsAndMasks() {
    Call(SettingsResetViews().ResetGraphMaskBindings);
    for (int32_t slot = 0; slot < MaskSlotCount; ++slot) {
        FreePointVerdicts(slot);
        for (int32_t side : {MaskUpperSide, MaskLowerSide})
            MaskArray[slot][side] = std::move(PendingMaskArray[slot][side]);
        AllocPointVerdicts(slot);
    }
}

void ClearMaskFileNames(ParamDescriptor *table, int32_t rows) {
    if (!table)
        return;
    for (int32_t i = 0; i < rows; ++i) {
        const ParamDescriptor &row = table[i];
        if (!row.TextNorms)
            continue;
        ClearMaskName(row.Settings.LowerMaskName);
        ClearMaskName(row.Settings.UpperMaskName);
    }
}

void ApplyRemoteParamSettings() {
    RefreshParamTables();
    if (DeviceSettings->PeerConnectState > 0)
        ResetGraphsAndMasks();
    DeviceSettings->Mode |= 0x100;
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
    SetWeightingCurve(0, nullptr, nullptr);
    Call(SettingsResetViews().ClearWeightingName);
    Call(SettingsResetViews().RefreshMeterPage);
}

void HoldUserMasks() {
    auto held = std::make_unique<HeldMasks>();
    for (int32_t slot = 0; slot < MaskSlotCount; ++slot)
        for (int32_t side : {MaskUpperSide, MaskLowerSide})
            if (const TMASK *mask = MaskArray[slot][side].get()) {
                held->Masks[slot][side] = std::make_unique<TMASK>(*mask);
                // The graph window that drew it binds it anew.
                held->Masks[slot][side]->Axis = nullptr;
            }
    ForEachMaskFileRow([&held](ParamDescriptor &row) {
        const ParamSettings &s = row.Settings;
        held->Rows.push_back(
            {&row, s.ApplyLower, s.ApplyUpper, MaskNameAt(s.LowerMaskName), MaskNameAt(s.UpperMaskName)});
    });
    const TWeightingCurve &curve = WeightingCurve;
    held->WeightingFrequencies.assign(curve.Frequencies, curve.Frequencies + std::max(curve.Count, 0));
    held->WeightingAttenuations.assign(curve.Attenuations, curve.Attenuations + std::max(curve.Count, 0));
    held->WeightingName = HasWeightingEntry() ? FileNameList[DeviceSettings->WeightingIndex] : QString();
    Held() = std::move(held);
}

void RestoreUserMasks() {
    const std::unique_ptr<HeldMasks> held = std::move(Held());
    if (!held) {
        ResetAllResults();
        return;
    }
    for (int32_t slot = 0; slot < MaskSlotCount; ++slot)
        for (int32_t side : {MaskUpperSide, MaskLowerSide})
            PendingMaskArray[slot][side] = std::move(held->Masks[slot][side]);
    for (const HeldRow &kept : held->Rows) {
        ParamDescriptor &row = *kept.Row;
        ParamSettings &s = row.Settings;
        s.ApplyLower = kept.ApplyLower;
        s.ApplyUpper = kept.ApplyUpper;
        StoreMaskName(s.LowerMaskName, kept.LowerNames);
        StoreMaskName(s.UpperMaskName, kept.UpperNames);
        if (row.MaskSlot < 0 || row.MaskSlot >= MaskSlotCount)
            continue;
        if (TMASK *lower = PendingMaskArray[row.MaskSlot][MaskLowerSide].get())
            lower->Active = s.Analyse && s.ApplyLower && row.LowerNormAllowed ? 1 : 0;
        if (TMASK *upper = PendingMaskArray[row.MaskSlot][MaskUpperSide].get())
            upper->Active = s.Analyse && s.ApplyUpper && row.UpperNormAllowed ? 1 : 0;
    }
    // One pass only: a second, as a reset under a peer makes, would take the kept masks out again.
    RefreshParamTables();
    ResetGraphsAndMasks();
    DeviceSettings->Mode |= 0x100;
    Call(SettingsResetViews().RebindGraphMasks);
    const int32_t count = int32_t(held->WeightingFrequencies.size());
    SetWeightingCurve(count, held->WeightingFrequencies.data(), held->WeightingAttenuations.data());
    if (HasWeightingEntry())
        FileNameList[DeviceSettings->WeightingIndex] = held->WeightingName;
    Call(SettingsResetViews().RefreshMeterPage);
}
