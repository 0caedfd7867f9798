/*
 * Reads a settings snapshot into working copies and, only once all of it has been read, puts it in
 * force along the road that SnapshotMode chooses. ApplySettingsSnapshot reads the snapshot and
 * brings its record into range. For the two configuration modes it prepares a load over the user's
 * settings. It then hands the snapshot to the playback, configuration, during-playback or
 * scenario-row road, and afterwards rebinds the graph masks. The roads differ in how much of the
 * record, weighting, rows and masks they take. They reach the windows only through the entries
 * registered in SnapshotServices. Within each road, rows are written before their tables are
 * refreshed, and masks are moved into PendingMaskArray before the swap is asked for.
 */
#include "storage/SettingsSnapshotApply.h"

#include "chartlib/Chartlib.h"
#include "engine/EngineBuffers.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/masks/MaskArrayWrite.h"
#include "link/Dspio9.h"
#include "link/Library.h"
#include "link/connection/ConnectionServices.h"
#include "platform/Clock.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameListWrite.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettings.h"
#include "state/SettingsBounds.h"
#include "storage/DeviceSettingsKeyTable.h"
#include "storage/GeneratorRestart.h"
#include "storage/ParamTablesReset.h"
#include "storage/RunLoan.h"
#include "storage/ServiceCall.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsResets.h"
#include "storage/SettingsSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

inline constexpr uint32_t RemoteBreakWaitMs = 45000;

// Each road calls this before CopyRecordKeepingIndexes overwrites the live record; after the copy,
// live and file would always compare equal.
bool BlockChanged(const TDeviceSettings &live, const TDeviceSettings &file) {
    return live.AdcSizeIndex != file.AdcSizeIndex || live.SpectrumStepIndex != file.SpectrumStepIndex ||
           live.SampleRate != file.SampleRate;
}

// Copies the file's record over the live one; the live weighting index stays (indexes hold within one
// run only).
void CopyRecordKeepingIndexes(const TDeviceSettings &file) {
    // Saved across the whole-record assignment, because the file's index points into another run's
    // FileNameList.
    const int16_t weightingIndex = DeviceSettings->WeightingIndex;
    WritableDeviceSettings() = file;
    WritableDeviceSettings().WeightingIndex = weightingIndex;
}

void ApplyWeighting(const TSettingsSnapshot &s) {
    // An empty characteristic gives a count of 0, and ApplyWeightingTable then empties the indexed
    // name entry instead of appending one.
    ApplyWeightingTable(int32_t(s.WeightingX.size()), s.WeightingX.data(), s.WeightingY.data(), s.WeightingName);
}

void ApplyAllParamRows(const TSettingsSnapshot &s, bool keepViewFlagsOfMeasured) {
    // Kinds run from 1 to 7. Each live table's RowCount bounds the copy; the read rows started as
    // copies of that same table.
    for (int kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        // The selective and SYNC tables always keep the live view switches.
        const bool keep = keepViewFlagsOfMeasured || kind >= 6;
        ApplyParamRows(table.Rows, s.Rows[std::size_t(kind)].data(), table.RowCount, s.LowerNames[std::size_t(kind)],
                       s.UpperNames[std::size_t(kind)], keep);
    }
}

// Masks read wait in PendingMaskArray until ResetGraphsAndMasks swaps them in: only where the snapshot's masks
// come into force at once. Left waiting (a scenario row's, a recording's played back without its recorded
// settings), they would come into force over the user's at the next swap (a playback closed, the peer's
// settings).
void SwapInMasks(TSettingsSnapshot &s) {
    for (int slot = 0; slot < MaskSlotCount; ++slot)
        for (int side = 0; side < 2; ++side)
            if (s.Masks[slot][side])
                PendingMaskArray[slot][side] = std::move(s.Masks[slot][side]);
    CallService(SnapshotServices().ResetGraphsAndMasks);
}

void Recompute() {
    if (const auto &recompute = ConnectionServices().RecomputeAfterSettings)
        recompute(0);
}

// LayOver is given the parts this road overwrites: always the record, and the meter view and
// tables only with UseRecordedSettings. Without it, the user's meter view, weighting, rows and
// masks stay in force.
void ApplyToPlayback(TSettingsSnapshot &s, bool first) {
    TSnapshotServices &services = SnapshotServices();
    const bool recorded = ProgramSettings.UseRecordedSettings != 0;
    LayOver(LaysRecord | (recorded ? LaysMeterView | LaysTables : 0u));
    // Both values are taken before the copy. blockChange needs the live geometry, and live keeps
    // the user's meter view to copy back.
    const bool blockChange = BlockChanged(*DeviceSettings, s.Settings);
    const TDeviceSettings live = *DeviceSettings;
    CopyRecordKeepingIndexes(s.Settings);
    if (!recorded)
        CopyMeterView(WritableDeviceSettings(), live);
    SetMeterScaleLevel();
    // Passing the file's impedance keeps the refresh's interlock from leaving the generator's
    // value on the meter for connection types 3 and 8.
    RefreshSettingsStatusKeepingMeter(s.Settings.MeterImpedance);
    if (blockChange)
        CallService(services.ApplyBlockSize, 1);
    // The band limits are set again after the status refresh and the block-size change, so the
    // file's limits stand whatever those steps left.
    WritableDeviceSettings().BandF0 = s.Settings.BandF0;
    WritableDeviceSettings().BandF1 = s.Settings.BandF1;
    if (recorded) {
        ApplyWeighting(s);
        ApplyAllParamRows(s, true);
        CallService(services.RefreshParamTables);
        // This moves the masks out of s, so its mask slots are null afterwards.
        SwapInMasks(s);
    }
    CallService(services.RefreshAllPages);
    // A later record was written where the run's settings changed: the run went on with its results and
    // recognition as they stood, and recomputed where its record says so (the playback does that).
    if (!first)
        return;
    ResetParamTables();
    Recompute();
}

// A remote link this analyser leads is ended before a configuration without one is put in force.
void BreakRemoteLinkFor(const TDeviceSettings &file) {
    if (!DspIo || DeviceSettings->ConnectState <= 0 || file.ConnectState != 0)
        return;
    BreakRemoteLinkAndWait();
}

void ApplyToConfiguration(TSettingsSnapshot &s) {
    TSnapshotServices &services = SnapshotServices();
    // The link is broken before the copy. BreakRemoteLinkAndWait watches the live ConnectState,
    // which after the copy would already be the file's 0.
    const bool blockChange = BlockChanged(*DeviceSettings, s.Settings);
    BreakRemoteLinkFor(s.Settings);
    DropUnsentRemoteMessage();
    CopyRecordKeepingIndexes(s.Settings);
    // The file's record is the user's, also for a run the file restarts.
    ForgetRunLoans();
    // Mode goes to 0, a negative ConnectState from the file (a failed -1) becomes 0 while a
    // positive one stays, and the peer's state is cleared.
    WritableDeviceSettings().Mode = 0;
    WritableDeviceSettings().ConnectState = std::max(int32_t(WritableDeviceSettings().ConnectState), 0);
    WritableDeviceSettings().PeerConnectState = 0;
    RefreshSettingsStatusKeepingMeter(s.Settings.MeterImpedance);
    if (blockChange)
        CallService(services.ApplyBlockSize, 0);
    WritableDeviceSettings().BandF0 = s.Settings.BandF0;
    WritableDeviceSettings().BandF1 = s.Settings.BandF1;
    ApplyWeighting(s);
    CallService(services.RefreshAllPages);
    // keepViewFlags is false here, so the file's protocol, time-diagram and text-window switches
    // come into force for every kind below 6.
    ApplyAllParamRows(s, false);
    CallService(services.RefreshParamTables);
    SwapInMasks(s);
    ResetParamTables();
    // Runs last, once the record, tables and masks of the file are all in force.
    RestartGeneratorsAfterLoad();
}

void ApplyDuringPlayback(TSettingsSnapshot &s) {
    TSnapshotServices &services = SnapshotServices();
    // Only the meter view of the file replaces the live one. The file's whole record still goes to
    // UserConfigurationLoaded at the end.
    CopyMeterView(WritableDeviceSettings(), s.Settings);
    SetMeterScaleLevel();
    // The live impedance is passed because the record itself was not replaced.
    RefreshSettingsStatusKeepingMeter(DeviceSettings->MeterImpedance);
    ApplyWeighting(s);
    // This runs without a BlockChanged test, since the copied meter view includes
    // SpectrumStepIndex.
    CallService(services.ApplyBlockSize, 1);
    ApplyAllParamRows(s, false);
    CallService(services.RefreshParamTables);
    SwapInMasks(s);
    ResetParamTables();
    Recompute();
    UserConfigurationLoaded(s.Settings);
}

void ApplyToScenarioRow(const TSettingsSnapshot &s) {
    // Nothing live changes on this road. The masks and the other rows are dropped with the
    // snapshot.
    CallService(SnapshotServices().SetScenarioRowFromConfig, s.Settings, s.Rows[5][4].Settings->LowerNorm,
                s.Rows[3][10].Settings->LowerNorm, s.Rows[1][17].Settings->LowerNorm);
}

} // namespace

// This is a single function-local instance, so the entries registered at start are the ones every
// road calls.
TSnapshotServices &SnapshotServices() {
    static TSnapshotServices services;
    return services;
}

void RefreshSettingsStatusKeepingMeter(float meterImpedance) {
    CallService(SnapshotServices().RefreshSettingsStatus);
    if (DeviceSettings->ConnectionType == 3 || DeviceSettings->ConnectionType == 8)
        WritableDeviceSettings().MeterImpedance = meterImpedance;
}

void CopyMeterView(TDeviceSettings &to, const TDeviceSettings &from) {
    to.SpectrumStepIndex = from.SpectrumStepIndex;
    to.PresentationStep = from.PresentationStep;
    to.AfcRef = from.AfcRef;
    to.GvpRef = from.GvpRef;
    to.CableVelocity = from.CableVelocity;
    to.AveragingInterval = from.AveragingInterval;
}

namespace {

// A float of the image that is no finite number takes the default record's value, as a configuration key
// that is no finite number takes its default: the engine, the pages and the remote link's codes would
// otherwise compute with it. The fields are those the configuration keys carry.
void ReplaceNonFiniteFloats(TDeviceSettings &settings) {
    const TDeviceSettings defaults = DefaultDeviceSettings();
    // Fields are reached by the byte offsets of the key table, and memcpy reads and writes them
    // without aliasing or alignment concerns.
    auto *bytes = reinterpret_cast<char *>(&settings);
    for (const DeviceSettingsKey &key : DeviceSettingsKeyTable()) {
        if (key.FieldWidth != DeviceSettingsKey::Width::F32)
            continue;
        float value;
        std::memcpy(&value, bytes + key.Offset, sizeof value);
        if (!std::isfinite(value))
            std::memcpy(bytes + key.Offset, reinterpret_cast<const char *>(&defaults) + key.Offset, sizeof value);
    }
}

} // namespace

void BringSettingsIntoRange(TDeviceSettings &settings) {
    // A NaN, an infinity, zero or a negative value takes the default, and the fields derived from
    // it are recomputed so that they agree with it.
    if (!std::isfinite(settings.MaxFrequency) || settings.MaxFrequency <= 0) {
        settings.MaxFrequency = DefaultDeviceSettings().MaxFrequency;
        RecomputeSampleRateFields(settings);
    }
    // The index test comes first, so the subscript stays in range. For example, index 3 with an
    // AdcSize other than SpectrumSizes[3] is recomputed, and so is index -1.
    if (settings.AdcSizeIndex < 0 || settings.AdcSizeIndex >= int32_t(SpectrumSizes.size()) ||
        settings.AdcSize != SpectrumSizes[std::size_t(settings.AdcSizeIndex)])
        RecomputeBlockSizeFields(settings);
    // Non-finite floats are replaced before the bounds are applied, so that clamping works on
    // finite numbers.
    ReplaceNonFiniteFloats(settings);
    BringSettingsIntoBounds(settings);
}

bool ApplySettingsSnapshot(QBuffer &stream, SnapshotMode mode, const QByteArray &version, QString *error) {
    // When no window registered MaskDir, the file names get no folder in front of them.
    const QString maskDir = SnapshotServices().MaskDir ? SnapshotServices().MaskDir() : QString();
    QString reason;
    std::unique_ptr<TSettingsSnapshot> snapshot = ReadSettingsSnapshot(stream, version, maskDir, reason);
    if (!snapshot) {
        DebugLog(reason);
        if (error)
            *error = reason;
        return false;
    }
    // This repairs the working copy before any road reads it.
    BringSettingsIntoRange(snapshot->Settings);
    if (mode == SnapshotMode::Configuration || mode == SnapshotMode::PlaybackConfiguration)
        PrepareLoadOverUsersSettings();
    switch (mode) {
    case SnapshotMode::Playback:
    case SnapshotMode::PlaybackChange:
        // Only Playback is a recording's first record; PlaybackChange takes the later-record
        // return in ApplyToPlayback.
        ApplyToPlayback(*snapshot, mode == SnapshotMode::Playback);
        break;
    case SnapshotMode::Configuration:
        ApplyToConfiguration(*snapshot);
        break;
    case SnapshotMode::PlaybackConfiguration:
        ApplyDuringPlayback(*snapshot);
        break;
    case SnapshotMode::ScenarioRow:
        ApplyToScenarioRow(*snapshot);
        break;
    }
    // This runs for every mode, the scenario row included.
    CallService(SettingsResetViews().RebindGraphMasks);
    return true;
}

void ApplyWeightingTable(TDeviceSettings &settings, int32_t count, const float *x, const float *y,
                         const QString &name) {
    // The name is stored only when the curve holds points after SetWeightingCurve. For example,
    // index -1 with 12 points appends the name and takes its position as WeightingIndex, while
    // index 2 with no points clears entry 2 and keeps the index at 2.
    SetWeightingCurve(count, x, y);
    const int16_t index = settings.WeightingIndex;
    const bool named = index >= 0 && index < FileNameList.size();
    if (WeightingCurve.Count > 0) {
        if (named) {
            WritableFileNameList()[index] = name;
        } else {
            settings.WeightingIndex = AppendFileName(WritableFileNameList(), name);
        }
    } else if (named) {
        WritableFileNameList()[index].clear();
    }
}

void ApplyWeightingTable(int32_t count, const float *x, const float *y, const QString &name) {
    ApplyWeightingTable(WritableDeviceSettings(), count, x, y, name);
}

void ApplyParamRows(ParamDescriptor *live, const ParamDescriptor *read, int32_t rowCount, const QStringList &lowerNames,
                    const QStringList &upperNames, bool keepViewFlags) {
    for (int32_t i = 0; i < rowCount; ++i) {
        ParamDescriptor &row = live[i];
        // The live settings are saved before WriteWholeRow replaces them with the file's indexes
        // and switches. MaskNameList indexes hold only within this run.
        const ParamSettings kept = row.Settings;
        WriteWholeRow(row, read[i]);
        ParamSettings &settings = WritableRowSettings(row);
        settings.LowerMaskName = kept.LowerMaskName;
        settings.UpperMaskName = kept.UpperMaskName;
        if (keepViewFlags) {
            settings.Protocol = kept.Protocol;
            settings.TimeDiagram = kept.TimeDiagram;
            settings.TextWindow = kept.TextWindow;
        }
        // Rows not judged by mask files keep their live indexes, and their texts are ignored.
        if (row.TextNorms != 1)
            continue;
        // A non-empty text is stored at the index. An empty text clears an existing entry, and
        // does nothing when the row has no index.
        const auto store = [](int16_t &index, const QString &name) {
            if (!name.isEmpty())
                StoreMaskName(index, name);
            else if (index >= 0)
                StoreMaskName(index, QString());
        };
        // QStringList::value gives an empty text past the end of the list, so a short list empties
        // entries instead of reading out of range.
        store(settings.LowerMaskName, lowerNames.value(i));
        store(settings.UpperMaskName, upperNames.value(i));
    }
}

void BreakRemoteLinkAndWait() {
    CallService(SnapshotServices().BreakRemoteConnection);
    const uint32_t start = GetTickCount();
    // The loop pumps messages so that the link states can change while it waits. It ends once both
    // states are 0, when a scenario starts running, or when 45000 ms have passed.
    while (!ScenarioRunning && (DeviceSettings->ConnectState != 0 || DeviceSettings->PeerConnectState != 0) &&
           TicksSince(start) <= RemoteBreakWaitMs)
        PumpMessages();
}
