// A question holds the time of the main window's timed steps: a master's generator and meter steps by time (both
// masters), the batch mailbox's poll and the automatic protocol's entries, each asked about for less than one interval, about one and several. After
// the answer each goes on one step at its interval, the first once what was left of its interval has passed: none
// paid back at once, none skipped.
#include "MainFixture.h"
#include "support/HeldRun.h"

#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "platform/Clock.h"
#include "platform/Cp1251.h"
#include "platform/RunTimer.h"
#include "settings/Masters.h"
#include "settings/masters/MasterSinRows.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"

#include <QPushButton>

#include <string>
#include <utility>

namespace {

struct TimedHalf {
    const char *name;
    bool level;
    bool meter;
};

const TimedHalf TimedHalves[] = {
    {"FrequencyGenerator", false, false},
    {"FrequencyMeter", false, true},
    {"LevelGenerator", true, false},
    {"LevelMeter", true, true},
};

struct MasterCase {
    const TimedHalf *half;
    const QuestionSpan *span;
};

std::ostream &operator<<(std::ostream &out, const MasterCase &c) {
    return out << c.half->name << ' ' << c.span->name;
}

std::vector<MasterCase> MasterCases() {
    std::vector<MasterCase> cases;
    for (const TimedHalf &half : TimedHalves)
        for (const QuestionSpan &span : QuestionSpans)
            cases.push_back({&half, &span});
    return cases;
}

class QuestionHoldsTime : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        savedSignalKind = SignalKind;
    }
    void TearDown() override {
        StopMasterFreq();
        StopMasterLev();
        SignalKind = savedSignalKind;
        MainWindowTest::TearDown();
    }

    VirtualClock clock{100000, 0};
    int32_t savedSignalKind = 0;
};

class MasterStepsHeld : public QuestionHoldsTime, public ::testing::WithParamInterface<MasterCase> {};

// A narrow-band run over twenty values, a step every 2 s, its meter armed by the first frame with the tone.
TEST_P(MasterStepsHeld, AfterTheAnswerEachStepComesAtItsInterval) {
    const TimedHalf &half = *GetParam().half;
    TMainForm &form = Start();
    // The measurement runs: the master timers' steps are taken.
    form.Button_Start->setEnabled(false);
    constexpr uint32_t Interval = 2000;
    TDeviceSettings &s = WritableDeviceSettings();
    MasterBlock &m = half.level ? s.MasterL : s.MasterF;
    for (int i = 0; i < 20; ++i)
        m.Set[i] = {half.level ? -40.0f + i : 10.0f + 10 * i, 1};
    m.SetCount = 20;
    m.Source = 0;
    m.SinOn = 1;
    m.SinValue = half.level ? 3.0f : -10.0f;
    m.BandType = 0;
    m.AutoByTime = 1;
    m.Interval = Interval / 1000;
    half.level ? StartMasterLev() : StartMasterFreq();
    ASSERT_GT(int32_t(m.State), 0);
    m.State = 2;
    SignalKind = 1;
    ParamTableSin[SinFrequencyRow].Result.Value = half.level ? m.SinValue : 10.0f;
    half.level ? MasterLevFrameHook() : MasterFreqFrameHook();
    const TMasterRun &run = half.level ? MasterLevRun : MasterFreqRun;
    HeldRun held(
        clock, [&] { return half.meter ? run.MeterStep : run.GenStep + 1; },
        {form.Timer_G9master, form.Timer_M9master});
    held.ForSteps(2, 3 * Interval);
    held.ExpectHeldAtItsPace(Interval, Interval * 3 / 10, *GetParam().span);
    EXPECT_GT(int32_t(m.State), 0) << "the run goes on";
}

INSTANTIATE_TEST_SUITE_P(Halves, MasterStepsHeld, ::testing::ValuesIn(MasterCases()), [](const auto &info) {
    return std::string(info.param.half->name) + info.param.span->name;
});

class MailboxPollHeld : public QuestionHoldsTime, public ::testing::WithParamInterface<QuestionSpan> {};

// The controlling program writes a command as soon as the last was taken; the mailbox is read every second.
TEST_P(MailboxPollHeld, AfterTheAnswerEachPollComesAtItsInterval) {
    dir.write(QStringLiteral("plan.lst"), "TIME_PERIOD_MS = 1000\r\n");
    dir.write(QStringLiteral("R9_307.mng"), "BREAK_SCN\r\n");
    TMainForm &form = Start({QStringLiteral("plan.lst")});
    ASSERT_NE(PackageWork, nullptr);
    constexpr uint32_t Interval = 1000;
    PackageWork->PollPeriod = Interval;
    PackageWork->ResumePolling();
    const auto taken = [this] {
        return int(FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).count(QStringLiteral("Получена команда BREAK_SCN")));
    };
    const auto writeAgain = [this] {
        if (dir.read(QStringLiteral("R9_307.mng")).startsWith("NONE"))
            dir.write(QStringLiteral("R9_307.mng"), "BREAK_SCN\r\n");
    };
    HeldRun held(clock, taken, {form.PackWork_Timer}, writeAgain);
    held.ForSteps(2, 3 * Interval);
    held.ExpectHeldAtItsPace(Interval, Interval * 3 / 10, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Spans, MailboxPollHeld, ::testing::ValuesIn(QuestionSpans),
                         [](const auto &info) { return std::string(info.param.name); });

class AutoProtocolHeld : public QuestionHoldsTime, public ::testing::WithParamInterface<QuestionSpan> {
protected:
    void TearDown() override {
        ProtocolSnapshotServices().AddAutoProtocolEntry = saved;
        QuestionHoldsTime::TearDown();
    }
    std::function<void(TProtocolSnapshot &)> saved;
};

// An entry every 5 s, the measurement's frames coming every 10 ms.
TEST_P(AutoProtocolHeld, AfterTheAnswerEachEntryComesAtItsInterval) {
    Start();
    SignalKind = 1;
    int entries = 0;
    saved = std::exchange(ProtocolSnapshotServices().AddAutoProtocolEntry, [&](TProtocolSnapshot &) { ++entries; });
    constexpr uint32_t Interval = 5000;
    WritableDeviceSettings().AveragingInterval = Interval / 1000;
    ResetProtocolSnapshot(LocalProtocolSnapshot, 0);
    HeldRun held(clock, [&] { return entries; }, {}, AutoProtocolTick);
    held.ForSteps(2, 3 * Interval);
    held.ExpectHeldAtItsPace(Interval, Interval * 3 / 10, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Spans, AutoProtocolHeld, ::testing::ValuesIn(QuestionSpans),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
