#include "storage/SettingsLayer.h"

#include "engine/AnalysisCarry.h"
#include "engine/EngineBuffers.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/RowAnalysisLoan.h"
#include "engine/masks/MaskArrayWrite.h"
#include "link/Dspio9.h"
#include "link/Library.h"
#include "link/connection/ConnectionServices.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameListWrite.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/DeviceSettingsKeys.h"
#include "storage/LayerRuns.h"
#include "storage/ParamTablesReset.h"
#include "storage/RunLoan.h"
#include "storage/ServiceCall.h"
#include "storage/SettingsResets.h"
#include "storage/SettingsSnapshotApply.h"
#include "storage/UsersDeviceSettingsWrite.h"
#include "storage/recording/RecordingServices.h"

#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t TableSlots = std::size_t(LastTableKind) + 1;

// The parameter tables' settings with the texts of their mask files, the masks and the weighting
// characteristic with its file's name, as one owner holds them.
struct TTables {
    std::array<std::vector<ParamDescriptor>, TableSlots> Rows;
    std::array<QStringList, TableSlots> LowerNames, UpperNames;
    std::unique_ptr<TMASK> Masks[MaskSlotCount][2];
    std::vector<float> WeightingX, WeightingY;
    QString WeightingName;
};

// The options a pairing sets over the user's.
struct TOptions {
    int16_t AutoWindowChange = 0;
    int16_t AutoProtocol = 0;
};

TOptions OptionsOf(const TProgramSettings &p) {
    return {p.AutoWindowChange, p.AutoProtocol};
}

struct TLayerState {
    SettingsLayerKind Kind = SettingsLayerKind::None;
    // The layer whose place this one took: it lies again, with nothing laid, when this one ends.
    SettingsLayerKind Under = SettingsLayerKind::None;
    unsigned Laid = 0;
    // The user's, for the parts laid.
    TDeviceSettings Record{};
    TTables Tables;
    TOptions Options;
    TImpedanceMeterState Impedance;
    TAnalysisCarry Analysis;
    // Puts the user's selective work back.
    std::function<void()> SelectiveWorkBack;
    // A scenario's run holds the automatic options off.
    bool OptionsHeld = false;
    uint32_t Handovers = 0;
};

TLayerState &Layer() {
    static TLayerState layer;
    return layer;
}

QString WeightingNameAt(int16_t index) {
    return index >= 0 && index < FileNameList.size() ? FileNameList[index] : QString();
}

TTables TakeTables() {
    TTables t;
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        const auto k = std::size_t(kind);
        t.Rows[k] = std::vector<ParamDescriptor>(table.Rows, table.Rows + table.RowCount);
        for (int32_t i = 0; i < table.RowCount; ++i) {
            const ParamSettings &s = table.Rows[i].Settings;
            t.LowerNames[k] << MaskNameAt(s.LowerMaskName);
            t.UpperNames[k] << MaskNameAt(s.UpperMaskName);
        }
    }
    for (int32_t slot = 0; slot < MaskSlotCount; ++slot)
        for (int32_t side : {MaskUpperSide, MaskLowerSide})
            if (const TMASK *mask = MaskArray[slot][side].get()) {
                t.Masks[slot][side] = std::make_unique<TMASK>(*mask);
                // The graph window that draws it binds it anew.
                t.Masks[slot][side]->Axis = nullptr;
            }
    const TWeightingCurve &curve = WeightingCurve;
    t.WeightingX.assign(curve.Frequencies, curve.Frequencies + std::max(curve.Count, 0));
    t.WeightingY.assign(curve.Attenuations, curve.Attenuations + std::max(curve.Count, 0));
    t.WeightingName = WeightingNameAt(DeviceSettings->WeightingIndex);
    return t;
}

// The rows' settings and their mask files' texts; the live rows keep their results, their indexes into
// MaskNameList and their time diagram and text window switches, which no layer lays and open windows are
// bound to. The protocol switches are those of `t`: a peer's rows carry their own.
void PlaceRows(const TTables &t) {
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        const auto k = std::size_t(kind);
        std::vector<ParamDescriptor> rows(table.Rows, table.Rows + table.RowCount);
        for (int32_t i = 0; i < table.RowCount && std::size_t(i) < t.Rows[k].size(); ++i) {
            ParamSettings &placed = WritableRowSettings(rows[std::size_t(i)]);
            const ParamSettings live = placed;
            placed = t.Rows[k][std::size_t(i)].Settings;
            placed.TimeDiagram = live.TimeDiagram;
            placed.TextWindow = live.TextWindow;
        }
        ApplyParamRows(table.Rows, rows.data(), table.RowCount, t.LowerNames[k], t.UpperNames[k], false);
    }
}

// Everything of the tables in force again, the windows following, as one pass of the mask swap.
void PutTablesInForce(TTables &t) {
    PlaceRows(t);
    for (int32_t slot = 0; slot < MaskSlotCount; ++slot)
        for (int32_t side : {MaskUpperSide, MaskLowerSide})
            PendingMaskArray[slot][side] = std::move(t.Masks[slot][side]);
    RefreshParamTables();
    ResetGraphsAndMasks();
    WritableDeviceSettings().Mode |= 0x100;
    CallService(SettingsResetViews().RebindGraphMasks);
    ApplyWeightingTable(int32_t(t.WeightingX.size()), t.WeightingX.data(), t.WeightingY.data(), t.WeightingName);
    CallService(SettingsResetViews().RefreshMeterPage);
}

// The state of this run: the pending commands, the link's states, and the generators, masters and runs under way.
void CopyRunState(TDeviceSettings &to, const TDeviceSettings &from) {
    to.Mode = from.Mode;
    to.ConnectState = from.ConnectState;
    to.PeerConnectState = from.PeerConnectState;
    for (GenBlock TDeviceSettings::*generator :
         {&TDeviceSettings::Sin, &TDeviceSettings::Sin2, &TDeviceSettings::Mtts, &TDeviceSettings::Rnd,
          &TDeviceSettings::Block, &TDeviceSettings::Noise})
        (to.*generator).State = (from.*generator).State;
    for (std::size_t i = 0; i < sizeof to.RemoteGenState / sizeof to.RemoteGenState[0]; ++i)
        to.RemoteGenState[i] = from.RemoteGenState[i];
    to.RemoteNoiseState = from.RemoteNoiseState;
    to.MasterF.State = from.MasterF.State;
    to.MasterL.State = from.MasterL.State;
    to.Mirvak.RunState = from.Mirvak.RunState;
    to.Mirvak.RunActive = from.Mirvak.RunActive;
    to.SyncGenState = from.SyncGenState;
    to.SyncPulseCount = from.SyncPulseCount;
}

// Whether what runs here is what is in force while the layer lies: a peer lays none of the user's run state and
// runs what it runs on this analyser, where a run the user or the instrument ends meanwhile ends; a recording's
// records hold the state of the run they recorded, and the user's record keeps this run's.
bool RunStateInForce(const TLayerState &layer) {
    return layer.Kind == SettingsLayerKind::Peer && layer.Under != SettingsLayerKind::Recording;
}

// The user's record in force again for the parts laid; the link states, the command bits and the weighting
// index stay those of this run, and so does the rest of its state where it was in force all along.
void PutRecordInForce(const TDeviceSettings &users, unsigned laid, bool runStateInForce) {
    TDeviceSettings &live = WritableDeviceSettings();
    TDeviceSettings back = laid & LaysRecord ? users : live;
    CopyMeterView(back, laid & LaysMeterView ? users : live);
    if (runStateInForce)
        CopyRunState(back, live);
    back.Mode = live.Mode | 0x101;
    back.ConnectState = live.ConnectState;
    back.PeerConnectState = live.PeerConnectState;
    back.WeightingIndex = live.WeightingIndex;
    const bool blockChange = live.AdcSizeIndex != back.AdcSizeIndex ||
                             live.SpectrumStepIndex != back.SpectrumStepIndex || live.SampleRate != back.SampleRate;
    live = back;
    const TSnapshotServices &services = SnapshotServices();
    SetMeterScaleLevel();
    RefreshSettingsStatusKeepingMeter(back.MeterImpedance);
    if (blockChange)
        CallService(services.ApplyBlockSize, 1);
    // The block size recomputes the band; the user's stands.
    live.BandF0 = back.BandF0;
    live.BandF1 = back.BandF1;
    CallService(services.RefreshAllPages);
}

// What is in force changes hands: what shows it and keeps the user's typing over it looks first.
void ChangeHands(TLayerState &layer) {
    CallService(SettingsResetViews().InForceChangingHands);
    ++layer.Handovers;
}

} // namespace

SettingsLayerKind SettingsLayer() {
    return Layer().Kind;
}

unsigned LaidParts() {
    return Layer().Laid;
}

uint32_t InForceHandovers() {
    return Layer().Handovers;
}

void BeginSettingsLayer(SettingsLayerKind kind) {
    TLayerState &layer = Layer();
    if (layer.Kind != kind)
        layer.Under = layer.Kind;
    ChangeHands(layer);
    layer.Kind = kind;
}

void LayOver(unsigned parts) {
    TLayerState &layer = Layer();
    if (layer.Kind == SettingsLayerKind::None)
        return;
    const unsigned fresh = parts & ~layer.Laid;
    if (fresh)
        ChangeHands(layer);
    // The record and the meter's view are one record: the part not laid yet is taken from the live one
    // when it is put back.
    if (fresh & (LaysRecord | LaysMeterView)) {
        const TDeviceSettings &live = *DeviceSettings;
        if (fresh & LaysRecord) {
            const TDeviceSettings view = layer.Record;
            layer.Record = live;
            if (layer.Laid & LaysMeterView)
                CopyMeterView(layer.Record, view);
        } else {
            CopyMeterView(layer.Record, live);
        }
    }
    if (fresh & LaysTables)
        layer.Tables = TakeTables();
    if (fresh & LaysOptions)
        layer.Options = OptionsOf(ProgramSettings);
    if (fresh & LaysImpedanceMeter)
        layer.Impedance = {ImpedanceCalState, ImpedanceModel};
    if (fresh & LaysAnalysis)
        layer.Analysis = AnalysisCarryInForce();
    if (const auto &setAside = RecordingServices().SetAsideSelectiveWork; (fresh & LaysSelectiveWork) && setAside)
        layer.SelectiveWorkBack = setAside();
    layer.Laid |= parts;
}

void EndSettingsLayer(SettingsLayerKind kind) {
    TLayerState &layer = Layer();
    if (kind != SettingsLayerKind::None && (layer.Kind == kind || layer.Under == kind))
        CallService(LayerRuns().EndRunsOf, kind);
    if (layer.Under == kind)
        layer.Under = SettingsLayerKind::None;
    if (layer.Kind != kind || kind == SettingsLayerKind::None)
        return;
    ChangeHands(layer);
    const bool runStateInForce = RunStateInForce(layer);
    layer.Kind = std::exchange(layer.Under, SettingsLayerKind::None);
    const unsigned laid = std::exchange(layer.Laid, 0u);
    if (laid & (LaysRecord | LaysMeterView))
        PutRecordInForce(layer.Record, laid, runStateInForce);
    if (laid & LaysTables)
        PutTablesInForce(layer.Tables);
    layer.Tables = {};
    if (laid & LaysOptions) {
        WritableProgramSettings().AutoWindowChange = layer.Options.AutoWindowChange;
        WritableProgramSettings().AutoProtocol = layer.Options.AutoProtocol;
    }
    if (laid & LaysImpedanceMeter)
        RestoreImpedanceState(layer.Impedance);
    if (laid & LaysAnalysis)
        RestoreAnalysisCarry(std::exchange(layer.Analysis, {}));
    if (laid & LaysSelectiveWork)
        CallService(std::exchange(layer.SelectiveWorkBack, {}));
    if (laid & ~unsigned(LaysImpedanceMeter | LaysAnalysis | LaysSelectiveWork)) {
        ResetParamTables();
        CallService(ConnectionServices().RecomputeAfterSettings, 0);
    }
}

UserWrite UserWriteOf(unsigned parts) {
    const TLayerState &layer = Layer();
    const bool tables = parts & LaysTables;
    // A playback with its settings lays its tables from its first settings record on, also over a peer's.
    if (tables && PlaybackOn && ProgramSettings.UseRecordedSettings)
        return UserWrite::Refused;
    // A peer holds the analyser from its pairing on, before its records are laid and until its break is through.
    const bool paired = layer.Kind == SettingsLayerKind::Peer || DeviceSettings->PeerConnectState > 0;
    if (paired && (parts & ~unsigned(LaysOptions)))
        return UserWrite::BreaksPairing;
    // "Settings from the file" switched off during the playback leaves the recording's tables laid.
    if (tables && layer.Kind == SettingsLayerKind::Recording && (layer.Laid & LaysTables))
        return UserWrite::Refused;
    return UserWrite::Users;
}

TDeviceSettings &WritableUsersDeviceSettings() {
    TLayerState &layer = Layer();
    return layer.Laid & LaysRecord ? layer.Record : WritableDeviceSettings();
}

const TDeviceSettings &UsersDeviceSettings() {
    return WritableUsersDeviceSettings();
}

TDeviceSettings UsersSettingsToSave() {
    const TLayerState &layer = Layer();
    TDeviceSettings saved = UsersDeviceSettings();
    if (RunStateInForce(layer))
        CopyRunState(saved, *DeviceSettings);
    PutUsersBackUnderRuns(saved);
    return saved;
}

void UserEditedSettings(const TDeviceSettings &before) {
    TLayerState &layer = Layer();
    UserTookFields(before, *DeviceSettings);
    if (layer.Laid & (LaysRecord | LaysMeterView))
        CopyEditedKeyFields(layer.Record, before, *DeviceSettings);
}

namespace {

// The row in force whose settings `row` is, and the user's row under a layer that lays the tables, each set.
void SetRowView(const ParamSettings &row, const std::function<void(ParamSettings &)> &set) {
    TLayerState &layer = Layer();
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i) {
            if (&table.Rows[i].Settings != &row)
                continue;
            set(WritableRowSettings(table.Rows[i]));
            std::vector<ParamDescriptor> &users = layer.Tables.Rows[std::size_t(kind)];
            if ((layer.Laid & LaysTables) && std::size_t(i) < users.size())
                set(WritableRowSettings(users[std::size_t(i)]));
            return;
        }
    }
}

} // namespace

void UserSetsRowSwitch(const ParamSettings &row, RowViewSwitch which, bool on) {
    uint8_t ParamSettings::*field = which == RowViewSwitch::Protocol      ? &ParamSettings::Protocol
                                    : which == RowViewSwitch::TimeDiagram ? &ParamSettings::TimeDiagram
                                                                          : &ParamSettings::TextWindow;
    SetRowView(row, [field, on](ParamSettings &s) { s.*field = on ? 1 : 0; });
}

void UserSetsRowYScale(const ParamSettings &row, float lowest, float highest) {
    SetRowView(row, [lowest, highest](ParamSettings &s) {
        s.YScaleMin = lowest;
        s.YScaleMax = highest;
    });
}

void UserSetsRowColour(const ParamSettings &row, int32_t colour) {
    SetRowView(row, [colour](ParamSettings &s) { s.Colour = colour; });
}

TProgramSettings UsersProgramSettings() {
    const TLayerState &layer = Layer();
    TProgramSettings users = ProgramSettings;
    if (layer.Laid & LaysOptions) {
        users.AutoWindowChange = layer.Options.AutoWindowChange;
        users.AutoProtocol = layer.Options.AutoProtocol;
    }
    return users;
}

void HoldAutomaticOptions(bool held) {
    Layer().OptionsHeld = held;
}

bool AutomaticOptionsHeld() {
    return Layer().OptionsHeld;
}

bool AutoWindowChangeHeld() {
    const TDeviceSettings &s = *DeviceSettings;
    const bool leadsLink = s.ConnectState > 0 && s.PeerConnectState <= 0;
    return AutomaticOptionsHeld() || leadsLink;
}

bool AutoWindowChangeInForce() {
    return ProgramSettings.AutoWindowChange && !AutoWindowChangeHeld();
}

bool AutoProtocolInForce() {
    return ProgramSettings.AutoProtocol && !AutomaticOptionsHeld();
}

void UserSetOptions(const TProgramSettings &edited) {
    TLayerState &layer = Layer();
    if (layer.Laid & LaysOptions) {
        if (edited.AutoWindowChange != ProgramSettings.AutoWindowChange)
            layer.Options.AutoWindowChange = edited.AutoWindowChange;
        if (edited.AutoProtocol != ProgramSettings.AutoProtocol)
            layer.Options.AutoProtocol = edited.AutoProtocol;
    }
    WritableProgramSettings() = edited;
}

void LayPeerOptions(int16_t autoWindowChange, int16_t autoProtocol) {
    LayOver(LaysOptions);
    WritableProgramSettings().AutoWindowChange = autoWindowChange;
    WritableProgramSettings().AutoProtocol = autoProtocol;
}

void PrepareLoadOverUsersSettings() {
    TLayerState &layer = Layer();
    ChangeHands(layer);
    if (layer.Kind == SettingsLayerKind::Peer) {
        if (DspIo && DeviceSettings->PeerConnectState > 0)
            BreakRemoteLinkAndWait();
        WritableDeviceSettings().PeerConnectState = 0;
        EndSettingsLayer(SettingsLayerKind::Peer);
    }
    if (!(layer.Laid & LaysTables))
        return;
    layer.Laid &= ~unsigned(LaysTables);
    PutTablesInForce(layer.Tables);
    layer.Tables = {};
}

void UserConfigurationLoaded(const TDeviceSettings &file) {
    TLayerState &layer = Layer();
    if (layer.Kind == SettingsLayerKind::None)
        return;
    layer.Record = file;
    layer.Laid |= LaysRecord;
}

void WithUsersTablesInPlace(const std::function<void()> &write) {
    TLayerState &layer = Layer();
    if (!(layer.Laid & LaysTables)) {
        write();
        return;
    }
    const TTables laid = TakeTables();
    const int16_t weightingIndex = UsersDeviceSettings().WeightingIndex;
    const bool named = weightingIndex >= 0 && weightingIndex < FileNameList.size();
    const QString laidName = named ? FileNameList[weightingIndex] : QString();
    // The masks change places twice: the user's into force and the layer's into the record, then back.
    const auto swapMasks = [&layer] {
        for (int32_t slot = 0; slot < MaskSlotCount; ++slot)
            for (int32_t side : {MaskUpperSide, MaskLowerSide})
                std::swap(MaskArray[slot][side], layer.Tables.Masks[slot][side]);
    };
    PlaceRows(layer.Tables);
    swapMasks();
    if (named)
        WritableFileNameList()[weightingIndex] = layer.Tables.WeightingName;
    std::vector<TRowKey> loans = SetAsideRowAnalysisLoans();
    write();
    PutBackRowAnalysisLoans(std::move(loans));
    if (named)
        WritableFileNameList()[weightingIndex] = laidName;
    swapMasks();
    PlaceRows(laid);
}
