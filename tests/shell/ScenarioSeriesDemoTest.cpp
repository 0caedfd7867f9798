// A series of three runs of a two-row scenario, run in demonstration mode through the main window. In the
// wait between its first and second run the user does one thing: stops the measurement, pauses the series
// and continues it from a row or from the summary, tries the protocol button or F3, or starts the scenario
// anew. Whatever it was, every series is filed once and whole, through the protocol's save dialog into a
// folder of its own; nothing goes unasked into Report/UnsavedProtocol, and no run starts but by Start or the
// series' own timer.
#include "../protocols/ProtocolLinks.h"
#include "ScenarioDemoFixture.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include "platform/Cp1251.h"
#include "platform/RunTime.h"
#include "protocols/Form_cmt.h"
#include "protocols/ProtocolState.h"
#include "protocols/ScenarioRunState.h"
#include "settings/remote/RemoteMessageCodec.h"
#include "settings/remote/RemoteParamRecords.h"
#include "shell/FileChoice.h"
#include "state/MainGlobals.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class WaitAction {
    StopButton,
    StopMenu,
    ContinueRow,
    PauseContinueRow,
    PauseContinueSummary,
    Protocol,
    F3,
    Start,
    // The analyser at the line's far end pairs, takes this one's results for its last row and lets go.
    PeerPairing
};

struct WaitCase {
    const char *name;
    WaitAction action;
    // The rows' configurations in the order they were loaded, each after the number of its run.
    std::string loads;
    // The filed protocols in turn, each as its entries in order: a row's configuration, or "Итог" with the
    // number of the run it sums up.
    std::vector<std::string> protocols;
};

void PrintTo(const WaitCase &c, std::ostream *out) {
    *out << c.name;
}

// The virtual time a pump takes while the rows run.
constexpr uint32_t PumpStepMs = 50;
// The wait between the runs; a row takes 14 s, so the next run comes due within the first row of a run
// continued in the wait.
constexpr int RepeatSeconds = 10;

// The demo's virtual clock, which moves by every pump and every sleep (the emulator's pacing among them)
// and which the test can hold still: held, the pumps and sleeps take real time and leave it standing.
class HoldableClock final : public VirtualClock {
public:
    HoldableClock() : VirtualClock(100000, PumpStepMs, Later::InForce) { PutInForce(); }
    ~HoldableClock() override { Retire(); }
    void Hold(bool held) { held_ = held; }

    void Sleep(uint32_t ms) override {
        if (held_)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        else
            Advance(ms);
    }
    void AfterPump() override {
        if (!held_)
            VirtualClock::AfterPump();
    }
    void WaitForEvents(uint32_t ms) override {
        if (!held_)
            VirtualClock::WaitForEvents(ms);
        else if (InMainThread())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

private:
    std::atomic<bool> held_{false};
};

ScenarioPhase Phase() {
    return ScenarioRunState().Phase;
}

// The entries of the protocol filed into `folder`, read from its data pages.
QString FiledEntries(const QString &folder) {
    static const QRegularExpression entry(QStringLiteral("<H5 align=left><FONT COLOR=\"#0000FF\"><NOBR>[^<]*</NOBR> "
                                                         "<NOBR>([^<]*)</NOBR>(?:: <NOBR>[^<]*№(\\d+)</NOBR>)?"));
    QStringList entries;
    const QDir pages(folder);
    for (const QString &name : pages.entryList({QStringLiteral("*_data_*.html")}, QDir::Files, QDir::Name)) {
        QFile page(pages.filePath(name));
        if (!page.open(QIODevice::ReadOnly))
            return QStringLiteral("unreadable ") + name;
        const QString text = FromCp1251(page.readAll());
        for (auto match = entry.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            entries << found.captured(1) +
                           (found.hasCaptured(2) ? QString::number(found.captured(2).toInt()) : QString());
        }
    }
    return entries.join(u' ');
}

// A series in demonstration mode through the main window, every filing counted into a folder of its own.
class SeriesDemoTest : public ScenarioDemoTest {
protected:
    void SetUp() override {
        ScenarioDemoTest::SetUp();
        scenarioStem = QStringLiteral("series");
        // The save dialog of a filing is answered with a new folder each time; the comment dialog of an
        // entry is counted and declined.
        CommentDialogAnswer = [this](TForm_Cmt &dialog) {
            if (!dialog.Panel_Path->isVisibleTo(&dialog)) {
                ++entryDialogs;
                dialog.BitBtn2->click();
                return;
            }
            const QString folder = dir.path(QStringLiteral("Protocols/%1/").arg(filings.size() + 1));
            QDir().mkpath(folder);
            filings << folder;
            dialog.DirListChange(folder);
            dialog.BitBtn1->click();
        };
        SetFileChoiceHandler([this](const TFileChoice &) {
            ++fileDialogs;
            return QString();
        });
    }
    void TearDown() override {
        SetFileChoiceHandler({});
        if (load_)
            ScenarioWindowHost().LoadConfiguration = load_;
        ScenarioDemoTest::TearDown();
    }

    // Every row's configuration the run loads is noted in `loads`, after the number of its run.
    void NoteLoads() {
        load_ = ScenarioWindowHost().LoadConfiguration;
        ScenarioWindowHost().LoadConfiguration = [this](const QString &file) {
            loads << QString::number(CurrentScenario->RepeatNumber) + u':' + QFileInfo(file).completeBaseName();
            return load_(file);
        };
    }

    QStringList Unsaved() const {
        return QDir(dir.path(QStringLiteral("Report/UnsavedProtocol")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Run 1 of a series of `runs` of the SIN and MTTS rows, each run starting RepeatSeconds after the end of
    // the one before, measured to its end: the series waits for run 2. Null when that did not come about.
    TForm_Scenario *RunFirstOfSeries(TMainForm &form, int runs) {
        form.DirReport = dir.path(QStringLiteral("Protocols/"));
        TForm_Scenario *window = OpenScenarioWithRows(form, SaveSinAndMttsConfigurations());
        if (!window || CurrentScenario->RowCount() != 2) {
            ADD_FAILURE() << "the scenario window with its two rows";
            return nullptr;
        }
        NoteLoads();
        window->N3->trigger();
        window->MaskEdit1->setText(QStringLiteral("00:00:%1").arg(RepeatSeconds, 2, 10, QLatin1Char('0')));
        window->MaskEdit1Change();
        window->CSEdit_AutoRepeat->setValue(runs);
        EXPECT_EQ(CurrentScenario->RepeatKind, 3);
        EXPECT_EQ(CurrentScenario->RepeatInterval, RepeatSeconds);
        EXPECT_EQ(CurrentScenario->RepeatCount, runs);
        window->Tlb_Start->trigger();
        if (!PumpUntil([] { return Phase() == ScenarioPhase::SeriesWait; })) {
            ADD_FAILURE() << "run 1 ends";
            return nullptr;
        }
        return window;
    }
    // The filings' entries, each filing's apart.
    std::vector<std::string> Filed() const {
        std::vector<std::string> filed;
        for (const QString &folder : filings)
            filed.push_back(FiledEntries(folder).toStdString());
        return filed;
    }

    QStringList filings; // the folders the save dialog filed into, in turn
    int entryDialogs = 0;
    int fileDialogs = 0;
    QStringList loads;

private:
    std::function<bool(const QString &)> load_;
};

class ScenarioSeriesDemoTest : public SeriesDemoTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ScenarioSeriesDemoTest, EverySeriesIsFiledOnceWholeAndNoRunStartsByItself) {
    const WaitCase &c = GetParam();
    const bool stops = c.action == WaitAction::StopButton || c.action == WaitAction::StopMenu;
    HoldableClock clock;
    TMainForm &form = StartSinDemo();
    QAction *loadItem = form.findChild<QAction *>(QStringLiteral("N_LoadConfig"));
    ASSERT_NE(loadItem, nullptr);
    TForm_Scenario *window = RunFirstOfSeries(form, 3);
    ASSERT_NE(window, nullptr);
    // The clock stands while the test looks at the wait: the next run cannot come due meanwhile.
    clock.Hold(true);
    ASSERT_EQ(CurrentScenario->RepeatNumber, 1);
    ASSERT_TRUE(WaitUntil([window] { return window->Panel_ViewRepeat->text().contains(QStringLiteral("Пауза")); }))
        << "the countdown to run 2 shows";
    SaveScreenshot(form, QStringLiteral("scenario_series_wait"));
    // The countdown is in view in the window as it opened, not behind the repeat bar's extension.
    const QLabel *countdown = window->Panel_ViewRepeat;
    EXPECT_TRUE(countdown->isVisible());
    EXPECT_TRUE(
        window->ToolBar3->rect().contains(QRect(countdown->mapTo(window->ToolBar3, QPoint()), countdown->size())));
    EXPECT_TRUE(window->rect().contains(QRect(countdown->mapTo(window, QPoint()), countdown->size())));
    EXPECT_TRUE(filings.isEmpty()) << "the series' pages stay in the build folder for its next run";
    EXPECT_EQ(ProtocolState, 0) << "run 1's protocol ended with its summary";
    EXPECT_TRUE(ScenarioRunState().RunProtocolsUnfiled);
    EXPECT_FALSE(form.Button_Start->isEnabled()) << "the measurement goes on in the wait";
    EXPECT_FALSE(form.Button_Protocol->isEnabled());
    EXPECT_FALSE(loadItem->isEnabled());
    for (QWidget *control : {static_cast<QWidget *>(window->Tlb_AutoRepeat), static_cast<QWidget *>(window->MaskEdit1),
                             static_cast<QWidget *>(window->CSEdit_AutoRepeat)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(window->Tlb_DelCfg->isEnabled());
    EXPECT_TRUE(window->Tlb_Start->isEnabled());
    EXPECT_TRUE(window->Tlb_Pause->isEnabled());

    // Every action ends or stops the wait before anything runs, or leaves it alone.
    clock.Hold(false);
    switch (c.action) {
    case WaitAction::StopButton:
        form.Button_Break->click();
        break;
    case WaitAction::StopMenu:
        form.findChild<QAction *>(QStringLiteral("N_Break"))->trigger();
        break;
    case WaitAction::ContinueRow:
    case WaitAction::PauseContinueRow:
    case WaitAction::PauseContinueSummary:
        if (c.action != WaitAction::ContinueRow) {
            window->Tlb_Pause->trigger();
            EXPECT_EQ(Phase(), ScenarioPhase::UserPause);
            EXPECT_FALSE(window->Timer1->isActive()) << "the paused series has no next run";
        }
        window->SelectGridRow(c.action == WaitAction::PauseContinueSummary ? CurrentScenario->RowCount() + 1 : 1);
        ASSERT_TRUE(window->Tlb_Continue->isEnabled());
        window->Tlb_Continue->trigger();
        break;
    case WaitAction::Protocol:
        QTest::mouseClick(form.Button_Protocol, Qt::LeftButton);
        break;
    case WaitAction::F3:
        QTest::keyClick(&form, Qt::Key_F3);
        break;
    case WaitAction::Start:
        window->Tlb_Start->trigger();
        break;
    case WaitAction::PeerPairing: {
        const auto fromPeer = [](uint8_t record) {
            TRemoteOutgoing message;
            EncodeRemoteItem(record, message);
            ParseRemoteMessage(message.Data.data(), int32_t(message.Data.size()));
        };
        fromPeer(Sync_R);
        EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1) << "the peer's pairing is taken";
        // This analyser's answer to the peer's request of its last row, then the peer's break.
        PeerScenario.LastRow = 1;
        TRemoteOutgoing answer;
        EncodeRemoteItem(Results_R, answer);
        PeerScenario = {};
        fromPeer(Break_R);
        EXPECT_TRUE(filings.isEmpty()) << "the peer filed the series' pages";
        break;
    }
    }

    if (c.action == WaitAction::ContinueRow || c.action == WaitAction::PauseContinueRow) {
        // The continued run goes back to the wait at its end, past the time its series' next run was due:
        // the timer did not start that run in the middle of a row.
        ASSERT_TRUE(PumpUntil([] { return Phase() == ScenarioPhase::SeriesWait; }));
        EXPECT_EQ(CurrentScenario->RepeatNumber, 1);
        EXPECT_GE(int32_t(RunTicks() - uint32_t(CurrentScenario->RunStartTick)), 0) << "run 2 came due meanwhile";
    }
    const std::size_t filed = c.protocols.size();
    ASSERT_TRUE(PumpUntil([&] { return std::size_t(filings.size()) >= filed && Phase() == ScenarioPhase::Finished; }))
        << "the series ends";
    EXPECT_FALSE(window->Timer1->isActive()) << "nothing waits to start another run";
    EXPECT_EQ(ProtocolState, 0) << "no pages are left open";
    EXPECT_EQ(loads.join(u' ').toStdString(), c.loads);
    QStringList said;
    for (const MessageRequest &message : messages)
        said << message.text;
    EXPECT_EQ(said.size(), stops ? 1 : 0) << "only the Stop's question: " << said.join(u'|').toStdString();
    ASSERT_EQ(std::size_t(filings.size()), filed);
    for (std::size_t i = 0; i < filed; ++i) {
        EXPECT_EQ(FiledEntries(filings[qsizetype(i)]).toStdString(), c.protocols[i]) << "filing " << i + 1;
        // A protocol per run, each ending with its run's summary.
        QFile list(QDir(filings[qsizetype(i)]).filePath(QStringLiteral("cnt0_1.html")));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        EXPECT_EQ(list.readAll().count("<LI>"), QString::fromStdString(c.protocols[i]).count(QStringLiteral("Итог")))
            << "filing " << i + 1;
    }
    ExpectLinksResolve(filings);
    EXPECT_TRUE(Unsaved().isEmpty()) << Unsaved().join(u' ').toStdString();
    EXPECT_EQ(entryDialogs, 0) << "no entry of the protocol button";
    EXPECT_EQ(fileDialogs, 0) << "no configuration dialog";
    EXPECT_EQ(form.Button_Start->isEnabled(), stops) << "a series' end leaves the measurement running";

    // Once the series is over the locks are lifted: F3 reaches the configuration dialog again.
    EXPECT_TRUE(loadItem->isEnabled());
    QTest::keyClick(&form, Qt::Key_F3);
    EXPECT_EQ(fileDialogs, 1);
    if (!stops) {
        EXPECT_TRUE(form.Button_Protocol->isEnabled());
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }
    EXPECT_EQ(std::size_t(filings.size()), filed) << "nothing more is filed";
    EXPECT_TRUE(Unsaved().isEmpty());
}

const std::string FirstRun = "sin mtts Итог1";
const std::string WholeSeries = "sin mtts Итог1 sin mtts Итог2 sin mtts Итог3";
const std::string FirstRunLoads = "1:sin 1:mtts";
const std::string SeriesLoads = "1:sin 1:mtts 2:sin 2:mtts 3:sin 3:mtts";

const WaitCase WaitCases[] = {
    // The Stop ends the series with its first run.
    {"stop_button", WaitAction::StopButton, FirstRunLoads, {FirstRun}},
    {"stop_menu", WaitAction::StopMenu, FirstRunLoads, {FirstRun}},
    // Run 1 once more from its first row, then runs 2 and 3 at their time, all in the one protocol.
    {"continue_row", WaitAction::ContinueRow, FirstRunLoads + ' ' + SeriesLoads, {FirstRun + ' ' + WholeSeries}},
    {"pause_continue_row",
     WaitAction::PauseContinueRow,
     FirstRunLoads + ' ' + SeriesLoads,
     {FirstRun + ' ' + WholeSeries}},
    // The series waits again, and goes on at its time.
    {"pause_continue_summary", WaitAction::PauseContinueSummary, SeriesLoads, {WholeSeries}},
    // Locked in the wait: the series goes on untouched.
    {"protocol", WaitAction::Protocol, SeriesLoads, {WholeSeries}},
    {"f3", WaitAction::F3, SeriesLoads, {WholeSeries}},
    // The first series is filed with its one run, and a new series of three runs begins.
    {"start", WaitAction::Start, FirstRunLoads + ' ' + SeriesLoads, {FirstRun, WholeSeries}},
    // Served, the peer neither files the series nor joins it: the series goes on at its time.
    {"peer_pairing", WaitAction::PeerPairing, SeriesLoads, {WholeSeries}},
};

INSTANTIATE_TEST_SUITE_P(InTheWait, ScenarioSeriesDemoTest, ::testing::ValuesIn(WaitCases),
                         [](const ::testing::TestParamInfo<WaitCase> &info) { return std::string(info.param.name); });

// In the wait the user meets a question or a modal box of the main window and leaves it open past the
// time the next run was due (called away): no run starts under it, its time does not count in the wait, and its
// answer meets the wait it was asked in. "Да" to the Stop or to the close ends the series with run 1 and files it once; "Нет", or the
// about box closed, lets the series go on, its next run starting once the box is gone.
enum class Asking { Stop, Close, About };

struct QuestionCase {
    const char *name;
    Asking asking;
    int answer;
    std::string loads;
    std::vector<std::string> protocols;
};

void PrintTo(const QuestionCase &c, std::ostream *out) {
    *out << c.name;
}

class ScenarioSeriesQuestionTest : public SeriesDemoTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(ScenarioSeriesQuestionTest, NoRunStartsUnderAQuestionAndItsAnswerMeetsTheWait) {
    const QuestionCase &c = GetParam();
    HoldableClock clock;
    TMainForm &form = StartSinDemo();
    TForm_Scenario *window = RunFirstOfSeries(form, 2);
    ASSERT_NE(window, nullptr);
    // The repeat timer's ticks, counted after the window has taken each.
    int ticks = 0;
    QObject::connect(window->Timer1, &QTimer::timeout, window, [&ticks] { ++ticks; });
    int asked = 0;
    const auto calledAway = [&] {
        ++asked;
        // The time the next run was due passes under the question, which holds the wait: what was left of it is
        // left after the answer.
        const uint32_t askedAt = GetTickCount();
        const int32_t left = CurrentScenario->RunStartTick - int32_t(RunTicks());
        const int until = ticks + 2;
        EXPECT_TRUE(PumpUntil([&] { return ticks >= until && TicksSince(askedAt) > RepeatSeconds * 1000u; }))
            << "the repeat timer ticks past the next run's time under the question";
        EXPECT_EQ(CurrentScenario->RunStartTick - int32_t(RunTicks()), left) << "the question holds the wait";
        EXPECT_EQ(CurrentScenario->RepeatNumber, 1) << "a run started under the question";
        EXPECT_EQ(Phase(), ScenarioPhase::SeriesWait);
        EXPECT_TRUE(filings.isEmpty());
    };
    SetMessageBoxHandler([&](const MessageRequest &request) {
        messages.push_back(request);
        calledAway();
        return c.answer;
    });
    switch (c.asking) {
    case Asking::Stop:
        form.Button_Break->click();
        break;
    case Asking::Close:
        QTest::keyClick(&form, Qt::Key_F10);
        break;
    case Asking::About:
        QTimer::singleShot(0, &form, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box) {
                ADD_FAILURE() << "the about box is modal";
                return;
            }
            calledAway();
            box->close();
        });
        form.findChild<QAction *>(QStringLiteral("N_About"))->trigger();
        break;
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(messages.size(), c.asking == Asking::About ? 0u : 1u);
    const std::size_t filed = c.protocols.size();
    ASSERT_TRUE(PumpUntil([&] { return std::size_t(filings.size()) >= filed && !ScenarioRunHeld(Phase()); }))
        << "the series ends";
    EXPECT_EQ(loads.join(u' ').toStdString(), c.loads);
    EXPECT_EQ(Filed(), c.protocols);
    ExpectLinksResolve(filings);
    EXPECT_EQ(ProtocolState, 0) << "no pages are left open";
    EXPECT_TRUE(Unsaved().isEmpty()) << Unsaved().join(u' ').toStdString();
    EXPECT_EQ(form.isVisible(), c.asking != Asking::Close || c.answer != IdYes);
}

const std::string TwoRuns = "sin mtts Итог1 sin mtts Итог2";
const std::string TwoRunsLoads = "1:sin 1:mtts 2:sin 2:mtts";

const QuestionCase QuestionCases[] = {
    {"stop_yes", Asking::Stop, IdYes, FirstRunLoads, {FirstRun}},
    {"stop_no", Asking::Stop, IdNo, TwoRunsLoads, {TwoRuns}},
    {"close_yes", Asking::Close, IdYes, FirstRunLoads, {FirstRun}},
    {"close_no", Asking::Close, IdNo, TwoRunsLoads, {TwoRuns}},
    {"about", Asking::About, IdOk, TwoRunsLoads, {TwoRuns}},
};

INSTANTIATE_TEST_SUITE_P(CalledAway, ScenarioSeriesQuestionTest, ::testing::ValuesIn(QuestionCases),
                         [](const ::testing::TestParamInfo<QuestionCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
