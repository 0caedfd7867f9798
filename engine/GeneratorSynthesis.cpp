/*
 * Picks the generator's output stage for an amplitude code and fits a requested frequency to a
 * whole number of periods in the synthesis table. ChooseGenRangeStep reads DeviceSettings and
 * records its choice in GenRangeStep. OutputStageOf recomputes the same choice from a block's own
 * settings and leaves the global untouched. ScaleWaveTable rescales SynthBuffer in place with
 * saturation.
 */
#include "engine/GeneratorSynthesis.h"

#include "engine/LevelConversion.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <cmath>

int16_t SynthBuffer[SynthBufferLength];
int16_t GenRangeStep = 1;

TOutputStage ChooseOutputStage(float code, TStageLimits limits, int16_t type, bool lowImpedance) {
    // Connection types above 5, except 11, use the second set of constants. Default example at
    // SingleToneLimits: the threshold is 1·0.031623·7672 ≈ 242.6. A code of 200 is raised to
    // trunc(200·31.62 + 0.5) = 6325, step +1.
    float k = 7672, down = 0.031623f, up = 31.622555f, e = 1;
    if (type > 5 && type != 11) {
        k = 14748;
        down = 0.1f;
        up = 10;
        e = 0.5f;
    }
    int16_t step = 0;
    // Type 7 always takes the raised stage, whatever the code.
    if (type == 7) {
        step = 1;
        code *= up;
    } else if (limits.Amplitude * down * k * e > code) {
        const bool lowImpedanceStage = lowImpedance && (type == 6 || type == 9 || type == 12);
        if (type == 10 || lowImpedanceStage) {
            step = 0;
        } else {
            code *= up;
            step = 1;
        }
    } else if (code > limits.Limit) {
        // Codes above the limit take the lowered stage with a scaled-down code.
        code *= 0.19952513f;
        step = -1;
    }
    return {static_cast<int32_t>(std::trunc(code + 0.5f)), step};
}

int32_t ChooseGenRangeStep(float code, float amplitude, float limit) {
    const TOutputStage stage = ChooseOutputStage(code, {amplitude, limit}, DeviceSettings->ConnectionType,
                                                 DeviceSettings->GenLowImpedance != 0);
    // Each call overwrites the step that the next generator command sends.
    GenRangeStep = stage.Step;
    return stage.Code;
}

int16_t OutputStageOf(const TDeviceSettings &s, float level, TStageLimits limits) {
    const bool low = s.GenLowImpedance != 0;
    return ChooseOutputStage(LevelToCode(level, s.GenImpedance, s.GenRef, s.ConnectionType, low), limits,
                             s.ConnectionType, low)
        .Step;
}

int16_t FitGeneratorFrequency(int16_t maxLen, float f, float fs, float &actualFrequency, uint32_t &phaseStep) {
    int32_t length = 1;
    int32_t periods = 0;
    actualFrequency = 0;
    if (maxLen > 0 && fs > 0 && std::isfinite(fs)) {
        // A NaN frequency takes the lowest one, fs/maxLen. Others are held to [fs/maxLen, fs/2].
        f = std::isnan(f) ? fs / maxLen : std::clamp(f, fs / maxLen, fs / 2);
        actualFrequency = f;
        double bestError = fs;
        // Tries h = 1, 2, … periods at the nearest whole length. It stops once the length passes
        // maxLen and keeps the first smallest error, since later equal errors do not replace it.
        for (int32_t h = 1;; ++h) {
            const double m = std::trunc(h * fs / f + 0.5);
            if (m > maxLen)
                break;
            if (m <= 0)
                continue;
            const double candidate = h * fs / m;
            const double error = std::fabs(candidate - f);
            if (error < bestError) {
                bestError = error;
                actualFrequency = static_cast<float>(candidate);
                length = static_cast<int32_t>(m);
                periods = h;
            }
        }
    }
    // Example: 1 period in 48 samples gives trunc(2^32/48 + 0.5) = 89478485. With no fit, periods
    // stays 0 and the step is 0.
    phaseStep = static_cast<uint32_t>(std::trunc(static_cast<double>(periods) / length * 4294967296.0 + 0.5));
    if (length < 1024)
        length = (length + 1023) / length * length;
    return static_cast<int16_t>(length);
}

void ScaleWaveTable(int16_t gain) {
    const int32_t g = static_cast<int32_t>(std::trunc(gain + 0.5));
    for (int16_t &sample : SynthBuffer) {
        // Q14: a gain of 16384 keeps samples unchanged, e.g. (16384·1000) >> 14 = 1000.
        const int32_t scaled = (g * sample) >> 14;
        sample = static_cast<int16_t>(std::clamp<int32_t>(scaled, INT16_MIN, INT16_MAX));
    }
}

int32_t SynthesisTableLength() {
    return 8192;
}

int32_t MulShift16(int16_t a, int16_t b, int32_t s) {
    // The shift is clamped to 0 … 31, so no count makes the int32 shift undefined.
    return (static_cast<int32_t>(a) * b) >> std::clamp(s, 0, 31);
}
