#include "AfcRunSetup.h"
#include "MirvakPassMeasured.h"
#include "PlaybackLiveFixture.h"
#include "PlayedToItsEnd.h"
#include "SavedRecordDamage.h"
#include "SelectiveSimWindow.h"

#include "engine/ResultSlots.h"
#include "engine/WeightingCurveWrite.h"
#include "platform/StringTable.h"
#include "selective/MirvakImpedance.h"
#include "selective/MirvakImpedanceState.h"
#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"
#include "state/MirvakBlock.h"
#include "storage/Configuration.h"

#include <algorithm>
#include <limits>
#include <span>

namespace {

// What the selective graphs and their parameter rows show of a run: every row's value, every point's curves
// and the calibrations the page shows valid.
std::vector<QString> ShownSelectiveReadings() {
    std::vector<QString> shown = ShownReadings();
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    for (const std::vector<float> *curve :
         {&w.BinLevel, &w.BinWeighted, &w.PointFreq, &w.Afc, &w.R, &w.X, &w.ZMod, &w.ZPhase, &w.MismatchA, &w.MismatchK,
          &w.C, &w.L, &w.LineAtt, &w.LinePhase, &w.LineVelocity, &w.LineZMod, &w.LineZPhase})
        for (float v : *curve)
            shown.push_back(FormatValue(v));
    for (int32_t valid : {MirvakCalOpenValid, MirvakCalShortValid, MirvakCalLoadValid, MirvakCalAfcValid,
                          MirvakZOpenValid, MirvakZShortValid})
        shown.push_back(QString::number(valid));
    return shown;
}

// A run of a selective sub-mode: the sub-mode, what the lead ends are connected to, and for a continuous run
// the pass ends it lasts until the page's Стоп (a one-pass run without).
struct SelectivePass {
    int8_t subMode;
    SimSstLine line;
    int continuousPasses = 0;
    // The recording starts within the run, in the pass after this many have ended (none: before the run).
    int recordFromEnd = -1;
    // The items take the link whole while the run measures: no signal block comes after the run's start.
    bool blocksWithheld = false;
    // The page's Стоп comes as the recording begins, as on a busy machine, where the items waiting for the
    // program were all taken before the recording's switch: the recording holds no whole point.
    bool stoppedAsRecorded = false;
};

// The lead ends as each calibration needs them: open, shorted, and on the known load of 600 Ohm.
const SimSstLine OpenLeads{std::numeric_limits<double>::infinity(), 0};
const SimSstLine ShortedLeads{0, 0};
const SimSstLine KnownLoad{600, 0};
// A line of 1000 Ohm with 10 nF across it, and the open and shorted pair of a short cable as its far end
// open (its capacitance) and shorted (its loop resistance and inductance, taken as a resistance) show it.
const SimSstLine Line{1000, 10e-9};
const SimSstLine LineOpen{1e6, 50e-9};
const SimSstLine LineShorted{40, 0};

// A selective sub-mode's plan (kHz; a scan's generator tone) on its connection type: the AFC's generator and
// meter both on RTx (4, the bridge's fixed impedance), or the meter on RTx and the generator on Tx (5), where
// the AFC calibration applies and the scan and monitoring are offered; the impedance meter's on RTx (3); 135 Ohm
// where the type leaves the choice. The passes before the recording set up what the recorded ones read (the
// calibrations in force); the recorded passes are measured with the recording on.
struct SelectiveRow {
    const char *name;
    int16_t connectionType;
    std::vector<float> plan;
    std::vector<SelectivePass> before;
    std::vector<SelectivePass> recorded;
    // Averaging interval (s): a continuous run averages each bin over its passes.
    int32_t averaging = 0;
};

void PrintTo(const SelectiveRow &row, std::ostream *out) {
    *out << row.name;
}

const std::vector<float> AfcPlan = {20, 100, 300, 600};
const std::vector<float> ImpedancePlan = {0.3f, 1.02f, 10, 100, 300, 600, 1000};
// The impedance meter's three calibrations in the order the user makes them.
const std::vector<SelectivePass> LeadCalibrations = {{4, OpenLeads}, {5, ShortedLeads}, {6, KnownLoad}};

std::vector<SelectivePass> Passes(std::initializer_list<std::vector<SelectivePass>> parts) {
    std::vector<SelectivePass> passes;
    for (const std::vector<SelectivePass> &part : parts)
        passes.insert(passes.end(), part.begin(), part.end());
    return passes;
}

// Every sub-mode recorded alone, a measurement recorded after the calibrations it reads were made before the
// recording, and both in one recording; the continuous runs recorded from their start and from within a pass.
const SelectiveRow SelectiveRows[] = {
    {"AFC", 4, AfcPlan, {}, {{0, Line}}},
    {"AFC_calibration", 5, AfcPlan, {}, {{-1, Line}}},
    {"AFC_calibrated_before", 5, AfcPlan, {{-1, Line}}, {{0, Line}}},
    {"AFC_calibrated_in_the_recording", 5, AfcPlan, {}, {{-1, Line}, {0, Line}}},
    {"scan", 5, {100}, {}, {{1, Line}}},
    {"monitoring", 5, {100}, {}, {{2, Line}}},
    {"impedance", 3, ImpedancePlan, {}, {{3, Line}}},
    {"AFC_continuous_averaged", 4, AfcPlan, {}, {{0, Line, 3}}, 10},
    {"scan_continuous_averaged", 5, {100}, {}, {{1, Line, 3}}, 10},
    {"monitoring_continuous_averaged", 5, {100, 300}, {}, {{2, Line, 3}}, 10},
    {"impedance_continuous", 3, ImpedancePlan, LeadCalibrations, {{3, Line, 3}}},
    {"AFC_recorded_from_within_its_run", 4, AfcPlan, {}, {{0, Line, 4, 2}}, 10},
    {"scan_recorded_from_within_its_run", 5, {100}, {}, {{1, Line, 4, 2}}, 10},
    {"monitoring_recorded_from_within_its_run", 5, {100, 300}, {}, {{2, Line, 4, 2}}, 10},
    {"impedance_recorded_from_within_its_run", 3, ImpedancePlan, LeadCalibrations, {{3, Line, 4, 2}}},
    // The newest signal block came before the run's start: the recording begins with what the items changed since.
    {"AFC_recorded_from_within_its_run_without_blocks", 4, AfcPlan, {}, {{0, Line, 4, 2, true}}, 10},
    {"scan_recorded_from_within_its_run_without_blocks", 5, {100}, {}, {{1, Line, 4, 2, true}}, 10},
    {"monitoring_recorded_from_within_its_run_without_blocks", 5, {100, 300}, {}, {{2, Line, 4, 2, true}}, 10},
    {"impedance_recorded_from_within_its_run_without_blocks",
     3,
     ImpedancePlan,
     LeadCalibrations,
     {{3, Line, 4, 2, true}}},
    // Points of several items each (the AFC's three, the monitoring's five): the recording holds no whole one, and
    // the rows show the point measured last before it.
    {"AFC_stopped_as_recorded", 4, AfcPlan, {}, {{0, Line, 4, 2, false, true}}, 10},
    {"monitoring_stopped_as_recorded", 5, {100, 300}, {}, {{2, Line, 4, 2, false, true}}, 10},
    {"open_leads_calibration", 3, ImpedancePlan, {}, {{4, OpenLeads}}},
    {"shorted_leads_calibration", 3, ImpedancePlan, {{4, OpenLeads}}, {{5, ShortedLeads}}},
    {"known_load_calibration", 3, ImpedancePlan, {{4, OpenLeads}, {5, ShortedLeads}}, {{6, KnownLoad}}},
    {"impedance_calibrated_before", 3, ImpedancePlan, LeadCalibrations, {{3, Line}}},
    {"impedance_calibrated_in_the_recording", 3, ImpedancePlan, {}, Passes({LeadCalibrations, {{3, Line}}})},
    {"line_open_end", 3, ImpedancePlan, LeadCalibrations, {{7, LineOpen}}},
    {"line_shorted_end_after_open", 3, ImpedancePlan, Passes({LeadCalibrations, {{7, LineOpen}}}), {{8, LineShorted}}},
    {"line_both_ends_in_the_recording",
     3,
     ImpedancePlan,
     {},
     Passes({LeadCalibrations, {{7, LineOpen}, {8, LineShorted}}})},
};

// The calibration (or line end) a pass of the sub-mode makes valid, none for a measurement.
const int32_t *CalibrationMadeBy(int8_t subMode) {
    switch (subMode) {
    case -1:
        return &MirvakCalAfcValid;
    case 4:
        return &MirvakCalOpenValid;
    case 5:
        return &MirvakCalShortValid;
    case 6:
        return &MirvakCalLoadValid;
    case 7:
        return &MirvakZOpenValid;
    case 8:
        return &MirvakZShortValid;
    default:
        return nullptr;
    }
}

// The weighting characteristic of the live run, and another one the user loads before the playback.
const float WeightingKHz[] = {0.3f, 100, 1000};
const float WeightingDb[] = {0, -3, -10};
const float OtherWeightingKHz[] = {1, 2000};
const float OtherWeightingDb[] = {5, 5};

// What the selective analysis reads besides the shared values above: the weighting of the scan's and the
// monitoring's weighted levels and noise, and the leads' model of the impedance meter, which its calibrations
// leave in the program.
const OutsideValue SelectiveOutsideValues[] = {
    {"the weighting characteristic", "the characteristic the user loaded", "the recorded settings' characteristic",
     [](PlaybackEqualsLiveTest &) { SetWeightingCurve(2, OtherWeightingKHz, OtherWeightingDb); },
     [](const PlaybackEqualsLiveTest &) { return WeightingCurve.Count == 2; }},
    {"the leads' model of the impedance meter", "the leads' calibrations made",
     "the recorded work state's calibrations, their defaults where it holds none",
     [](PlaybackEqualsLiveTest &) {
         MirvakLeadsCapacitance = 9e-7f;
         MirvakLeadsInductance = 0.002f;
         MirvakLeadsResistance = 7;
     },
     [](const PlaybackEqualsLiveTest &) { return MirvakLeadsResistance == 7; }},
};

class SelectivePlaybackTest : public PlaybackEqualsLiveTest, public ::testing::WithParamInterface<SelectiveRow> {
protected:
    void TearDown() override {
        PlaybackEqualsLiveTest::TearDown();
        SetWeightingCurve(0, nullptr, nullptr);
    }

    // The pass ends the instrument sends while it lives, counted from its run's start (the run loads its program
    // into a link of its own) to the end of RunPass, which gives the link its own handler back.
    // The signal blocks that came after the first pass end are counted beside.
    struct PassEndCount {
        explicit PassEndCount(TDspIo9 *io) : io(io), deliver(io->OnSstRez), deliverBlock(io->OnAdcArray) {
            io->OnSstRez = [this](TDspIo9 *sender, double re, double im, uint32_t f, uint32_t t, int16_t ovr,
                                  int16_t end) {
                deliver(sender, re, im, f, t, ovr, end);
                ends += end != 0 ? 1 : 0;
            };
            io->OnAdcArray = [this](TDspIo9 *sender, const int16_t *block, uint32_t n, uint32_t t) {
                deliverBlock(sender, block, n, t);
                blocksAfterAPass += ends > 0 ? 1 : 0;
            };
        }
        ~PassEndCount() {
            if (DspIo != io)
                return;
            io->OnSstRez = deliver;
            io->OnAdcArray = deliverBlock;
        }
        TDspIo9 *io;
        decltype(TDspIo9::OnSstRez) deliver;
        decltype(TDspIo9::OnAdcArray) deliverBlock;
        int ends = 0;
        int blocksAfterAPass = 0;
    };

    // Within a pass that has measured something.
    static bool WithinAPass(int8_t subMode) { return MirvakPassUnderWay() && MirvakPassMeasuredSomething(subMode); }

    // A continuous run goes on to its passes, and the page's Стоп ends it within the next one.
    void RunOnAndStop(const SelectiveRow &row, const SelectivePass &pass, const PassEndCount &count) {
        ASSERT_TRUE(WaitUntil([&] { return count.ends >= pass.continuousPasses; }, 120))
            << row.name << ": " << count.ends << " pass ends";
        // A recording switched on within the run holds what the run measured after it, once the run measured something
        // more: on a busy machine the pass ends counted may have run on past the switch before it.
        if (pass.recordFromEnd >= 0)
            ASSERT_TRUE(WaitUntil([] { return RecordedSteps() > 0; }, 60)) << row.name << ": nothing recorded";
        // Whether the state reads running yet is the signal blocks' timing: the instrument sends them beside
        // the selective items, and only a block confirms the run.
        ASSERT_TRUE(MirvakRunUnderWay(DeviceSettings->Mirvak))
            << row.name << ": the continuous run stopped, run state " << ValueOf(DeviceSettings->Mirvak.RunState);
        // Stopped within its next pass, which the playback shows as far as it went.
        ASSERT_TRUE(WaitUntil([&] { return WithinAPass(pass.subMode); }, 60)) << row.name;
        if (pass.blocksWithheld)
            ASSERT_EQ(count.blocksAfterAPass, 0) << row.name << ": signal blocks came beside the items";
        StopMirvakRun();
    }

    // A run of the plan, from the page's Старт to its end: a one-pass run's own, a continuous one's by the
    // page's Стоп after its passes.
    void RunPass(const SelectiveRow &row, const SelectivePass &pass) {
        Instrument().WithApplication([&](SimDspApplication &app) {
            app.SetSelectiveLine(pass.line);
            app.SetSelectiveBlocksWithheld(pass.blocksWithheld);
        });
        MirvakBlock &m = WritableDeviceSettings().Mirvak;
        m.SubMode = pass.subMode;
        m.Options = pass.continuousPasses > 0 ? MirvakContinuous : 0;
        ASSERT_TRUE(MirvakStartRefusal(QStringLiteral("+10")).isEmpty()) << row.name;
        const QString refusal = BeginMirvakRun({});
        ASSERT_TRUE(refusal.isEmpty()) << row.name << ": " << refusal.toStdString();
        if (pass.continuousPasses > 0) {
            ASSERT_NE(DspIo, nullptr);
            const PassEndCount count(DspIo);
            const auto passesEnded = [&](int n) { return count.ends >= n; };
            if (pass.recordFromEnd >= 0) {
                ASSERT_TRUE(
                    WaitUntil([&] { return passesEnded(pass.recordFromEnd) && WithinAPass(pass.subMode); }, 120))
                    << row.name << ": " << count.ends << " pass ends";
                window->Button_SaveData->click();
                ASSERT_TRUE(RecordingOn) << row.name;
                if (pass.stoppedAsRecorded)
                    StopMirvakRun();
            }
            if (!pass.stoppedAsRecorded)
                ASSERT_NO_FATAL_FAILURE(RunOnAndStop(row, pass, count));
        }
        ASSERT_TRUE(
            WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3 || DeviceSettings->Mirvak.RunState == 0; }, 120))
            << row.name << ", sub-mode " << int(pass.subMode) << ": run state " << int(DeviceSettings->Mirvak.RunState);
        ASSERT_TRUE(messages.empty()) << row.name << ", sub-mode " << int(pass.subMode) << ": "
                                      << messages.front().text.toStdString();
        ASSERT_TRUE(MirvakPassMeasuredSomething(pass.subMode))
            << row.name << ", sub-mode " << int(pass.subMode) << ": the pass measured nothing";
        // The weighting in force weighs the levels of a scan and of the monitoring.
        const std::vector<float> &weighted = MirvakWorkArrays.BinWeighted;
        if (pass.subMode == 1 || pass.subMode == 2)
            ASSERT_TRUE(std::any_of(weighted.begin(), weighted.end(), [](float v) { return v > SelectiveGap; }))
                << row.name << ": no level weighted";
        // A scan's band is wide enough for its noise, which its fill below the floor enters, once a sweep ends.
        if (pass.subMode == 1 && pass.continuousPasses == 0)
            ASSERT_NE(ResultValue(SlotMirvakNoise), NoValue) << row.name << ": the scan measured no noise";
    }
};

// The passes of each selective sub-mode recorded live on the simulated instrument's selective program and
// played back after the measurement's Стоп and after each value above was changed: the curves and rows show in
// playback what they showed live, to the last digit shown.
TEST_P(SelectivePlaybackTest, APassPlaysBackWhatItShowedLive) {
    const SelectiveRow &row = GetParam();
    SimInstrument &sim = Instrument();
    WindowFactories.Graph = installed.Graph;
    WriteSimPrograms(dir);
    FreeAnalysisBuffers();
    TMainForm &form = StartOnInstrument();
    ShowOnSelectiveRange(form);
    TDeviceSettings &s = WritableDeviceSettings();
    SetAfcRun(s, row.plan);
    s.ConnectionType = row.connectionType;
    s.GenImpedance = s.MeterImpedance = 135;
    // The impedances the connection type fixes (the bridge's on type 4), as the user's choice of the type
    // puts them in force and a playback of its settings does.
    form.RefreshSettingsInterlocks();
    s.Mirvak.LoadOhm = 600;
    s.Mirvak.SinLevel = -5;
    s.Mirvak.AfcCalDb = 3;
    s.Mirvak.CableLength = 500;
    s.Mirvak.Fc1 = 95;
    s.Mirvak.FcN = 103;
    s.AveragingInterval = row.averaging;
    sim.WithApplication([](SimDspApplication &app) { app.SetSelectiveLine(Line); });
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages.front().text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }, 30));
    ASSERT_TRUE(SetWeightingCurve(int32_t(std::size(WeightingKHz)), WeightingKHz, WeightingDb));
    for (const SelectivePass &pass : row.before)
        ASSERT_NO_FATAL_FAILURE(RunPass(row, pass));
    if (row.recorded.front().recordFromEnd < 0)
        form.Button_SaveData->click();
    for (const SelectivePass &pass : row.recorded)
        ASSERT_NO_FATAL_FAILURE(RunPass(row, pass));
    ASSERT_TRUE(RecordingOn);
    // Each calibration and line end the row's passes made is in force when the recording ends.
    for (const SelectivePass &pass : Passes({row.before, row.recorded}))
        if (const int32_t *valid = CalibrationMadeBy(pass.subMode))
            ASSERT_EQ(*valid, 1) << row.name << ": sub-mode " << int(pass.subMode) << " calibrated nothing";
    const std::vector<QString> shownLive = ShownSelectiveReadings();
    const QString saved = dir.path(QStringLiteral("Data/selective_%1.idx").arg(QString::fromUtf8(row.name)));
    saveAnswers = {saved};
    ASSERT_TRUE(form.StopMeasurement(QString(), false)) << row.name;
    std::vector<const OutsideValue *> values;
    for (const std::span<const OutsideValue> list :
         {std::span<const OutsideValue>(OutsideValues), std::span<const OutsideValue>(SelectiveOutsideValues)})
        for (const OutsideValue &value : list)
            values.push_back(&value);
    for (const OutsideValue *each : values) {
        const OutsideValue &value = *each;
        value.change(*this);
        ASSERT_TRUE(value.changed(*this)) << row.name << ": " << value.value;
        TMainForm &shown = *window;
        openAnswer = saved;
        ASSERT_NE(PlayedToItsEnd(shown), nullptr) << row.name << ' ' << value.value;
        const std::vector<QString> played = ShownSelectiveReadings();
        ASSERT_EQ(played.size(), shownLive.size()) << row.name << ' ' << value.value;
        for (std::size_t i = 0; i < played.size(); ++i)
            ASSERT_EQ(played[i], shownLive[i]) << row.name << ' ' << value.value << ": reading " << i;
        EXPECT_TRUE(messages.empty()) << row.name << ' ' << value.value << ": " << messages.front().text.toStdString();
        shown.Button_PlayData->click();
        ASSERT_TRUE(WaitUntil([] { return PlayForm.isNull(); }, 30)) << row.name << ' ' << value.value;
        messages.clear();
    }
}

// What a selective Z run shows of the line: the impedance meter's calibration state as the status bar tells it, the
// calibrations in force, and every point's R, X and |Z|.
struct ZRunShown {
    int16_t calibration;
    std::vector<int32_t> valid;
    std::vector<float> r, x, z;
};

ZRunShown ShownZRun() {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    return {MirvakImpedanceCalState(),
            {MirvakCalOpenValid, MirvakCalShortValid, MirvakCalLoadValid, MirvakZOpenValid, MirvakZShortValid},
            w.R,
            w.X,
            w.ZMod};
}

// The same line measured twice reads alike within what the line's own noise moves a point: a part in a hundred of
// the point's |Z|. A calibration of the leads changes a reading by far more (the lead's capacitance alone turns an
// uncalibrated reactance of the line's capacitance around).
void ExpectSameZRun(const ZRunShown &after, const ZRunShown &before, const char *road) {
    EXPECT_EQ(after.calibration, before.calibration) << road;
    EXPECT_EQ(after.valid, before.valid) << road;
    ASSERT_EQ(after.r.size(), before.r.size()) << road;
    for (std::size_t i = 0; i < before.r.size(); ++i) {
        const double tolerance = 0.01 * std::max(double(before.z[i]), 1.0);
        EXPECT_NEAR(after.r[i], before.r[i], tolerance) << road << ": R at point " << i;
        EXPECT_NEAR(after.x[i], before.x[i], tolerance) << road << ": X at point " << i;
    }
}

// The impedance meter's open-leads calibration recorded live; then, after the measurement's Стоп, a Z run of the
// line before and after the recording's playback, which ends by each road: the run after reads what the run before
// read, uncalibrated as the Стоп left the meter, not with the recording's calibration.
TEST_F(SelectivePlaybackTest, AZRunReadsTheSameBeforeAndAfterACalibratedRecordingsPlayback) {
    const SelectiveRow row{"Z around a playback", 3, ImpedancePlan, {}, {}};
    Instrument();
    WindowFactories.Graph = installed.Graph;
    WriteSimPrograms(dir);
    FreeAnalysisBuffers();
    ShowOnSelectiveRange(StartOnInstrument());
    TDeviceSettings &s = WritableDeviceSettings();
    SetAfcRun(s, row.plan);
    s.ConnectionType = row.connectionType;
    s.GenImpedance = s.MeterImpedance = 135;
    window->RefreshSettingsInterlocks();
    s.Mirvak.SinLevel = -5;
    const auto start = [&] {
        InstrumentIdent.DspFirmwareVersion = -1;
        window->Button_Start->click();
        ASSERT_TRUE(messages.empty()) << messages.front().text.toStdString();
        ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }, 30));
    };
    const auto measure = [&](const SelectivePass &pass) {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(RunPass(row, pass));
    };
    ASSERT_NO_FATAL_FAILURE(start());
    window->Button_SaveData->click();
    ASSERT_NO_FATAL_FAILURE(RunPass(row, {4, OpenLeads}));
    ASSERT_EQ(MirvakCalOpenValid, 1);
    const QString saved = dir.path(QStringLiteral("Data/open_leads.idx"));
    saveAnswers = {saved};
    ASSERT_TRUE(window->StopMeasurement(QString(), false));
    ASSERT_TRUE(QFileInfo::exists(saved));
    // The settings of the run, on the range its Старт put in force.
    const QString plain = dir.path(QStringLiteral("Config/z.cfg"));
    ASSERT_TRUE(SaveConfiguration(plain, false));

    ASSERT_NO_FATAL_FAILURE(measure({3, Line}));
    const ZRunShown before = ShownZRun();
    ASSERT_EQ(before.calibration, 1) << "the Стоп left the leads calibrated";
    ASSERT_TRUE(window->StopMeasurement(QString(), false));

    const struct {
        const char *name;
        bool loops;
        std::function<void()> end;
    } roads[] = {
        {"the main window's playback button", false, [this] { window->Button_PlayData->click(); }},
        {"the bar's own close", false, [] { PlayForm->close(); }},
        {"the bar's close after a loop", true, [] { PlayForm->close(); }},
        {"a configuration loaded during it, then the playback button", false,
         [&] {
             EXPECT_TRUE(LoadConfiguration(plain));
             window->Button_PlayData->click();
         }},
        // The bar goes with its owner; the next session measures with the settings the user loads.
        {"the program closed during it and started again", false,
         [&] {
             Restart();
             ShowOnSelectiveRange(*window);
             EXPECT_TRUE(LoadConfiguration(plain));
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        openAnswer = saved;
        TR9_PlayData *play = PlayedToItsEnd(*window);
        ASSERT_NE(play, nullptr);
        // The playback measures with the recording's calibration.
        EXPECT_EQ(MirvakCalOpenValid, 1);
        if (road.loops)
            ASSERT_TRUE(play->Step());
        road.end();
        ASSERT_TRUE(WaitUntil([] { return PlayForm.isNull(); }, 30));
        EXPECT_TRUE(messages.empty() || messages.front().text == LoadStr(153)) << messages.front().text.toStdString();
        messages.clear();
        // A save now writes a file its own load reads whole.
        EXPECT_EQ(SavedRecordDamage(), QStringList());
        ASSERT_NO_FATAL_FAILURE(measure({3, Line}));
        ExpectSameZRun(ShownZRun(), before, road.name);
        ASSERT_TRUE(window->StopMeasurement(QString(), false));
        EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
        messages.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(SubModes, SelectivePlaybackTest, ::testing::ValuesIn(SelectiveRows),
                         [](const ::testing::TestParamInfo<SelectiveRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
