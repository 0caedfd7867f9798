/*
 * Builds the default settings record at compile time, keeps the record in force behind a pointer,
 * and recomputes fields derived from others. Readers reach the record through
 * device_settings_detail::InForce, which points at RecordInForce. Redirecting RecordInForce
 * through DeviceSettingsInForce therefore changes what both the DeviceSettings view and
 * WritableDeviceSettings see. The derived fields rely on SampleRate: RecomputeSampleRateFields
 * sets it first and then recomputes the MTTS last frequency and the control-tone fields.
 */
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/DeviceSettingsWrite.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The frequency master and the level master start from the same range-source block; they differ
// only in range start, point count and SIN value.
constexpr MasterBlock DefaultMasterBlock(float rangeStart, int32_t rangeN, float sinValue) {
    MasterBlock master{};
    master.Source = 1;
    master.RangeStart = rangeStart;
    master.RangeN = rangeN;
    master.RangeStep = 1;
    master.SinOn = 1;
    master.SinValue = sinValue;
    master.BandType = 1;
    master.BandF0 = 0.625f;
    master.BandF1 = 256;
    master.Interval = 5;
    return master;
}

constexpr MirvakBlock DefaultMirvakBlock() {
    MirvakBlock mirvak{};
    mirvak.Flags = 1;
    mirvak.RangeStart = 0.3f;
    mirvak.RangeN = 32;
    mirvak.RangeStep = 0.1f;
    mirvak.SubMode = 2;
    mirvak.B = 0.02f;
    mirvak.FcM = 100;
    mirvak.Fc1 = 0.3f;
    mirvak.FcN = 3.4f;
    mirvak.Options = 0x82;
    mirvak.DeviceSubMode = 1;
    mirvak.LoadOhm = 600;
    mirvak.FcG = 100;
    mirvak.CableLength = 1000;
    return mirvak;
}

// Every byte not set here is zero, the reserved bytes included.
constexpr TDeviceSettings BuildDefaultDeviceSettings() {
    TDeviceSettings s{};
    s.SampleRate = 640;
    s.MaxFrequency = 256;
    s.ConnectionType = 3;
    s.GenImpedance = 150;
    s.Sin = GenBlock{.Level = 0, .F1 = 40, .F2 = 0, .MinFreq = 0, .Step = 0, .Count = 1, .State = 0};
    s.Sin2 = GenBlock{.Level = 0, .F1 = 80, .F2 = 120, .MinFreq = 0, .Step = 0, .Count = 2, .State = 0};
    s.Mtts = GenBlock{.Level = 0, .F1 = 2.5f, .F2 = 100, .MinFreq = 0, .Step = 2.5f, .Count = 102, .State = 0};
    s.Rnd = GenBlock{.Level = 0, .F1 = 0, .F2 = 0, .MinFreq = 0, .Step = 0, .Count = 1, .State = 0};
    s.Block = GenBlock{.Level = -200, .F1 = 0, .F2 = 0, .MinFreq = 0, .Step = 0, .Count = 0, .State = 2};
    s.RemoteGenState[4] = 2;
    s.Noise = GenBlock{.Level = 0, .F1 = 0, .F2 = 0, .MinFreq = 0, .Step = 0, .Count = 1, .State = 0};
    s.AdcSize = 2048;
    s.SpectrumStepIndex = 1;
    s.BandF0 = 0.625f;
    s.BandF1 = 256;
    s.Lmin = -60;
    s.MinSnr = 5;
    s.WeightingIndex = -1;
    s.AfcRef = -1;
    s.MeterImpedance = 150;
    s.CableVelocity = 150;
    s.EventMergeInterval = 1;
    s.PhasogramRef = 0.05f;
    s.ControlLevel = -5;
    // On the band grid at the start's sample rate of 640 kHz (one 0.625 kHz bin above 40 and 160 kHz), where
    // the start's rate change puts them: a configuration saved from them loads unmoved.
    s.ControlF1 = 40.625f;
    s.ControlFN = 161.25f;
    s.ExchangeMode = 1;
    s.MasterF = DefaultMasterBlock(40, 40, 0);
    s.MasterL = DefaultMasterBlock(-30, 10, 40);
    s.Mirvak = DefaultMirvakBlock();
    s.SyncCountPulse = 1;
    return s;
}

// constinit makes the record constant-initialised, so it holds the defaults before any dynamic
// initialisation could read it.
constinit TDeviceSettings DeviceSettingsRecord = BuildDefaultDeviceSettings();

// A negative stored count becomes 0, and a count above the list's capacity becomes the capacity.
int ValidRowCount(int8_t stored, int capacity) {
    return std::clamp<int>(stored, 0, capacity);
}

// The program keeps its one record in force; tests and benchmarks put one of their own in its place.
constinit TDeviceSettings *RecordInForce = &DeviceSettingsRecord;

} // namespace

namespace device_settings_detail {
// A pointer to the pointer rather than a copy of it, so readers follow any later change of
// RecordInForce.
constinit const TDeviceSettings *const *const InForce = &RecordInForce;
}

TDeviceSettings &WritableDeviceSettings() {
    return *RecordInForce;
}

TDeviceSettings *&DeviceSettingsInForce() {
    return RecordInForce;
}

const TDeviceSettings &DefaultDeviceSettings() {
    // A separate constant image, so the defaults survive changes to the mutable record.
    static constexpr TDeviceSettings image = BuildDefaultDeviceSettings();
    return image;
}

void RecomputeSampleRateFields(TDeviceSettings &settings) {
    // For MaxFrequency 256 this gives SampleRate 640 and grid steps 0.625, 2.5 and 1.25 for SIN,
    // SIN2 and MTTS, then ControlStep 5 and ControlMinSpan 15.625.
    settings.SampleRate = 2.5f * settings.MaxFrequency;
    settings.Sin.MinFreq = settings.SampleRate / 1024;
    settings.Sin2.MinFreq = settings.SampleRate / 256;
    settings.Mtts.MinFreq = settings.SampleRate / 512;
    RecomputeMttsLastFrequency(settings);
    RecomputeControlToneFields(settings);
}

void RecomputeMttsLastFrequency(TDeviceSettings &settings) {
    // Computed in double, so Count minus 1 times Step is rounded to float only once; the defaults
    // F1 2.5, Count 102 and Step 2.5 give 255.
    settings.Mtts.F2 = float(settings.Mtts.F1 + (double(settings.Mtts.Count) - 1) * settings.Mtts.Step);
}

void RecomputeControlToneFields(TDeviceSettings &settings) {
    settings.ControlStep = settings.SampleRate / 128;
    settings.ControlMinSpan = 25 * settings.SampleRate / 1024;
}

int16_t SnapBandToGrid(double fs, float &f0, float &f1) {
    const double c = fs / 1024;
    const double step = 8 * c;
    const double top = 0.4 * fs;
    const double f0max = top - 3 * step - c;
    double low = f0;
    double high = f1;
    if (low < c)
        low = c;
    if (low > f0max)
        low = f0max;
    if (high > top)
        high = top;
    // Adding 0.5 before trunc rounds the quotient to the nearest step. At fs 640 (c 0.625, step 5,
    // top 256), ControlF1 40.625 gives trunc(8.125 + 0.5) = 8, so low stays 40.625; ControlFN
    // 161.25 then gives 24 steps, high 161.25, and a return of 23.
    low = c + step * std::trunc(low / step + 0.5);
    // The nearest whole number of steps, at least three; no number is none.
    const double steps = std::trunc((high - low - c) / step + 0.5);
    // A NaN quotient from a NaN edge becomes 3 steps; the 1 << 20 cap keeps the int32_t conversion
    // in range.
    const int32_t n = std::isnan(steps) ? 3 : int32_t(std::clamp(steps, 3.0, double(1 << 20)));
    high = c + step * n + low;
    f0 = static_cast<float>(low);
    f1 = static_cast<float>(high);
    return static_cast<int16_t>(n - 1);
}

void SnapControlBand(TDeviceSettings &settings) {
    float f1 = settings.ControlF1;
    float fn = settings.ControlFN;
    // A sample rate that is not a positive finite number, or a band edge that is not finite,
    // leaves the band as stored.
    if (!(settings.SampleRate > 0) || !std::isfinite(settings.SampleRate) || !std::isfinite(f1) || !std::isfinite(fn))
        return;
    SnapBandToGrid(settings.SampleRate, f1, fn);
    // A value on the grid keeps its exact bytes.
    if (f1 != settings.ControlF1)
        settings.ControlF1 = f1;
    if (fn != settings.ControlFN)
        settings.ControlFN = fn;
}

void RecomputeBlockSizeFields(TDeviceSettings &settings) {
    // The clamped index is also written back, so the record itself no longer holds an out-of-range
    // index.
    const int index = std::clamp(int32_t(settings.AdcSizeIndex), 0, int32_t(SpectrumSizes.size()) - 1);
    settings.AdcSizeIndex = index;
    settings.AdcSize = SpectrumSizes[index];
    // At index 0 and 640 kHz, AdcSize is 2048 and SpectrumStep is 0.3125 kHz; PresentationStep is
    // SpectrumStepIndex times that.
    settings.SpectrumStep = settings.SampleRate / float(settings.AdcSize);
    settings.PresentationStep = float(settings.SpectrumStepIndex) * settings.SpectrumStep;
}

void RecomputeSyncMinInterval(TDeviceSettings &settings) {
    settings.SyncMinInterval = SyncMinIntervalFor(settings, settings.AdcSizeIndex);
}

int32_t SyncMinIntervalFor(const TDeviceSettings &settings, int32_t sizeIndex) {
    const int index = std::clamp<int32_t>(sizeIndex, 0, int32_t(SyncMinPulseInterval.size()) - 1);
    double delay = 0;
    if (settings.SyncEdgeMode >= 0 && settings.SyncEdgeMode < 4 &&
        std::isfinite(settings.SyncDelay[settings.SyncEdgeMode]))
        delay = settings.SyncDelay[settings.SyncEdgeMode];
    // Index 0 with a delay of 12.7 us gives trunc(150012.7) = 150012.
    const double interval = std::trunc(SyncMinPulseInterval[index] + delay);
    // Clamped in double first, since converting an out-of-range double to int32_t is undefined.
    return int32_t(
        std::clamp<double>(interval, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int SetRowCount(const MasterBlock &block) {
    return ValidRowCount(block.SetCount, MasterSetCapacity);
}

int SetRowCount(const MirvakBlock &block) {
    return ValidRowCount(block.SetCount, MirvakSetCapacity);
}

int8_t StoredRowCount(int rows) {
    // 200 rows are stored as 127, and a negative count as 0.
    return int8_t(std::clamp(rows, 0, MaxStoredRowCount));
}
