/*
 * Measures an MTTS comb signal. After checking the comb, it scales the comb's start and spacing
 * from the recognition length to the block's bins. It then takes each line's signal and noise from
 * the spectrum and writes level, noise, mean S/N and a rate from the bit loading. For some
 * connections it fits a cable length, completes the line response from the cable model and
 * measures DSL rates. Last it turns the attenuation into the form used for the connection and
 * records its maximum. A comb line's index is the same in ResultArrays, CombLineSignal/Noise, the
 * noise reference and LineAfc.
 */
#include "engine/MttsMeasurement.h"

#include "engine/DslRatePotential.h"
#include "engine/EngineBuffers.h"
#include "engine/EngineMath.h"
#include "engine/LevelConversion.h"
#include "engine/LineResponse.h"
#include "engine/RecognitionSpectrum.h"
#include "engine/ResultArrays.h"
#include "engine/ResultSlots.h"
#include "engine/SpectrumSums.h"
#include "engine/masks/MaskArray.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr int32_t CombSignalBins = 3;
constexpr int32_t AttenuationMaskSlot = 5;
constexpr int32_t SnrMaskSlot = 7;
constexpr int32_t BitsMaskSlot = 12;
// Without a bits mask a line carries at most 30 bits; 3.0102982 dB of S/N per bit.
constexpr float DefaultMaxBits = 30;
constexpr float DbPerBit = 3.0102982f;
constexpr float BitCeilingMargin = 0.000001f;
constexpr float DmtSymbolRate = 4;        // kbaud
// The length is fitted to the 0.5 mm cable, type 2.
constexpr int32_t LengthCableType = 2;
constexpr float LengthReferenceFrequency = 300; // kHz
constexpr float LongestFittedAttenuation = 50;  // dB

// Clears the twenty slots from SlotMttsFirstDslRate on, which are the ten rate and percentage
// pairs.
void SetNoDslResults() {
    for (int32_t k = 0; k < 20; ++k)
        SetResult(static_cast<ResultSlot>(SlotMttsFirstDslRate + k), NoValue);
}

// Signal and noise of every comb line up to half the sample rate; the noise reference and the line
// response take their frequencies. Returns the number of lines.
int32_t MeasureCombLines(double &signalSum, double &noiseSum) {
    TEngineBuffers &b = EngineBuffers;
    const TDeviceSettings &s = *DeviceSettings;
    TResultArrays &r = ResultArrays;
    TNoiseReference &noiseReference = b.NoiseReference;
    const int32_t bins = SpectrumBinCount();
    const bool ownCombOnPair = s.ConnectionType == 3 && s.Mtts.State == 2;
    int32_t lines = 0;
    for (int32_t i = 0; i < MaxCombLines; ++i) {
        // Line i sits at bin CombStart + i·CombSpacing, so start 8 and spacing 16 give bins 8, 24,
        // 40 and so on. The loop stops at the first line at or above half the ADC size, so the
        // count can stay below MaxCombLines.
        const int32_t k = i * b.CombSpacing + b.CombStart;
        if (k >= s.AdcSize / 2)
            break;
        r.Frequency[i] = static_cast<float>(k) * s.SpectrumStep;
        // The signal is the three bins around the line. The noise is the bins between this line
        // and the next, two bins clear on each side, scaled with CombSignalBins, the width of the
        // signal sum.
        const double signal = SumBins(k - 1, k + 1, bins).Power;
        const double noise = ScaledNoise(SumBins(k + 2, k + b.CombSpacing - 2, bins), CombSignalBins);
        signalSum += signal;
        noiseSum += noise;
        b.CombLineSignal[i] = PowerToDbm0(static_cast<float>(signal));
        b.CombLineNoise[i] = PowerToDbm0(static_cast<float>(noise));
        r.SignalToNoise[i] = b.CombLineSignal[i] - b.CombLineNoise[i];
        // The own comb on the same pair hides the line's noise: the reference keeps an earlier one.
        if (!ownCombOnPair) {
            noiseReference.Frequencies[i] = r.Frequency[i];
            noiseReference.Levels[i] = b.CombLineNoise[i] + s.MeterRef;
            noiseReference.Count = i + 1;
        }
        LineAfc.Frequencies[i] = r.Frequency[i];
        LineAfc.Count = i + 1;
        lines = i + 1;
    }
    return lines;
}

// Interpolates the active mask of a slot and side at x, using outside as the value past its
// points. It gives NoValue when no mask is active, and callers then apply no bound.
float MaskValue(int32_t slot, int32_t side, float x, double outside) {
    const TMASK *mask = GetActiveMask(slot, side);
    return mask ? static_cast<float>(InterpolatePairs(x, mask->Points, outside, outside)) : NoValue;
}

// Bits per line from its S/N, bounded by the bits and attenuation masks and raised by the S/N mask.
void LoadBits(int32_t n) {
    TResultArrays &r = ResultArrays;
    const TDeviceSettings &s = *DeviceSettings;
    for (int32_t i = 0; i < n; ++i) {
        const float x = r.Frequency[i];
        // Attenuation is the line's level below an even share of the total over n lines: with n =
        // 100 and a signal of -30 dBm0 it is -20 + 30 = 10 dB.
        r.Attenuation[i] = -10 * std::log10(static_cast<float>(n)) - EngineBuffers.CombLineSignal[i];
        float u = r.SignalToNoise[i];
        // The lower S/N mask is a required margin and comes off the usable S/N.
        if (const float lower = MaskValue(SnrMaskSlot, MaskLowerSide, x, -1000); lower != NoValue)
            u -= lower;
        float ceiling = DefaultMaxBits;
        if (const float bitsMask = MaskValue(BitsMaskSlot, MaskUpperSide, x, 1000); bitsMask != NoValue)
            ceiling = bitsMask;
        float d = 0;
        // Only with a negative AfcRef does attenuation beyond the upper attenuation mask lower the
        // cap, by the excess in dB.
        if (s.AfcRef < 0)
            if (const float upper = MaskValue(AttenuationMaskSlot, MaskUpperSide, x, 1000); upper != NoValue)
                d = std::max(0.0f, r.Attenuation[i] - upper);
        // The S/N is capped at DbPerBit for each allowed bit, less that excess.
        u = std::min(u, DbPerBit * ceiling - d);
        // Bits = round(log2(1 + 10^(u/10))): u = 30 dB gives log2(1001) ≈ 9.97, which rounds to
        // 10.
        float bits = std::trunc(std::log10(std::pow(10.0f, 0.1f * u) + 1) * 3.32193f + 0.5f);
        // A line at or over its ceiling gets just below it, so it never counts the full ceiling.
        if (bits >= ceiling)
            bits = ceiling - BitCeilingMargin;
        r.BitLoading[i] = bits;
    }
}

// Three significant digits; 0 for a rate of 0.001 kbit/s or less.
float RoundRate(float rate) {
    if (!(rate > 0.001f))
        return 0;
    // The scale puts the third significant digit at the unit. For example, 1234.5 gives
    // trunc(log10(1234500)) = 6, so the scale is 10 and the result 1230.
    const double scale = std::pow(10.0, std::trunc(std::log10(rate * 1000.0)) - 5);
    return static_cast<float>(std::trunc(rate / scale + 0.5) * scale);
}

// The length from the ratios of the measured attenuation to the 0.5 mm cable's, when they agree.
float FitCableLength(int32_t n, float a300) {
    const TResultArrays &r = ResultArrays;
    int32_t count = 0;
    double mean = 0;
    double meanOfSquares = 0;
    // Ratios come only from lines with a valid attenuation below 50 dB and a positive model value.
    // The mean and the mean of squares are kept as running averages.
    for (int32_t i = 0; i < n; ++i) {
        const float a = r.Attenuation[i];
        const float m = CableAttenuation(LengthCableType, r.Frequency[i]);
        if (a == NoValue || !(a < LongestFittedAttenuation) || !(m > 0))
            continue;
        const double ratio = a / m;
        ++count;
        mean = ((count - 1) * mean + ratio) / count;
        meanOfSquares = (ratio * ratio + (count - 1) * meanOfSquares) / count;
    }
    // At least three ratios are needed, and a mean at or below -0.03 rejects the fit.
    if (count < 3 || !(mean > -0.03))
        return NoValue;
    // The deviation is the sample standard deviation. The fit holds only when it is under 20 % of
    // the mean, or under 0.006 for small means, so a mean of 2.0 allows up to 0.4.
    const double deviation = meanOfSquares >= mean * mean
                                 ? std::sqrt(count * (meanOfSquares - mean * mean) / (count - 1))
                                 : 0.0;
    mean = std::max(mean, 0.0);
    if (!(deviation < std::max(0.2 * mean, 0.006)))
        return NoValue;
    // When the 300 kHz attenuation is known, the length is its ratio to the model's at 300 kHz.
    // The mean ratio then only decides whether the ratios agree.
    const float m300 = CableAttenuation(LengthCableType, LengthReferenceFrequency);
    // A length is never negative, whichever way it was found.
    if (a300 != NoValue && m300 > 0)
        return std::max(0.0f, a300 / m300);
    return static_cast<float>(mean);
}

// Attenuation at 300 kHz, the length on the 0.5 mm cable, the line response completed by the cable
// model, and the DSL rate potentials over it.
void MeasureCable(int32_t n, float threshold) {
    TResultArrays &r = ResultArrays;
    const TDeviceSettings &s = *DeviceSettings;
    TNoiseReference &noiseReference = EngineBuffers.NoiseReference;
    // The noise reference records the impedance it was taken on: the generator's for
    // ConnectionType 3, the meter's otherwise.
    noiseReference.Impedance = s.ConnectionType == 3 ? s.GenImpedance : s.MeterImpedance;
    CableModelIndex = LengthCableType;
    float a300 = InterpolateTable(LengthReferenceFrequency, n, r.Frequency, r.Attenuation);
    CableLengthKm = FitCableLength(n, a300);
    if (CableLengthKm != NoValue) {
        SetResult(SlotMttsCableLength, CableLengthKm * 1000);
        // Measured lines keep their attenuation and take the model value only where they have
        // none. Lines past n, up to the shorter of the noise reference and LineAfc, get the model
        // attenuation for the fitted length.
        const int32_t count = std::min(noiseReference.Count, LineAfc.Count);
        for (int32_t i = 0; i < count; ++i) {
            const float model = CableAttenuation(LengthCableType, r.Frequency[i]) * CableLengthKm;
            if (i < n) {
                if (r.Attenuation[i] == NoValue)
                    r.Attenuation[i] = model;
                LineAfc.Attenuation[i] = r.Attenuation[i];
            } else {
                LineAfc.Attenuation[i] = model;
            }
        }
        // Without a measured 300 kHz value, it is read from the completed response instead.
        if (a300 == NoValue)
            a300 = InterpolateTable(LengthReferenceFrequency, count, noiseReference.Frequencies, LineAfc.Attenuation);
    }
    SetResult(SlotMttsAttenuation300, a300);
    // Runs after LineAfc holds the completed response.
    MeasureDslRates(SlotMttsFirstDslRate);
    // Then every third line with S/N under the threshold loses its attenuation again, including
    // values just filled in from the model.
    for (int32_t i = 0; i < std::min(noiseReference.Count, MaxCombLines); i += 3)
        if (r.SignalToNoise[i] < threshold)
            r.Attenuation[i] = NoValue;
}

// Across the line to the peer the attenuation is what our own generator sends against what arrives.
void ReferenceAttenuation(int32_t n) {
    TResultArrays &r = ResultArrays;
    const TDeviceSettings &s = *DeviceSettings;
    // Only connection types 4 and 10 take the attenuation against the generator; every other type
    // normalises it instead.
    if (s.ConnectionType != 4 && s.ConnectionType != 10) {
        NormaliseAttenuation();
        return;
    }
    // Unless Mtts.State is 2, all n attenuations become NoValue.
    if (s.Mtts.State != 2) {
        std::fill(r.Attenuation, r.Attenuation + n, NoValue);
        return;
    }
    // Each valid attenuation is reduced by MeterRef - GenRef - Mtts.Level - bridgeLoss, which for
    // type 10 is 5.85 dB more.
    const float bridgeLoss = s.ConnectionType == 10 ? -5.85f : 0.0f;
    SubtractFromValid(r.Attenuation, n, -(bridgeLoss - (s.MeterRef - s.GenRef - s.Mtts.Level)));
}

void MeasureMaxAttenuation(int32_t n) {
    const TResultArrays &r = ResultArrays;
    // Both results stay NoValue unless some attenuation compares greater than NoValue; among equal
    // maxima the first one wins.
    float maximum = NoValue;
    float frequency = NoValue;
    for (int32_t i = 0; i < n; ++i) {
        if (r.Attenuation[i] > maximum) {
            maximum = r.Attenuation[i];
            frequency = r.Frequency[i];
        }
    }
    SetResult(SlotMttsMaxAttenuation, maximum);
    SetResult(SlotMttsMaxAttenuationFrequency, frequency);
}

} // namespace

// A comb needs at least MinCombSpacing bins between lines, at least one line and a start bin above
// zero.
bool CombValid() {
    const TEngineBuffers &b = EngineBuffers;
    return b.CombSpacing >= MinCombSpacing && b.CombLineCount >= 1 && b.CombStart >= 1;
}

float CombLineThreshold() {
    // The threshold is the larger of MinSnr and 10 dB, less 10·log10(spacing/4). A spacing of 16
    // lowers it by about 6 dB, so 10 dB becomes about 4 dB.
    return std::max(float(DeviceSettings->MinSnr), 10.0f) - 10 * std::log10(0.25f * EngineBuffers.CombSpacing);
}

void MeasureMtts() {
    TEngineBuffers &b = EngineBuffers;
    const TDeviceSettings &s = *DeviceSettings;
    TResultArrays &r = ResultArrays;
    SetNoResults({SlotMttsAttenuation300, SlotMttsCableLength, SlotMttsRate, SlotMttsMaxAttenuation,
                  SlotMttsMaxAttenuationFrequency});
    SetNoDslResults();
    if (!CombValid()) {
        // Nothing to measure: no curve and no row has a value.
        SetNoResults({SlotMttsLevel, SlotMttsNoise, SlotMttsSnr});
        b.CombLineCount = 0;
        ClearResultArrays();
        return;
    }
    // The comb was found on RecognitionLength samples, and scaling by AdcSize/RecognitionLength
    // moves it to the block's bins; 8192 samples quadruple it. The scaling is done in place, so
    // afterwards CombStart and CombSpacing hold block bins.
    const int32_t factor = s.AdcSize / RecognitionLength;
    b.CombStart *= factor;
    b.CombSpacing *= factor;
    const float threshold = CombLineThreshold();

    double signalSum = 0;
    double noiseSum = 0;
    const int32_t lines = MeasureCombLines(signalSum, noiseSum);
    // The line count never grows beyond the lines recognised.
    b.CombLineCount = std::min(b.CombLineCount, lines);
    const int32_t n = b.CombLineCount;
    SetResult(SlotMttsLevel, PowerToDbm0(static_cast<float>(signalSum)));
    SetResult(SlotMttsNoise, PowerToDbm0(static_cast<float>(noiseSum)));
    // With no line left, the S/N is unmeasured and the rest is skipped, so the results cleared
    // above stay cleared.
    if (n < 1) {
        SetResult(SlotMttsSnr, NoValue);
        return;
    }
    double snrSum = 0;
    for (int32_t i = 0; i < n; ++i)
        snrSum += r.SignalToNoise[i];
    SetResult(SlotMttsSnr, static_cast<float>(snrSum / n));

    LoadBits(n);
    double bits = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Lines below the threshold keep their bits but lose their attenuation. A line in a gap
        // loses both, with its bits set just below zero.
        if (r.SignalToNoise[i] < threshold)
            r.Attenuation[i] = NoValue;
        if (HasLineGap(i)) {
            r.BitLoading[i] = -BitCeilingMargin;
            r.Attenuation[i] = NoValue;
        }
        bits += r.BitLoading[i];
    }
    // Each comb line stands for CombSpacing·SpectrumStep/DmtToneSpacing DMT tones, so total bits
    // times that, times 4 kbaud, gives the rate.
    SetResult(SlotMttsRate, RoundRate(static_cast<float>(bits * b.CombSpacing * s.SpectrumStep / DmtToneSpacing *
                                                         DmtSymbolRate)));

    // Cable length and DSL rates are measured only for type 3 with Mtts.State 0, and for types 2
    // and 5.
    const bool lineToMeasure = (s.ConnectionType == 3 && s.Mtts.State == 0) || s.ConnectionType == 2 ||
                               s.ConnectionType == 5;
    if (lineToMeasure)
        MeasureCable(n, threshold);
    ReferenceAttenuation(n);
    MeasureMaxAttenuation(n);
}
