// While the program asks the user anything, what runs waits at its step and nothing opens over the question: in
// demonstration mode a scenario and a master run, each question the user may meet while they step (the main
// window's Stop, its close, a configuration's load and save, the protocol's comment, a refusal) held open while the
// run's next events fall due (a protocol entry, a configuration row, a pause row, a peer's command, the end). Each
// question is declined, and the event comes after the answer, its window working.
#include "HeldQuestions.h"
#include "MasterRunSetup.h"
#include "PeerMessages.h"
#include "ScenarioDemoFixture.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include "engine/evaluation/ProtocolSnapshot.h"
#include "platform/Cp1251.h"
#include "platform/ModalQuestion.h"
#include "platform/RunTimer.h"
#include "protocols/Form_scncontinue.h"
#include "protocols/ProtocolState.h"
#include "settings/masters/MasterFreq.h"
#include "settings/masters/MasterLev.h"
#include "state/ProgramSettingsWrite.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// The questions of a scenario's run: the main window's load and protocol are locked while it runs.
const HeldQuestion ScenarioQuestions[] = {
    {"Stop", QuestionRoad::Stop}, {"StopInItsBox", QuestionRoad::StopInItsBox}, {"Exit", QuestionRoad::Exit},
    {"Save", QuestionRoad::Save}, {"Refusal", QuestionRoad::Refusal},
};

// The questions of a master's run: its protocol button writes the entry without asking.
const HeldQuestion MasterQuestions[] = {
    {"Stop", QuestionRoad::Stop}, {"Exit", QuestionRoad::Exit},       {"Load", QuestionRoad::Load},
    {"Save", QuestionRoad::Save}, {"Refusal", QuestionRoad::Refusal},
};

// The questions of the measurement alone, whose protocol button asks for the entry's comment.
const HeldQuestion MeasurementQuestions[] = {
    {"Stop", QuestionRoad::Stop}, {"Exit", QuestionRoad::Exit},       {"Load", QuestionRoad::Load},
    {"Save", QuestionRoad::Save}, {"Comment", QuestionRoad::Comment}, {"Refusal", QuestionRoad::Refusal},
};

// The whole screen while the question is open, where the platform shows one (under Xvfb).
void QuestionScreenPicture(const QString &name) {
    const QString folder = qEnvironmentVariable("R9_SCREENSHOTS");
    if (QScreen *screen = QGuiApplication::primaryScreen(); screen && !folder.isEmpty())
        screen->grabWindow(0).save(folder + u'/' + name + QStringLiteral(".png"));
}

class QuestionWaitsTest : public QuestionUser<ScenarioDemoTest> {
protected:
    void SetUp() override {
        QuestionUser<ScenarioDemoTest>::SetUp();
        WritableProgramSettings().AutoProtocol = 0;
    }
    void TearDown() override {
        WritableProgramSettings().AutoProtocol = 0;
        QuestionUser<ScenarioDemoTest>::TearDown();
    }

    // The clock moves past the run's next event, and blocks of the measurement, each of which steps the runs, go by
    // (none while the protocol's comment holds the measurement paused).
    void LetEventsFallDue(uint32_t ms) {
        if (clock)
            clock->Advance(ms);
        if (window->Button_Stop->isChecked())
            return;
        const int until = blocks + 8;
        EXPECT_TRUE(WaitUntil([&] { return blocks >= until; })) << "the measurement goes on under the question";
    }

    // Counts the timeouts of a timer of the main window.
    template <typename Count> void CountTimeouts(QTimer *timer, Count &count) {
        QObject::connect(timer, &QTimer::timeout, [&count] { ++count; });
    }

    // The peer's text message, as the link hands it to the main window.
    static void PeerTextArrives(TMainForm &form, const QString &text) {
        const std::vector<int16_t> words = PeerTextWords(text);
        form.DspMesInp(0, words.data(), uint32_t(words.size()));
    }

    // From here on the clock moves by a block's time with each block (and when the test moves it), not with the
    // pumps: the rows' times and the snapshots the blocks take keep the order they have on a real instrument, however
    // many pumps a loaded machine runs between two blocks.
    void TimeGoesWithBlocks() {
        constexpr uint32_t BlockMs = 100;
        clock->SetPumpStep(0);
        const auto deliver = Emulator->OnAdcArray;
        Emulator->OnAdcArray = [this, deliver](TEmulator *sender, const int16_t *block, uint32_t n, uint32_t t) {
            clock->Advance(BlockMs);
            deliver(sender, block, n, t);
        };
    }

    static qint64 DataPageSize() { return ProtocolState == 1 ? QFileInfo(ProtocolFilePaths[DataPage]).size() : 0; }

    std::optional<VirtualClock> clock;
};

class ScenarioQuestionTest : public QuestionWaitsTest, public ::testing::WithParamInterface<HeldQuestion> {};

// A scenario of four rows of one configuration: the first enters its results in the protocol, the third is
// followed by a row that pauses the run with a message, and the run ends after the fourth. The question is asked
// while each row measures, as its next event falls due.
TEST_P(ScenarioQuestionTest, TheRunWaitsWhileTheUserIsAsked) {
    clock.emplace(100000, 50);
    TMainForm &form = StartSinDemo();
    TForm_Scenario *window = OpenSinScenario(form, 4);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(CurrentScenario->RowCount(), 4);
    // A row outlasts the scenario's snapshot interval, so that the row that enters its results has some.
    constexpr int Seconds = AutoProtocolMinSeconds + 1;
    for (ScenarioRow &row : CurrentScenario->Rows) {
        row.Duration = Seconds;
        row.Prt = 0;
    }
    ScenarioRow &entered = CurrentScenario->Rows[0];
    entered.Prt = 1;
    ScenarioRow &paused = CurrentScenario->Rows[3];
    paused.PauseBefore = 1;
    const QByteArray message = ToCp1251(QStringLiteral("Переключите линию \n "));
    std::memcpy(paused.PauseMessage, message.constData(), std::size_t(message.size()));
    const auto state = [](int row) { return CurrentScenario->Rows[std::size_t(row)].State; };
    const uint32_t dueMs = (Seconds + 2) * 1000;

    window->Tlb_StartClick();
    ASSERT_EQ(ScenarioRunning, 1);
    CountBlocks();
    TimeGoesWithBlocks();

    // Row 1's protocol entry.
    ASSERT_TRUE(PumpUntil([&] { return state(0) == 2; }));
    ASSERT_TRUE(AskAndDecline(form, GetParam().ask, [&] {
        LetEventsFallDue(dueMs);
        EXPECT_EQ(state(0), 2) << "the row waits at its end";
        EXPECT_EQ(DataPageSize(), 0) << "no entry under the question";
    }));
    ASSERT_TRUE(PumpUntil([&] { return state(0) == 3; }));
    EXPECT_GT(DataPageSize(), 0) << "the entry after the answer";
    EXPECT_FALSE(FixedText(entered.M_Data).isEmpty());

    // Row 3's configuration loaded after row 2.
    ASSERT_TRUE(PumpUntil([&] { return state(1) == 2; }));
    ASSERT_TRUE(AskAndDecline(form, GetParam().ask, [&] {
        LetEventsFallDue(dueMs);
        EXPECT_EQ(state(1), 2);
        EXPECT_EQ(state(2), 0) << "no configuration row under the question";
    }));
    ASSERT_TRUE(PumpUntil([&] { return state(2) == 2; }));
    EXPECT_EQ(state(1), 3);

    // Row 4's pause window, and a peer's text message that comes while the user is asked.
    const QString peerText = QStringLiteral("Линия переключена");
    ASSERT_TRUE(AskAndDecline(form, GetParam().ask, [&] {
        LetEventsFallDue(dueMs);
        PeerTextArrives(form, peerText);
        LetEventsFallDue(0);
        EXPECT_EQ(state(2), 2);
        EXPECT_TRUE(Form_ScnCont.isNull()) << "no pause window under or over the question";
        EXPECT_FALSE(PeerTextShown(peerText)) << "the peer's command waits for the answer";
        QuestionScreenPicture(QStringLiteral("question_pause_pending_") + GetParam().name);
    }));
    ASSERT_TRUE(PumpUntil([&] { return !Form_ScnCont.isNull() && Form_ScnCont->isVisible(); }));
    EXPECT_TRUE(WaitUntil([&] { return PeerTextShown(peerText); })) << "the peer's command after the answer";
    EXPECT_EQ(state(2), 3);
    QuestionScreenPicture(QStringLiteral("question_pause_after_") + GetParam().name);
    SaveScreenshot(*Form_ScnCont, QStringLiteral("question_pause_window"));
    QTest::mouseClick(Form_ScnCont->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return (!Form_ScnCont || !Form_ScnCont->isVisible()) && state(3) == 2; }))
        << "its button continues the run";

    // The run's end, which files the protocol through its dialog.
    ASSERT_TRUE(AskAndDecline(form, GetParam().ask, [&] {
        LetEventsFallDue(dueMs);
        EXPECT_EQ(state(3), 2);
        EXPECT_EQ(ScenarioRunning, 1) << "the run does not end under the question";
        EXPECT_EQ(ProtocolState, 1) << "nor is its protocol filed";
    }));
    ASSERT_TRUE(PumpUntil([] { return ScenarioRunning == 0; }));
    EXPECT_EQ(ProtocolState, 0) << "filed at the run's end";
    EXPECT_FALSE(form.Button_Start->isEnabled()) << "every question was declined";
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

INSTANTIATE_TEST_SUITE_P(Questions, ScenarioQuestionTest, ::testing::ValuesIn(ScenarioQuestions),
                         [](const auto &info) { return std::string(info.param.name); });

struct MasterHeldQuestion {
    const MasterCase *master;
    HeldQuestion question;
};

std::ostream &operator<<(std::ostream &out, const MasterHeldQuestion &c) {
    return out << c.master->name << ' ' << c.question.name;
}

std::vector<MasterHeldQuestion> MasterHeldQuestions() {
    std::vector<MasterHeldQuestion> cases;
    for (const MasterCase *master : {&FrequencyRun, &LevelRun})
        for (const HeldQuestion &question : MasterQuestions)
            cases.push_back({master, question});
    return cases;
}

class MasterQuestionTest : public QuestionWaitsTest, public ::testing::WithParamInterface<MasterHeldQuestion> {};

// A master timed by itself over three values, one a second on the program's own clock: while the question is open
// its generator and meter take no step and the run does not end; after the answer they come. A peer's command,
// which ends a master run here, waits for the answer as well.
TEST_P(MasterQuestionTest, TheRunWaitsWhileTheUserIsAsked) {
    const MasterCase &c = *GetParam().master;
    TMainForm &form = StartSinDemo();
    SaveSinConfiguration(form);
    form.Button_Start->click();
    ASSERT_FALSE(form.Button_Start->isEnabled());
    CountBlocks();
    RunBlocks(4);
    PrepareMasterRun(c);
    MasterBlock &m = WritableMaster(c);
    m.Set[2] = {c.level ? 0.0f : 8.0f, 1};
    m.SetCount = 3;
    m.AutoByTime = 1;
    m.Interval = 1;
    int generatorTicks = 0;
    // The generator timer looks for its step while the question holds it.
    CountTimeouts(form.Timer_G9master->findChild<QTimer *>(), generatorTicks);
    StartMasterRun(c);
    const TMasterRun &run = c.level ? MasterLevRun : MasterFreqRun;
    ASSERT_TRUE(WaitUntil([&] { return run.GenStep == 0; })) << "the run's first step";

    const int meterStep = run.MeterStep;
    const auto unmoved = [&] {
        EXPECT_EQ(run.GenStep, 0) << "no generator step under the question";
        EXPECT_EQ(run.MeterStep, meterStep) << "no meter step";
        EXPECT_GT(int32_t(m.State), 0) << "the run does not end under the question";
    };
    const auto timerTicks = [&] {
        const int ticks = generatorTicks + 2;
        EXPECT_TRUE(WaitUntil([&] { return generatorTicks >= ticks; })) << "the run's timer ticks";
    };
    // The next step falls due; asked again at once, before anything could step, the run's end falls due as well.
    for (int asked = 0; asked < 2; ++asked)
        ASSERT_TRUE(AskAndDecline(form, GetParam().question.ask, [&] {
            timerTicks();
            LetEventsFallDue(0);
            unmoved();
        }));
    EXPECT_TRUE(WaitUntil([&] { return m.State == 0; })) << "the run steps on to its end after the answer";

    StartMasterRun(c);
    ASSERT_TRUE(WaitUntil([&] { return m.State > 0 && run.GenStep >= 0; }));
    const QString peerText = QStringLiteral("Следующая частота");
    ASSERT_TRUE(AskAndDecline(form, GetParam().question.ask, [&] {
        PeerTextArrives(form, peerText);
        timerTicks();
        LetEventsFallDue(0);
        EXPECT_FALSE(PeerTextShown(peerText)) << "the peer's command waits";
        EXPECT_GT(int32_t(m.State), 0) << "and so does what it does to the run";
    }));
    EXPECT_TRUE(WaitUntil([&] { return PeerTextShown(peerText); })) << "the peer's command after the answer";
    EXPECT_TRUE(WaitUntil([&] { return m.State == 0; }));
    EXPECT_FALSE(form.Button_Start->isEnabled());
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

INSTANTIATE_TEST_SUITE_P(Questions, MasterQuestionTest, ::testing::ValuesIn(MasterHeldQuestions()),
                         [](const auto &info) {
                             return std::string(info.param.master->name) + info.param.question.name;
                         });

class AutoProtocolQuestionTest : public QuestionWaitsTest {};

// The measurement alone with the automatic protocol every 5 s: each question in turn is held open past the next
// entry's time, and the entry comes only after the answer.
TEST_F(AutoProtocolQuestionTest, TheAutomaticEntryWaitsWhileTheUserIsAsked) {
    clock.emplace(100000, 50);
    TMainForm &form = StartSinDemo();
    SaveSinConfiguration(form);
    WritableProgramSettings().AutoProtocol = 1;
    WritableDeviceSettings().AveragingInterval = 5;
    form.Button_Start->click();
    ASSERT_FALSE(form.Button_Start->isEnabled());
    CountBlocks();
    ASSERT_TRUE(WaitUntil([&] {
        clock->Advance(100);
        return DataPageSize() > 0;
    })) << "the automatic protocol writes";
    for (const HeldQuestion &question : MeasurementQuestions) {
        SCOPED_TRACE(question.name);
        const qint64 entries = DataPageSize();
        ASSERT_TRUE(AskAndDecline(form, question.ask, [&] {
            LetEventsFallDue(6000);
            EXPECT_EQ(DataPageSize(), entries) << "no entry under the question";
        }));
        EXPECT_TRUE(WaitUntil([&] {
            clock->Advance(100);
            return DataPageSize() > entries;
        })) << "the entry after the answer";
    }
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

// What a fault of the instrument asks for while the user is asked comes after the answer: the link's loss or the
// instrument's fault, each with its box, and the power watch's stop and deferred warning. The state of a link that
// is gone is taken at once (no command goes out on it); its box comes after the answer, then the stop (its switch-off
// notice, its filing), as when nothing is asked. Each question in turn, declined.
TEST_F(AutoProtocolQuestionTest, AFaultsStopAndBoxesWaitForTheAnswer) {
    TMainForm &form = StartSinDemo();
    SaveSinConfiguration(form);
    int mainTicks = 0;
    CountTimeouts(form.Timer1, mainTicks);
    const QString warning = QStringLiteral("Нет связи с анализатором");
    const struct {
        const char *name;
        int16_t err, v;
        const char *box;
        bool deferredWarning;
    } faults[] = {
        {"the link lost, and the power watch's warning", 1, 0, "Пропадание сигнала CTS -  выключение или разрыв связи.",
         true},
        {"the instrument's fault", 3, 0x0A, "Отказ модуля ASW, v = 0x0A", false},
    };
    const auto told = [&](const QString &text) {
        return std::count_if(messages.begin(), messages.end(),
                             [&](const MessageRequest &request) { return request.text == text; });
    };
    bool stoppedBeforeTheBox = false;
    for (const auto &fault : faults)
        for (const HeldQuestion &question : MeasurementQuestions) {
            SCOPED_TRACE(std::string(fault.name) + ", " + question.name);
            const QString box = QString::fromUtf8(fault.box);
            onMessage = [&](const MessageRequest &request) {
                if (request.text == box)
                    stoppedBeforeTheBox = form.Button_Start->isEnabled();
            };
            form.Button_Start->click();
            ASSERT_FALSE(form.Button_Start->isEnabled());
            // The protocol button asks for a comment once there are results.
            CountBlocks();
            RunBlocks(4);
            ASSERT_TRUE(AskAndDecline(form, question.ask, [&] {
                if (fault.deferredWarning) {
                    form.PendingWarning = warning;
                    form.Timer_Message->start();
                }
                form.DspDisconnect(fault.err, fault.v);
                EXPECT_TRUE(CommandFailed) << "the link's state is taken at once";
                EXPECT_FALSE(form.Timer_PowerStatus->isActive()) << "no power reading on a link that is gone";
                const int ticks = mainTicks + 2;
                EXPECT_TRUE(WaitUntil([&] { return mainTicks >= ticks; })) << "the main window's timer ticks";
                EXPECT_FALSE(form.Button_Start->isEnabled()) << "no stop under the question";
                EXPECT_EQ(told(box), 0) << "no box over the question";
                EXPECT_EQ(told(warning), 0) << "no warning over the question";
            }));
            EXPECT_TRUE(WaitUntil([&] { return form.Button_Start->isEnabled(); })) << "the stop after the answer";
            EXPECT_EQ(told(box), 1) << "the box after the answer";
            EXPECT_FALSE(stoppedBeforeTheBox) << "the box comes before the stop";
            if (fault.deferredWarning)
                EXPECT_TRUE(WaitUntil([&] { return told(warning) == 1; })) << "the warning after the answer";
            onMessage = {};
            messages.clear();
        }
}

} // namespace
