/*
 * Averages power spectra exponentially over blocks with a weight drawn from the time between them.
 * UpdateAveragingWeight runs first for each block and sets AveragingWeight from the clock kept
 * here; AverageSpectrum then blends. The clock can be read and restored.
 */
#include "engine/SpectrumAveraging.h"

#include "engine/EngineBuffers.h"
#include "state/DeviceSettings.h"

#include <algorithm>

namespace {

TAveragingClock Clock;

} // namespace

void UpdateAveragingWeight() {
    TEngineBuffers &b = EngineBuffers;
    // NowStamp counts days.
    const double t = NowStamp * SecondsPerDay;
    if (!Clock.Started) {
        Clock.PreviousTime = t;
        Clock.Started = true;
    }
    const double dt = t - Clock.PreviousTime;
    Clock.PreviousTime = t;
    b.AveragingWeight = 1;
    const int32_t T = DeviceSettings->AveragingInterval;
    // dt = 1 s and T = 10 give 1/(1 + 4.5) ≈ 0.18.
    if (T > 0 && dt > 0 && t != 0 && b.AveragingContinues == 1 && ImpedanceCalState < 0)
        b.AveragingWeight = static_cast<float>(dt / (dt + 0.45 * T));
    // Set back to 1, so only a flag cleared before the next block restarts the average.
    b.AveragingContinues = 1;
}

void ResetAveragingClock() {
    Clock = {};
}

TAveragingClock AveragingClock() {
    return Clock;
}

void SetAveragingClock(const TAveragingClock &clock) {
    Clock = clock;
}

void AverageSpectrum(int32_t n) {
    TEngineBuffers &b = EngineBuffers;
    const float weight = b.AveragingWeight;
    const int32_t bins = std::min(n, MaxBlockSize) / 2;
    // A restarted average takes the block exactly: a + (p - a) can round away a small p.
    if (weight == 1) {
        std::copy(b.PowerSpectrum, b.PowerSpectrum + bins, b.AveragedPower);
        return;
    }
    for (int32_t k = 0; k < bins; ++k) {
        b.AveragedPower[k] += (b.PowerSpectrum[k] - b.AveragedPower[k]) * weight;
        b.PowerSpectrum[k] = b.AveragedPower[k];
    }
}
