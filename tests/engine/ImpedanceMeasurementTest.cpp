#include "MttsTestSettings.h"

#include "engine/GeneratorSourceResistance.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/ResultSlots.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"

#include <complex>
#include <functional>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Complex = std::complex<double>;

// The instrument's own shunt and leads as the model starts with them.
struct TInstrument {
    double Rp = 23000;
    double Cp = 3e-8;
    double Rs = 0.5;
    double Ls = 0.00027;
};

// Lines every 10 kHz from 10 kHz (or from `first`) on the coaxial pair with the own multitone running;
// each line's level and phase are those of the divider of the generator and the load as the
// instrument sees it.
class ImpedanceTest : public MttsTest {
protected:
    void SetUp() override {
        MttsTest::SetUp();
        Settings.ConnectionType = 8;
        Settings.GenImpedance = 75;
        Settings.MeterImpedance = 75;
        Settings.GenRef = 0;
        Settings.MaxLevelIndex = 0;
        Settings.Mtts.State = 2;
        Settings.Mtts.F1 = 10;
        Settings.Mtts.Step = 10;
        Settings.Mtts.Level = -10;
        Settings.Mtts.Count = 80;
        NowStamp = 46000.5;
    }

    void SetLoad(int32_t lines, const std::function<Complex(double f)> &load, const TInstrument &instrument = {},
                 double first = 10, double spacing = 10) {
        SetComb(8, 8, lines);
        const double rg = GeneratorSourceResistance(75, Settings.SampleRate);
        const double lref = Settings.GenRef + Settings.Mtts.Level - 10 * std::log10(double(Settings.Mtts.Count));
        // The coaxial path at input range 0 lags by 0.23 degrees at 1024 kHz, scaled by 1.28, and by what the
        // output stage adds.
        const double slope = (0.23 + stageLag) * std::numbers::pi / 180 * 1.28 / 1024;
        for (int32_t i = 0; i < lines; ++i) {
            const double f = first + spacing * i;
            const double w = 6.2832 * f;
            const Complex leads = load(f) + Complex(instrument.Rs, w * instrument.Ls);
            const Complex seen = 1.0 / (1.0 / leads + 1.0 / instrument.Rp + Complex(0, w * instrument.Cp));
            const Complex u = (rg + seen) / seen;
            ResultArrays.Frequency[i] = static_cast<float>(f);
            ResultArrays.SignalToNoise[i] = 60;
            ResultArrays.Phase[i] = static_cast<float>(-std::arg(u) - slope * f);
            EngineBuffers.CombLineSignal[i] = static_cast<float>(lref - Settings.MeterRef - 20 * std::log10(std::abs(u) / 2));
        }
    }

    double stageLag = 0; // degrees at 1024 kHz: the output stage's part of the path's phase
};

Complex Resistor(double r) {
    return {r, 0};
}

// R in parallel with C (nF) at f kHz.
Complex ParallelRc(double r, double cNf, double f) {
    return 1.0 / Complex(1 / r, 6.2832 * f * cNf * 1e-6);
}

TEST(GeneratorSourceResistance, ByImpedanceAndSampleRate) {
    EXPECT_FLOAT_EQ(GeneratorSourceResistance(120, 2560), 120 * 1.0053619f);
    EXPECT_FLOAT_EQ(GeneratorSourceResistance(75, 320), 76.949387f);
    EXPECT_FLOAT_EQ(GeneratorSourceResistance(75, 10), 76.949387f);
    EXPECT_FLOAT_EQ(GeneratorSourceResistance(75, 1000), 75);
    EXPECT_FLOAT_EQ(GeneratorSourceResistance(135.2f, 10240), 135 * 1.0060362f);
    EXPECT_FLOAT_EQ(GeneratorSourceResistance(600, 20480), 600 * 1.0050251f);
    EXPECT_EQ(GeneratorSourceResistance(50, 2560), NoValue);
}

TEST_F(ImpedanceTest, ResistiveLoadAtTheMeterImpedance) {
    SetLoad(80, [](double) { return Resistor(75); });
    std::fill(ResultArrays.Attenuation, ResultArrays.Attenuation + 80, 3.0f);
    std::fill(ResultArrays.BitLoading, ResultArrays.BitLoading + 80, 3.0f);
    SetResult(SlotMttsRate, 100);
    MeasureImpedance();
    for (int32_t i : {0, 40, 79}) {
        EXPECT_NEAR(ResultArrays.Resistance[i], 75, 0.01) << i;
        EXPECT_NEAR(ResultArrays.Reactance[i], 0, 0.01) << i;
        EXPECT_NEAR(ResultArrays.ImpedanceModulus[i], 75, 0.01) << i;
        EXPECT_NEAR(ResultArrays.ImpedancePhase[i], 0, 0.01) << i;
        EXPECT_EQ(ResultArrays.Capacitance[i], NoValue);
        // A load of exactly the meter impedance: 0.01 % and 80 dB.
        EXPECT_FLOAT_EQ(ResultArrays.MismatchCoefficient[i], 0.01f);
        EXPECT_FLOAT_EQ(ResultArrays.MismatchAttenuation[i], 80);
    }
    EXPECT_FLOAT_EQ(ResultValue(SlotMttsLoopResistance), 75);
    EXPECT_FLOAT_EQ(LastLoopResistance.Value, 75);
    EXPECT_EQ(LastLoopResistance.Stamp, NowStamp);
    // The generator feeds the pair itself: no line response.
    EXPECT_EQ(ResultArrays.Attenuation[5], NoValue);
    EXPECT_EQ(ResultArrays.BitLoading[5], NoValue);
    EXPECT_EQ(ResultValue(SlotMttsRate), NoValue);
    EXPECT_EQ(ImpedanceCalState, -2);
}

// The path's phase depends on the generator's output stage, which the multitone's level chooses: on the coaxial
// socket the amplitude code is 14748 a volt, the stage lowered above 3463.02 codes (4.81 degrees more lag at
// 1024 kHz) and raised below 0.3162 x 0.1 x 14748 x 0.5 codes (0.48 degrees less). The block is read at the stage
// its own settings choose, whatever stage the program's last generator command left (the mute at Stop raises it,
// a playback sends none).
TEST_F(ImpedanceTest, TheOutputStageIsTheOneTheMultitoneLevelChooses) {
    const struct {
        float level; // dBm0
        double lag;
        const char *stage;
    } rows[] = {{-10, 0, "direct"}, {10, 4.81, "lowered"}, {-40, -0.48, "raised"}};
    for (const auto &row : rows) {
        const double code = std::sqrt(std::pow(10.0, row.level / 10.0) * 75 * 1e-3) * 14748;
        ASSERT_EQ(row.lag > 0, code > 3463.02) << row.stage;
        ASSERT_EQ(row.lag < 0, code < 0.3162 * 0.1 * 14748 * 0.5) << row.stage;
        for (const int16_t left : {-1, 0, 1}) {
            Settings.Mtts.Level = row.level;
            stageLag = row.lag;
            SetLoad(80, [](double) { return Resistor(75); });
            GenRangeStep = left;
            MeasureImpedance();
            for (int32_t i : {0, 40, 79}) {
                EXPECT_NEAR(ResultArrays.Resistance[i], 75, 0.01) << row.stage << ", left " << left << ", line " << i;
                EXPECT_NEAR(ResultArrays.Reactance[i], 0, 0.01) << row.stage << ", left " << left << ", line " << i;
            }
        }
    }
}

TEST_F(ImpedanceTest, LoopResistanceByItsSize) {
    SetLoad(80, [](double) { return Resistor(12.3456); });
    MeasureImpedance();
    EXPECT_NEAR(ResultValue(SlotMttsLoopResistance), 12.35f, 1e-5);

    // An open line: the parallel resistance of its capacitance, rounded to 100 below 100 kOhm.
    SetLoad(80, [](double f) { return ParallelRc(50000, 50, f); });
    MeasureImpedance();
    EXPECT_NEAR(ResultValue(SlotMttsLoopResistance), 50000, 1e-3);
    EXPECT_FLOAT_EQ(LastLoopResistance.Value, 12.35f);
    SetLoad(80, [](double f) { return ParallelRc(200000, 50, f); });
    MeasureImpedance();
    EXPECT_EQ(ResultValue(SlotMttsLoopResistance), NoValue);
}

// The loop resistance reads lines 0 to 2: with two lines it has no value, whatever an earlier block
// left in line 2, while the two lines are measured.
TEST_F(ImpedanceTest, FewerThanThreeLinesGiveNoLoopResistance) {
    SetLoad(3, [](double) { return Resistor(40); });
    MeasureImpedance();
    ASSERT_NE(ResultValue(SlotMttsLoopResistance), NoValue);
    SetLoad(2, [](double) { return Resistor(30); });
    MeasureImpedance();
    EXPECT_NEAR(ResultArrays.Resistance[1], 30, 0.01);
    EXPECT_FLOAT_EQ(ResultArrays.Resistance[2], 40);
    EXPECT_EQ(ResultValue(SlotMttsLoopResistance), NoValue);
}

TEST_F(ImpedanceTest, CapacitanceAt102NeedsBothSides) {
    SetLoad(4, [](double f) { return Complex(10, -1e6 / (6.2832 * f * 1000)); }, {}, 0.625, 1.25);
    MeasureImpedance();
    EXPECT_NEAR(ResultArrays.Capacitance[0], 1000, 1);
    EXPECT_NEAR(ResultValue(SlotMttsCapacitance102), 1000, 1);
    EXPECT_EQ(LastCapacitance102.Stamp, NowStamp);

    SetLoad(4, [](double f) { return f < 1 ? Resistor(50) : Complex(10, -1e6 / (6.2832 * f * 1000)); }, {}, 0.625, 1.25);
    MeasureImpedance();
    EXPECT_EQ(ResultValue(SlotMttsCapacitance102), NoValue);
}

TEST_F(ImpedanceTest, MeasuresOnlyWithTheOwnCombOnThePair) {
    const auto blocked = [&](auto change) {
        SetUp();
        change();
        SetLoad(80, [](double) { return Resistor(75); });
        ImpedanceCalState = 1;
        MeasureImpedance();
        return ResultArrays.Resistance[3] == NoValue && ImpedanceCalState == -2;
    };
    EXPECT_FALSE(blocked([] {}));
    EXPECT_TRUE(blocked([&] { Settings.ConnectionType = 2; }));
    EXPECT_TRUE(blocked([&] { Settings.Mtts.State = 1; }));
    EXPECT_TRUE(blocked([&] { Settings.GenImpedance = 50; }));
    EXPECT_TRUE(blocked([&] { Settings.Mtts.F1 = 30; }));
    EXPECT_TRUE(blocked([&] { Settings.MaxLevelIndex = 3; }));
    EXPECT_TRUE(blocked([&] {
        Settings.SampleRate = 160;
        Settings.AdcSize = 16384;
    }));
    EXPECT_TRUE(blocked([&] {
        for (int32_t kind : {14, 15, 8, 9, 11, 10, 13})
            WritableGraphParamSettings(kind, 3)->Analyse = 0;
        WritableRowSettings(ParameterTableOf(3).Rows[8]).Analyse = 0;
        WritableRowSettings(ParameterTableOf(3).Rows[9]).Analyse = 0;
    }));
}

// 80 lines up to 800 kHz: a line of 275 .. 325 kHz of any impedance leaves the ends looking open, one
// at 270 kHz does not.
TEST_F(ImpedanceTest, OpenTestLeavesOut300kHz) {
    ImpedanceCalState = 1;
    SetLoad(80, [](double f) { return f == 300 ? Resistor(75) : Resistor(1e6); });
    MeasureImpedance();
    EXPECT_TRUE(ImpedanceModel.OpenSeen);
    ImpedanceCalState = 1;
    SetLoad(80, [](double f) { return f == 270 ? Resistor(75) : Resistor(1e6); });
    MeasureImpedance();
    EXPECT_FALSE(ImpedanceModel.OpenSeen);
}

TEST_F(ImpedanceTest, AutomaticMaximumLevelResetsTheModelEveryBlock) {
    ImpedanceModel.Cp = 5e-8f;
    ImpedanceModel.MagnitudeCorrection[3] = 1;
    ImpedanceCalState = -1;
    SetLoad(80, [](double) { return Resistor(1e6); });
    for (int block = 0; block < 12; ++block) {
        MeasureImpedance();
        EXPECT_EQ(ImpedanceCalState, -1);
        EXPECT_FLOAT_EQ(ImpedanceModel.Cp, 3e-8f);
    }
    EXPECT_EQ(ImpedanceModel.MagnitudeCorrection[3], 0);
}

// The instrument really has 300 pF more shunt and its leads 0.2 Ohm and 0.1 uH more than the model
// starts with; the open ends leak through 100 kOhm. Two blocks with the ends open adjust Cp at the second, four more move the per-line
// corrections; four with the ends shorted adjust Rs and Ls at the fourth, and the meter is calibrated.
TEST_F(ImpedanceTest, SelfCalibration) {
    const TInstrument real{23000, 3e-8 + 3e-7, 0.7, 0.00037};
    const auto open = [&] { SetLoad(80, [](double) { return Resistor(100000); }, real); };
    const auto shorted = [&] { SetLoad(80, [](double) { return Resistor(0); }, real); };
    ImpedanceCalState = 1;

    open();
    MeasureImpedance();
    EXPECT_EQ(ImpedanceCalState, 2);
    EXPECT_EQ(ImpedanceModel.OpenSteps, 1);
    EXPECT_FLOAT_EQ(ImpedanceModel.Cp, 3e-8f);
    open();
    MeasureImpedance();
    EXPECT_EQ(ImpedanceModel.OpenSteps, 0);
    EXPECT_NEAR(ImpedanceModel.Cp, 3.3e-7, 0.02 * 3e-7);
    for (int32_t load = 4; load > 0; --load) {
        EXPECT_EQ(ImpedanceModel.LoadSteps, load);
        open();
        MeasureImpedance();
        EXPECT_EQ(ImpedanceCalState, 2);
    }
    EXPECT_NE(ImpedanceModel.MagnitudeCorrection[40], 0);
    open();
    MeasureImpedance();
    EXPECT_EQ(ImpedanceCalState, 3);

    for (int32_t step = 4; step > 1; --step) {
        shorted();
        MeasureImpedance();
        EXPECT_EQ(ImpedanceCalState, 4);
        EXPECT_FLOAT_EQ(ImpedanceModel.Rs, 0.5f);
        EXPECT_FLOAT_EQ(ImpedanceModel.Ls, 0.00027f);
    }
    shorted();
    MeasureImpedance();
    EXPECT_NEAR(ImpedanceModel.Rs, 0.7, 0.01);
    EXPECT_NEAR(ImpedanceModel.Ls, 0.00037, 0.000005);
    EXPECT_TRUE(ImpedanceModel.Calibrated);
    EXPECT_EQ(ImpedanceCalState, 0);

    // Calibrated, a 75 Ohm load is 75 Ohm, as with the instrument the model started from.
    SetLoad(80, [](double) { return Resistor(75); }, real);
    MeasureImpedance();
    EXPECT_NEAR(ResultArrays.Resistance[40], 75, 0.2);
    EXPECT_NEAR(ResultArrays.Reactance[40], 0, 0.2);
}

// What the lead ends show in one block of a calibration: open or shorted ends, each also with only the lines
// below 0.08 of the sample rate above the noise (the band the model is adjusted from lies above them), or no
// line above the noise at all.
enum class TEnds { Open, Shorted, OpenBelowBand, ShortedBelowBand, Silent };

struct TCalibrationCase {
    const char *name;
    std::vector<std::pair<TEnds, int>> blocks; // the ends and how many blocks they last, in order
    int16_t state;
    bool shuntAdjusted; // Cp is the instrument's, or else still the reset one
    bool leadsAdjusted; // Rs and Ls likewise
    TInstrument instrument{23000, 3e-8 + 3e-7, 0.7, 0.00037};
};

// A calibration completes only when it heard its ends: blocks with nothing above the noise are no step of
// either, and a last step that heard nothing of the band it adjusts the model from is not taken. Either way
// the state tells the user which ends are still to be calibrated and the model keeps its values. Open ends
// heard in the band whose stray capacitance the model already holds show no capacitance, and calibrate.
TEST_F(ImpedanceTest, CalibrationCompletesOnlyOnHeardEnds) {
    using enum TEnds;
    const TCalibrationCase cases[] = {
        {"no line from the start", {{Silent, 12}}, 1, false, false},
        {"no line during the open ends", {{Open, 1}, {Silent, 10}}, 2, false, false},
        {"no line during the shorted ends", {{Open, 7}, {Shorted, 2}, {Silent, 10}}, 4, true, false},
        {"shorted ends heard below the band", {{Open, 7}, {ShortedBelowBand, 6}}, 3, true, false},
        {"open ends heard below the band", {{OpenBelowBand, 8}, {Shorted, 5}}, 5, false, true},
        {"open, then shorted ends", {{Open, 6}, {Shorted, 4}}, 0, true, true},
        {"shorted, then open ends", {{Shorted, 4}, {Open, 6}}, 0, true, true},
        {"open ends without a capacitance", {{Open, 6}, {Shorted, 4}}, 0, true, true, TInstrument{}},
    };
    const float bandStart = 0.08f * Settings.SampleRate;
    for (const TCalibrationCase &c : cases) {
        SetUp();
        ImpedanceCalState = 1;
        for (const auto &[ends, count] : c.blocks) {
            for (int block = 0; block < count; ++block) {
                const double ohms = ends == Shorted || ends == ShortedBelowBand ? 0 : 100000;
                const auto load = [ohms](double) { return Resistor(ohms); };
                SetLoad(80, load, c.instrument);
                for (int32_t i = 0; i < 80; ++i)
                    if (ends == Silent ||
                        ((ends == OpenBelowBand || ends == ShortedBelowBand) && ResultArrays.Frequency[i] > bandStart))
                        ResultArrays.SignalToNoise[i] = 0;
                MeasureImpedance();
            }
        }
        const TInstrument &real = c.instrument;
        EXPECT_EQ(ImpedanceCalState, c.state) << c.name;
        EXPECT_EQ(ImpedanceModel.Calibrated, c.state == 0) << c.name;
        if (c.shuntAdjusted)
            EXPECT_NEAR(ImpedanceModel.Cp, real.Cp, 0.02 * (real.Cp - 3e-8) + 1e-12) << c.name;
        else
            EXPECT_FLOAT_EQ(ImpedanceModel.Cp, 3e-8f) << c.name;
        if (c.leadsAdjusted) {
            EXPECT_NEAR(ImpedanceModel.Rs, real.Rs, 0.01) << c.name;
            EXPECT_NEAR(ImpedanceModel.Ls, real.Ls, 0.000005) << c.name;
        } else {
            EXPECT_FLOAT_EQ(ImpedanceModel.Rs, 0.5f) << c.name;
            EXPECT_FLOAT_EQ(ImpedanceModel.Ls, 0.00027f) << c.name;
        }
    }
}

// The meter's state when it does not wait for its ends (-2: the status bar's wait ran out, or a calibration was
// shown), or reads on its reset model (-1, automatic maximum level), by what the model held before and what the
// lead ends show next. A meter that was not calibrated is never marked calibrated on its reset model and is told
// not calibrated with how to start a calibration, whatever its ends show: a 5 Ohm loop passes for shorted ends and
// 10 kOhm for open ones, and only a calibration the user starts takes ends for what they are. A calibrated one
// keeps its model and is told calibrated; -1 ends a calibration.
TEST_F(ImpedanceTest, AMeterNotWaitingForItsEndsIsCalibratedOnlyByACalibration) {
    const TInstrument real{23000, 3e-8 + 3e-7, 0.7, 0.00037};
    // A load: 4 kOhm with 1 nF across, beyond 25 times the generator's 75 Ohm at 10 kHz.
    const auto load = [](double f) { return ParallelRc(4000, 1, f); };
    const auto resistor = [](double ohms) { return [ohms](double) { return Resistor(ohms); }; };
    using Ends = std::function<Complex(double)>;
    const auto open = resistor(100000), shorted = resistor(0), loop = resistor(5), high = resistor(10000);
    const struct {
        const char *name;
        bool calibratedBefore;
        int16_t state;
        std::vector<Ends> ends; // each for ten blocks, in order
        int16_t stateAfter, shownAfter;
        bool calibratedAfter;
    } cases[] = {
        {"not calibrated, a load", false, -2, {load}, -2, ImpedanceWaitRanOut, false},
        {"not calibrated, open ends", false, -2, {open}, -2, ImpedanceWaitRanOut, false},
        {"not calibrated, shorted ends", false, -2, {shorted}, -2, ImpedanceWaitRanOut, false},
        {"not calibrated, open, then shorted ends", false, -2, {open, shorted}, -2, ImpedanceWaitRanOut, false},
        {"not calibrated, a 5 Ohm loop, then 10 kOhm", false, -2, {loop, high}, -2, ImpedanceWaitRanOut, false},
        {"not calibrated, 10 kOhm, then a 5 Ohm loop", false, -2, {high, loop}, -2, ImpedanceWaitRanOut, false},
        {"calibrated, a load", true, -2, {load}, -2, 0, true},
        {"calibrated, open, then shorted ends", true, -2, {open, shorted}, -2, 0, true},
        {"calibrated, automatic maximum level", true, -1, {load}, -1, -1, false},
        {"not calibrated, automatic maximum level", false, -1, {open, shorted}, -1, -1, false},
    };
    const auto calibrate = [&] {
        ImpedanceCalState = 1;
        for (int block = 0; block < 6; ++block) {
            SetLoad(80, open, real);
            MeasureImpedance();
        }
        for (int block = 0; block < 4; ++block) {
            SetLoad(80, shorted, real);
            MeasureImpedance();
        }
    };
    for (const auto &c : cases) {
        SetUp();
        if (c.calibratedBefore) {
            calibrate();
            ASSERT_TRUE(ImpedanceModel.Calibrated) << c.name;
            ASSERT_EQ(ImpedanceStateShown(), 0) << c.name;
        }
        const TImpedanceModel before = ImpedanceModel;
        ImpedanceCalState = c.state;
        for (const Ends &ends : c.ends) {
            for (int block = 0; block < 10; ++block) {
                SetLoad(80, ends, real);
                MeasureImpedance();
                ASSERT_EQ(ImpedanceCalState, c.stateAfter) << c.name;
                ASSERT_EQ(ImpedanceStateShown(), c.shownAfter) << c.name;
                ASSERT_EQ(ImpedanceModel.Calibrated, c.calibratedAfter) << c.name;
            }
        }
        if (c.calibratedAfter) {
            EXPECT_EQ(ImpedanceModel.Cp, before.Cp) << c.name;
            EXPECT_EQ(ImpedanceModel.Rs, before.Rs) << c.name;
        } else {
            EXPECT_FLOAT_EQ(ImpedanceModel.Cp, 3e-8f) << c.name;
            EXPECT_FLOAT_EQ(ImpedanceModel.Rs, 0.5f) << c.name;
            EXPECT_EQ(ImpedanceModel.MagnitudeCorrection[40], 0) << c.name;
        }
        if (std::string_view(c.name).ends_with("a load")) {
            // Only the meter not calibrated reads the load at 10 kHz, with the instrument's shunt beyond its
            // reset model's.
            const Complex read = 1.0 / (1.0 / load(10) + Complex(0, 6.2832 * 10 * (real.Cp - 3e-8)));
            if (c.calibratedAfter)
                EXPECT_EQ(ResultArrays.ImpedanceModulus[0], NoValue) << c.name;
            else
                EXPECT_NEAR(ResultArrays.ImpedanceModulus[0], std::abs(read), 0.01 * std::abs(read)) << c.name;
        }
        // The user's new calibration then calibrates on the ends.
        if (c.state == -2 && !c.calibratedBefore) {
            calibrate();
            EXPECT_EQ(ImpedanceCalState, 0) << c.name;
            EXPECT_TRUE(ImpedanceModel.Calibrated) << c.name;
            EXPECT_NEAR(ImpedanceModel.Cp, real.Cp, 0.02 * 3e-7) << c.name;
            EXPECT_NEAR(ImpedanceModel.Rs, real.Rs, 0.01) << c.name;
        }
    }
    // Nothing measured: nothing told.
    Settings.Mtts.State = 1;
    MeasureImpedance();
    EXPECT_EQ(ImpedanceStateShown(), -2);
}

} // namespace
