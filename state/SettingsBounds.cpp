/*
 * Clamps the bounded fields of a device-settings record to their ranges. The table of Bound
 * entries names each field by byte offset and width, with a low and a high limit; some limits
 * scale with the record's maximum frequency or its spectrum size. Read and Write reach each field
 * by copy, and Resolve turns each limit into a number. BringSettingsIntoBounds walks the table
 * once and rewrites only the fields that lie outside their range. It then recomputes the MTTS last
 * frequency and the presentation step when their inputs moved.
 */
#include "state/SettingsBounds.h"

#include "state/AveragingInterval.h"
#include "state/SettingsFieldAt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// Says how an entry's bytes are read: as a whole field of the named type, or as one byte of an
// int16 pair. HighByte takes bits 8 to 15 and LowByte bits 0 to 7, so RefPresets holds two
// separately bounded values.
enum class Width { I8, U8, I16, I32, F32, HighByte, LowByte };

// What a limit is a multiple of: a number as it stands, the maximum frequency, or the spectrum size.
enum class Per { One, MaxFrequency, SpectrumSize };

// A bound value; with Per::MaxFrequency or Per::SpectrumSize it is multiplied by that scale when
// resolved, e.g. {0.5, Per::MaxFrequency} with a maximum frequency of 20 gives 10.
struct Limit {
    double Value;
    Per Of = Per::One;
};

struct Bound {
    std::size_t Offset;
    Width Field;
    Limit Min;
    Limit Max;
};

constexpr Bound Within(std::size_t offset, Width field, SettingRange range) {
    return {offset, field, {range.Min}, {range.Max}};
}

constexpr Bound Flag(std::size_t offset) {
    return {offset, Width::U8, {0}, {1}};
}

// A frequency between two fractions of the maximum frequency.
constexpr Bound Frequency(std::size_t offset, double lowest, double highest) {
    return {offset, Width::F32, {lowest, Per::MaxFrequency}, {highest, Per::MaxFrequency}};
}

// The generator grids of SIN, SIN2 and MTTS and the least span of the control tones, as fractions of the
// maximum frequency (the sample rate is 2.5 times it).
constexpr double SinStep = 2.5 / 1024;
// Sin2ToneGap such steps is 4 × 2.5/256 = 0.0390625 of the maximum frequency. The table caps SIN2
// F1 that far below the top and raises F2's floor that far above SinStep, so a tone placed the gap
// away from the other stays in range.
constexpr double Sin2Step = 2.5 / 256;
constexpr double MttsStep = 2.5 / 512;
// 25 × 2.5/1024 ≈ 0.061 of the maximum frequency; ControlF1 stops that far below the top and
// ControlFN starts that far above SinStep.
constexpr double ControlSpan = 25 * 2.5 / 1024;

#define AT(field) offsetof(TDeviceSettings, field)

// clang-format off
#define MASTER_BOUNDS(block)                                                                                           \
    Bound{AT(block.RangeN), Width::I32, {1}, {MasterMaxRangePoints}}, Flag(AT(block.SinOn)),                           \
        Flag(AT(block.RemoteSinOn)), Flag(AT(block.BandType)), Flag(AT(block.AutoByTime)),                             \
        Bound{AT(block.Interval), Width::I32, {MasterShortestInterval}, {MasterLongestInterval}}

// Each entry is judged on its own, against scales taken before the walk, so the order only sets
// the order of the returned offsets. MASTER_BOUNDS adds the same six entries for MasterF and for
// MasterL.
constexpr Bound Bounds[] = {
    {AT(ConnectionType), Width::I16, {0}, {MaxConnectionType}},
    {AT(RefPresets), Width::HighByte, {0}, {GeneratorReferencePresets - 1}},
    Within(AT(GenRef), Width::F32, ReferenceLevelRange),
    Within(AT(GenImpedance), Width::F32, LoadImpedanceRange),
    Flag(AT(GenLowImpedance)),
    Within(AT(Sin.Level), Width::F32, GeneratorLevelRange),
    Frequency(AT(Sin.F1), SinStep, 1),
    Within(AT(Sin2.Level), Width::F32, GeneratorLevelRange),
    Frequency(AT(Sin2.F1), SinStep, 1 - Sin2ToneGap * Sin2Step),
    Frequency(AT(Sin2.F2), SinStep + Sin2ToneGap * Sin2Step, 1),
    Within(AT(Mtts.Level), Width::F32, GeneratorLevelRange),
    Frequency(AT(Mtts.F1), MttsStep, 1),
    Frequency(AT(Mtts.Step), MttsStep, MttsMaxSpacingSteps * MttsStep),
    {AT(Mtts.Count), Width::I32, {MttsMinTones}, {MttsMaxTones}},
    Within(AT(Rnd.Level), Width::F32, GeneratorLevelRange),
    Within(AT(Noise.Level), Width::F32, GeneratorLevelRange),

    {AT(SpectrumStepIndex), Width::I32, {1}, {1.0 / SpectrumSizePerStepIndex, Per::SpectrumSize}},
    Within(AT(MeterRef), Width::F32, ReferenceLevelRange),
    {AT(RefPresets), Width::LowByte, {0}, {MeterReferencePresets - 1}},
    Within(AT(MeterImpedance), Width::F32, LoadImpedanceRange),
    Flag(AT(MeterHighImpedance)),
    {AT(MaxLevelIndex), Width::I8, {0}, {MaxLevelItems - 1}},
    Flag(AT(AutoMaxLevel)),
    Within(AT(Lmin), Width::F32, LminRange),
    Within(AT(MinSnr), Width::F32, MinSnrRange),
    Within(AT(CableVelocity), Width::F32, CableVelocityRange),
    {AT(AveragingInterval), Width::I32, {0}, {MaxAveragingSeconds}},
    Within(AT(EventMergeInterval), Width::F32, EventMergeRange),
    Flag(AT(EventCounting)),
    Flag(AT(Phasogram)),
    {AT(PhasogramRef), Width::F32, {PhasogramLowestRef}, {PhasogramRefPerMaxFrequency, Per::MaxFrequency}},

    Within(AT(ControlLevel), Width::F32, ControlLevelRange),
    Frequency(AT(ControlF1), SinStep, 1 - ControlSpan),
    Frequency(AT(ControlFN), SinStep + ControlSpan, 1),
    {AT(ExchangeMode), Width::I16, {0}, {MaxExchangeMode}},

    MASTER_BOUNDS(MasterF),
    Within(AT(MasterF.SinValue), Width::F32, GeneratorLevelRange),
    MASTER_BOUNDS(MasterL),
    Frequency(AT(MasterL.SinValue), SinStep, 1),

    {AT(Mirvak.RangeN), Width::I32, {1}, {MirvakMaxRangePoints}},
    Flag(AT(Mirvak.SinOn)),
    Within(AT(Mirvak.SinLevel), Width::F32, GeneratorLevelRange),
    {AT(Mirvak.SubMode), Width::I8, {MirvakLowestSubMode}, {MirvakHighestSubMode}},
    Within(AT(Mirvak.B), Width::F32, MirvakBandRange),
    Within(AT(Mirvak.AfcCalDb), Width::F32, MirvakAfcCalRange),
    Within(AT(Mirvak.LoadOhm), Width::F32, MirvakLoadRange),
    Within(AT(Mirvak.CableLength), Width::F32, MirvakCableLengthRange),

    {AT(SyncEdgeMode), Width::I8, {0}, {SyncEdgeModes - 1}},
    Within(AT(SyncDelay[0]), Width::F32, {0, SyncDelayMax}),
    Within(AT(SyncDelay[1]), Width::F32, {0, SyncDelayMax}),
    Within(AT(SyncDelay[2]), Width::F32, {0, SyncDelayMax}),
    Within(AT(SyncDelay[3]), Width::F32, {0, SyncDelayMax}),
    Flag(AT(SyncMonitoring)),
    {AT(SyncCountPulse), Width::I32, {1}, {SyncCountMax}},
};
// clang-format on

#undef MASTER_BOUNDS
#undef AT

// Widens the field to double. The byte cases view the int16 pair as unsigned so the shift brings
// in no sign bits, e.g. 0xFF03 gives 255 as its high byte and 3 as its low byte; LowByte leaves
// the switch and is handled after it.
double Read(const TDeviceSettings &record, const Bound &bound) {
    switch (bound.Field) {
    case Width::I8:
        return FieldAt<int8_t>(record, bound.Offset);
    case Width::U8:
        return FieldAt<uint8_t>(record, bound.Offset);
    case Width::I16:
        return FieldAt<int16_t>(record, bound.Offset);
    case Width::I32:
        return FieldAt<int32_t>(record, bound.Offset);
    case Width::F32:
        return FieldAt<float>(record, bound.Offset);
    case Width::HighByte:
        return uint16_t(FieldAt<int16_t>(record, bound.Offset)) >> 8;
    case Width::LowByte:
        break;
    }
    return uint16_t(FieldAt<int16_t>(record, bound.Offset)) & 0xFF;
}

// Casts the clamped value to the field's type. The pair is read first so that a byte write keeps
// the other byte, e.g. pair 0x0203 given a new high byte of 4 becomes 0x0403.
void Write(TDeviceSettings &record, const Bound &bound, double value) {
    const uint16_t pair = uint16_t(FieldAt<int16_t>(record, bound.Offset));
    switch (bound.Field) {
    case Width::I8:
        SetFieldAt(record, bound.Offset, int8_t(value));
        break;
    case Width::U8:
        SetFieldAt(record, bound.Offset, uint8_t(value));
        break;
    case Width::I16:
        SetFieldAt(record, bound.Offset, int16_t(value));
        break;
    case Width::I32:
        SetFieldAt(record, bound.Offset, int32_t(value));
        break;
    case Width::F32:
        SetFieldAt(record, bound.Offset, float(value));
        break;
    case Width::HighByte:
        SetFieldAt(record, bound.Offset, uint16_t((pair & 0x00FF) | (uint16_t(value) << 8)));
        break;
    case Width::LowByte:
        SetFieldAt(record, bound.Offset, uint16_t((pair & 0xFF00) | uint16_t(value)));
        break;
    }
}

// The record's maximum frequency and the spectrum size for its ADC size index, both read once
// before the table is walked.
struct Scales {
    double MaxFrequency;
    double SpectrumSize;
};

// A limit that scales with a value the record does not hold validly is no limit.
double Resolve(const Limit &limit, const Scales &scales, double none) {
    double scale = 1;
    if (limit.Of == Per::MaxFrequency)
        scale = scales.MaxFrequency;
    else if (limit.Of == Per::SpectrumSize)
        scale = scales.SpectrumSize;
    // A scale that is NaN, infinite, zero or negative yields `none`, which the caller passes as
    // minus or plus infinity, leaving that side open; e.g. a maximum frequency of 0 leaves every
    // frequency range unbounded.
    return std::isfinite(scale) && scale > 0 ? limit.Value * scale : none;
}

} // namespace

// The MTTS block and the step index are copied before the walk, so the follow-up recomputations
// can tell whether the walk changed them.
std::vector<std::size_t> BringSettingsIntoBounds(TDeviceSettings &settings) {
    std::vector<std::size_t> moved;
    const GenBlock mtts = settings.Mtts;
    const int32_t stepIndex = settings.SpectrumStepIndex;
    // An out-of-range AdcSizeIndex is clamped only to pick a size for the scale here; the record's
    // own field is not written.
    const int32_t sizeIndex = std::clamp(int32_t(settings.AdcSizeIndex), 0, int32_t(SpectrumSizes.size()) - 1);
    const Scales scales{settings.MaxFrequency, double(SpectrumSizes[std::size_t(sizeIndex)])};
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    for (const Bound &bound : Bounds) {
        const double value = Read(settings, bound);
        const double min = Resolve(bound.Min, scales, -unbounded);
        // max is raised to min when a scaled max falls below a plain min, so std::clamp always
        // gets an ordered pair and the field then takes min. For example, PhasogramRef's max of
        // 0.001 × MaxFrequency falls below its 0.001 floor whenever the maximum frequency is under
        // 1.
        const double max = std::max(min, Resolve(bound.Max, scales, unbounded));
        // Only a value that moved is written: the others keep their exact bytes. A float that is not a
        // number has no place in a range; the loads replace it.
        if (std::isnan(value) || (value >= min && value <= max))
            continue;
        Write(settings, bound, std::clamp(value, min, max));
        moved.push_back(bound.Offset);
    }
    // This runs after every entry is clamped, so the recomputation sees the final Count, F1 and
    // Step together.
    if (settings.Mtts.Count != mtts.Count || settings.Mtts.F1 != mtts.F1 || settings.Mtts.Step != mtts.Step)
        RecomputeMttsLastFrequency(settings);
    if (settings.SpectrumStepIndex != stepIndex)
        settings.PresentationStep = float(settings.SpectrumStepIndex) * settings.SpectrumStep;
    return moved;
}
