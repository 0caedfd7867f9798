/*
 * Converts between physical values and integer codes, either linearly over 8 or 16 bits or
 * logarithmically over 16 bits. The range and step count come from call arguments, a
 * ValueQuantizer preset or a row's descriptor. Every path clamps the value into the range, rounds
 * halves up and saturates the code; an unusable range gives code 0 and value min.
 * InitValueQuantizers fills the writable ValueQuantizers array from QuantizerPresets.
 */
#include "engine/catalogue/ValueQuantizer.h"

#include "engine/catalogue/ParamDescriptor.h"
#include "state/SettingsBounds.h"

#include <algorithm>
#include <cmath>
#include <iterator>

ValueQuantizer ValueQuantizers[ValueQuantizerCount];

namespace {

// clang-format off
// The ranges that the settings pages offer are those of the codes, so that every value a page or a load
// puts into force reaches the peer as it is.
constexpr ValueQuantizer QuantizerPresets[ValueQuantizerCount] = {
    {ControlLevelRange.Min, ControlLevelRange.Max, 240, 0.25},
    {ReferenceLevelRange.Min, ReferenceLevelRange.Max, 20000, 0.1},
    {LoadImpedanceRange.Min, LoadImpedanceRange.Max, 29400, 0.1},
    {ReferenceLevelRange.Min, ReferenceLevelRange.Max, 20000, 0.1},
    {LoadImpedanceRange.Min, LoadImpedanceRange.Max, 29400, 0.1},
    {LminRange.Min, LminRange.Max, 220, 1},
    {MinSnrRange.Min, MinSnrRange.Max, 90, 1},
    {0, 300, 30000, 0.01},
    {EventMergeRange.Min, EventMergeRange.Max, 99, 0.1},
    {-160, 100, 52000, 0.1},
    {-160, 100, 52000, 0.1},
    {-160, 100, 52000, 0.1},
    {-160, 100, 52000, 0.1},
    {-160, 100, 52000, 0.1},
    {0.001, 10000, 65535, 0},
    {-40, 280, 64000, 0},
};
// clang-format on

// trunc(scaled + 0.5) as an unsigned code of at most maxCode; NaN gives 0 and anything beyond the
// code's width saturates, since converting such a double to an integer is undefined.
uint32_t RoundedCode(double scaled, uint32_t maxCode) {
    // Adding 0.5 and truncating rounds halves up: 2.5 gives 3 and 2.4 gives 2. A scaled value
    // below 0.5, including any negative one, returns 0.
    const double rounded = std::trunc(scaled + 0.5);
    if (!(rounded > 0))
        return 0;
    if (rounded >= double(maxCode))
        return maxCode;
    return uint32_t(rounded);
}

bool LinearRangeUsable(double min, double max, int32_t steps) {
    return steps > 0 && max != min;
}

// The clamp is written out rather than taken from std::clamp, which is undefined for max below min.
double ClampedTo(double value, double min, double max) {
    if (value > max)
        value = max;
    if (value < min)
        value = min;
    return value;
}

uint32_t LinearCode(double min, double max, int32_t steps, double value, uint32_t maxCode) {
    if (!LinearRangeUsable(min, max, steps))
        return 0;
    // Example over -160..100 in 52000 steps: value -60 gives 52000 * 100 / 260 = 20000. Values
    // below -160 or above 100 are clamped first and so give 0 or 52000.
    return RoundedCode(steps * (ClampedTo(value, min, max) - min) / (max - min), maxCode);
}

double LinearValue(double min, double max, int32_t steps, uint32_t code) {
    if (!LinearRangeUsable(min, max, steps))
        return min;
    // Example over -160..100 in 52000 steps: code 20000 gives -160 + 20000 * 0.005 = -60. A code
    // above steps is not clamped here and maps past max.
    return min + code * (max - min) / steps;
}

// The logarithm needs a range above 0 with two different ends.
bool LogRangeUsable(double min, double max, int32_t steps) {
    return steps > 0 && min > 0 && max > min;
}

} // namespace

void InitValueQuantizers() {
    std::copy(std::begin(QuantizerPresets), std::end(QuantizerPresets), ValueQuantizers);
}

uint16_t RoundToCode16(double scaled) {
    return uint16_t(RoundedCode(scaled, UINT16_MAX));
}

uint16_t QuantizeValue(double min, double max, int32_t steps, double value) {
    return uint16_t(LinearCode(min, max, steps, value, UINT16_MAX));
}

double DequantizeValue(double min, double max, int32_t steps, uint16_t code) {
    return LinearValue(min, max, steps, code);
}

uint8_t QuantizeValue8(double min, double max, int32_t steps, double value) {
    // 8-bit codes saturate at 255 even where steps is larger.
    return uint8_t(LinearCode(min, max, steps, value, UINT8_MAX));
}

double DequantizeValue8(double min, double max, int32_t steps, uint8_t code) {
    return LinearValue(min, max, steps, code);
}

uint16_t QuantizeValue(const ValueQuantizer &q, double value) {
    return QuantizeValue(q.Min, q.Max, q.Steps, value);
}

double DequantizeValue(const ValueQuantizer &q, uint16_t code) {
    return DequantizeValue(q.Min, q.Max, q.Steps, code);
}

uint8_t QuantizeValue8(const ValueQuantizer &q, double value) {
    return QuantizeValue8(q.Min, q.Max, q.Steps, value);
}

double DequantizeValue8(const ValueQuantizer &q, uint8_t code) {
    return DequantizeValue8(q.Min, q.Max, q.Steps, code);
}

uint16_t SnapValue(const ValueQuantizer &q, double &value) {
    const uint16_t code = QuantizeValue(q, value);
    value = DequantizeValue(q, code);
    return code;
}

uint8_t SnapValue8(const ValueQuantizer &q, double &value) {
    const uint8_t code = QuantizeValue8(q, value);
    value = DequantizeValue8(q, code);
    return code;
}

uint16_t QuantizeLog(double min, double max, int32_t steps, double value) {
    if (!LogRangeUsable(min, max, steps))
        return 0;
    // The code is the number of decades from min, as a share of the decades the range spans. Over
    // 0.001..10000 in 65535 steps, value 1 lies 3 of 7 decades up: 65535 * 3 / 7 = 28086.4, so the
    // code is 28086.
    return RoundToCode16(steps * std::log10(ClampedTo(value, min, max) / min) / std::log10(max / min));
}

double DequantizeLog(double min, double max, int32_t steps, uint16_t code) {
    if (!LogRangeUsable(min, max, steps))
        return min;
    // Inverse of QuantizeLog: code 0 gives min and code steps gives max.
    return min * std::pow(10.0, std::log10(max / min) * code / steps);
}

uint16_t QuantizeLog65535(double min, double max, double value) {
    return QuantizeLog(min, max, UINT16_MAX, value);
}

double DequantizeLog65535(double min, double max, uint16_t code) {
    return DequantizeLog(min, max, UINT16_MAX, code);
}

uint16_t QuantizeLog(const ValueQuantizer &q, double value) {
    return QuantizeLog(q.Min, q.Max, q.Steps, value);
}

double DequantizeLog(const ValueQuantizer &q, uint16_t code) {
    return DequantizeLog(q.Min, q.Max, q.Steps, code);
}

uint16_t QuantizeByDescriptor(const ParamDescriptor &row, double value) {
    return QuantizeValue(row.MinValue, row.MaxValue, row.CodeSteps, value);
}

void DequantizeByDescriptor(const ParamDescriptor &row, double &value, uint16_t code) {
    // A row with no code steps leaves value as it was. Calling DequantizeValue on that range would
    // instead set value to MinValue.
    if (row.CodeSteps == 0)
        return;
    value = DequantizeValue(row.MinValue, row.MaxValue, row.CodeSteps, code);
}
