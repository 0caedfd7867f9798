/*
 * Derives the kind the analyser measures from settings by fixed precedence: a master, then a
 * selective run, then SYNC, then the first generator on in table order, else NOISE.
 */
#include "engine/ConfiguredSignalKind.h"

#include "engine/EngineBuffers.h"
#include "state/DeviceSettings.h"

int32_t ConfiguredSignalKind(const TDeviceSettings &s) {
    constexpr int32_t Sin = 1, Sin2 = 2, Mtts = 3, Prbs = 4, Noise = 5, Selective = 6, Sync = 7;
    if (s.MasterF.State > 0 || s.MasterL.State > 0)
        return Sin;
    if (s.Mirvak.RunState > 0)
        return Selective;
    if (s.SyncGenState > 0)
        return Sync;
    const struct {
        int32_t state, kind;
    } generators[] = {{s.Sin.State, Sin}, {s.Sin2.State, Sin2}, {s.Rnd.State, Prbs}, {s.Mtts.State, Mtts}};
    for (const auto &generator : generators)
        if (generator.state > 0)
            return generator.kind;
    return Noise;
}

int32_t ShownSignalKind() {
    // Only kinds 1..7 count as known; 0 while settling defers to the settings.
    return SignalKind >= 1 && SignalKind <= 7 ? SignalKind : ConfiguredSignalKind(*DeviceSettings);
}
