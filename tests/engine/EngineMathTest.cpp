/*
 * Checks the engine's numeric helpers and its random source. It covers table interpolation with
 * its NoValue sentinel, the segment search compared against a walk from the start, rounding to
 * int32, complex arithmetic, and the seeded and injected random generators. The engine-wide
 * generator is global state: EngineDrawsFromTheInjectedSource replaces it with SetEngineRandom,
 * clears it again, and then reseeds it with SeedEngineRandom.
 */
#include "engine/EngineMath.h"
#include "engine/EngineBuffers.h"
#include "engine/RandomSource.h"

#include "EngineTestSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

struct InterpolationCase {
    const char *name;
    float x;
    float expected;
};

TEST(InterpolateTable, HoldsEndsInterpolatesAndSpreadsTheSentinel) {
    // x = 2 appears twice, so the table has a zero-width segment from index 1 to 2 where y jumps
    // from 20 to 40. The last y is the NoValue sentinel.
    const float xs[] = {1, 2, 2, 4, 5};
    const float ys[] = {10, 20, 40, 60, NoValue};
    // 1.25 lies a quarter of the way from 10 to 20, giving 12.5, and 3 lies halfway between (2,
    // 40) and (4, 60), giving 50. NaN is answered with the first value, like a point below the
    // table.
    const InterpolationCase cases[] = {
        {"below the first point", -3, 10},          {"on the first point", 1, 10},
        {"inside the first segment", 1.25f, 12.5f}, {"on an inner point: end of the lower segment", 2, 20},
        {"inside a later segment", 3, 50},          {"sentinel at the upper end of the segment", 4.5f, NoValue},
        {"above the last point", 7, NoValue},      {"not a number", std::numeric_limits<float>::quiet_NaN(), 10},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(InterpolateTable(c.x, 5, xs, ys), c.expected) << c.name;

    const float sentinelFirst[] = {NoValue, 1, 2, 3, 4};
    // With the sentinel at index 0, x = 1.5 lies in its segment and gets NoValue. x = 3, in the
    // segment from (2, 2) to (4, 3), is unaffected and gives 2.5.
    EXPECT_EQ(InterpolateTable(1.5f, 5, xs, sentinelFirst), NoValue);
    EXPECT_FLOAT_EQ(InterpolateTable(3, 5, xs, sentinelFirst), 2.5f);
}

TEST(InterpolateTable, EmptyTableHasNoValue) {
    const float xs[] = {1};
    const float ys[] = {5};
    // A count of zero or below gives NoValue without reading the arrays, even null ones. A single
    // point is held for any x.
    EXPECT_EQ(InterpolateTable(0.5f, 0, xs, ys), NoValue);
    EXPECT_EQ(InterpolateTable(0.5f, -3, nullptr, nullptr), NoValue);
    EXPECT_FLOAT_EQ(InterpolateTable(9, 1, xs, ys), 5);
}

// Tables of every length up to past two powers of two, with runs of equal points: every x on a point,
// between two, below and above the table finds the first point at or above it, as a walk from the
// start does.
TEST(FindTableSegment, FindsTheFirstPointAtOrAboveXInTablesOfAnyLength) {
    for (int32_t count = 1; count <= 70; ++count) {
        std::vector<float> xs;
        for (int32_t k = 0; k < count; ++k)
            xs.push_back(float(k - k / 5)); // every fifth point repeats the one before
        // The probes are one below and one above the table, each point, and a quarter past each
        // point.
        std::vector<float> probes = {xs.front() - 1, xs.back() + 1};
        for (const float x : xs)
            probes.insert(probes.end(), {x, x + 0.25f});
        for (const float x : probes) {
            const TTableSegment s = FindTableSegment(x, count, xs.data());
            // The expected answer is the index of the first point not below x, found by walking
            // from the start.
            int32_t first = 0;
            while (first < count && xs[std::size_t(first)] < x)
                ++first;
            const std::string where = "count " + std::to_string(count) + ", x " + std::to_string(x);
            // An x below the first point or above the last gives a collapsed segment at that end,
            // with Lower and Upper equal.
            if (first == 0 || first == count) {
                const int32_t end = first == 0 ? 0 : count - 1;
                EXPECT_EQ(s.Lower, end) << where;
                EXPECT_EQ(s.Upper, end) << where;
                continue;
            }
            EXPECT_EQ(s.Upper, first) << where;
            EXPECT_EQ(s.Lower, first - 1) << where;
            const float d = xs[std::size_t(first)] - xs[std::size_t(first - 1)];
            // Inside the table, Position is the fraction of the way from Lower to Upper: a probe a
            // quarter past a point whose successor is one higher gets 0.25.
            EXPECT_FLOAT_EQ(s.Position, d > 0 ? (x - xs[std::size_t(first - 1)]) / d : 0.5f) << where;
        }
    }
}

TEST(NearestInt, RoundsHalfUpAndNeverOverflows) {
    EXPECT_EQ(NearestInt(2.5), 3);
    EXPECT_EQ(NearestInt(2.49), 2);
    EXPECT_EQ(NearestInt(-2.5), -2); // trunc(-2.0)
    EXPECT_EQ(NearestInt(-2.7), -2); // trunc toward zero after adding one half
    // NaN gives 0, and values beyond the int32 range saturate at its limits.
    EXPECT_EQ(NearestInt(std::nan("")), 0);
    EXPECT_EQ(NearestInt(1e30), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(NearestInt(-1e30), std::numeric_limits<int32_t>::min());
}

TEST(ComplexHelpers, DivideUndoesMultiplication) {
    const TComplex a = MakeComplex(3, -4);
    const TComplex b = MakeComplex(1, 2);
    // (3 - 4i) / (1 + 2i) = (3 - 8 + (-4 - 6)i) / 5 = -1 - 2i
    const TComplex q = DivideComplex(a, b);
    EXPECT_FLOAT_EQ(q.re, -1);
    EXPECT_FLOAT_EQ(q.im, -2);
    const TComplex s = AddComplex(a, b);
    EXPECT_FLOAT_EQ(s.re, 4);
    EXPECT_FLOAT_EQ(s.im, -2);
    // The magnitude of (3, -4) is the 3-4-5 hypotenuse. IsGreater is strict and returns 1 or 0.
    EXPECT_FLOAT_EQ(ComplexMagnitude(3, -4), 5);
    EXPECT_EQ(IsGreater(2, 1), 1);
    EXPECT_EQ(IsGreater(1, 1), 0);
}

TEST(RandomSource, SeededSequenceRepeatsAndStaysInRange) {
    // Two generators with the same seed must give the same sequence.
    TSeededRandom a(42);
    TSeededRandom b(42);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = a.Next31();
        ASSERT_EQ(v, b.Next31());
        ASSERT_GE(v, 0);
        // Shifting a 31-bit draw down by 16 leaves 15 bits, at most 32767.
        const int32_t small = v >> 16;
        ASSERT_LE(small, 32767);
        seen.insert(v & 7);
    }
    EXPECT_EQ(seen.size(), 8u) << "low bits must vary too, RandomBelow takes them";
}

// A run of draws is the same sequence as single draws, whatever the run's length, and the generator goes
// on from where the run left it.
TEST(RandomSource, RunsOfDrawsContinueTheSingleSequence) {
    // The run lengths include zero, one, counts on each side of 4 and 8, and longer odd and even
    // runs.
    for (int32_t count : {0, 1, 3, 4, 5, 7, 8, 9, 43, 84}) {
        TSeededRandom runs(99);
        TSeededRandom singles(99);
        // One extra slot holds -1 as a guard that catches a run writing past count.
        std::vector<int32_t> values(std::size_t(count) + 1, -1);
        // The second pass checks that a new run continues the sequence rather than restarting it.
        for (int pass = 0; pass < 2; ++pass) {
            runs.Next15s(values.data(), count);
            for (int32_t k = 0; k < count; ++k)
                ASSERT_EQ(values[std::size_t(k)], singles.Next15()) << "run of " << count << ", value " << k;
            ASSERT_EQ(values[std::size_t(count)], -1) << "a run of " << count << " wrote past its end";
        }
        EXPECT_EQ(runs.Next31(), singles.Next31()) << "after runs of " << count;
    }
    // FixedRandom answers every draw with the same 31-bit value, so the third value of the run
    // must be that value shifted down by 16.
    FixedRandom fixed(0x12345678);
    int32_t values[3];
    fixed.Next15s(values, 3);
    EXPECT_EQ(values[2], 0x12345678 >> 16) << "a replaced source answers runs through its own draws";
}

TEST(RandomSource, EngineDrawsFromTheInjectedSource) {
    FixedRandom fixed(0x7fffffff);
    SetEngineRandom(&fixed);
    EXPECT_EQ(EngineRandom().Next15(), 32767);
    // RandomBelow reduces a draw modulo its bound, so 0x7fffffff % 10 = 7. A zero or negative
    // bound gives 0.
    EXPECT_EQ(RandomBelow(10), 0x7fffffff % 10);
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(RandomBelow(-5), 0);
    // Clears the injected source before the seeded half of the test.
    SetEngineRandom(nullptr);

    // Reseeding with the same value repeats the first draw, and every RandomBelow(3) stays in 0 to
    // 2.
    SeedEngineRandom(7);
    const int32_t first = RandomBelow(1000);
    SeedEngineRandom(7);
    EXPECT_EQ(RandomBelow(1000), first);
    for (int i = 0; i < 100; ++i) {
        const int32_t v = RandomBelow(3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
    }
}

} // namespace
