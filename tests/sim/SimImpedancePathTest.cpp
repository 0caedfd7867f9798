#include "sim/SimImpedancePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

SimImpedancePath PathAt(double sampleRateKHz, int connectionMode) {
    SimImpedanceSetup setup;
    setup.sampleRateHz = sampleRateKHz * 1000;
    setup.connectionMode = connectionMode;
    return SimImpedancePathFor(setup);
}

// The multitone's route on the balanced socket is a coupling high-pass and a delay: it leads and lags a tone as
// the four known rows of the path say, within what the delay adds at the first rows (the row of 20 kHz at Fs
// 10240 kHz is 0 where a high-pass and a delay give -0.00096 rad), and a high-pass passes its lowest tones
// weaker. The coaxial socket has neither.
TEST(SimImpedancePath, TheBalancedCouplingAndLagFollowTheKnownRows) {
    const struct {
        double sampleRateKHz, kHz, radians, tolerance;
    } rows[] = {
        {10, 0.02, 0.1585, 2e-5},
        {10, 3.984, -0.0025, 1e-7},
        {10240, 20, 0, 1e-3},
        {10240, 4080, -0.2282, 1e-7},
    };
    for (const auto &row : rows)
        EXPECT_NEAR(std::arg(PathAt(row.sampleRateKHz, 3).SpectrumResponse(row.kHz)), row.radians, row.tolerance)
            << row.sampleRateKHz << ' ' << row.kHz;
    EXPECT_NEAR(std::abs(PathAt(10, 3).SpectrumResponse(0.02)), std::cos(0.1585), 1e-5);
    EXPECT_NEAR(std::abs(PathAt(10, 3).SpectrumResponse(3.984)), 1, 1e-6);
    EXPECT_EQ(PathAt(2560, 7).SpectrumResponse(0.04), std::complex<double>(1, 0));
}

} // namespace
