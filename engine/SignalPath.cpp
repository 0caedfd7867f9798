#include "engine/SignalPath.h"

#include "engine/EngineMath.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>

namespace {

constexpr int32_t ListedMaxFrequencies[] = {4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096};
constexpr int32_t ListedCount = std::size(ListedMaxFrequencies);
constexpr int32_t FirstCoaxialListed = 5; // 128 kHz

constexpr float BalancedDelay[ListedCount] = {127.572197f, 158.146301f, 219.293594f, 341.587219f,
                                              586.173706f, 51.3452f,    51.9999f,    52.0807f,
                                              52.0304f,    45.0398f,    38.3308f};
// The coaxial path differs from the balanced one from 128 kHz on; below it the balanced delays serve
// the coaxial types too, for want of their own.
constexpr float CoaxialDelay[] = {51.3112f, 51.9443f, 52.0507f, 51.9695f, 44.9748f, 38.2221f};

bool Coaxial(int32_t connectionType) {
    return connectionType == 7 || connectionType == 8 || connectionType == 9;
}

// The listed maximum frequency nearest to M on a logarithmic scale (a ratio), so that a maximum
// frequency the table does not list takes the path of its nearest neighbour.
int32_t ListedIndex(int32_t maxFrequency) {
    int32_t best = 0;
    for (int32_t i = 1; i < ListedCount; ++i) {
        const int32_t f = ListedMaxFrequencies[i];
        // maxFrequency lies nearer to f than to the one below it when maxFrequency² > f · f/2.
        if (static_cast<int64_t>(maxFrequency) * maxFrequency * 2 > static_cast<int64_t>(f) * f)
            best = i;
    }
    return best;
}

// The balanced path's phase beyond its delay, tabled per maximum frequency: 34 points from 4 to 64 kHz, 30 from
// 128 kHz on, from 5/1024 to 1020/1024 of the maximum frequency. The path is known by four rows: the first and
// the last of the tables at 4 and at 4096 kHz. The coupling high-pass leads by atan(fc / f), its lead falling as
// 1/f; its corner fc comes from the first row (0.1585 rad at 20 Hz: 3.1968 Hz). Beyond it the path lags as a
// delay does, 2 pi f t; the delay is a fixed analogue part and the converters' part of a sample, both found from
// the two last rows with the coupling's lead taken out (8.78 ns and 0.00123 samples). The grid is geometric so
// that straight segments follow the 1/f lead at the bottom as closely as the lag at the top; the four rows are
// the tables' own values at their frequencies (at 4096 kHz the curve gives -0.00096 rad at 20 kHz, the row 0).
struct PhaseRow {
    int32_t maxFrequency;
    float f, radians;
};
constexpr PhaseRow LowestFirst{4, 0.02f, 0.1585f}, LowestLast{4, 3.984f, -0.0025f};
constexpr PhaseRow HighestFirst{4096, 20, 0}, HighestLast{4096, 4080, -0.2282f};
constexpr int32_t LowTablePoints = 34, HighTablePoints = 30;
constexpr double GridStart = 5.0 / 1024, GridEnd = 1020.0 / 1024;
constexpr double SampleRatePerMaxFrequency = 2.5;

struct PhaseTable {
    int32_t count = 0;
    float f[LowTablePoints] = {};
    float radians[LowTablePoints] = {};
};

double CouplingCorner() {
    return LowestFirst.f * std::tan(double(LowestFirst.radians));
}

double CouplingLead(double f) {
    return std::atan(CouplingCorner() / f);
}

// The path's delay beyond its tabled one at maximum frequency M, ms: a fixed part and a part of a sample.
double LagDelay(int32_t maxFrequency) {
    const auto delayOf = [](const PhaseRow &row) {
        return (CouplingLead(row.f) - row.radians) / (2 * std::numbers::pi * row.f);
    };
    const auto samplePeriod = [](int32_t m) { return 1 / (SampleRatePerMaxFrequency * m); };
    const double lowest = delayOf(LowestLast), highest = delayOf(HighestLast);
    const double perSample =
        (lowest - highest) / (samplePeriod(LowestLast.maxFrequency) - samplePeriod(HighestLast.maxFrequency));
    const double fixed = lowest - perSample * samplePeriod(LowestLast.maxFrequency);
    return fixed + perSample * samplePeriod(maxFrequency);
}

PhaseTable BuildPhaseTable(int32_t listed) {
    const int32_t m = ListedMaxFrequencies[listed];
    PhaseTable table;
    table.count = listed < FirstCoaxialListed ? LowTablePoints : HighTablePoints;
    const double first = GridStart * m, last = GridEnd * m;
    const double delay = LagDelay(m);
    for (int32_t k = 0; k < table.count; ++k) {
        const double f = first * std::pow(last / first, double(k) / (table.count - 1));
        table.f[k] = static_cast<float>(f);
        table.radians[k] = static_cast<float>(CouplingLead(f) - 2 * std::numbers::pi * f * delay);
    }
    for (const PhaseRow &row : {LowestFirst, LowestLast, HighestFirst, HighestLast}) {
        if (row.maxFrequency != m)
            continue;
        const int32_t k = row.f < m / 2 ? 0 : table.count - 1;
        table.f[k] = row.f;
        table.radians[k] = row.radians;
    }
    return table;
}

const PhaseTable &BalancedPhaseTable(int32_t listed) {
    static const auto tables = [] {
        std::array<PhaseTable, ListedCount> built;
        for (int32_t i = 0; i < ListedCount; ++i)
            built[i] = BuildPhaseTable(i);
        return built;
    }();
    return tables[listed];
}

constexpr std::array<uint8_t, 64> InvertedHarmonicBits = {
    33,  39,  138, 132, 34,  194, 206, 117, 184, 3,   161, 43,  173, 145, 208, 123, 242, 78,  85,  127, 114, 22,
    219, 36,  133, 2,   113, 53,  107, 250, 81,  192, 17,  113, 69,  100, 234, 195, 192, 249, 186, 177, 85,  99,
    29,  239, 17,  72,  72,  230, 102, 201, 242, 107, 12,  243, 28,  173, 15,  10,  122, 0,   192, 15};

} // namespace

float SignalPathDelay(int32_t maxFrequency, int32_t connectionType) {
    const int32_t i = ListedIndex(maxFrequency);
    return Coaxial(connectionType) && i >= FirstCoaxialListed ? CoaxialDelay[i - FirstCoaxialListed] : BalancedDelay[i];
}

float PhaseCorrection(int32_t maxFrequency, int32_t connectionType, float f) {
    const int32_t i = ListedIndex(maxFrequency);
    if (Coaxial(connectionType) && i >= FirstCoaxialListed)
        return 0;
    const PhaseTable &table = BalancedPhaseTable(i);
    return InterpolateTable(f, table.count, table.f, table.radians);
}

bool MttsLineInverted(int32_t n) {
    if (n < 0 || n >= 8 * static_cast<int32_t>(InvertedHarmonicBits.size()))
        return false;
    return (InvertedHarmonicBits[n / 8] >> (7 - n % 8)) & 1;
}

float MttsLinePhase(int32_t n) {
    return MttsLineInverted(n) ? 3.1415927f : 0.0f;
}
