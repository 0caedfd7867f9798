/*
 * Tests the PRBS measurement end to end. The fixture builds an ADC block from a 1023-chip sequence
 * passed through chosen line pulses, runs two blocks through ProcessBlock, and checks the echo
 * peaks, reflection table and Prbs result slots. SetUp fixes the settings and clears the tail
 * model and the capacitance and loop-resistance references, so every test starts from the same
 * shared state. When a case changes the frequency range, Meter must run before SetBlock and
 * Measure, because it derives the sample rate, spectrum step and band edges. The last test calls
 * ReflectionSpectrum directly on hand-set buffers.
 */
#include "EngineTestSettings.h"

#include "engine/BlockProcessing.h"
#include "engine/DslRatePotential.h"
#include "engine/LineAnalysis.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/PrbsMeasurement.h"
#include "engine/ResultSlots.h"
#include "engine/SpectrumAveraging.h"
#include "engine/catalogue/ParamCatalogue.h"

#include <cmath>
#include <vector>

namespace {

// A pulse of the line: the weights of the sequence at lags lag + 0, 1, 2, ... (Start is the first).
struct TPulse {
    // Lag and Start are sample offsets: sample i takes chip s(i - Lag - Start - j) for weight j of
    // Shape, and Gain scales the whole pulse.
    int32_t Lag;
    double Gain;
    std::vector<double> Shape;
    // With Start -1 for SharpShape and -2 for OpenEndShape, the largest weight lands exactly on
    // Lag.
    int32_t Start;
};

// The direct pulse through the generator's output path, and the slower pulse back from an open end:
// a fast rise and a long tail.
const std::vector<double> SharpShape = {0.25, 0.5, 0.25};
// The weights sum to 4.49, so an echo of gain 0.3 peaks at 0.3 * 4.49 * 3000 = 4041 codes; with
// the direct pulse this stays inside int16.
const std::vector<double> OpenEndShape = {0.2, 0.6, 1, 0.75, 0.55, 0.4, 0.3, 0.22, 0.16, 0.12, 0.09, 0.06, 0.04};

class PrbsMeasurement : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // At 1.25 kHz a step, a 2048-sample block gives 1024 bins up to 1280 kHz; tests that call
        // Meter overwrite this.
        Settings.SpectrumStep = Settings.PresentationStep = 1.25f;
        Settings.Lmin = -60;
        Settings.MinSnr = 0;
        Settings.AveragingInterval = 0;
        // State 2 is the one with which the line analysis runs; the test below shows that state 1
        // gives no analysis.
        Settings.Rnd.State = 2;
        // The expected results use this value directly: line length = delay * 200 and
        // CableLengthKm = delay * 0.2.
        Settings.CableVelocity = 200;
        Settings.AfcRef = 0;
        // The Prbs result slots read through ResultValue need the parameter catalogue built first.
        BuildParamCatalogue();
        ResetAveragingClock();
        SignalKind = 0;
        PrbsTailModel = {};
        // Empty references count as missing, so only tests that set them get the per-km
        // capacitance and resistance.
        LastCapacitance102 = {};
        LastLoopResistance = {};
    }

    void Meter(float maxFrequency) {
        // Example: maxFrequency 1024 gives a sample rate of 2560, a step of 1.25 and BandF0 2.5;
        // maxFrequency 64 gives 160, 0.078125 and 0.15625.
        Settings.MaxFrequency = maxFrequency;
        Settings.SampleRate = 2.5f * maxFrequency;
        Settings.SpectrumStep = Settings.PresentationStep = Settings.SampleRate / 2048;
        Settings.BandF0 = Settings.SampleRate / 1024;
        Settings.BandF1 = maxFrequency;
    }

    // The generator's sequence (x^10 + x^7 + 1, two samples a chip) through the given pulses.
    void SetBlock(const std::vector<TPulse> &pulses) {
        // Built once for all tests: the register starts all ones, and each step shifts in the XOR
        // of bits 6 and 9 as the next chip, mapped to +1 or -1.
        static const std::vector<int> chips = [] {
            std::vector<int> c;
            uint32_t state = 0x3ff;
            for (int k = 0; k < 1023; ++k) {
                const uint32_t bit = ((state >> 6) ^ (state >> 9)) & 1;
                state = ((state << 1) | bit) & 0x3ff;
                c.push_back(bit ? 1 : -1);
            }
            return c;
        }();
        // The sequence repeats every 2046 samples at two samples a chip. The double modulo keeps
        // negative k in range: k = -1 gives 2045, which is chip 1022.
        const auto s = [](int32_t k) { return chips[((k % 2046) + 2046) % 2046 / 2]; };
        for (int32_t i = 0; i < 2048; ++i) {
            double x = 0;
            for (const TPulse &p : pulses)
                for (size_t j = 0; j < p.Shape.size(); ++j)
                    x += 3000 * p.Gain * p.Shape[j] * s(i - p.Lag - p.Start - int32_t(j));
            EngineBuffers.AdcSampleBuffer[i] = static_cast<int16_t>(std::lround(x));
        }
    }

    // A settling block, then one measured block.
    void Measure() {
        for (int k = 0; k < 2; ++k) {
            // NowStamp counts days, so blocks are 0.05 s apart. Because blocks keeps counting
            // across calls within a test, the time always moves forward.
            NowStamp = 45000 + (++blocks) * 0.05 / 86400;
            ProcessBlock();
        }
        // Kind 4 is the parameter table that holds the Prbs rows; the result checks below depend
        // on the block being recognised as it.
        ASSERT_EQ(SignalKind, 4);
    }

    std::vector<TPulse> LineWithOpenEnd(int32_t lag = 300, double gain = 0.3) {
        // A direct pulse at lag 0, plus an echo of gain 0.3 from the open end 300 samples later.
        return {{0, 1, SharpShape, -1}, {lag, gain, OpenEndShape, -2}};
    }

    // Counts blocks over the whole test; it is reset only where a test needs the same stamps
    // again.
    int blocks = 0;
};

TEST_F(PrbsMeasurement, FourWireTypesKeepTheDirectPulseAtItsLagBehindThePathDelay) {
    struct Case {
        int16_t type;
        float maxFrequency;
        int32_t lag;
        int32_t index; // of the direct pulse in the reflectogram
    };
    // For types 0 and 8 the pulse sits at 31 whatever its lag. For types 5 and 9 it sits at 31 +
    // lag minus the rounded path delay, e.g. 31 + 100 - 52 = 79, and at maxFrequency 64 it sits at
    // 31 + 700 - 586 = 145.
    const Case cases[] = {
        {0, 1024, 100, 31},         // two-wire: the strongest pulse at 31
        {8, 1024, 100, 31},         //
        {5, 1024, 100, 31 + 100 - 52}, // balanced path delay 52.0304 steps
        {9, 1024, 100, 31 + 100 - 52}, // coaxial column: 51.9695
        {9, 64, 700, 31 + 700 - 586},  // below 128 kHz the coaxial type takes the balanced delay 586.17
    };
    for (const Case &c : cases) {
        Settings.ConnectionType = c.type;
        Meter(c.maxFrequency);
        SetBlock({{c.lag, 1, SharpShape, -1}});
        Measure();
        EXPECT_EQ(EchoPeaks.Position[0], c.index) << "type " << c.type << " at " << c.maxFrequency;
    }
}

TEST_F(PrbsMeasurement, TailModelAdaptsOnlyInTypes3And5AboveA640SampleRate) {
    struct Case {
        int16_t type;
        float maxFrequency;
        bool adapts;
    };
    // maxFrequency 1024 gives a sample rate of 2560 and 256 gives 640, so type 3 at 256 shows that
    // a rate of 640 is not enough.
    const Case cases[] = {{3, 1024, true}, {5, 1024, true}, {0, 1024, false}, {8, 1024, false}, {3, 256, false}};
    for (const Case &c : cases) {
        Settings.ConnectionType = c.type;
        Meter(c.maxFrequency);
        SetBlock({{60, 1, SharpShape, -1}});
        // Cleared per case, so the counter reflects only this case's Measure.
        PrbsTailModel = {};
        Measure();
        // Every pass of a restarted average begins the adaptation afresh and counts itself.
        EXPECT_EQ(PrbsTailModel.PassCounter, c.adapts ? 1 : 0) << "type " << c.type << " at " << c.maxFrequency;
    }
}

TEST_F(PrbsMeasurement, LineAnalysisRunsOnlyForTypes3And8WithTheRndGeneratorRunning) {
    struct Case {
        int16_t type;
        int32_t rndState;
        bool analysed;
        bool cable; // the cable fit and the per-km values beyond attenuation: type 3 only
    };
    // Type 8 gets the delay and attenuation but not the cable fit; RND state 1 and type 0 get
    // nothing.
    const Case cases[] = {{3, 2, true, true}, {8, 2, true, false}, {3, 1, false, false}, {0, 2, false, false}};
    for (const Case &c : cases) {
        Settings.ConnectionType = c.type;
        Settings.Rnd.State = c.rndState;
        SetBlock(LineWithOpenEnd());
        // The block stamps lie at most a fraction of a second after 45000, so this reference is
        // fresh in every case. LastLoopResistance stays cleared.
        LastCapacitance102 = {100, 45000};
        Measure();
        const std::string what = "type " + std::to_string(c.type) + ", RND state " + std::to_string(c.rndState);
        EXPECT_EQ(ResultValue(SlotPrbsOpenEndDelay) != NoValue, c.analysed) << what;
        EXPECT_EQ(ResultValue(SlotPrbsAttenuation300) != NoValue, c.analysed) << what;
        EXPECT_EQ(ResultValue(SlotPrbsWireDiameter) != NoValue, c.cable) << what;
        EXPECT_EQ(ResultValue(SlotPrbsCapacitancePerKm) != NoValue, c.cable) << what;
    }
}

TEST_F(PrbsMeasurement, OpenEndGivesDelayLengthAndPerKmValuesFromFreshReferencesOnly) {
    Settings.ConnectionType = 3;
    SetBlock(LineWithOpenEnd());
    // The stamp of the second, measured block once blocks is reset to 0.
    const double now = 45000 + 2 * 0.05 / 86400;
    struct Case {
        double ageSeconds;
        bool fresh;
    };
    for (const Case c : {Case{200, true}, Case{400, false}}) {
        // An age of 200 s still counts as fresh and 400 s does not; both references age together.
        LastCapacitance102 = {100, now - c.ageSeconds / 86400};
        LastLoopResistance = {50, now - c.ageSeconds / 86400};
        blocks = 0;
        // Resetting blocks and the averaging clock makes every case measure at the same stamps, so
        // now matches.
        ResetAveragingClock();
        Measure();
        EXPECT_EQ(ResultValue(SlotPrbsCapacitancePerKm) != NoValue, c.fresh) << c.ageSeconds << " s";
        EXPECT_EQ(ResultValue(SlotPrbsResistancePerKm) != NoValue, c.fresh) << c.ageSeconds << " s";
    }
    const float delay = ResultValue(SlotPrbsOpenEndDelay);
    // A 300-sample lag at 2560 samples a millisecond gives 117.19, in microseconds.
    EXPECT_NEAR(delay, 300 * 1000.0 / 2560, 0.5);
    // 117.19 * 200 = 23437.5, and CableLengthKm is 117.19 * 0.2 = 23.44.
    EXPECT_NEAR(ResultValue(SlotPrbsLineLength), delay * 200, 1e-2);
    EXPECT_NEAR(CableLengthKm, delay * 0.2, 1e-4);
    const float perKm = ResultValue(SlotPrbsAttenuationPerKm);
    // The attenuation per km is the Attenuation300 result divided by the length in km.
    EXPECT_NEAR(perKm, ResultValue(SlotPrbsAttenuation300) / CableLengthKm, 1e-3);
}

TEST_F(PrbsMeasurement, NothingIsDividedByALengthOfZero) {
    Settings.ConnectionType = 3;
    // Velocity 0 makes the length 0 while the delay is still found.
    Settings.CableVelocity = 0;
    SetBlock(LineWithOpenEnd());
    // Both references carry the measured block's own stamp, so freshness is not what leaves the
    // per-km slots empty.
    LastCapacitance102 = LastLoopResistance = {100, 45000 + 2 * 0.05 / 86400};
    Measure();
    EXPECT_NE(ResultValue(SlotPrbsOpenEndDelay), NoValue);
    EXPECT_EQ(ResultValue(SlotPrbsLineLength), 0);
    for (ResultSlot slot : {SlotPrbsAttenuationPerKm, SlotPrbsWireDiameter, SlotPrbsCapacitancePerKm,
                            SlotPrbsResistancePerKm})
        EXPECT_EQ(ResultValue(slot), NoValue) << slot;
}

TEST_F(PrbsMeasurement, EchoTableIsSortedOnlyAfterTheLineAnalysisTookTheStrongestEchoAsTheOpenEnd) {
    Settings.ConnectionType = 3;
    // The open end lies beyond a weaker echo; the stronger is found first.
    SetBlock({{0, 1, SharpShape, -1}, {150, 0.1, OpenEndShape, -2}, {400, 0.3, OpenEndShape, -2}});
    // The echo of gain 0.3 at 400 is found before the one of gain 0.1 at 150, so EchoPeaks keeps
    // strength order.
    Measure();
    ASSERT_EQ(EchoPeaks.Position[1], 31 + 400);
    ASSERT_EQ(EchoPeaks.Position[2], 31 + 150);
    const TReflectionTable &t = ReflectionTable;
    // The reflection table, by contrast, is in distance order: the echo at 150 comes before the
    // one at 400.
    EXPECT_LT(t.Distance[1], t.Distance[2]);
    // The open-end delay equals the 400-sample echo's delay, which after sorting sits at index 2:
    // the line analysis took the strongest echo before the table was reordered.
    EXPECT_NEAR(ResultValue(SlotPrbsOpenEndDelay), t.Delay[2], 1e-4);
}

TEST_F(PrbsMeasurement, ReflectionSpectrumOfAFlatWindowHasNoPointsAndLeavesThePublishedSpectrum) {
    ClearReflectograms();
    float *percent = EngineBuffers.Reflectograms[ReflectogramPercent];
    // A flat 5 % window around peak 0, which spans Position - Left .. Position + Right = 98 ..
    // 103.
    std::fill(percent, percent + 1023, 5.0f);
    ReflectionTable.Delay[0] = 0;
    ReflectionTable.Percent[0] = 100;
    ReflectionTable.Level[0] = 70;
    EchoPeaks.Position[0] = 100;
    EchoPeaks.Left[0] = 2;
    EchoPeaks.Right[0] = 3;
    // Both spectrum buffers are filled with 7 so the loop at the end can show that
    // ReflectionSpectrum does not write to them.
    std::fill(EngineBuffers.PowerSpectrum, EngineBuffers.PowerSpectrum + 1024, 7.0f);
    std::fill(EngineBuffers.ComplexSpectrum, EngineBuffers.ComplexSpectrum + 2048, 7.0f);
    float f[MaxReflectionSpectrumPoints], l[MaxReflectionSpectrumPoints];
    int32_t first = 0, last = 0;
    // Without a rise over the window, no spectrum points are returned.
    EXPECT_EQ(ReflectionSpectrum(0, f, l, first, last), 0);
    percent[100] = 80;
    percent[101] = 40;
    EXPECT_GT(ReflectionSpectrum(0, f, l, first, last), 0);
    EXPECT_LE(first, 100);
    // The returned range covers at least the peak up to Position + Right = 103.
    EXPECT_GE(last, 103);
    for (int32_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(EngineBuffers.PowerSpectrum[i], 7.0f) << i;
        ASSERT_EQ(EngineBuffers.ComplexSpectrum[2 * i], 7.0f) << i;
    }
}

} // namespace
