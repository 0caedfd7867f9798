/*
 * Restarts the evaluation after a settings change and keeps the peer's result table and the
 * recorder in step with it. RecomputeAfterSettings resets the local protocol snapshot, and outside
 * playback also the remote one and the peer's parameter results. It then refreshes the remote
 * results, resets recognition and restarts both masters' averaging. RaiseAveragingForRemote
 * separately raises a short averaging interval before meter settings go out.
 */
#include "settings/SettingsRecompute.h"

#include "engine/MasterParam.h"
#include "engine/SignalRecognition.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsWindowButtons.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"

namespace {

constexpr int LastGeneratorKind = 5; // the peer's results of the generator kinds SIN .. NOISE

} // namespace

void InvalidateParamResults() {
    // Kind 0 is left alone; kinds 1 to 5 inclusive are cleared row by row.
    for (int kind = 1; kind <= LastGeneratorKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i)
            table.RemoteResults[i] = UnmeasuredResult;
    }
}

void RefreshRemoteResults() {
    if (RecordingOn)
        RecordChangeMask |= 0x08;
    // The host hook may be unset, and then only the recorder mask changes.
    if (SettingsHost().RefreshRemoteResultTable)
        SettingsHost().RefreshRemoteResultTable();
}

void RaiseAveragingForRemote() {
    TDeviceSettings &s = WritableDeviceSettings();
    // With both master states at 0 or below, an interval of 3 becomes 5 and 7 stays; the page
    // refreshes only when the value changed.
    if (s.AveragingInterval > 4 || s.MasterF.State > 0 || s.MasterL.State > 0)
        return;
    s.AveragingInterval = 5;
    RefreshMeterPage();
}

// The automatic protocol restarts with the new interval, keeping the snapshots it has.
void RecomputeAfterSettings(int) {
    ResetProtocolSnapshot(LocalProtocolSnapshot, 1);
    // During playback the peer's recorded snapshot and results are kept; only the local snapshot
    // restarts.
    if (!PlaybackOn) {
        ResetProtocolSnapshot(RemoteProtocolSnapshot, 1);
        InvalidateParamResults();
    }
    // This runs in playback too, so the recorder and table still follow.
    RefreshRemoteResults();
    ResetRecognitionState();
    // A master whose characteristic holder is null is skipped.
    for (TMaster_Param *master : {FreqMasterParam, LevelMasterParam})
        if (master)
            master->RestartAveraging();
    if (RecordingOn)
        RecordChangeMask |= 0x10 | 0x01;
}
