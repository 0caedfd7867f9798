/*
 * Adjusts the meter's maximum level index once per call while automatic maximum level is on. The
 * index follows AutoRangeIndex; if it already matches and the buffers flag an overload, it steps
 * one index lower, stopping at 0.
 */
#include "engine/evaluation/AutoMaxLevel.h"

#include "engine/EngineBuffers.h"
#include "engine/MeterRange.h"
#include "engine/evaluation/DispatchTargets.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

namespace {

// Meter input range and meter settings.
constexpr int32_t MeterRangeModeBits = 0x101;

} // namespace

void AutoMaxLevelStep() {
    TDeviceSettings &settings = WritableDeviceSettings();
    if (!settings.AutoMaxLevel)
        return;
    const int8_t range = AutoRangeIndex();
    bool changed = false;
    if (settings.MaxLevelIndex != range) {
        settings.MaxLevelIndex = range;
        changed = true;
    } else if (EngineBuffers.OverloadFlag && settings.MaxLevelIndex > 0) {
        settings.MaxLevelIndex = int8_t(settings.MaxLevelIndex - 1);
        changed = true;
    }
    if (!changed)
        return;
    // Nothing else happens unless the index changed. Then the range display is refreshed, and the
    // mode bits are set before SendCommand is dispatched.
    const TDispatchTargets &targets = DispatchTargets();
    Dispatch(targets.ShowMaxLevelRanges);
    settings.Mode |= MeterRangeModeBits;
    Dispatch(targets.SendCommand);
}
