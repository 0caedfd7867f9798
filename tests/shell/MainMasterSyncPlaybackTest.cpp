// The frequency and level masters and the SYNC run recorded live on the simulated instrument and played back:
// every step shows in playback what it showed live, to the last digit shown, with the values a block's analysis
// reads besides its samples changed between the two, the run's own values among them.
#include "PlaybackLiveFixture.h"
#include "SettingsWindowPage.h"

#include "engine/MasterParam.h"
#include "engine/ResultSlots.h"
#include "engine/SyncMeasurement.h"
#include "engine/evaluation/PointVerdicts.h"
#include "settings/MasterIntervals.h"
#include "settings/Masters.h"
#include "settings/masters/MasterFreq.h"
#include "settings/masters/MasterLev.h"
#include "settings/masters/MasterRun.h"
#include "settings/window/Form_SetDev.h"
#include "settings/window/SyncPage.h"
#include "shell/WindowRegistries.h"

#include "controls/Zeltcspinedit.h"

#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// Both masters' characteristics as their graph windows draw them, point by point.
std::vector<QString> ShownMasterReadings() {
    std::vector<QString> shown = ShownReadings();
    for (const TMaster_Param *holder : {FreqMasterParam, LevelMasterParam}) {
        const int32_t n = holder ? holder->ArrayCount : 0;
        shown.push_back(QString::number(n));
        for (int32_t i = 0; i < n; ++i) {
            shown.push_back(FormatValue(holder->XValues()[i]));
            shown.push_back(FormatValue(holder->YValues()[i]));
        }
    }
    return shown;
}

// The SYNC rows, the oscillogram and the spectrum of its fragment as their windows draw them. (The comb's line
// results are the multitone's: a SYNC block neither measures nor clears them.)
std::vector<QString> ShownSyncReadings() {
    std::vector<QString> shown = ShownParameterRows();
    const TEngineBuffers &b = EngineBuffers;
    const int32_t n = std::min(int32_t(DeviceSettings->AdcSize), MaxBlockSize);
    for (const float *curve : {b.SyncCurve, b.SyncTimeAxis})
        for (int32_t i = 0; i < n; ++i)
            shown.push_back(FormatValue(curve[i]));
    for (const float *curve : {b.WeightedLevels, b.FrequencyAxis})
        for (int32_t i = 0; i < b.DisplayPointCount; ++i)
            shown.push_back(FormatValue(curve[i]));
    return shown;
}

// A run of a mode: how it starts on the instrument, what its windows show and which windows show it.
struct ModeRow {
    PlaybackRow row;
    std::vector<QString> (*shown)();
    int graphKind; // the window that draws the run
};

void PrintTo(const ModeRow &row, std::ostream *out) {
    *out << row.row.name;
}

// The measurement started with its generator blocked: the run chooses its own. The line adds a noise of its
// own, so that every block measures a little apart.
void StartMeasurement(TMainForm &form, SimInstrument &sim, const std::vector<MessageRequest> &messages) {
    sim.WithApplication([](SimDspApplication &app) { app.SetLineNoise(0.05); });
    WritableDeviceSettings().Block.State = 1;
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages.front().text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion == 1044; }, 30));
}

// Set by a run's watch once it measured what its windows show: a master's three points, a SYNC run's events with
// the instrument's pulse length and its tone.
bool &RunMeasured() {
    static bool measured = false;
    return measured;
}

// A master over three marked plan values (and one unmarked, skipped), the user's Next pressed after every third
// SIN block of a manual run; the recording lasts until the run is through and a few blocks after.
struct MasterPlan {
    bool level;
    uint8_t bandType;
    uint8_t autoByTime;
};

void StartMasterRun(const MasterPlan &plan, std::vector<int32_t> &kinds) {
    TDeviceSettings &d = WritableDeviceSettings();
    MasterBlock &m = plan.level ? d.MasterL : d.MasterF;
    const float values[] = {plan.level ? -20.0f : 2.3f, plan.level ? -5.0f : 7.0f, plan.level ? 0.0f : 5.1f,
                            plan.level ? -12.0f : 11.0f};
    for (int i = 0; i < 4; ++i)
        m.Set[i] = {values[i], uint8_t(i == 3 ? 0 : 1)};
    m.SetCount = 4;
    m.Source = 0;
    m.SinOn = 1;
    m.SinValue = plan.level ? 3.0f : -10.0f;
    m.BandType = plan.bandType;
    m.BandF0 = 1;
    m.BandF1 = 12;
    m.AutoByTime = plan.autoByTime;
    RecomputeMasterMinIntervals();
    m.Interval = plan.level ? MasterMinIntervalL[d.AdcSizeIndex] : MasterMinIntervalF[d.AdcSizeIndex];
    // Absolute levels, so that a point's mean shows which frames went into it.
    d.AfcRef = -1;
    plan.level ? StartMasterLev() : StartMasterFreq();
    ASSERT_GT(ValueOf(m.State), 0);
    RunMeasured() = false;
    auto sinBlocks = std::make_shared<int>(0);
    auto ran = std::make_shared<bool>(false);
    const auto deliver = DspIo->OnAdcArray;
    DspIo->OnAdcArray = [&kinds, deliver, plan, sinBlocks, ran](TDspIo9 *sender, const int16_t *samples, uint32_t n,
                                                               uint32_t t) {
        deliver(sender, samples, n, t);
        const MasterBlock &block = plan.level ? DeviceSettings->MasterL : DeviceSettings->MasterF;
        if (block.State > 0) {
            *ran = true;
            if (!block.AutoByTime && SignalKind == 1 && ++*sinBlocks % 3 == 0)
                QTimer::singleShot(0, [plan] { plan.level ? MasterLevStep(nullptr) : MasterFreqStep(nullptr); });
        } else if (*ran) {
            const TMaster_Param *holder = plan.level ? LevelMasterParam : FreqMasterParam;
            RunMeasured() = holder && holder->ArrayCount == 3;
            kinds.push_back(SignalKind);
        }
    };
}

// The SYNC page's run: a count of pulses or monitoring, started during the measurement or before it, the
// instrument's pulse-length result every second, a tone at the meter's input from the run's first block on; the
// recording lasts until the run measured all of it (and, counting, reached its count) and a few blocks after.
struct SyncPlan {
    bool monitoring;
    bool beforeMeasurement; // the recording's first block is the run's
};

void StartSyncRun(TMainForm &form, SimInstrument &sim, const std::vector<MessageRequest> &messages,
                  const SyncPlan &plan, std::vector<int32_t> &kinds) {
    if (!plan.beforeMeasurement) {
        ASSERT_NO_FATAL_FAILURE(StartMeasurement(form, sim, messages));
        // The recording holds blocks measured before the run, as when the user records and then starts it.
        ASSERT_TRUE(WaitUntil([] { return PlaybackEqualsLiveTest::RecordedSteps() >= 3; }, 60));
    }
    TForm_SetDev *window = OpenSettingsWindow(form, QStringLiteral("N_Sync"));
    ASSERT_NE(window, nullptr);
    TSyncPage &page = *window->SyncPage;
    (plan.monitoring ? page.RB_SYNC_Monitor : page.RB_End)->setChecked(true);
    page.Edit_Sync_CountPulse->SetValue(60);
    RunMeasured() = false;
    page.Btn_SYNC_Start->click();
    if (plan.beforeMeasurement)
        ASSERT_NO_FATAL_FAILURE(StartMeasurement(form, sim, messages));
    sim.WithApplication([](SimDspApplication &app) { app.SetPower(0x05, 1234); });
    // The tone comes once the run's commands (its generator muted) were taken.
    auto toned = std::make_shared<bool>(false);
    const auto deliver = DspIo->OnAdcArray;
    DspIo->OnAdcArray = [&kinds, &sim, deliver, plan, toned](TDspIo9 *sender, const int16_t *samples, uint32_t n,
                                                              uint32_t t) {
        deliver(sender, samples, n, t);
        if (!*toned && DeviceSettings->SyncGenState == 2) {
            *toned = true;
            sim.WithApplication(
                [](SimDspApplication &app) { app.Signal().SetSine(6000, 3100, DeviceSettings->SampleRate * 1000.0); });
        }
        if (ResultValue(SlotSyncEvents) >= 3 && ResultValue(SlotSyncDuration) == 123300 &&
            std::fabs(ResultValue(SlotSyncFrequency) - 3.1f) < 0.05f)
            RunMeasured() = true;
        if (RunMeasured() && (plan.monitoring || DeviceSettings->SyncGenState == 3))
            kinds.push_back(SignalKind);
    };
}

ModeRow MasterRow(const char *name, MasterPlan plan) {
    return {{name, 1,
             [plan](TMainForm &form, SimInstrument &sim, std::vector<int32_t> &kinds,
                    const std::vector<MessageRequest> &messages) {
                 ASSERT_NO_FATAL_FAILURE(StartMeasurement(form, sim, messages));
                 StartMasterRun(plan, kinds);
             }},
            ShownMasterReadings, plan.level ? 19 : 18};
}

ModeRow SyncRow(const char *name, SyncPlan plan) {
    return {{name, 7,
             [plan](TMainForm &form, SimInstrument &sim, std::vector<int32_t> &kinds,
                    const std::vector<MessageRequest> &messages) { StartSyncRun(form, sim, messages, plan, kinds); }},
            ShownSyncReadings, 0};
}

const ModeRow Rows[] = {
    MasterRow("frequency master narrow", {false, 0, 0}),
    MasterRow("frequency master wide", {false, 1, 0}),
    MasterRow("frequency master timed", {false, 0, 1}),
    MasterRow("level master narrow", {true, 0, 0}),
    MasterRow("level master timed", {true, 0, 1}),
    MasterRow("level master wide timed", {true, 1, 1}),
    SyncRow("SYNC count", {false, false}),
    SyncRow("SYNC monitoring", {true, false}),
    SyncRow("SYNC count from the first block", {false, true}),
};

class MasterSyncPlaybackTest : public PlaybackEqualsLiveTest, public ::testing::WithParamInterface<ModeRow> {
protected:
    void SetUp() override {
        PlaybackEqualsLiveTest::SetUp();
        WindowFactories.Graph = installed.Graph;
        WindowFactories.SetDev = installed.SetDev;
    }
    void TearDown() override {
        PlaybackEqualsLiveTest::TearDown();
        FreePointVerdicts(20);
        FreePointVerdicts(21);
    }

    // The window that draws the run, open as the user watches it live and in playback.
    void ShowRunWindow(int graphKind) {
        TMainForm &form = *window;
        form.CurrentIndex = graphKind;
        ASSERT_NE(form.ShowGraphWindow(), nullptr);
    }
};

// What a master's or the SYNC run's analysis reads besides the block and the settings, where it comes from live
// and in playback, and a change of it between the live run and the playback.
const OutsideValue RunValues[] = {
    {"the masters' steps and states", "the run's own steps", "the recorded band, level and state",
     [](PlaybackEqualsLiveTest &) {
         TDeviceSettings &d = WritableDeviceSettings();
         d.MasterF.State = d.MasterL.State = 0;
         MasterFreqRun.MeterValue = MasterLevRun.MeterValue = 9.5f;
         MasterMeterArmed = 1;
         // Another run's characteristics, its step begun long ago.
         for (TMaster_Param **holder : {&FreqMasterParam, &LevelMasterParam}) {
             if (!*holder)
                 *holder = new TMaster_Param;
             (*holder)->AddLevelPoint(3, 3, -7, -8);
             (*holder)->StepTime = 1;
         }
     },
     [](const PlaybackEqualsLiveTest &) {
         return MasterFreqRun.MeterValue == 9.5f && MasterLevRun.MeterValue == 9.5f && FreqMasterParam &&
                FreqMasterParam->ArrayCount == 1 && LevelMasterParam && LevelMasterParam->ArrayCount == 1;
     }},
    {"the step time of the spectrum size (the level master's settling)", "the maximum frequency in force",
     "the recorded maximum frequency",
     [](PlaybackEqualsLiveTest &test) { test.ChangeSampleRate(4); },
     [](const PlaybackEqualsLiveTest &) { return DeviceSettings->MaxFrequency == 4 && StepTimeTable[3] == 4.5f; }},
    {"the SYNC run's state, pulse count and events", "counted by the run", "the recorded state and results",
     [](PlaybackEqualsLiveTest &) {
         TDeviceSettings &d = WritableDeviceSettings();
         d.SyncGenState = 3;
         d.SyncPulseCount = 77;
         SyncState.LastEventTime = 1e9;
         SetResult(SlotSyncEvents, 55);
         SignalKind = 7;
     },
     [](const PlaybackEqualsLiveTest &) { return DeviceSettings->SyncPulseCount == 77 && SignalKind == 7; }},
};

// Each run recorded live and played back after the measurement's Стоп, after each of its own values and each
// value of the shared table was changed, and after a restart, in two passes of the looping playback: every step
// shows what it showed live.
TEST_P(MasterSyncPlaybackTest, EveryStepPlaysBackWhatItShowedLive) {
    const ModeRow &mode = GetParam();
    shown = mode.shown;
    SimInstrument &sim = Instrument();
    TMainForm &form = StartOnInstrument();
    ASSERT_NO_FATAL_FAILURE(ShowRunWindow(mode.graphKind));
    const QString saved =
        dir.path(QStringLiteral("Data/%1.idx").arg(QString::fromUtf8(mode.row.name).replace(' ', '_')));
    ASSERT_NO_FATAL_FAILURE(RecordLive(form, sim, mode.row, saved));
    ASSERT_TRUE(RunMeasured()) << mode.row.name << ": the run measured nothing to compare";
    std::vector<const OutsideValue *> values;
    for (const OutsideValue &value : RunValues)
        values.push_back(&value);
    for (const OutsideValue &value : OutsideValues)
        values.push_back(&value);
    for (const OutsideValue *value : values) {
        value->change(*this);
        ASSERT_TRUE(value->changed(*this)) << mode.row.name << ": " << value->value;
        ASSERT_NO_FATAL_FAILURE(ShowRunWindow(mode.graphKind));
        ASSERT_NO_FATAL_FAILURE(PlayBack(mode.row, value->value, saved, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, MasterSyncPlaybackTest, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<ModeRow> &info) {
                             std::string name = info.param.row.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
