/*
 * Derives the top levels of the four meter ranges from the meter impedance and reference, and
 * picks a range for the received level. It moves one range up when the level comes within 12 dB of
 * the current top, and one range down when it falls more than 38 dB below it.
 */
#include "engine/MeterRange.h"

#include "engine/EngineBuffers.h"
#include "engine/EngineMath.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <cmath>

int16_t RangeMaxLevels[MeterRangeCount];

int32_t ValidMeterRange(int32_t index) {
    return std::clamp(index, 0, MeterRangeCount - 1);
}

// The table is left unchanged when R is below 10 or NaN. Each range sits 20 dB under the one
// before, with index 0 the highest.
void ComputeRangeMaxLevels(float R, float ref) {
    if (!(R >= 10))
        return;
    const int16_t type = DeviceSettings->ConnectionType;
    const double k = type > 5 && type != 12 ? 1.7151894569 * 1.7151894569 * 0.25 : 1.7389097214 * 1.7389097214;
    const double e = std::trunc(10.0 * std::log10(k / (R * 0.001)) - ref + 2 - 5 + 0.5);
    const int16_t top = static_cast<int16_t>(std::clamp(e, -30000.0, 30000.0));
    RangeMaxLevels[0] = static_cast<int16_t>(top + 40);
    RangeMaxLevels[1] = static_cast<int16_t>(top + 20);
    RangeMaxLevels[2] = top;
    RangeMaxLevels[3] = static_cast<int16_t>(top - 20);
}

int8_t AutoRangeIndex() {
    int32_t r = ValidMeterRange(DeviceSettings->MaxLevelIndex);
    ComputeRangeMaxLevels(DeviceSettings->MeterImpedance, DeviceSettings->MeterRef);
    const float m = RangeMaxLevels[r];
    if (EngineBuffers.ReceivedLevelDbm > m - 12)
        r -= 1;
    if (EngineBuffers.ReceivedLevelDbm < m - 38)
        r += 1;
    return static_cast<int8_t>(ValidMeterRange(r));
}

int16_t SnapBandLimits(float &f0, float &f1) {
    return SnapBandToGrid(DeviceSettings->SampleRate, f0, f1);
}
