#include "selective/MirvakRun.h"
#include "selective/MirvakPlan.h"
#include "support/PackedValue.h"

#include "support/QuietSettings.h"

#include "engine/SstParam2.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "selective/MirvakImpedance.h"
#include "selective/MirvakImpedanceState.h"
#include "selective/MirvakPlanValidation.h"
#include "state/MainGlobals.h"
#include "state/MirvakGrid.h"
#include "storage/RunLoan.h"
#include "support/HeldRun.h"
#include "support/RecordInForce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The 1024 kHz range (fs 2560) with the selective plan of the quiet settings; no instrument link, no
// settings window: the page's hooks only note that they were called.
class MirvakRunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        settings = QuietSettings();
        inForce.Put(settings);
        // No run's loan left by an earlier case.
        ForgetRunLoans();
        SetMirvakGrid(settings.SampleRate);
        MirvakBlock &m = settings.Mirvak;
        m.Flags = 0;
        m.SubMode = 0;
        m.SinOn = 0;
        m.Options = 0;
        m.B = 0.05f;
        TMirvakPlanHooks &h = MirvakPlanHooks();
        h = {};
        h.ShowMirvakStopButton = [this](bool stopping) { calls.push_back(stopping ? "stop yellow" : "stop normal"); };
        h.ShowMirvakStartButton = [this] { calls.push_back("start " + std::to_string(settings.Mirvak.RunState)); };
        measurementRunning = MeasurementRunning;
    }
    void TearDown() override {
        MirvakPlanHooks() = {};
        MeasurementRunning = measurementRunning;
        DeleteSstParam();
        inForce.PutBack();
    }
    // Entries of the preset list; a negative value is an unchecked entry of that magnitude.
    void List(std::initializer_list<float> values) {
        int i = 0;
        for (float v : values)
            settings.Mirvak.Set[i++] = {v < 0 ? -v : v, uint8_t(v < 0 ? 0 : 1)};
        settings.Mirvak.SetCount = int8_t(i);
    }
    void Range(float first, int count, float step) {
        settings.Mirvak.Flags |= 0x01;
        settings.Mirvak.RangeStart = first;
        settings.Mirvak.RangeN = count;
        settings.Mirvak.RangeStep = step;
    }
    static uint32_t Word(double f, double fs) { return uint32_t(std::floor(f / fs * 4294967296.0 + 0.5)); }
    std::vector<uint32_t> Words() const { return {MirvakPlanSteps, MirvakPlanSteps + MirvakPlanCount}; }

    TDeviceSettings settings;
    TRecordInForce inForce;
    std::vector<std::string> calls;
    bool measurementRunning = false;
};

TEST_F(MirvakRunFixture, GridFollowsTheSampleRate) {
    const struct {
        float sampleRate;
        double quantum, top;
    } cases[] = {
        {2599, 0.001, 1024}, {2600, 0.002, 2048}, {5199, 0.002, 2048}, {5200, 0.004, 4096}, {10399, 0.004, 4096}};
    for (const auto &c : cases) {
        settings.SampleRate = c.sampleRate;
        PrepareMirvakHolder();
        EXPECT_DOUBLE_EQ(MirvakQuantum, c.quantum) << c.sampleRate;
        EXPECT_DOUBLE_EQ(MirvakTopFreq, c.top) << c.sampleRate;
        EXPECT_DOUBLE_EQ(SstParam->Resolution, c.quantum) << "the holder's bins count in the same grid";
        ASSERT_NE(SstParam, nullptr);
    }
    // From 10400 kHz on the grid stays as the last rate left it.
    settings.SampleRate = 10400;
    PrepareMirvakHolder();
    EXPECT_DOUBLE_EQ(MirvakQuantum, 0.004);
}

TEST_F(MirvakRunFixture, SnappingRoundsHalfUpOnTheQuantum) {
    EXPECT_NEAR(SnapMirvakFreq(0.0015), 0.002, 1e-12);
    EXPECT_NEAR(SnapMirvakFreq(0.00149), 0.001, 1e-12);
    const double quantum = MirvakQuantum;
    MirvakQuantum = 0; // grid of a rate that has none: values stand
    EXPECT_DOUBLE_EQ(SnapMirvakFreq(0.0015), 0.0015);
    MirvakQuantum = quantum;
}

TEST_F(MirvakRunFixture, RangePlanGivesPhaseWordsInRunOrder) {
    Range(1, 3, 0.5f);
    BuildMirvakPlan();
    EXPECT_EQ(MirvakPlanSteps[0], 1677722u) << "1 kHz at 2560 kHz";
    EXPECT_EQ(Words(), (std::vector<uint32_t>{Word(1, 2560), Word(1.5, 2560), Word(2, 2560)}));
    settings.Mirvak.Flags |= 0x02;
    BuildMirvakPlan();
    EXPECT_EQ(Words(), (std::vector<uint32_t>{Word(2, 2560), Word(1.5, 2560), Word(1, 2560)}));
}

TEST_F(MirvakRunFixture, ReversePresetListSkipsUncheckedRows) {
    List({1, -2, 3});
    settings.Mirvak.Flags = 0x02;
    BuildMirvakPlan();
    EXPECT_EQ(Words(), (std::vector<uint32_t>{Word(3, 2560), Word(1, 2560)}));
    double first = 0;
    ASSERT_TRUE(MirvakFirstPlanFreq(settings.Mirvak, first));
    EXPECT_NEAR(first, 3, 1e-9);

    List({-1, -2});
    BuildMirvakPlan();
    EXPECT_EQ(MirvakPlanCount, 0);
    EXPECT_FALSE(MirvakFirstPlanFreq(settings.Mirvak, first));
}

TEST_F(MirvakRunFixture, DamagedRangeCountStaysWithinThePlanWords) {
    Range(1, 100000, 0.001f);
    BuildMirvakPlan();
    EXPECT_EQ(MirvakPlanCount, MirvakSetCapacity);
    Range(1, -5, 0.001f);
    BuildMirvakPlan();
    EXPECT_EQ(MirvakPlanCount, 1);
}

TEST_F(MirvakRunFixture, ScanEndsAreWidenedAndKeptWithinTheRange) {
    settings.Mirvak.SubMode = MirvakSubModeScan;
    settings.Mirvak.B = 0.0625f;
    settings.Mirvak.Fc1 = 0.5f;    // 0.5 - 16 x 0.0625 lies below the lowest frequency
    settings.Mirvak.FcN = 1023.5f; // 1023.5 + 1 lies above the range
    BuildMirvakPlan();
    EXPECT_EQ(Words(), (std::vector<uint32_t>{Word(0.04, 2560), Word(1024, 2560)}));
    settings.Mirvak.Fc1 = 10;
    settings.Mirvak.FcN = 20;
    BuildMirvakPlan();
    EXPECT_EQ(Words(), (std::vector<uint32_t>{Word(9, 2560), Word(21, 2560)}));
}

TEST_F(MirvakRunFixture, ScanEndIsLimitedToTheLongestScan) {
    EXPECT_NEAR(LimitMirvakScanEnd(1, 1000, 0.001), 17.394, 1e-9);
    EXPECT_NEAR(LimitMirvakScanEnd(0.3, 3.4, 0.02), 3.4, 1e-9);
    EXPECT_NEAR(LimitMirvakScanEnd(0.3, 3.41, 0.02), 3.42, 1e-9) << "a whole multiple of the band";
    EXPECT_DOUBLE_EQ(LimitMirvakScanEnd(1, 5, 0), 5) << "no band, nothing to divide by";
}

TEST_F(MirvakRunFixture, DeviceCodeBySubMode) {
    const struct {
        int8_t subMode;
        uint8_t code;
    } cases[] = {{0, 3}, {-1, 3}, {1, 1}, {2, 5}, {3, 1}, {6, 1}, {8, 1}, {9, 7}, {-2, 7}};
    for (const auto &c : cases) {
        settings.Mirvak.DeviceSubMode = 7;
        settings.Mirvak.SubMode = c.subMode;
        SetMirvakDeviceMode();
        EXPECT_EQ(ValueOf(settings.Mirvak.DeviceSubMode), c.code) << int(c.subMode);
    }
}

TEST_F(MirvakRunFixture, ToneTakesTheFirstCheckedPoint) {
    List({-1, 2.5f, 3});
    settings.Mirvak.SinLevel = -12;
    EXPECT_FALSE(StartMirvakTone()) << "generator off";
    EXPECT_EQ(MirvakToneIndex, -1);
    settings.Mirvak.SinOn = 1;
    ASSERT_TRUE(StartMirvakTone());
    EXPECT_EQ(MirvakToneIndex, 1);
    EXPECT_FLOAT_EQ(MirvakToneFreq, 2.5f);
    EXPECT_FLOAT_EQ(ValueOf(settings.Sin.F1), 2.5f);
    EXPECT_FLOAT_EQ(ValueOf(settings.Sin.Level), -12);
    List({-1});
    EXPECT_FALSE(StartMirvakTone());
}

// A scan's tone lies on the user's SIN generator while its run runs: a save meanwhile writes the user's generator
// (the SIN off, its frequency and level), and every road that ends the run puts it back; a SIN block set since (a
// load, the generator page) is the user's and stays.
TEST_F(MirvakRunFixture, AScansToneGoesWithItsRunByEveryRoad) {
    const struct {
        const char *name;
        std::function<void(TDeviceSettings &)> end;
        bool continuous = true;
        bool setSince = false; // the SIN block written while the run runs
        bool startedTwice = false;
    } roads[] = {
        {"the page's Стоп", [](TDeviceSettings &) { StopMirvakRun(); }},
        {"the page's Стоп, then the instrument's stop report",
         [](TDeviceSettings &s) {
             MeasurementRunning = true;
             StopMirvakRun();
             EXPECT_EQ(ValueOf(s.Mirvak.RunState), 2) << "the run ended before the instrument's report";
             FinishMirvakRun();
         }},
        {"the main window's Стоп, Выход and an instrument fault",
         [](TDeviceSettings &) { EndMirvakRunWithMeasurement(); }},
        {"a one-pass run's end", [](TDeviceSettings &) { OnMirvakPassEnd(); }, false},
        {"a scenario's start",
         [](TDeviceSettings &) {
             RequestMirvakStop();
             MarkMirvakStopped();
         }},
        {"a configuration loaded during the run, then Стоп", [](TDeviceSettings &) { EndMirvakRunWithMeasurement(); },
         true, true},
        {"a second scan started over the first, then Стоп", [](TDeviceSettings &) { EndMirvakRunWithMeasurement(); },
         true, false, true},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        MeasurementRunning = false;
        settings.Sin.F1 = 40;
        settings.Sin.Level = -3;
        settings.Sin.State = 0;
        settings.Block.State = 2;
        const GenBlock users = settings.Sin;
        List({-0.5f, 1, 7});
        MirvakBlock &m = settings.Mirvak;
        m.SubMode = MirvakSubModeScan;
        m.SinOn = 1;
        m.SinLevel = -12;
        m.Options = road.continuous ? 0x04 : 0;
        m.RunActive = 1;
        StartMirvak();
        m.RunState = 2;
        ASSERT_FLOAT_EQ(ValueOf(settings.Sin.F1), 1);
        ASSERT_FLOAT_EQ(ValueOf(settings.Sin.Level), -12);
        ASSERT_GT(ValueOf(settings.Sin.State), 0) << "the tone plays";
        // What a save writes meanwhile.
        TDeviceSettings saved = settings;
        PutUsersBackUnderRuns(saved);
        EXPECT_EQ(ValueOf(saved.Sin.F1), 40);
        EXPECT_EQ(ValueOf(saved.Sin.Level), -3);
        EXPECT_EQ(ValueOf(saved.Sin.State), 0) << "a save wrote the tone's generator as the user's";
        EXPECT_EQ(ValueOf(saved.Block.State), 2);
        if (road.startedTwice) {
            List({-0.5f, 3});
            StartMirvak();
            ASSERT_FLOAT_EQ(ValueOf(settings.Sin.F1), 3);
        }
        if (road.setSince) {
            settings.Sin.F1 = 55;
            settings.Sin.Level = -7;
        }
        road.end(settings);
        EXPECT_NE(ValueOf(m.RunState), 1);
        EXPECT_FLOAT_EQ(ValueOf(settings.Sin.F1), road.setSince ? 55 : 40);
        EXPECT_FLOAT_EQ(ValueOf(settings.Sin.Level), road.setSince ? -7 : -3);
        // The rest of the block as the user had it, its generator off and the block on again.
        GenBlock rest = settings.Sin;
        rest.F1 = users.F1;
        rest.Level = users.Level;
        EXPECT_EQ(std::memcmp(&rest, &users, sizeof rest), 0);
        EXPECT_EQ(ValueOf(settings.Block.State), 2);
        // Nothing of the tone is left for a later save to find.
        settings.Sin.F1 = 1;
        settings.Sin.Level = -12;
        saved = settings;
        PutUsersBackUnderRuns(saved);
        EXPECT_EQ(ValueOf(saved.Sin.F1), 1) << "an ended run's tone came back";
        m.RunState = 0;
    }
}

TEST_F(MirvakRunFixture, ScanWithoutPlayablePointRunsWithTheGeneratorOff) {
    List({-1});
    settings.Mirvak.SubMode = MirvakSubModeScan;
    settings.Mirvak.SinOn = 1;
    StartMirvak();
    EXPECT_EQ(ValueOf(settings.Mirvak.RunState), 1);
    EXPECT_EQ(ValueOf(settings.Mirvak.SinOn), 0);
}

// At a pass end a continuous run goes on in every sub-mode that offers it (AFC, scan, monitoring, Z, Zхх,
// Zкз) without a new set-up, which would stop the instrument's converter in the middle of its next pass;
// a one-pass run, a calibration and a run whose Stop is on its way stop.
TEST_F(MirvakRunFixture, PassEndContinuesEveryContinuousRun) {
    for (int8_t subMode = -1; subMode <= 8; ++subMode)
        for (int32_t options : {0, 0x04, 0x04 | 0x20})
            for (uint8_t active : {0, 1}) {
                List({1});
                settings.Mirvak.SubMode = subMode;
                settings.Mirvak.Options = options;
                settings.Mirvak.RunActive = active;
                settings.Mirvak.RunState = 2;
                settings.Mode = 0;
                calls.clear();
                OnMirvakPassEnd();
                const bool continuous =
                    (options & 0x04) && active &&
                    (subMode == 0 || subMode == 1 || subMode == 2 || subMode == 3 || subMode == 7 || subMode == 8);
                const std::string what = "sub-mode " + std::to_string(subMode) + " options " + std::to_string(options) +
                                         " active " + std::to_string(active);
                EXPECT_EQ(ValueOf(settings.Mirvak.RunState), continuous ? 2 : 3) << what;
                EXPECT_EQ(ValueOf(settings.Mode) & 0x1101, 0) << what << ": a new set-up in the run";
                EXPECT_EQ(calls.empty(), continuous) << what;
            }
}

// How a pass end tells what went wrong in it: a box only in a run of one pass (a one-pass run, a calibration),
// never in a continuous run, also not at the pass its Stop ends; the overload lasts from a clipped point until
// a pass ends without one. A pass ends once: its end
// again, before the next pass begins, ends nothing.
TEST_F(MirvakRunFixture, APassEndTellsByABoxOnlyWhereTheRunStops) {
    std::vector<QString> boxes;
    SetMessageBoxHandler([&boxes](const MessageRequest &request) {
        boxes.push_back(request.text);
        return int(IdOk);
    });
    const struct {
        int8_t subMode;
        int32_t options;
        uint8_t active;
        bool clipped, refused;
        int boxes;
    } cases[] = {
        {3, 0x04, 1, true, false, 0}, {3, 0x04, 1, false, false, 0}, {7, 0x04, 1, true, false, 0},
        {8, 0x04, 1, true, false, 0}, {3, 0x04, 0, true, false, 0},  {3, 0, 1, true, false, 1},
        {3, 0, 1, false, false, 0},   {4, 0x04, 1, true, false, 1},  {5, 0, 1, false, true, 1},
        {0, 0x04, 1, true, false, 0}, {0, 0, 1, true, false, 0},     {3, 0x04, 1, false, true, 0},
    };
    for (const auto &c : cases) {
        const std::string what = "sub-mode " + std::to_string(c.subMode) + " options " + std::to_string(c.options) +
                                 " active " + std::to_string(c.active) + (c.clipped ? " clipped" : "") +
                                 (c.refused ? " refused" : "");
        List({1});
        settings.Mirvak.SubMode = c.subMode;
        settings.Mirvak.Options = c.options;
        settings.Mirvak.RunActive = c.active;
        StartMirvak();
        settings.Mirvak.RunState = 2;
        ASSERT_TRUE(MirvakPassUnderWay()) << what;
        MirvakOverload = true; // the pass before clipped
        BeginDueMirvakPass();
        MirvakPassClipped = c.clipped;
        MirvakCalibrationRefusal = c.refused ? QStringLiteral("Замкните концы") : QString();
        boxes.clear();
        OnMirvakPassEnd();
        EXPECT_EQ(int(boxes.size()), c.boxes) << what;
        EXPECT_FALSE(MirvakPassUnderWay()) << what;
        EXPECT_EQ(MirvakOverload, c.clipped) << what;
        EXPECT_FALSE(EndMirvakPass()) << what << ": a pass ended twice";
        EXPECT_FALSE(MirvakPassUnderWay()) << what;
        BeginDueMirvakPass();
        EXPECT_TRUE(MirvakPassUnderWay()) << what << ": the next pass's first item";
        EXPECT_FALSE(MirvakPassClipped) << what << ": the next pass clipped nothing yet";
        MarkMirvakStopped();
        EXPECT_FALSE(MirvakPassUnderWay()) << what << ": a pass under way after the stop";
    }
    SetMessageBoxHandler({});
}

// What a pass end tells for the measurement's record: the overload once at the end of the pass it began in, not
// when it comes back after passes that clipped nothing (the same fault, coming and going), and again in a new
// run; a pass end, a sweep end of a scan alike, that tells nothing new answers so. The overload itself lasts
// until a pass clips nothing.
TEST_F(MirvakRunFixture, AnOverloadIsToldOnceWhileItLasts) {
    const struct {
        bool newRun, clipped, sweep;
        bool told;
    } passes[] = {
        {true, false, false, false}, {false, true, false, true},   {false, true, false, false},
        {false, true, true, false},  {false, false, false, false}, {false, true, true, false},
        {false, false, true, false}, {false, true, false, false},  {true, true, false, true},
        {false, true, false, false},
    };
    settings.Mirvak.SubMode = 3;
    settings.Mirvak.Options = 0x04;
    settings.Mirvak.RunActive = 1;
    List({1});
    int k = 0;
    for (const auto &p : passes) {
        const std::string what = "pass " + std::to_string(k++) + (p.newRun ? ", a new run" : "") +
                                 (p.clipped ? ", clipped" : "") + (p.sweep ? ", a sweep" : "");
        if (p.newRun)
            StartMirvak();
        settings.Mirvak.RunState = 2;
        BeginDueMirvakPass();
        if (p.clipped)
            MirvakPassClipped = MirvakOverload = true;
        EXPECT_EQ(p.sweep ? OnMirvakSweepEnd() : OnMirvakPassEnd(),
                  p.told ? QStringList{InputOverloadText()} : QStringList())
            << what;
        EXPECT_EQ(MirvakOverload, p.clipped) << what;
    }
}

// A run that hears nothing from the instrument for longer than its windows could take ends at the tick after its
// deadline, as its Stop ends it and without waiting for a report, and tells so once: a run under way (one pass or
// continuous, its end item lost) and a run whose stop report never comes. Every item heard starts the wait
// afresh, and the watch begins at the first tick that finds the run owed items (a run a configuration stored waits
// for the measurement's Start); a run stopping after its pass (its end item came), the demonstration emulator's
// run and a playback's are no runs the instrument owes an item.
TEST_F(MirvakRunFixture, ARunThatHearsNothingPastItsDeadlineEndsTold) {
    enum class Was { OnePass, Continuous, StopSent, PassEnded, Emulated, PlayedBack };
    const struct {
        const char *name;
        Was was;
        bool ends;
    } cases[] = {
        {"a run of one pass", Was::OnePass, true},          {"a continuous run", Was::Continuous, true},
        {"a run whose stop was sent", Was::StopSent, true}, {"a run whose pass ended", Was::PassEnded, false},
        {"the emulator's run", Was::Emulated, false},       {"a playback's run", Was::PlayedBack, false},
    };
    const int16_t firmware = MirvakFirmware;
    MeasurementRunning = true;
    MirvakFirmware = 1;
    settings.Mirvak.B = 0.1f;
    List({10, 20});
    for (const auto &c : cases) {
        VirtualClock clock(1000);
        settings.Mirvak.Options = c.was == Was::Continuous ? MirvakContinuous : 0;
        settings.Mirvak.RunActive = 1;
        PrepareMirvakHolder();
        StartMirvak();
        settings.Mirvak.RunState = 2;
        if (c.was == Was::StopSent)
            StopMirvakRun();
        if (c.was == Was::PassEnded)
            OnMirvakPassEnd();
        TEmulator *const emulator = Emulator;
        if (c.was == Was::Emulated)
            Emulator = reinterpret_cast<TEmulator *>(&settings); // only its presence is read
        PlaybackOn = c.was == Was::PlayedBack;
        const uint32_t deadline = MirvakItemDeadlineMs();
        EXPECT_EQ(deadline, MirvakItemFloorMs + 2000) << c.name << ": 200 windows of 10 ms";
        const int32_t state = settings.Mirvak.RunState;
        // The tick that finds the run owed items begins its watch, however long after its start.
        clock.Advance(3 * deadline);
        EXPECT_EQ(EndOverdueMirvakRun(), QStringList()) << c.name << ": ended at the first tick";
        // An item half-way: the wait starts afresh.
        clock.Advance(deadline / 2);
        NoteMirvakItem();
        clock.Advance(deadline);
        EXPECT_EQ(EndOverdueMirvakRun(), QStringList()) << c.name << ": ended before its deadline";
        EXPECT_EQ(ValueOf(settings.Mirvak.RunState), state) << c.name;
        clock.Advance(1);
        const QStringList told = EndOverdueMirvakRun();
        Emulator = emulator;
        PlaybackOn = false;
        if (!c.ends) {
            EXPECT_EQ(told, QStringList()) << c.name;
            EXPECT_EQ(ValueOf(settings.Mirvak.RunState), state) << c.name;
            continue;
        }
        EXPECT_EQ(told, QStringList{QStringLiteral("Нет результатов селективного измерения 32 с: прогон остановлен")})
            << c.name;
        EXPECT_EQ(MirvakWorkArrays.Told.Lasting.Shown(), told.value(0)) << c.name << ": the status bar's text";
        EXPECT_EQ(ValueOf(settings.Mirvak.RunState), 0) << c.name << ": the page stays locked";
        EXPECT_EQ(ValueOf(settings.Mirvak.RunActive), 0) << c.name;
        EXPECT_EQ(EndOverdueMirvakRun(), QStringList()) << c.name << ": told twice";
    }
    MirvakFirmware = firmware;
}

TEST_F(MirvakRunFixture, StopWithoutMeasurementEndsTheRunAtOnce) {
    MeasurementRunning = false;
    settings.Mirvak.RunState = 2;
    settings.Mirvak.RunActive = 1;
    StopMirvakRun();
    EXPECT_EQ(ValueOf(settings.Mirvak.RunActive), 0);
    EXPECT_EQ(ValueOf(settings.Mirvak.RunState), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop yellow", "start 3", "stop normal"}));
}

TEST_F(MirvakRunFixture, StopReportIsIgnoredWhileTheRunIsActive) {
    settings.Mirvak.RunState = 2;
    settings.Mirvak.RunActive = 1;
    FinishMirvakRun();
    EXPECT_EQ(ValueOf(settings.Mirvak.RunState), 2);
    settings.Mirvak.RunActive = 0;
    FinishMirvakRun();
    EXPECT_EQ(ValueOf(settings.Mirvak.RunState), 0);
    settings.Mirvak.RunState = 0;
    calls.clear();
    RequestMirvakStop();
    EXPECT_TRUE(calls.empty()) << "no run, nothing to stop";
}

TEST_F(MirvakRunFixture, StartRefusalsByRateLevelAndSubMode) {
    const struct {
        float sampleRate;
        int8_t maxLevel, subMode;
        const char *start; // beginning of the message, empty for none
    } cases[] = {
        {2400, 0, 0, ""},
        {2600, 0, 1, ""},
        {2600, 0, 5, ""},
        {2399, 0, 3, "Режим \"Мирвак\" для АЧХ,Скан"},
        {5120, 0, 0, "Режим \"Мирвак\" для измерения АЧХ"},
        {5120, 0, -1, "Режим \"Мирвак\" для измерения"},
        {5120, 0, 2, "Режим \"Мирвак\" для измерения"},
        {5120, 0, 3, ""},
        {2560, 3, 3, "Калибровка и измерения импеданса"},
        {2560, 3, 2, ""},
        {2399, 3, 3, "Режим"}, // the rate's message replaces the level's
    };
    for (const auto &c : cases) {
        settings.SampleRate = c.sampleRate;
        settings.MaxLevelIndex = c.maxLevel;
        settings.Mirvak.SubMode = c.subMode;
        const QString message = MirvakStartRefusal(QStringLiteral("+10"));
        if (*c.start == 0)
            EXPECT_TRUE(message.isEmpty()) << c.sampleRate << " " << int(c.subMode);
        else
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.start))) << c.sampleRate << " " << int(c.subMode);
    }
    settings.SampleRate = 2560;
    settings.MaxLevelIndex = 3;
    settings.Mirvak.SubMode = 4;
    EXPECT_TRUE(MirvakStartRefusal(QStringLiteral("+10")).endsWith(QStringLiteral("= +10 - невозможны.")));
}

TEST_F(MirvakRunFixture, StartRunsOnlyAValidPlan) {
    std::vector<std::string> steps;
    const TMirvakStartPage page{[&] { steps.push_back("store"); }, [&] { steps.push_back("refresh"); }, {}};
    List({-1, -2});
    settings.AutoMaxLevel = 1;
    EXPECT_EQ(BeginMirvakRun(page), QStringLiteral("В режиме \"Мирвак\" не заданы значения измерительных частот."));
    EXPECT_EQ(ValueOf(settings.Mirvak.RunState), 0);
    EXPECT_EQ(ValueOf(settings.AutoMaxLevel), 1) << "a refused start changes nothing else";
    EXPECT_EQ(steps, (std::vector<std::string>{"store"}));

    List({1, 2});
    steps.clear();
    EXPECT_TRUE(BeginMirvakRun(page).isEmpty());
    EXPECT_EQ(ValueOf(settings.Mirvak.RunState), 1);
    EXPECT_EQ(ValueOf(settings.Mirvak.RunActive), 1);
    EXPECT_EQ(ValueOf(settings.AutoMaxLevel), 0);
    EXPECT_EQ(ValueOf(settings.Mirvak.DeviceSubMode), 3);
    EXPECT_EQ(Words(), (std::vector<uint32_t>{Word(1, 2560), Word(2, 2560)}));
    EXPECT_EQ(steps, (std::vector<std::string>{"store", "refresh"}));
}

class MirvakWatchHeld : public MirvakRunFixture, public ::testing::WithParamInterface<QuestionSpan> {};

// A continuous run whose pass ended as the user was asked waits for the answer to begin the next one: the silence
// meanwhile is none of the instrument's, and the run ends overdue only once its deadline has passed in the time the
// user was not asked.
TEST_P(MirvakWatchHeld, TheItemDeadlineCountsNoQuestion) {
    const int16_t firmware = MirvakFirmware;
    MeasurementRunning = true;
    MirvakFirmware = 1;
    settings.Mirvak.B = 0.1f;
    settings.Mirvak.Options = MirvakContinuous;
    settings.Mirvak.RunActive = 1;
    List({10, 20});
    VirtualClock clock(1000);
    PrepareMirvakHolder();
    StartMirvak();
    settings.Mirvak.RunState = 2;
    int heard = 0;
    int ended = 0;
    const auto watch = [&] {
        if (!EndOverdueMirvakRun().isEmpty())
            ++ended;
    };
    HeldRun held(
        clock, [&] { return heard + ended; }, {}, watch, 100);
    // The watch begins at its first tick, with an item of the run.
    NoteMirvakItem();
    ++heard;
    held.For(100);
    held.ExpectHeldAtItsPace(MirvakItemDeadlineMs(), 10000, GetParam(), 1);
    EXPECT_EQ(ValueOf(settings.Mirvak.RunState), 0) << "the overdue run ended";
    MirvakFirmware = firmware;
}

INSTANTIATE_TEST_SUITE_P(Spans, MirvakWatchHeld, ::testing::ValuesIn(QuestionSpans),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
