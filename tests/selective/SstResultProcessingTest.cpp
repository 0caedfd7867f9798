#include "selective/SstResultProcessing.h"
#include "selective/SstItemMath.h"
#include "selective/SstPeak.h"
#include "selective/SstSettingsSnapshot.h"
#include "selective/MirvakPassNote.h"

#include "engine/ResultSlots.h"
#include "platform/NoValue.h"

#include "SelectiveFixture.h"
#include "engine/WeightingCurveWrite.h"

#include <cmath>
#include <vector>

namespace {

using SstResults = SelectiveTest;

TEST_F(SstResults, PeakOffsetFollowsTheLargerNeighbour) {
    struct Case {
        float left, centre, right, offset;
    };
    const Case cases[] = {
        {0, 1, 0.5102f, 0.25f}, {0.5102f, 1, 0, -0.25f}, {0, 1, 0.2f, 0}, {0, 1, 1.2f, 0.5f}, {0.3f, 0, 0.1f, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(PeakOffsetByTable(c.left, c.centre, c.right, 2), 2 * c.offset, 2e-4) << c.left << " " << c.right;
}

TEST_F(SstResults, AveragingWeightGrowsWithTheTimeSinceTheLastUpdate) {
    PresetList({5, 10});
    settings.Mirvak.SubMode = 2;
    settings.Mirvak.DeviceSubMode = 5;
    Holder();
    settings.AveragingInterval = 10;
    EXPECT_EQ(MirvakAveragingWeight(1), 1.0f); // never updated before
    NowStamp += 9 / SecondsPerDay;
    EXPECT_NEAR(MirvakAveragingWeight(1), 9.0 / 13.5, 1e-4);
    EXPECT_EQ(MirvakAveragingWeight(1), 1.0f); // no time passed
    settings.AveragingInterval = 0;
    NowStamp += 1 / SecondsPerDay;
    EXPECT_EQ(MirvakAveragingWeight(1), 1.0f);
}

TEST_F(SstResults, PlanPointsCountDistinctCheckedRows) {
    PresetList({5, 5, 7});
    EXPECT_EQ(MirvakPlanPoints(), 2);
    settings.Mirvak.Set[2].Checked = 0;
    EXPECT_EQ(MirvakPlanPoints(), 1);
    settings.Mirvak.Flags = 1;
    settings.Mirvak.RangeN = 12;
    EXPECT_EQ(MirvakPlanPoints(), 12);
}

TEST_F(SstResults, SettingsChangesNameTheCalibrationToRepeat) {
    SnapshotMirvakSettings();
    EXPECT_EQ(MirvakSettingsChanged(), 0);
    settings.Mirvak.SubMode = 4;
    MirvakCalOpenValid = 1;
    EXPECT_EQ(MirvakSettingsChanged(), 3);
    settings.Mirvak.RunState = 3;
    EXPECT_EQ(MirvakSettingsChanged(), 0);
    settings.Mirvak.LoadOhm += 1;
    EXPECT_EQ(MirvakSettingsChanged(), 5);
    settings.Mirvak.AfcCalDb += 1;
    EXPECT_EQ(MirvakSettingsChanged(), 2);
    settings.Mirvak.B *= 2;
    EXPECT_EQ(MirvakSettingsChanged(), 1);
    Holder(); // a code-1 change clears every calibration at the reset
    EXPECT_EQ(MirvakCalOpenValid, 0);
}

class SstAfc : public SelectiveTest {
protected:
    void SetUp() override {
        SelectiveTest::SetUp();
        settings.ConnectionType = 2;
        settings.AfcRef = 0;
        settings.Mirvak.SubMode = 0;
        settings.Mirvak.DeviceSubMode = 3;
        PresetList({10, 20, 30});
        Holder();
    }
    // The three items of a point at f kHz with in-phase sums of amplitude a.
    void Point(double f, double a) {
        for (int i = 0; i < 3; ++i) {
            SstResultItem = {a, 0, FreqCode(f), i == 2 ? 1 : 0};
            AddSstResult(SstParam, SstResultItem);
            if (SstParam->CurrentBin >= 0 && SstParam->LastSlot >= 0)
                ProcessMirvakResult(SstResultItem.SstNotScan);
        }
    }
};

TEST_F(SstAfc, TheLeastAttenuatedPointIsZeroDecibels) {
    Point(10, 1000);
    Point(20, 100);
    Point(30, 10);
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    ASSERT_EQ(w.PointCount, 3);
    EXPECT_FLOAT_EQ(w.PointFreq[1], 20);
    EXPECT_NEAR(w.Afc[0], 0, 1e-4);
    EXPECT_NEAR(w.Afc[1], 20, 0.05); // a tenth of the amplitude; the passband differs little over 10 kHz
    EXPECT_NEAR(w.Afc[2], 40, 0.1);
    EXPECT_FLOAT_EQ(ResultValue(SlotMirvakFrequency), 30);
    EXPECT_FLOAT_EQ(MirvakSelectionFreq, 30);
}

TEST_F(SstAfc, TheCalibrationIsValidOnlyAfterEveryPlanPoint) {
    settings.Mirvak.SubMode = -1;
    settings.Mirvak.AfcCalDb = 6;
    Holder();
    Point(10, 1000);
    Point(20, 100);
    EXPECT_EQ(MirvakCalAfcValid, 0);
    Point(30, 10);
    EXPECT_EQ(MirvakCalAfcValid, 1);
    EXPECT_NEAR(MirvakWorkArrays.AfcCal[0] - MirvakWorkArrays.AfcCal[2], 40, 0.1); // from the raw curve
    settings.Mirvak.SubMode = 0;
    Holder(); // the calibration survives the reset of a run with unchanged settings
    EXPECT_EQ(MirvakCalAfcValid, 1);
    Point(10, 1000);
    Point(20, 1000);
    Point(30, 1000);
    // Equal sums through a calibration taken on falling sums: the corrected curve mirrors the calibration.
    EXPECT_NEAR(MirvakWorkArrays.Afc[2] - MirvakWorkArrays.Afc[0], -40, 0.1);
}

// A calibration over the whole plan, then a pass that leaves one point out, at each place of the plan in
// turn: every point it measured takes its own frequency's correction, so that the curve is the line's
// extra attenuation of that pass (0, 6, 12, 18 dB over the one of the calibration), relative to its
// least attenuated point measured. The calibration's steps differ from point to point, so that a point
// shifted onto its neighbour's correction reads some 14 to 28 dB off.
TEST_F(SstAfc, EachPointTakesTheCalibrationOfItsOwnFrequency) {
    const std::vector<double> plan = {10, 20, 30, 40};
    const std::vector<double> calibration = {1e6, 1e5, 5e5, 2e4};
    const std::vector<double> extraDb = {0, 6, 12, 18};
    PresetList({10, 20, 30, 40});
    settings.Mirvak.SubMode = -1;
    settings.Mirvak.AfcCalDb = 6;
    Holder();
    for (std::size_t i = 0; i < plan.size(); ++i)
        Point(plan[i], calibration[i]);
    ASSERT_EQ(MirvakCalAfcValid, 1);
    settings.Mirvak.SubMode = 0;
    for (std::size_t out = 0; out < plan.size(); ++out) {
        Holder();
        ASSERT_EQ(MirvakCalAfcValid, 1);
        for (std::size_t i = 0; i < plan.size(); ++i)
            if (i != out)
                Point(plan[i], calibration[i] * std::pow(10.0, -extraDb[i] / 20));
        const TMirvakWorkArrays &w = MirvakWorkArrays;
        ASSERT_EQ(w.PointCount, int(plan.size()) - 1) << "without " << plan[out];
        const std::size_t first = out == 0 ? 1 : 0;
        for (int j = 0; j < w.PointCount; ++j) {
            const std::size_t i = std::size_t(j) + (std::size_t(j) >= out ? 1 : 0);
            EXPECT_FLOAT_EQ(w.PointFreq[std::size_t(j)], float(plan[i])) << "without " << plan[out];
            EXPECT_NEAR(w.Afc[std::size_t(j)], extraDb[i] - extraDb[first], 0.05)
                << plan[i] << " kHz without " << plan[out];
        }
    }
}

// What a pass that lost points is told, where the AFC's reference was among them: with the least attenuated
// point as reference, the point a whole pass before was referred to (none before the first whole pass) and
// the point this pass is referred to instead; with a reference frequency, the measured points it is taken
// through, or that the curve is not referred where no measured point lies on one side of it. A pass that
// lost another point, a reference level and the level reference of connection 4 tell the count alone.
TEST_F(SstAfc, APassThatLostItsReferenceTellsWhatItIsReferredTo) {
    const std::vector<float> plan = {10, 20, 30, 40};
    const std::vector<double> amplitude = {1000, 100, 10, 1};
    const QString count = QStringLiteral("Точки плана не измерены: 1 из 4");
    const struct {
        float reference;
        int16_t connection;
        bool wholeBefore;
        int lost;
        const char *told; // after the count
        float zeroAt;     // the point the curve reads 0 dB at, 0 for none
    } cases[] = {
        {0, 2, true, 0, "; АЧХ отнесена к 20 кГц вместо опорной 10 кГц", 20},
        {0, 2, true, 2, "", 10},
        {0, 2, false, 0, "", 20},
        {20, 2, true, 1, "; АЧХ отнесена к 20 кГц по точкам 10 и 30 кГц", 0},
        {25, 2, true, 1, "; АЧХ отнесена к 25 кГц по точкам 10 и 30 кГц", 0},
        {25, 2, true, 2, "; АЧХ отнесена к 25 кГц по точкам 20 и 40 кГц", 0},
        {20, 2, true, 2, "", 20},
        {15, 2, true, 0, "; АЧХ не нормирована: опорная 15 кГц вне точек", 0},
        {40, 2, true, 3, "; АЧХ не нормирована: опорная 40 кГц вне точек", 0},
        {35, 2, true, 0, "", 0},
        {-1, 2, true, 0, "", 0},
        {0, 4, true, 0, "", 0},
    };
    PresetList({10, 20, 30, 40});
    for (const auto &c : cases) {
        const std::string what = "reference " + std::to_string(c.reference) + " connection " +
                                 std::to_string(c.connection) + " lost " + std::to_string(plan[std::size_t(c.lost)]);
        ResetMirvakCalibration();
        settings.AfcRef = c.reference;
        settings.ConnectionType = c.connection;
        settings.Mirvak.SinOn = c.connection == 4 ? 1 : 0;
        Holder();
        if (c.wholeBefore) {
            for (std::size_t i = 0; i < plan.size(); ++i)
                Point(plan[i], amplitude[i]);
            EXPECT_TRUE(MirvakPassNote().isEmpty()) << what;
            ClearMirvakPass();
        }
        for (std::size_t i = 0; i < plan.size(); ++i)
            if (int(i) != c.lost)
                Point(plan[i], amplitude[i]);
        EXPECT_EQ(MirvakPassNote(), count + QString::fromUtf8(c.told)) << what;
        const TMirvakWorkArrays &w = MirvakWorkArrays;
        ASSERT_EQ(w.PointCount, 3) << what;
        for (int j = 0; j < w.PointCount; ++j)
            if (w.PointFreq[std::size_t(j)] == c.zeroAt)
                EXPECT_NEAR(w.Afc[std::size_t(j)], 0, 1e-4) << what;
    }
}

TEST_F(SstResults, AShortScanHasNoNoiseFigureButItsSignal) {
    settings.Mirvak.SubMode = 1;
    settings.Mirvak.DeviceSubMode = 1;
    settings.Mirvak.B = 0.1f;
    settings.Mirvak.Fc1 = 10;
    settings.Mirvak.FcN = 14; // 40 bins
    settings.Lmin = -150;
    TSST_Param2 &holder = Holder();
    ASSERT_GT(holder.BinCount, 40);
    for (int k = 0; k < holder.BinCount; ++k) {
        const double f = (holder.Bins[std::size_t(k)]) * 0.1;
        const double a = std::fabs(f - 12) < 0.01 ? 1e4 : 10;
        SstResultItem = {a, 0, FreqCode(f), 0};
        AddSstResult(SstParam, SstResultItem);
        ProcessMirvakResult(0);
    }
    ProcessMirvakResult(1);
    EXPECT_NEAR(ResultValue(SlotMirvakFrequency), 12, 1e-3);
    EXPECT_NE(ResultValue(SlotMirvakLevel), NoValue);
    EXPECT_EQ(ResultValue(SlotMirvakNoise), NoValue);
    EXPECT_NE(MirvakWorkArrays.BinLevel[std::size_t(holder.FindBin(12))], SelectiveGap);
}

// The figures of a scan's sweep come from the bands this sweep measured: a sweep after the first (all 20 dB
// up) reads the level a sweep of its own reads; one that lost a band of the noise has no noise figure, one
// that lost the peak's band or a band of its signal has no peak, and never a figure of the sweep before.
TEST_F(SstResults, ASweepsFiguresComeOnlyFromTheBandsItMeasured) {
    settings.Mirvak.SubMode = 1;
    settings.Mirvak.DeviceSubMode = 1;
    settings.Mirvak.B = 0.1f;
    settings.Mirvak.Fc1 = 10;
    settings.Mirvak.FcN = 18; // 80 bins, enough for a noise figure
    settings.Lmin = -150;
    settings.MinSnr = -150;
    const struct {
        const char *name;
        double lost; // kHz, 0 none
        bool peak, noise;
    } cases[] = {
        {"every band measured", 0, true, true},
        {"a band of the noise lost", 16, true, false},
        {"the peak's band lost", 12, false, false},
        {"a band of the peak's signal lost", 12.2, false, false},
    };
    for (const auto &c : cases) {
        Holder();
        const auto sweep = [&](double gain, double lost) {
            const std::vector<int32_t> bins = SstParam->Bins;
            for (int32_t bin : bins) {
                const double f = bin * 0.1;
                if (lost > 0 && std::fabs(f - lost) < 0.01)
                    continue;
                const double bands = std::fabs(f - 12) / 0.1;
                const double a = bands < 0.5 ? 1e4 : bands < 1.5 ? 5e3 : bands < 2.5 ? 5e2 : 10;
                SstResultItem = {gain * a, 0, FreqCode(f), 0};
                AddSstResult(SstParam, SstResultItem);
                ProcessMirvakResult(0);
            }
            ProcessMirvakResult(1);
        };
        sweep(10, 0);
        const float ownLevel = ResultValue(SlotMirvakLevel);
        Holder();
        sweep(1, 0);
        const float firstLevel = ResultValue(SlotMirvakLevel);
        ASSERT_NE(firstLevel, NoValue) << c.name;
        ASSERT_GT(std::fabs(ownLevel - firstLevel), 1) << c.name;
        ASSERT_NE(ResultValue(SlotMirvakNoise), NoValue) << c.name;
        ClearMirvakPass();
        sweep(10, c.lost);
        if (c.peak) {
            EXPECT_NEAR(ResultValue(SlotMirvakLevel), ownLevel, 0.1) << c.name;
            EXPECT_NEAR(ResultValue(SlotMirvakFrequency), 12, 0.05) << c.name;
        } else {
            EXPECT_EQ(ResultValue(SlotMirvakLevel), NoValue) << c.name;
            EXPECT_EQ(ResultValue(SlotMirvakFrequency), NoValue) << c.name;
        }
        EXPECT_EQ(ResultValue(SlotMirvakNoise) != NoValue, c.noise) << c.name;
        EXPECT_EQ(ResultValue(SlotMirvakSnr) != NoValue, c.noise) << c.name;
    }
}

} // namespace

namespace {

TEST_F(SstResults, MonitoringGivesTheLevelAndItsWeightedLevel) {
    PresetList({10, 20});
    settings.Mirvak.SubMode = 2;
    settings.Mirvak.DeviceSubMode = 5;
    const float wf[] = {0, 100};
    const float wa[] = {3, 3};
    ASSERT_TRUE(SetWeightingCurve(2, wf, wa));
    TSST_Param2 &holder = Holder();
    for (int i = 0; i < 5; ++i) {
        SstResultItem = {100, 0, FreqCode(20), i == 4 ? 1 : 0};
        AddSstResult(SstParam, SstResultItem);
        if (holder.CurrentBin >= 0 && holder.LastSlot >= 0)
            ProcessMirvakResult(SstResultItem.SstNotScan);
    }
    const int32_t b = holder.FindBin(20);
    ASSERT_GE(b, 0);
    const float level = MirvakWorkArrays.BinLevel[std::size_t(b)];
    EXPECT_NE(level, SelectiveGap);
    EXPECT_FLOAT_EQ(MirvakWorkArrays.BinWeighted[std::size_t(b)], level - 3);
    EXPECT_FLOAT_EQ(ResultValue(SlotMirvakAttenuation), -level);
    EXPECT_FLOAT_EQ(ResultValue(SlotMirvakFrequency), 20);
    SetWeightingCurve(0, nullptr, nullptr);
}

} // namespace
