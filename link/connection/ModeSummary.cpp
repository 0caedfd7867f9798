/*
 * Builds the generator and meter summary captions shown by the connection view, and moves
 * generators, masters and runs from switched on (state 1) to running (state 2). Caption parts are
 * joined with a backslash. ShowGeneratorSummary works from a mask of pending command bits and
 * shows the caption of the last generator bit raised in a fixed order. ShowMeterSummary reads only
 * the settings in force and the recognised signal kind. RefreshModeState draws both and advances
 * the generator states itself where no meter is connected.
 */
#include "link/connection/Tr9sendgetcommand.h"

#include "chartlib/Chartlib.h"
#include "engine/EngineBuffers.h"
#include "engine/MeterRange.h"
#include "engine/SignalKindChange.h"
#include "engine/catalogue/ConnectionTypes.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/DispatchTargets.h"
#include "link/Library.h"
#include "link/connection/ConnectionServices.h"
#include "platform/StringTable.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/GeneratorKind.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"

namespace {

QString Level(float dbm0) {
    return FormatValue(dbm0) + ' ' + LoadStr(424);
}

// SIN2 joins its two frequencies with '+', MTTS and the meter band with '-'.
QString Band(float f0, float f1, QChar joint) {
    return FormatFrequency(f0) + joint + FormatFrequency(f1) + ' ' + LoadStr(415);
}

// The caption of the generator command of `bit`; the block shows the output alone.
QString GeneratorCaption(std::int32_t bit, const QString &base) {
    const TDeviceSettings &s = *DeviceSettings;
    const QString sep = QStringLiteral("\\");
    switch (bit) {
    case EmuGenSin:
        return base + sep + "SIN" + sep + Level(s.Sin.Level) + sep + FormatFrequency(s.Sin.F1) + ' ' + LoadStr(415);
    case EmuGenSin2:
        return base + sep + "SIN2" + sep + Level(s.Sin2.Level) + sep + Band(s.Sin2.F1, s.Sin2.F2, '+');
    case EmuGenMtts:
        return base + sep + LoadStr(141) + sep + Level(s.Mtts.Level) + sep + Band(s.Mtts.F1, s.Mtts.F2, '-');
    case EmuGenRnd:
        return base + sep + LoadStr(425) + sep + Level(s.Rnd.Level);
    case EmuGenNoise:
        return base + sep + LoadStr(152) + sep + Level(s.Noise.Level);
    default:
        // EmuGenBlocked and any other bit give the impedance part alone.
        return base;
    }
}

// Bit 0: a local generator is on; bit 1: a generator of the linked peer is on.
int GeneratorImage() {
    const TDeviceSettings &s = *DeviceSettings;
    const bool local = s.Sin.State || s.Sin2.State || s.Mtts.State || s.Rnd.State || s.Noise.State;
    bool remote = s.RemoteNoiseState != 0;
    for (int i = 0; i < 4; ++i)
        remote = remote || s.RemoteGenState[i] != 0;
    // A remote generator counts only while ConnectState is above 0: local on with remote on gives
    // 3 when connected, 1 when not.
    return (local ? 1 : 0) | (remote && s.ConnectState > 0 ? 2 : 0);
}

void ShowGeneratorSummary(std::int32_t pending) {
    // With no pending bits the button and image keep what they show.
    if (pending == 0)
        return;
    const TDeviceSettings &s = *DeviceSettings;
    const QString base =
        FormatValue(s.GenImpedance) + ' ' + LoadStr(254) + (s.GenLowImpedance ? QStringLiteral(" (низ.)") : QString());
    // A mode change pulls in every generator that is on, so the summary shows the running one and
    // not only the bits raised.
    if (pending & PendingMode)
        pending |= GeneratorsOnMask();
    QString caption;
    // Later bits overwrite earlier ones: pending SIN and NOISE show the NOISE caption.
    for (std::int32_t bit : {EmuGenBlocked, EmuGenSin, EmuGenSin2, EmuGenMtts, EmuGenRnd, EmuGenNoise})
        if (pending & bit)
            caption = GeneratorCaption(bit, base);
    // No generator bit among the pending ones leaves the caption empty and the summary untouched.
    if (!caption.isEmpty() && ConnectionView())
        ConnectionView()->SetGeneratorSummary(caption, GeneratorImage());
}

} // namespace

// The meter's settings in force and the kind last recognised, whatever commands are pending or could go out:
// a change made while no link is open, or while Pause holds the commands back, shows at once.
void ShowMeterSummary() {
    const TDeviceSettings &s = *DeviceSettings;
    // Fills RangeMaxLevels for this impedance and reference before it is indexed; ValidMeterRange
    // keeps MaxLevelIndex within the table.
    ComputeRangeMaxLevels(s.MeterImpedance, s.MeterRef);
    const QString sep = QStringLiteral("\\");
    const QString caption = FormatValue(s.MeterImpedance) + ' ' + LoadStr(254) +
                            (s.MeterHighImpedance ? QStringLiteral(" (выс.)") : QString()) + sep +
                            SignalKindName(SignalKind) + sep + Level(RangeMaxLevels[ValidMeterRange(s.MaxLevelIndex)]) +
                            sep + Band(s.BandF0, s.BandF1, '-') + sep + SecondsToClock(s.AveragingInterval, false);
    if (ConnectionView())
        ConnectionView()->SetMeterSummary(caption);
}

void ShowModeSummaries() {
    ShowGeneratorSummary(PendingMode);
    ShowMeterSummary();
}

void RefreshModeState(bool rebuild) {
    RefreshModeState(rebuild, DeviceSettings->Mode);
}

void RefreshModeState(bool rebuild, std::int32_t pending) {
    if (rebuild)
        ShowGeneratorSummary(pending);
    ShowMeterSummary();
    // Without a connected meter no ADC block arrives to run AdvanceGenStates in ProcessAdcBlock,
    // so the states advance here.
    if (!MeterConnected(DeviceSettings->ConnectionType))
        AdvanceGenStates();
}

void AdvanceGenStates() {
    TDeviceSettings &s = WritableDeviceSettings();
    struct LocalGenerator {
        GenBlock TDeviceSettings::*block;
        int kind;
    };
    // The table order is the order in which the selection and button services are dispatched.
    static constexpr LocalGenerator Generators[] = {
        {&TDeviceSettings::Sin, GenKindSin},   {&TDeviceSettings::Block, GenKindBlock},
        {&TDeviceSettings::Sin2, GenKindSin2}, {&TDeviceSettings::Mtts, GenKindMtts},
        {&TDeviceSettings::Rnd, GenKindRnd},   {&TDeviceSettings::Noise, GenKindNoise},
    };
    for (const LocalGenerator &g : Generators) {
        // Only state 1 advances, so calling again with nothing newly switched on does nothing.
        if ((s.*g.block).State != 1)
            continue;
        // The generator is selected while still in state 1; its button is marked after it is set
        // to running.
        Dispatch(ConnectionServices().SelectLocalGenerator, g.kind);
        (s.*g.block).State = 2;
        Dispatch(ConnectionServices().MarkLocalGenButton, g.kind);
        if (RecordingOn)
            RecordChangeMask |= 0x01;
    }
    // The masters, the Mirvak run and the SYNC generator follow the same 1 to 2 step, each redrawn
    // by its own service.
    if (s.MasterF.State == 1) {
        s.MasterF.State = 2;
        Dispatch(ConnectionServices().ShowMasterFreqState);
    }
    if (s.MasterL.State == 1) {
        s.MasterL.State = 2;
        Dispatch(ConnectionServices().ShowMasterLevState);
    }
    if (s.Mirvak.RunState == 1) {
        s.Mirvak.RunState = 2;
        Dispatch(ConnectionServices().ShowMirvakStartButton);
    }
    if (s.SyncGenState == 1) {
        s.SyncGenState = 2;
        Dispatch(ConnectionServices().ShowSyncState);
    }
}
