/*
 * Tests the selective impedance calculations, first one at a time and then over whole passes.
 * MirvakImpedance writes a work record straight into MirvakWorkArrays through Points, calls a
 * single calculation and reads the result slots or arrays. MirvakLineRun sets up a 600 Ohm
 * generator and a three-point plan. It feeds one result item per plan frequency through
 * AddSstResult and ProcessMirvakResult, as a run would, after Holder for each sub-mode. Its tests
 * depend on the order of their passes: the open line's pass must come before the shorted line's.
 */
#include "selective/LineParameters.h"
#include "selective/MirvakGraphSources.h"
#include "selective/MirvakImpedance.h"
#include "selective/MirvakImpedancePhaseTable.h"
#include "selective/SstResultProcessing.h"

#include "engine/ResultSlots.h"
#include "platform/NoValue.h"

#include "SelectiveFixture.h"

#include <map>
#include <vector>

namespace {

class MirvakImpedance : public SelectiveTest {
protected:
    // A work record of the given points with R and C as given (NoValue where absent), a full pass.
    void Points(std::vector<float> freq, std::vector<float> r, std::vector<float> c = {}) {
        // Every line array not given is set to NoValue at each point, so a calculation sees only
        // the R and C written here.
        TMirvakWorkArrays &w = MirvakWorkArrays;
        const int32_t n = int32_t(freq.size());
        // The point count equals the planned count, which makes the record a full pass.
        w.PointCount = w.PlanPoints = n;
        w.PointFreq = freq;
        w.R = r.empty() ? std::vector<float>(freq.size(), NoValue) : r;
        w.C = c.empty() ? std::vector<float>(freq.size(), NoValue) : c;
        for (std::vector<float> *a : {&w.LinePhase, &w.LineVelocity, &w.ZOpenRe, &w.ZOpenIm, &w.ZShortRe,
                                      &w.ZShortIm, &w.LineAtt, &w.LineZMod, &w.LineZPhase})
            a->assign(freq.size(), NoValue);
    }
};

TEST_F(MirvakImpedance, CapacitanceAtOneKilohertzTwenty) {
    Points({1.02f}, {}, {55});
    // A single point at 1.02 kHz gives its own capacitance, 55.
    MirvakCapacitance102();
    EXPECT_FLOAT_EQ(ResultValue(SlotMirvakCapacitance102), 55);
    Points({1.05f}, {}, {55});
    // A single point at 1.05 kHz gives NoValue.
    MirvakCapacitance102();
    EXPECT_EQ(ResultValue(SlotMirvakCapacitance102), NoValue);
    Points({0.5f, 1, 2, 4}, {}, {40, 50, 60, 70});
    MirvakCapacitance102();
    // 50.2 is what a straight line from 50 at 1 kHz to 60 at 2 kHz gives at 1.02 kHz.
    EXPECT_NEAR(ResultValue(SlotMirvakCapacitance102), 50.2, 1e-4);
}

TEST_F(MirvakImpedance, DcResistanceExtrapolatesToZeroHertz) {
    struct Case {
        std::vector<float> f, r;
        float dc;
    };
    // For two points the expected values follow a straight line through them to 0 kHz. 10 and 12
    // Ohm at 1 and 3 kHz rise 1 per kHz, so 10 - 1 = 9. With 30.5 the rise is 10.25 per kHz,
    // giving -0.25. With 34 it is 12 per kHz, giving -2. A single point gives its own value.
    const Case cases[] = {
        {{1, 3}, {10, 12}, 9},
        {{1, 3}, {10, 30.5f}, 0},       // -0.25 Ohm shows 0
        {{1, 3}, {10, 34}, NoValue},    // -2 Ohm shows nothing
        {{2}, {17}, 17},
        {{1, 2, 3}, {10, 11, 13}, 10},  // s1 = 1, s2 = 2: s = 0
    };
    for (const Case &c : cases) {
        Points(c.f, c.r);
        MirvakDcResistance();
        // The last resistance labels a failing case.
        EXPECT_FLOAT_EQ(ResultValue(SlotMirvakResistance), c.dc) << c.r.back();
    }
}

TEST_F(MirvakImpedance, WidelySpacedPointsGiveNoVelocity) {
    Points({1, 21, 41}, {});
    MirvakWorkArrays.LinePhase = {0.1f, 0.2f, 0.3f};
    // Both the phase and the velocity must come back as NoValue at every point.
    LineVelocityFromPhase();
    for (float v : MirvakWorkArrays.LinePhase)
        EXPECT_EQ(v, NoValue);
    for (float v : MirvakWorkArrays.LineVelocity)
        EXPECT_EQ(v, NoValue);
}

TEST_F(MirvakImpedance, AZeroCableLengthCountsAsOneMetre) {
    settings.Mirvak.CableLength = 0;
    EXPECT_FLOAT_EQ(MirvakCableKm(), 0.001f);
}

TEST_F(MirvakImpedance, PhaseCorrectionGivesTheKnownPoints) {
    struct Case {
        int type;
        float fs;
        int index;
        float f, degrees;
    };
    // Two rows differ only in frequency and sample rate: 2048 kHz at 5120 gives 139.889, and 1024
    // kHz at the same rate expects half of that. Type 8, index 3 and sample rate 2500 each expect
    // 0.
    const Case cases[] = {
        {3, 2560, 0, 0.04f, 2.499f},    {3, 2560, 1, 0.04f, 2.426f},    {3, 2560, 2, 0.04f, 2.493f},
        {3, 2560, 0, 1024, -3.998f},    {3, 2560, 1, 1024, -12.834f},   {3, 2560, 2, 1024, -2.386f},
        {3, 5120, 0, 2048, 139.889f},   {3, 5120, 1, 2048, 124.206f},   {3, 5120, 2, 2048, 142.36f},
        {3, 5120, 0, 1024, 139.889f / 2}, {8, 2560, 0, 100, 0},         {3, 2560, 3, 100, 0},
        {3, 2500, 0, 100, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(MirvakPhaseCorrection(c.type, c.fs, c.index, c.f), c.degrees, 1e-3) << c.type << " " << c.f;
}

} // namespace

namespace {

class MirvakLineRun : public SelectiveTest {
protected:
    void SetUp() override {
        // Connection type 3, a 600 Ohm generator, a 500 m cable and a plan of 10, 20 and 30 kHz.
        SelectiveTest::SetUp();
        settings.ConnectionType = 3;
        settings.GenImpedance = 600;
        settings.Mirvak.DeviceSubMode = 1;
        settings.Mirvak.CableLength = 500;
        PresetList({10, 20, 30});
    }
    // One pass of the plan in a sub-mode, an item per point; `without` leaves that frequency out.
    void Pass(int subMode, double re, double im, double without = 0) {
        settings.Mirvak.SubMode = int8_t(subMode);
        // Holder is called once per pass, before its items, whenever the sub-mode is set.
        Holder();
        PassItems(re, im, without);
    }
    void PassItems(double re, double im, double without = 0) {
        for (double f : Plan())
            if (f != without) {
                // Each value depends on the frequency, so points cannot be mistaken for one
                // another. At 20 kHz with re 3000 and im -9000 the item is {60000, -10000}.
                SstResultItem = {re * f, im - 50 * f, FreqCode(f), 1};
                AddSstResult(SstParam, SstResultItem);
                ProcessMirvakResult(1);
            }
    }
    std::vector<double> Plan() const {
        // Every stored row is taken in order, checked or not.
        std::vector<double> plan;
        for (int i = 0; i < settings.Mirvak.SetCount; ++i)
            plan.push_back(settings.Mirvak.Set[i].Value);
        return plan;
    }
};

// The open line first, then the shorted one: the line parameters come with the second pass, and the open
// line's curve survives the reset between the passes.
TEST_F(MirvakLineRun, TheLineStepRunsOnceBothLinesAreMeasured) {
    Pass(7, 3000, -9000);
    EXPECT_EQ(MirvakZOpenValid, 1);
    EXPECT_EQ(MirvakZShortValid, 0);
    ASSERT_EQ(MirvakWorkArrays.PointCount, 3);
    EXPECT_EQ(MirvakWorkArrays.LineAtt[0], NoValue);
    // The open line's value at 20 kHz, compared bit for bit after the shorted pass.
    const float openAt20 = MirvakWorkArrays.ZOpenRe[1];
    EXPECT_NE(openAt20, NoValue);
    Pass(8, 300, 100);
    EXPECT_EQ(MirvakZShortValid, 1);
    EXPECT_EQ(MirvakWorkArrays.ZOpenRe[1], openAt20);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NE(MirvakWorkArrays.LineAtt[std::size_t(j)], NoValue) << j;
        EXPECT_NE(MirvakWorkArrays.LineZMod[std::size_t(j)], NoValue) << j;
    }
    const auto curve = MirvakGraphCurve(35);
    ASSERT_TRUE(curve.has_value());
    EXPECT_EQ(curve->Count, 3);
    // The curve points into LineZMod's own storage; it does not hold a copy.
    EXPECT_EQ(curve->Y, MirvakWorkArrays.LineZMod.data());
    EXPECT_FLOAT_EQ(curve->X[2], 30);
}

// The impedance calibrations (open ends, known load) and the open line's trace are kept by plan point: a
// pass that leaves one point out, at each place of the plan in turn, reads at every point it measured what
// a whole pass reads there, its own frequency's calibration applied.
TEST_F(MirvakLineRun, APointLeftOutShiftsNoOtherPointsCalibration) {
    PresetList({10, 20, 30, 40});
    // Called after Holder in each pass, so these per-point values are the ones the pass applies.
    // They differ at every point, so a calibration read at the wrong index changes the result.
    const auto calibrate = [] {
        TMirvakWorkArrays &w = MirvakWorkArrays;
        w.CalOpenRe = {1.0f, 1.1f, 0.8f, 1.3f};
        w.CalOpenIm = {0.0f, 0.1f, -0.2f, 0.3f};
        w.CalLoadRe = {1.0f, 0.9f, 1.2f, 0.7f};
        w.CalLoadIm = {0.0f, -0.1f, 0.2f, -0.3f};
    };
    Pass(7, 3000, -9000); // the open line's trace, kept for the shorted line's passes
    ASSERT_EQ(MirvakZOpenValid, 1);
    const struct {
        int subMode;
        bool calibrated;
        std::vector<const std::vector<float> *> arrays;
    } cases[] = {
        {3, true, {&MirvakWorkArrays.R, &MirvakWorkArrays.X}},
        {8, false, {&MirvakWorkArrays.LineAtt, &MirvakWorkArrays.LineZMod, &MirvakWorkArrays.LineZPhase}},
    };
    for (const auto &c : cases) {
        const auto pass = [&](double without) {
            settings.Mirvak.SubMode = int8_t(c.subMode);
            Holder();
            if (c.calibrated)
                calibrate();
            PassItems(300, 100, without);
            const TMirvakWorkArrays &w = MirvakWorkArrays;
            // Keyed by frequency, so a pass with a point left out is compared with the whole pass
            // by frequency, not by array index.
            std::map<float, std::vector<float>> values;
            for (int j = 0; j < w.PointCount; ++j)
                for (const std::vector<float> *a : c.arrays)
                    values[w.PointFreq[std::size_t(j)]].push_back((*a)[std::size_t(j)]);
            return values;
        };
        const auto whole = pass(0);
        ASSERT_EQ(whole.size(), 4u) << c.subMode;
        for (const auto &[f, v] : whole)
            for (float x : v)
                ASSERT_NE(x, NoValue) << c.subMode << ": " << f << " kHz";
        for (double out : Plan()) {
            auto expected = whole;
            // The whole pass without the left-out frequency is what the shorter pass must read.
            expected.erase(float(out));
            EXPECT_EQ(pass(out), expected) << "sub-mode " << c.subMode << " without " << out << " kHz";
        }
    }
}

TEST_F(MirvakLineRun, AnUnlistedGeneratorImpedanceGivesLevelsOnly) {
    // 50 Ohm is a generator impedance that gives levels but no impedance, as the expectations
    // below show.
    settings.GenImpedance = 50;
    Pass(3, 3000, -9000);
    EXPECT_EQ(MirvakWorkArrays.PointCount, 3); // the plan's points, none measured as an impedance
    EXPECT_EQ(MirvakWorkArrays.R[0], NoValue);
    EXPECT_NE(ResultValue(SlotMirvakLevel), NoValue);
    // Once the holder is deleted, there is no curve to draw.
    DeleteSstParam();
    EXPECT_FALSE(MirvakGraphCurve(21).has_value()); // no holder: nothing to draw
}

} // namespace
