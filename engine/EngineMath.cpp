/*
 * Rounds doubles to int32 with saturation, interpolates in ascending tables, and does small
 * complex arithmetic. InterpolateTable locates x once with FindTableSegment, and SegmentValue then
 * reads any column sharing those xs at that segment.
 */
#include "engine/EngineMath.h"

#include "engine/EngineBuffers.h"

#include <cmath>
#include <limits>

int32_t NearestInt(double v) {
    // Rounds halves upward: 2.5 gives 3, while -2.5 gives trunc(-2.0) = -2.
    const double r = std::trunc(v + 0.5);
    if (std::isnan(r))
        return 0;
    if (r <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (r >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

float SegmentValue(const TTableSegment &segment, const float *ys) {
    const float low = ys[segment.Lower];
    // An end point outside the table, or one table point, returns that entry unchanged, NoValue
    // included.
    if (segment.Lower == segment.Upper)
        return low;
    const float high = ys[segment.Upper];
    if (low == NoValue || high == NoValue)
        return NoValue;
    return low + (high - low) * segment.Position;
}

float InterpolateTable(float x, int32_t count, const float *xs, const float *ys) {
    // FindTableSegment reads xs[0] and xs[count - 1], so an empty table must stop here.
    if (count <= 0)
        return NoValue;
    return SegmentValue(FindTableSegment(x, count, xs), ys);
}

int16_t IsGreater(float a, float b) {
    return a > b ? 1 : 0;
}

TComplex MakeComplex(float re, float im) {
    return {re, im};
}

TComplex AddComplex(TComplex a, TComplex b) {
    return {a.re + b.re, a.im + b.im};
}

TComplex DivideComplex(TComplex a, TComplex b) {
    const float d = b.re * b.re + b.im * b.im;
    // a/b as a·conj(b) over |b|².
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

float ComplexMagnitude(float re, float im) {
    return std::sqrt(re * re + im * im);
}
