#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

// trunc(v + 0.5), the rounding the analysis uses for bins and codes. A value that is not a number
// gives 0 and one beyond the int32 range the nearest end of it, so damaged settings cannot make the
// conversion undefined.
int32_t NearestInt(double v);

// Where x falls in an ascending table: between xs[Lower] and xs[Upper] at the fraction Position (0.5
// when the two points are equal), or on one end point (Lower = Upper) when x lies outside the table or
// is not a number. Found once, it serves every column that shares the xs.
struct TTableSegment {
    int32_t Lower;
    int32_t Upper;
    float Position;
};
// Inline, by halving without a branch to mispredict: the line analysis and the DSL rates look up
// thousands of frequencies a block, the leakage collapse a ratio for every peak of the spectrum.
inline TTableSegment FindTableSegment(float x, int32_t count, const float *xs) {
    if (!(x > xs[0]))
        return {0, 0, 0}; // also an x that is not a number
    if (x > xs[count - 1])
        return {count - 1, count - 1, 0};
    // xs[0] < x <= xs[count - 1]: the last entry below x, by steps of falling powers of two; a step
    // beyond the table tries its last entry, which never lies below x.
    int32_t below = 0;
    for (auto step = static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(count - 1))); step > 0; step /= 2)
        below = xs[std::min(below + step, count - 1)] < x ? below + step : below;
    const int32_t i = below + 1;
    const float d = xs[i] - xs[i - 1];
    return {i - 1, i, d > 0 ? (x - xs[i - 1]) / d : 0.5f};
}

// The value of a column ys at a segment; NoValue at either of its points spreads. count > 0.
float SegmentValue(const TTableSegment &segment, const float *ys);

// Linear interpolation in an ascending table, the end values held outside it. An empty table has no
// value: NoValue.
float InterpolateTable(float x, int32_t count, const float *xs, const float *ys);

int16_t IsGreater(float a, float b);

// The mean of a block as a window weighs it, sum of w·x over sum of w (0 for a window of no weight).
// Taken off before the window, it leaves the windowed block without a DC term; the plain mean would
// leave the difference, which the window turns into a line at bin 1, wherever a signal does not fill
// the block a whole number of times.
// Codes of 16 bits under integer weights of at most 2^16 (the fixed window's) are summed in 64-bit
// integers: exact, as the sum in doubles is for any block the program takes, but without its chain of
// dependent additions, so that the loop vectorises.
template <typename Sample, typename Weight> double WindowWeightedMean(const Sample *x, const Weight *w, int32_t n) {
    if constexpr (std::is_integral_v<Sample> && std::is_integral_v<Weight>) {
        static_assert(sizeof(Sample) <= 2 && sizeof(Weight) <= 4, "a code times a weight must fit 32 bits");
        int64_t weighted = 0;
        int64_t weight = 0;
        for (int32_t i = 0; i < n; ++i) {
            weighted += w[i] * x[i];
            weight += w[i];
        }
        return weight != 0 ? static_cast<double>(weighted) / static_cast<double>(weight) : 0.0;
    } else {
        double weighted = 0;
        double weight = 0;
        for (int32_t i = 0; i < n; ++i) {
            weighted += static_cast<double>(w[i]) * x[i];
            weight += static_cast<double>(w[i]);
        }
        return weight != 0 ? weighted / weight : 0.0;
    }
}

struct TComplex {
    float re;
    float im;
};
TComplex MakeComplex(float re, float im);
TComplex AddComplex(TComplex a, TComplex b);
TComplex DivideComplex(TComplex a, TComplex b);
float ComplexMagnitude(float re, float im);

// log10 of a positive, finite, normal double, within a few units of its last place: far finer than the
// float levels computed from it. Written without a library call or a branch so that a loop over the
// bins of a spectrum vectorises; any other argument gives an unspecified number, never a trap, so a
// loop may compute it for every bin and select afterwards.
inline double Log10OfPositive(double d) {
    // d = 2^k * m with m in [sqrt(1/2), sqrt(2)): the offset moves the mantissa's lower end from 1 to
    // sqrt(1/2), so that |ln m| stays below ln sqrt(2).
    constexpr uint64_t LowerEnd = 0x3fe6a09e667f3bcdull; // sqrt(1/2)
    const uint64_t bits = std::bit_cast<uint64_t>(d) + (0x3ff0000000000000ull - LowerEnd);
    const double m = std::bit_cast<double>((bits & 0x000fffffffffffffull) + LowerEnd);
    // k + 1023 + 2^52 as a double, read from its bits: an integer conversion that vectorises everywhere.
    const double k = std::bit_cast<double>(0x4330000000000000ull | (bits >> 52)) - (4503599627370496.0 + 1023.0);
    // ln m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.1716: the series to s^19 leaves under 1e-17.
    const double s = (m - 1) / (m + 1);
    const double z = s * s;
    const double series =
        1 + z * (1.0 / 3 +
                 z * (1.0 / 5 +
                      z * (1.0 / 7 +
                           z * (1.0 / 9 +
                                z * (1.0 / 11 + z * (1.0 / 13 + z * (1.0 / 15 + z * (1.0 / 17 + z * (1.0 / 19)))))))));
    constexpr double Log10Of2 = 0.30102999566398119521;
    constexpr double Log10OfE = 0.43429448190325182765;
    return k * Log10Of2 + 2 * Log10OfE * s * series;
}
