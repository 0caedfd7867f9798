#include "SelectiveRig.h"

#include "engine/GeneratorSynthesis.h"
#include "link/Library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>

namespace {

constexpr std::uint32_t Unit = 167772; // 2^32 / 25600 truncated: one band of 0.1 kHz at 2560 kHz

double Power(const SstEvent &e) {
    return e.Re * e.Re + e.Im * e.Im;
}

// A run of the sub-mode over the plan, one pass unless the options say continuous (0x04), the selective
// generator at `level` dBm0.
void RunSelective(SelectiveRig &rig, int subMode, const std::vector<double> &plan, bool generator,
                  std::int32_t options = 0, float level = -10) {
    MirvakBlock &m = rig.settings.Mirvak;
    m.RunActive = 1;
    m.B = 0.1f;
    m.SubMode = std::int8_t(subMode);
    m.SinOn = generator;
    m.SinLevel = level;
    m.Options = options;
    rig.SetPlan(plan);
    ASSERT_TRUE(R9_setSST());
}

class SelectiveFirmware : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rig.status, 0); }
    void TearDown() override { EXPECT_TRUE(rig.Violations().empty()); }

    void Run(int subMode, const std::vector<double> &plan, bool generator, std::int32_t options = 0) {
        RunSelective(rig, subMode, plan, generator, options);
    }

    SelectiveRig rig;
};

TEST_F(SelectiveFirmware, AfcPointsGiveTheirThreeBandsAndThenTheEnd) {
    const std::vector<double> plan = {10, 20, 30};
    Run(0, plan, true);
    ASSERT_TRUE(rig.WaitForEnd(2));
    ASSERT_EQ(rig.events.size(), 10u);
    for (std::size_t p = 0; p < plan.size(); ++p) {
        const SstEvent *group = &rig.events[3 * p];
        const std::uint32_t word = SelectiveRig::Word(plan[p]);
        EXPECT_EQ(group[0].dP, word);
        EXPECT_EQ(group[1].dP, word - Unit);
        EXPECT_EQ(group[2].dP, word + Unit);
        EXPECT_EQ(group[0].T, 0u) << "only a point's last item is time-stamped";
        EXPECT_EQ(group[1].T, 0u);
        EXPECT_NE(group[2].T, 0u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(group[i].SstEnd, 0);
        // The tone sits in the middle band; the Hann window hands each neighbour a quarter of its power.
        EXPECT_NEAR(Power(group[1]) / Power(group[0]), 0.25, 0.01);
        EXPECT_NEAR(Power(group[2]) / Power(group[0]), 0.25, 0.01);
    }
    const SstEvent &end = rig.events.back();
    EXPECT_EQ(end.SstEnd, 2);
    EXPECT_EQ(end.dP, 0u) << "the end item has no frequency, so that the holder takes no point from it";
    EXPECT_NE(end.T, 0u);
    EXPECT_GE(end.T, rig.events[8].T);
}

TEST_F(SelectiveFirmware, WithoutTheGeneratorTheBandsHoldOnlyTheLineNoise) {
    Run(0, {10}, false);
    ASSERT_TRUE(rig.WaitForEnd(2));
    ASSERT_EQ(rig.events.size(), 4u);
    SelectiveRig withTone;
    ASSERT_EQ(withTone.status, 0);
    MirvakBlock &m = withTone.settings.Mirvak;
    m = rig.settings.Mirvak;
    m.SinOn = 1;
    withTone.SetPlan({10});
    ASSERT_TRUE(R9_setSST());
    ASSERT_TRUE(withTone.WaitForEnd(2));
    ASSERT_EQ(withTone.events.size(), 4u);
    EXPECT_GT(Power(rig.events[0]), 0) << "noise, not silence";
    EXPECT_LT(10 * std::log10(Power(rig.events[0]) / Power(withTone.events[0])), -60);
}

TEST_F(SelectiveFirmware, ScanSendsEveryBandAndThenTheEnd) {
    rig.settings.Sin.F1 = 10;
    rig.settings.Sin.Level = -10;
    ASSERT_TRUE(G9_setSinSst());
    Run(1, {9, 11}, true);
    ASSERT_TRUE(rig.WaitForEnd(2));
    ASSERT_EQ(rig.events.size(), 22u) << "21 bands of 0.1 kHz from 9 to 11 kHz, then the end";
    std::size_t peak = 0;
    for (std::size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(rig.events[i].dP, SelectiveRig::Word(9) + Unit * std::uint32_t(i));
        EXPECT_NE(rig.events[i].T, 0u) << "every band is a point of its own";
        EXPECT_EQ(rig.events[i].SstEnd, 0);
        if (Power(rig.events[i]) > Power(rig.events[peak]))
            peak = i;
    }
    EXPECT_EQ(peak, 10u) << "the sine at 10 kHz";
    EXPECT_EQ(rig.events.back().SstEnd, 2);
}

// The selective generator's tones stand at their levels behind the output stage their codes chose: the AFC's own
// tone (its level words in the set-up) and the scan's sine (the ordinary generator's command) read 25 dB apart at
// -10 and -35 dBm0, on either side of the level (-27.9 dBm0 at 600 Ohm) below which the code is raised 30 dB for
// the stage to take back out.
TEST_F(SelectiveFirmware, TheSelectiveTonesStandAtTheirLevelsOnEitherSideOfTheRaisedStage) {
    const auto afcPower = [&](float level) {
        rig.events.clear();
        RunSelective(rig, 0, {10}, true, 0, level);
        EXPECT_TRUE(rig.WaitForEnd(2));
        return rig.events.empty() ? 0.0 : Power(rig.events[0]);
    };
    const auto scanPower = [&](float level) {
        rig.events.clear();
        rig.settings.Sin.F1 = 10;
        rig.settings.Sin.Level = level;
        EXPECT_TRUE(G9_setSinSst());
        RunSelective(rig, 1, {9, 11}, true, 0, level);
        EXPECT_TRUE(rig.WaitForEnd(2));
        double peak = 0;
        for (const SstEvent &e : rig.events)
            peak = std::max(peak, Power(e));
        return peak;
    };
    for (const auto &[name, power] : {std::pair{"AFC", std::function<double(float)>(afcPower)},
                                      std::pair{"scan", std::function<double(float)>(scanPower)}}) {
        const double high = power(-10);
        const int16_t highStage = GenRangeStep;
        const double low = power(-35);
        EXPECT_EQ(highStage, 0) << name;
        EXPECT_EQ(GenRangeStep, 1) << name;
        EXPECT_NEAR(10 * std::log10(high / low), 25, 0.05) << name;
    }
}

// Monitoring measures two bands either side of each point; with the meter's spectrum shift inverted every
// band lies mirrored below the shift, and the end item carries the image of no frequency.
TEST_F(SelectiveFirmware, MonitoringWithAnInverseShiftMirrorsItsFiveBands) {
    rig.settings.Mirvak.FcM = 100;
    Run(2, {10}, false, 0x01); // meter shift on, inverse
    ASSERT_TRUE(rig.WaitForEnd(2));
    ASSERT_EQ(rig.events.size(), 6u);
    const std::uint32_t shift = SelectiveRig::Word(100), word = SelectiveRig::Word(10);
    const std::vector<SstEvent> &pass = rig.events;
    const std::int64_t offsets[] = {0, -2, -1, 2, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pass[std::size_t(i)].dP, shift - (word + std::uint32_t(offsets[i]) * Unit));
        EXPECT_EQ(pass[std::size_t(i)].T != 0, i == 4);
    }
    EXPECT_EQ(pass[5].SstEnd, 2);
    EXPECT_EQ(pass[5].dP, shift);
}

TEST_F(SelectiveFirmware, ImpedancePointsGiveOneItemEach) {
    Run(3, {1, 4, 16}, true);
    ASSERT_TRUE(rig.WaitForEnd(2));
    ASSERT_EQ(rig.events.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(rig.events[i].T, 0u);
    EXPECT_EQ(rig.events[1].dP, SelectiveRig::Word(4));
}

TEST_F(SelectiveFirmware, AnEmptySetupGetsTheStopReport) {
    Run(0, {}, true);
    ASSERT_TRUE(rig.WaitForStop());
    rig.settings.Mirvak.RunActive = 0;
    ASSERT_TRUE(R9_setSST());
    ASSERT_TRUE(WaitUntil([&] { return rig.stops == 2; }));
    EXPECT_TRUE(rig.events.empty());
}

TEST_F(SelectiveFirmware, AStopEndsAContinuousRun) {
    Run(0, {10, 20}, true, 0x04);
    ASSERT_TRUE(rig.WaitForEnd(2));
    ASSERT_TRUE(WaitUntil([&] { return rig.events.size() > 7; })) << "a continuous run goes on by itself";
    rig.settings.Mirvak.RunActive = 0;
    ASSERT_TRUE(R9_setSST());
    ASSERT_TRUE(rig.WaitForStop());
    const std::size_t seen = rig.events.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WaitUntil([] { return false; }, 0.1);
    EXPECT_EQ(rig.events.size(), seen) << "nothing after the stop report";
}

// Sample blocks go out beside a run. Through the link's own reading every item of the pass arrives, in
// order, among the blocks' frames, and each point is measured once, after the one before it. Whether a
// point had to be started over depends on how soon this machine lets the reader and the simulated program
// run, so it is not asserted; how a block waiting in the output counts against its bound is shown on the
// simulated program alone, with a reader that stops (SimSelectiveOutput).
TEST(SelectiveFirmwareBlocks, APassBesideFlowingSampleBlocksArrivesWhole) {
    // The program drops sample blocks while a run is on; they still cross the link, where they are counted.
    std::atomic<int> blocksDuringRun = 0;
    std::atomic<bool> runUnderWay = false;
    SimConfig config;
    config.dsp.blockSize = 2048;
    SelectiveRig rig(true, config);
    ASSERT_EQ(rig.status, 0);
    const auto filtering = rig.rig.Port.DropFromInstrument([&](const SimFrame &frame) {
        blocksDuringRun += !frame.control && frame.type == 4 && frame.payload.size() >= 6 && runUnderWay &&
                           (frame.payload[4] | frame.payload[5] << 8) == 2048;
        return false;
    });
    rig.link.OnSstRez = [&](TDspIo9 *, double re, double im, std::uint32_t dP, std::uint32_t T, std::int16_t ovr,
                            std::int16_t end) {
        runUnderWay = runUnderWay && end == 0;
        rig.events.push_back({re, im, dP, T, ovr, end});
    };
    const std::vector<double> plan = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    runUnderWay = true;
    ASSERT_NO_FATAL_FAILURE(RunSelective(rig, 0, plan, true));
    ASSERT_TRUE(rig.WaitForEnd(2, 120));
    EXPECT_GT(blocksDuringRun, 0) << "blocks crossed the link from the set-up to the pass's end";
    const std::vector<SimSstWindow> windows = rig.Windows();
    ASSERT_EQ(windows.size(), plan.size());
    for (std::size_t i = 1; i < windows.size(); ++i)
        EXPECT_GE(windows[i].first, windows[i - 1].first + std::uint64_t(windows[i - 1].length))
            << "point " << i << " overlaps the one before it";
    ASSERT_EQ(rig.events.size(), 3 * plan.size() + 1);
    for (std::size_t p = 0; p < plan.size(); ++p)
        EXPECT_EQ(rig.events[3 * p].dP, SelectiveRig::Word(plan[p])) << "point " << p;
    EXPECT_TRUE(rig.Violations().empty());
}

TEST(SelectiveFirmwareFile, TheOrdinaryProgramMeasuresNoPlan) {
    SelectiveRig rig(false);
    ASSERT_EQ(rig.status, 0);
    rig.settings.Mirvak.RunActive = 1;
    rig.settings.Mirvak.B = 0.1f;
    rig.SetPlan({10});
    ASSERT_TRUE(R9_setSST());
    WaitUntil([] { return false; }, 0.3);
    EXPECT_TRUE(rig.events.empty());
    rig.settings.Mirvak.RunActive = 0;
    ASSERT_TRUE(R9_setSST());
    EXPECT_TRUE(rig.WaitForStop()) << "it still reports a stop";
}

} // namespace
