/*
 * Analyses one ADC block per ProcessBlock call. It first notes the impedance and carry state,
 * seeds the random source from the block's stamp, updates the averaging weight and scales the
 * samples. A SYNC run or a selective run then takes the block; otherwise recognition sets
 * SignalKind and ProcessKind runs that kind's chain of spectrum, averaging, leakage collapse,
 * measurement and publishing. A SIN or SIN2 block whose tones moved out of tolerance, or a SIN too
 * weak or too noisy, is processed again as NOISE. NOISE blocks count a run of unchanged settings
 * in NoiseRunMemory and, once it is long enough, take the noise reference.
 */
#include "engine/BlockProcessing.h"

#include "engine/AnalysisCarry.h"
#include "engine/EngineBuffers.h"
#include "engine/GroupDelay.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/LeakageCollapse.h"
#include "engine/LevelConversion.h"
#include "engine/MttsMeasurement.h"
#include "engine/NoiseMeasurement.h"
#include "engine/PrbsMeasurement.h"
#include "engine/RandomSource.h"
#include "engine/RecognitionSpectrum.h"
#include "engine/ResultSlots.h"
#include "engine/SampleScaling.h"
#include "engine/SignalRecognition.h"
#include "engine/SinMeasurement.h"
#include "engine/Spectrum.h"
#include "engine/SpectrumAveraging.h"
#include "engine/SyncMeasurement.h"
#include "engine/TonePeaks.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

// Carried between blocks and in TAnalysisCarry; its Count restarts whenever a kind other than
// NOISE is processed.
TNoiseRunMemory NoiseRunMemory;

namespace {

constexpr int32_t KindSin = 1;
constexpr int32_t KindSin2 = 2;
constexpr int32_t KindMtts = 3;
constexpr int32_t KindPrbs = 4;
constexpr int32_t KindNoise = 5;
constexpr int32_t KindSelective = 6;
constexpr int32_t KindSync = 7;
constexpr int32_t SyncFinished = 3;
constexpr int32_t NoiseReferencePoints = 128;
constexpr int32_t BinsPerNoisePoint = 8;
// NOISE blocks in a row with the same settings before the noise reference is taken.
constexpr int32_t SteadyNoiseBlocks = 2;

// Only sizes listed in SpectrumSizes are analysed; ProcessBlock drops a block of any other size
// without noting any state.
bool ValidBlockSize(int32_t n) {
    return std::find(SpectrumSizes.begin(), SpectrumSizes.end(), n) != SpectrumSizes.end();
}

// Used for blocks longer than RecognitionLength, so the tone checks and averaging read bins at the
// block's own resolution.
void FullLengthSpectrum(int32_t n) {
    HannSpectrum(n, EngineBuffers.OverloadFlag == 1);
    CalibrateSpectrum(n);
    FindTonePeaks(n);
}

// The first 1024 bins of the spectrum at hand, in 128 points of 8 bins, as levels in dBm.
void TakeNoiseReference() {
    TEngineBuffers &b = EngineBuffers;
    const TDeviceSettings &s = *DeviceSettings;
    TNoiseReference &r = b.NoiseReference;
    r.Stamp = NowStamp;
    // Connection types 3 and 8 refer the levels to the generator impedance; every other type
    // refers them to the meter impedance.
    r.Impedance = s.ConnectionType == 3 || s.ConnectionType == 8 ? s.GenImpedance : s.MeterImpedance;
    r.Count = NoiseReferencePoints;
    for (int32_t i = 0; i < NoiseReferencePoints; ++i) {
        double frequency = 0;
        double power = 0;
        // Point i averages the frequencies of bins 8i..8i+7 and sums their power, e.g. point 2
        // covers bins 16 to 23; the last point ends at bin 1023.
        for (int32_t k = BinsPerNoisePoint * i; k < BinsPerNoisePoint * (i + 1); ++k) {
            frequency += b.FrequencyAxis[k];
            power += b.PowerSpectrum[k];
        }
        r.Frequencies[i] = static_cast<float>(frequency / BinsPerNoisePoint);
        r.Levels[i] = PowerToDbm0(static_cast<float>(power)) + s.MeterRef;
    }
}

void CountSteadyNoiseBlocks() {
    const TDeviceSettings &s = *DeviceSettings;
    TNoiseRunMemory &m = NoiseRunMemory;
    const float gain = EngineBuffers.SampleGain;
    // The run continues only while connection type, sample rate, block size and gain are all
    // unchanged; any change restarts it at 0.
    const bool same = m.ConnectionType == s.ConnectionType && m.SampleRate == s.SampleRate && m.AdcSize == s.AdcSize &&
                      m.SampleGain == gain;
    // The first NOISE block after a change counts 0, so the reference is first taken at the fourth
    // block with unchanged settings (Count 3 > SteadyNoiseBlocks).
    m.Count = same ? m.Count + 1 : 0;
    m.ConnectionType = s.ConnectionType;
    m.SampleRate = s.SampleRate;
    m.AdcSize = s.AdcSize;
    m.SampleGain = gain;
}

// Each case either ends the block or falls back to NOISE, which is then processed in the same block.
bool ProcessKind(int32_t kind, int32_t n, int32_t e1, int32_t e2, int32_t tolerance) {
    TEngineBuffers &b = EngineBuffers;
    const TDeviceSettings &s = *DeviceSettings;
    const bool fullLength = n > RecognitionLength;
    // Any other kind breaks the run of steady NOISE blocks, even if that block later falls back to
    // NOISE.
    if (kind != KindNoise)
        NoiseRunMemory.Count = 0;
    switch (kind) {
    case KindSin: {
        if (fullLength) {
            FullLengthSpectrum(n);
            // e1 is recognition's tone bin scaled to this block; a tone found more than tolerance
            // bins away makes the block fall back to NOISE.
            if (std::abs(b.ToneBin1 - e1) > tolerance)
                return false;
        }
        AverageSpectrum(n);
        CollapseLeakage(n);
        MeasureSin();
        // A level below Lmin, or a measured SNR below MinSnr, sends the block to NOISE; an SNR of
        // NoValue does not.
        if (ResultValue(SlotSinLevel) < s.Lmin)
            return false;
        const float snr = ResultValue(SlotSinSnr);
        if (snr != NoValue && snr < s.MinSnr)
            return false;
        PublishSpectrum(n);
        return true;
    }
    case KindSin2:
        if (fullLength) {
            FullLengthSpectrum(n);
            if (std::abs(b.ToneBin1 - e1) > tolerance || std::abs(b.ToneBin2 - e2) > tolerance)
                return false;
        }
        AverageSpectrum(n);
        CollapseLeakage(n);
        MeasureSin2();
        PublishSpectrum(n);
        return true;
    case KindMtts:
        if (fullLength)
            FullLengthSpectrum(n);
        AverageSpectrum(n);
        CollapseLeakage(n);
        MeasureMtts();
        MeasureGroupDelay();
        MeasureImpedance();
        PublishSpectrum(n);
        return true;
    // PRBS is measured before any spectrum is made, and its spectrum gets no leakage collapse.
    case KindPrbs:
        MeasurePrbs();
        if (fullLength)
            FullLengthSpectrum(n);
        AverageSpectrum(n);
        PublishSpectrum(n);
        return true;
    case KindNoise:
        CountSteadyNoiseBlocks();
        if (NoiseRunMemory.Count > SteadyNoiseBlocks)
            TakeNoiseReference();
        if (fullLength)
            FullLengthSpectrum(n);
        AverageSpectrum(n);
        CollapseLeakage(n);
        MeasureNoise();
        MeasureNoiseLevels();
        PublishSpectrum(n);
        return true;
    // Kind 0 (settling) and any other kind end the block here with nothing processed.
    default:
        return true;
    }
}

// Selective runs skip recognition and the tone checks, so nothing falls back to NOISE.
void ProcessSelectiveBlock(int32_t n) {
    SignalKind = KindSelective;
    HannSpectrum(n, EngineBuffers.OverloadFlag == 1);
    CalibrateSpectrum(n);
    FindTonePeaks(n);
    AverageSpectrum(n);
    CollapseLeakage(n);
    PublishSpectrum(n);
}

} // namespace

void ProcessBlock() {
    const TDeviceSettings &s = *DeviceSettings;
    const int32_t n = s.AdcSize;
    // Without buffers or with a size not analysed, nothing is noted or changed.
    if (!AnalysisBuffersReady() || !ValidBlockSize(n))
        return;
    NoteImpedanceStateAtBlockStart();
    // Noted before anything reads or writes the carried state, so the block-start snapshot is what
    // this block began with.
    NoteAnalysisCarryAtBlockStart();
    // The spectrum's floor is drawn from the block's own time: a playback draws for each block what was drawn live,
    // whatever blocks, modes and runs came before.
    SeedEngineRandom(std::bit_cast<uint64_t>(NowStamp));
    UpdateAveragingWeight();
    ScaleBlock(n);

    // SYNC comes before a selective run and before recognition; once SyncGenState reaches
    // SyncFinished, blocks only keep SignalKind at SYNC.
    if (s.SyncGenState > 0) {
        // The first block of a running SYNC run starts it afresh, whoever switched SYNC on.
        if (SignalKind != KindSync && s.SyncGenState < SyncFinished)
            ResetSyncResults();
        SignalKind = KindSync;
        if (s.SyncGenState < SyncFinished)
            ProcessSyncBlock(1);
        return;
    }
    if (s.Mirvak.RunState > 0) {
        ProcessSelectiveBlock(n);
        return;
    }

    RecogniseSignal();
    // q scales recognition bins to block bins; tolerance is int(q/2 + 0.5): q 1 gives 1 bin, q 4
    // gives 2, q 8 gives 4.
    const int32_t q = n / RecognitionLength;
    const int32_t e1 = EngineBuffers.ToneBin1 * q;
    const int32_t e2 = EngineBuffers.ToneBin2 * q;
    const int32_t tolerance = static_cast<int32_t>(q * 0.5 + 0.5);
    // On failure the same block is processed again as NOISE; that second return is not read
    // because the NOISE case always returns true.
    if (!ProcessKind(SignalKind, n, e1, e2, tolerance)) {
        SignalKind = KindNoise;
        ProcessKind(KindNoise, n, e1, e2, tolerance);
    }
}
