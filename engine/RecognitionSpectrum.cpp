#include "engine/RecognitionSpectrum.h"

#include "engine/EngineBuffers.h"
#include "engine/EngineMath.h"
#include "engine/Fft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int32_t WindowTableLength = 513;

// The codes enter the window with this many fractional bits, so that the window-weighted mean, which is
// seldom a whole code, comes off to 1/256 of a code; the window's shift takes the bits out again.
constexpr int32_t MeanFractionBits = 8;

const std::array<int16_t, WindowTableLength> &WindowTable() {
    static const std::array<int16_t, WindowTableLength> table = [] {
        std::array<int16_t, WindowTableLength> t{};
        for (int32_t k = 0; k < WindowTableLength; ++k)
            t[k] = static_cast<int16_t>(std::trunc(-32768.0 * std::cos(std::numbers::pi * k / 1024)));
        return t;
    }();
    return table;
}

// The weights of the fixed window for n samples, 32768 for 1.0: the window applied to a constant, so
// that a sample times its weight, shifted, is the windowed sample. Kept for the last n, so that a block
// weighs its mean and windows its samples in one contiguous pass each, without walking the table.
const int32_t *FixedWindowWeights(int32_t n) {
    static std::array<int32_t, RecognitionLength> weights;
    static int32_t weightsLength = 0;
    if (weightsLength != n) {
        weights.fill(int32_t(1) << FixedWindowShift);
        FixedHannWindow(weights.data(), n);
        weightsLength = n;
    }
    return weights.data();
}

} // namespace

int16_t FixedWindowTable(int32_t k) {
    return WindowTable().at(k);
}

int32_t FixedHannWindow(int32_t *data, int32_t n) {
    const auto &t = WindowTable();
    n = std::min(n, RecognitionLength);
    if (n < 4)
        return 0;
    int32_t stride = 1;
    while (n * stride < RecognitionLength)
        stride *= 2;
    const int32_t q = n / 4;
    int32_t i = n - 1;
    // Four quarters from the top down: rising, falling and rising again through the table, with the
    // cosine's sign chosen so that the result is 1 - cos over the whole block.
    const auto quarter = [&](int32_t firstIndex, int32_t direction, int32_t sign) {
        int32_t j = firstIndex;
        for (int32_t k = 0; k < q; ++k, --i, j += direction * stride) {
            const int32_t w = 32768 + sign * t[j];
            data[i] = MulShift(data[i], w, FixedWindowShift);
        }
    };
    quarter(0, +1, +1);
    quarter(512, -1, -1);
    quarter(0, +1, -1);
    quarter(512, -1, +1);
    return 4 * q;
}

void FixedRecognitionSpectrum(int32_t n) {
    TEngineBuffers &b = EngineBuffers;
    n = std::min(n, RecognitionLength);
    if (n < 4)
        return;
    const int32_t *w = FixedWindowWeights(n);
    const double mean = b.OverloadFlag == 1 ? 0.0 : WindowWeightedMean(b.AdcSampleBuffer, w, n);
    const auto fixedMean = static_cast<int32_t>(std::lround(std::ldexp(mean, MeanFractionBits)));
    int32_t *work = b.RecognitionWork + 1;
    for (int32_t i = 0; i < n; ++i)
        work[i] = MulShift(-(b.AdcSampleBuffer[i] * (int32_t(1) << MeanFractionBits) - fixedMean), w[i],
                           FixedWindowShift + MeanFractionBits);
    FixedRealFft(work, n / 2, 1);
    const float scale = b.SampleGain * RecognitionLength / n * 0.5f;
    for (int32_t i = 0; i < n; ++i)
        b.ComplexSpectrum[i] = static_cast<float>(work[i]) * scale;
}
