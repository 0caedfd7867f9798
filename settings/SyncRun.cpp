/*
 * Starts and ends the SYNC run by changing SyncGenState and Mode bits in the writable settings and
 * handing the generator over to the Sync run loan. StartSync clears counters, results and the
 * oscillogram, then lays the generator block under the loan. EndSyncRun sends the relay switch
 * before ending the loan. StopSync adds the recorder note and the window's refreshes.
 */
#include "settings/SyncRun.h"

#include "engine/SyncMeasurement.h"
#include "engine/evaluation/ResultGraphReset.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "settings/GeneratorCommands.h"
#include "settings/RunLoanEnd.h"
#include "settings/SettingsWindowButtons.h"
#include "settings/SettingsWindowView.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t SyncModeBits = 0x2101; // the SYNC relay, the recompute, the mode and relays
constexpr int32_t SyncRelayBit = 0x2000;
// The bound is inclusive: 300 passes, 299.9 does not.
constexpr float SyncLowestSampleRate = 300;
constexpr int32_t OscillogramKind = 0;
constexpr int32_t OscillogramSlot = 0;

} // namespace

bool SyncAllowedAtSampleRate(float sampleRate) {
    return sampleRate >= SyncLowestSampleRate;
}

double SnapSyncDelay(double delay) {
    // The delay in 25-unit steps plus a half, truncated: 37.5 gives 1.5 + 0.5 = 2, so 50; 30 gives
    // 1.7, truncated to 1, so 25.
    return std::trunc(delay * 0.04 + 0.5) * 25;
}

void ResetSyncGraph() {
    ResetResultGraph(OscillogramKind, OscillogramSlot);
}

void StartSync() {
    TDeviceSettings &s = WritableDeviceSettings();
    s.SyncGenState = 1;
    s.SyncPulseCount = 0;
    ResetSyncResults();
    ResetSyncGraph();
    // Bits are only ORed in here; none is cleared.
    s.Mode |= SyncModeBits;
    // The generator is muted for the run's time; its SendCommand issues the SYNC bits along with the block.
    LayForRun(LoanRun::Sync, BlockGenerator);
    UpdateControlStates();
}

void EndSyncRun() {
    TDeviceSettings &s = WritableDeviceSettings();
    s.SyncGenState = 0;
    // State goes to 0, but the relay bit is set again so the next command switches the relay back.
    s.Mode |= SyncRelayBit;
    SendCommand();
    // The loan ends only after the command has gone out.
    EndRunLoan(LoanRun::Sync);
}

void StopSync() {
    EndSyncRun();
    if (RecordingOn)
        RecordChangeMask |= 0x01;
    // Unlike StartSync, the oscillogram is reset only while the window is open.
    if (SettingsWindowView()) {
        ShowSyncState();
        UpdateControlStates();
        ResetSyncGraph();
    }
}
