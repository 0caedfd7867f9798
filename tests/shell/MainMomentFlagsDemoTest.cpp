/*
 * Checks, row by row, that each transient state the main window sets for a moment is cleared by
 * every way that moment can end. The moments are stopping, a pending stop request, a pause held
 * from code, playback, recording, a message transfer and a scenario run. MomentRows pairs a moment
 * with an ending road and names the generated test. The single parameterised test dispatches on
 * the moment to an End* method, which sets the moment up through the StopMomentTest fixture, ends
 * it by the road, and then checks both the cleared state and that the next ordinary action works.
 * Stop holds the roads shared by the stop-related moments, and any road an End* method does not
 * handle is reported as a failure.
 */
#include "PeerResults.h"
#include "StopMomentFixture.h"

#include "chart/ChartlibChart.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "protocols/BatchTargets.h"
#include "protocols/Form_scn.h"
#include "protocols/ProtocolState.h"
#include "protocols/ScenarClass.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "shell/ScenarioWindow.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// The states the program sets for a moment, each of which must end with its moment.
enum class Moment {
    Stopping,    // a measurement being ended: entries and the recorder refused
    StopRequest, // a stop asked for by a fault or the power watch, served at the next tick
    CodePause,   // Pause held down from code around a dialog
    Playback,    // the playback bar open
    Recording,   // the recording switch on
    Transfer,    // a message to the peer on its way: the settings locked, the status bar telling it
    Scenario,    // a scenario's run: the main window's Protocol and configuration load locked
};

// The ways a moment ends.
enum class Road {
    StopButton,
    OwnAccord,
    RequestAtTick,
    BatchStop,
    FailingStage,
    NestedStop,
    ProgramClose,
    CloseDuringTheStop,
    DeclinedStop,
    DeclinedClose,
    RequestDuringTheStop,
    ScopeEnds,
    NestedScopes,
    UserPausedBefore,
    StopDuringIt,
    StopAndStartDuringIt,
    ProtocolButton,
    BarClosed,
    PlayButtonAgain,
    ChoiceCancelled,
    RecordingRefused,
    SwitchedOff,
    TransferEnds,
    TransferFails,
    RunEnds,
    WindowClosed,
};

// One test instance. Its name becomes the test's suffix, so it must be unique and use only
// letters, digits and underscores.
struct MomentRow {
    const char *name;
    Moment moment;
    Road road;
};

// Each road appears only under the moments whose End* method handles it. RequestAtTick,
// StopButton, FailingStage and ProgramClose are shared by more than one moment.
const MomentRow MomentRows[] = {
    {"Stopping_StopButton", Moment::Stopping, Road::StopButton},
    {"Stopping_OwnAccord", Moment::Stopping, Road::OwnAccord},
    {"Stopping_RequestAtTick", Moment::Stopping, Road::RequestAtTick},
    {"Stopping_BatchStop", Moment::Stopping, Road::BatchStop},
    {"Stopping_FailingStage", Moment::Stopping, Road::FailingStage},
    {"Stopping_NestedStop", Moment::Stopping, Road::NestedStop},
    {"Stopping_ProgramClose", Moment::Stopping, Road::ProgramClose},
    {"Stopping_CloseDuringTheStop", Moment::Stopping, Road::CloseDuringTheStop},
    {"StopRequest_DeclinedStop", Moment::StopRequest, Road::DeclinedStop},
    {"StopRequest_DeclinedClose", Moment::StopRequest, Road::DeclinedClose},
    {"StopRequest_RequestDuringTheStop", Moment::StopRequest, Road::RequestDuringTheStop},
    {"StopRequest_RequestAtTick", Moment::StopRequest, Road::RequestAtTick},
    {"CodePause_ScopeEnds", Moment::CodePause, Road::ScopeEnds},
    {"CodePause_NestedScopes", Moment::CodePause, Road::NestedScopes},
    {"CodePause_UserPausedBefore", Moment::CodePause, Road::UserPausedBefore},
    {"CodePause_StopDuringIt", Moment::CodePause, Road::StopDuringIt},
    {"CodePause_StopAndStartDuringIt", Moment::CodePause, Road::StopAndStartDuringIt},
    {"CodePause_ProtocolButton", Moment::CodePause, Road::ProtocolButton},
    {"Playback_BarClosed", Moment::Playback, Road::BarClosed},
    {"Playback_PlayButtonAgain", Moment::Playback, Road::PlayButtonAgain},
    {"Playback_ChoiceCancelled", Moment::Playback, Road::ChoiceCancelled},
    {"Playback_RecordingRefused", Moment::Playback, Road::RecordingRefused},
    {"Playback_ProgramClose", Moment::Playback, Road::ProgramClose},
    {"Recording_StopButton", Moment::Recording, Road::StopButton},
    {"Recording_FailingStage", Moment::Recording, Road::FailingStage},
    {"Recording_SwitchedOff", Moment::Recording, Road::SwitchedOff},
    {"Transfer_TransferEnds", Moment::Transfer, Road::TransferEnds},
    {"Transfer_TransferFails", Moment::Transfer, Road::TransferFails},
    {"Transfer_StopButton", Moment::Transfer, Road::StopButton},
    {"Scenario_RunEnds", Moment::Scenario, Road::RunEnds},
    {"Scenario_StopButton", Moment::Scenario, Road::StopButton},
    {"Scenario_WindowClosed", Moment::Scenario, Road::WindowClosed},
};

// Each row ends one moment by one road, then checks the state that road reached, the moment's state ended (and no
// wait cursor left), and that what the state would hold up works: the protocol takes an entry, a stop asked for
// does not stop the next measurement, the measurement runs unpaused and the next code pause pauses it, Start
// starts, the next measurement records only when asked, the settings are open to change again.
class MomentFlagsTest : public StopMomentTest, public ::testing::WithParamInterface<MomentRow> {
protected:
    void TearDown() override {
        // savedScenarioHost is set only by EndScenario, so the host's dialog callbacks are
        // restored only for scenario rows, and before the base fixture tears down.
        if (savedScenarioHost)
            ScenarioWindowHost() = *savedScenarioHost;
        StopMomentTest::TearDown();
    }

    Road road() const { return GetParam().road; }

    // The stop of a recorded demo measurement by this row's road.
    void Stop(TMainForm &form) {
        switch (road()) {
        case Road::StopButton:
            form.Button_Break->click();
            break;
        case Road::OwnAccord:
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            break;
        case Road::RequestAtTick:
            // Only the flag is set. The timer's next tick serves it, so the wait ends once Start
            // is offered again.
            form.StopRequest = true;
            EXPECT_TRUE(WaitUntil([&form] { return form.Button_Start->isEnabled(); }));
            break;
        case Road::BatchStop:
            BatchControlTargets().StopMeasurement();
            break;
        case Road::FailingStage:
            // duringStop runs inside the stop. This hook notes the stop through stopWindowWatch
            // and then throws, and the stop must still return true and end the measurement.
            duringStop = [this] {
                stopWindowWatch.Note();
                throw std::runtime_error("the recording's folder is gone");
            };
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            break;
        case Road::NestedStop:
            // Стоп pressed again while the stop runs.
            duringStop = [this, &form] {
                // stoppingSeen takes the Stopping flag as it is in the middle of the stop. The
                // second Break click must not start another stop, which EndStopping checks with
                // shown == 1.
                stopWindowWatch.stoppingSeen = Stopping;
                form.Button_Break->click();
            };
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            break;
        case Road::CloseDuringTheStop:
            duringStop = [this, &form] {
                stopWindowWatch.stoppingSeen = Stopping;
                // A close asked for during the stop is refused, but the window then closes by
                // itself once the stop has ended, which the wait below checks.
                EXPECT_FALSE(form.close()) << "the window closes once the stop has ended";
            };
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            EXPECT_TRUE(WaitUntil([&form] { return !form.isVisible(); })) << "the window closed after the stop";
            break;
        case Road::RequestDuringTheStop:
            // A request raised during the stop must end with the stop that is running.
            // EndStopRequest then expects StopRequest false and the next measurement to run past
            // two ticks.
            duringStop = [this, &form] {
                stopWindowWatch.Note();
                form.StopRequest = true;
            };
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            break;
        case Road::ProgramClose:
            EXPECT_TRUE(form.close());
            break;
        case Road::DeclinedStop:
            form.StopRequest = true;
            // With a request pending, the user declines the Break confirmation. The answer goes
            // back to Yes right after, so no later box in the test is declined.
            answer = IdNo;
            form.Button_Break->click();
            answer = IdYes;
            EXPECT_TRUE(WaitUntil([&form] { return form.Button_Start->isEnabled(); }))
                << "the stop asked for before the declined one is served";
            break;
        case Road::DeclinedClose:
            form.StopRequest = true;
            answer = IdNo;
            // close() returns false when the close is declined, and the request set before it is
            // still served at the tick.
            EXPECT_FALSE(form.close());
            answer = IdYes;
            EXPECT_TRUE(WaitUntil([&form] { return form.Button_Start->isEnabled(); }))
                << "the stop asked for before the declined close is served";
            break;
        default:
            ADD_FAILURE() << "no stop by this road";
        }
        // Cleared after every road, so this stop's hook cannot run inside a later stop of the same
        // test.
        duringStop = {};
    }

    // After a stop: the peer's entry is written, in this window or, after a close, in the next start's.
    void ExpectAnEntryWritten() {
        // After a close the window is gone, so a fresh demo window is started and the entry is
        // written there.
        if (road() == Road::ProgramClose || road() == Road::CloseDuringTheStop) {
            window.reset();
            StartSinDemo();
        }
        ExpectAPeerEntryWritten();
    }

    void ExpectAPeerEntryWritten() {
        // Messages are cleared so that Refused judges only this entry. The fixed data time keeps
        // the entry's stamp independent of the clock.
        messages.clear();
        LastDataTime = EncodeDate(2013, 3, 15) + EncodeTime(11, 0, 1, 0);
        FillPeerResults(RemoteProtocolSnapshot);
        RemoteLinkPeers().AddProtocolEntry(1);
        EXPECT_EQ(ProtocolState, 1) << "the peer's entry is written";
        EXPECT_FALSE(Refused(messages));
    }

    void EndStopping() {
        // The argument is true only for the BatchStop road.
        TMainForm &form = RunRecordedDemo(road() == Road::BatchStop);
        ASSERT_NE(Emulator, nullptr);
        Stop(form);
        EXPECT_TRUE(form.Button_Start->isEnabled()) << "the measurement stopped";
        // shown counts the stops that ran. A count of 1 means a nested Break, a request or a close
        // did not start another.
        EXPECT_EQ(stopWindowWatch.shown, 1) << "one stop ran";
        EXPECT_TRUE(stopWindowWatch.stoppingSeen) << "entries are refused while the stop runs";
        EXPECT_FALSE(Stopping);
        EXPECT_FALSE(MeasurementRunning);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the stop's wait cursor went with it";
        ExpectAnEntryWritten();
    }

    // A demo measurement started afresh, its blocks counted: false when it does not run.
    bool StartAgain(TMainForm &form) {
        form.Button_Start->click();
        // The measurement counts as started only if an emulator exists and Start has been
        // disabled.
        if (!Emulator || form.Button_Start->isEnabled())
            return false;
        CountBlocks();
        return true;
    }

    // The next measurement is not stopped by a request left over: it runs past two ticks of the timer that serves
    // requests.
    void ExpectTheNextMeasurementRuns(TMainForm &form) {
        ASSERT_TRUE(StartAgain(form));
        int ticks = 0;
        QObject::connect(form.Timer1, &QTimer::timeout, &form, [&ticks] { ++ticks; });
        // Two timer ticks give any left-over request two chances to be served. Start still being
        // disabled afterwards means none was.
        EXPECT_TRUE(WaitUntil([&ticks] { return ticks >= 2; }));
        EXPECT_FALSE(form.Button_Start->isEnabled()) << "the next measurement runs on";
        // One more block shows the measurement still delivers data before it is stopped.
        RunBlocks(1);
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }

    void EndStopRequest() {
        TMainForm &form = RunRecordedDemo(false);
        ASSERT_NE(Emulator, nullptr);
        Stop(form);
        EXPECT_TRUE(form.Button_Start->isEnabled()) << "the measurement stopped";
        EXPECT_FALSE(form.StopRequest) << "the stop asked for ended with the stop that served it";
        EXPECT_FALSE(Stopping);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ExpectTheNextMeasurementRuns(form);
    }

    // The next code pause presses Pause and lets it go, and blocks come after it.
    void ExpectCodePausesWork(TMainForm &form) {
        {
            // Pause is held for exactly the scope's lifetime: checked inside the block and
            // released at its end.
            const TPauseScope pause;
            EXPECT_TRUE(form.Button_Stop->isChecked()) << "the next code pause pauses";
        }
        EXPECT_FALSE(form.Button_Stop->isChecked()) << "and lets go at its end";
        // Two blocks after the scope show that data flows again once Pause is released.
        RunBlocks(2);
    }

    void EndCodePause() {
        TMainForm &form = StartSinDemo();
        WritableDeviceSettings().ConnectionType = 3;
        // A fresh measurement is started and one block run, so the pause falls on a live
        // measurement.
        ASSERT_TRUE(StartAgain(form));
        RunBlocks(1);
        bool pausedDuring = false;
        const auto paused = [&form] { return form.Button_Stop->isChecked(); };
        switch (road()) {
        case Road::ScopeEnds: {
            const TPauseScope pause;
            pausedDuring = paused();
            break;
        }
        case Road::NestedScopes: {
            // The outer pause must still hold after the inner scope ends, so pausedDuring requires
            // paused() both inside the inner scope and after it.
            const TPauseScope outer;
            {
                const TPauseScope inner;
                pausedDuring = paused();
            }
            pausedDuring = pausedDuring && paused();
            break;
        }
        case Road::UserPausedBefore: {
            // The user presses Pause first. The scope must not release it at its end, and the
            // user's second click releases it.
            form.Button_Stop->click();
            {
                const TPauseScope pause;
                pausedDuring = paused();
            }
            EXPECT_TRUE(paused()) << "the user's pause stays";
            form.Button_Stop->click();
            break;
        }
        case Road::StopDuringIt: {
            const TPauseScope pause;
            pausedDuring = paused();
            // The measurement is stopped while the scope still holds Pause. The scope itself ends
            // only at the closing brace after the stop.
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            break;
        }
        case Road::StopAndStartDuringIt: {
            const TPauseScope pause;
            pausedDuring = paused();
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            // A new measurement is started inside the scope and paused by the user, so the scope's
            // end must not release the user's pause on the new run.
            EXPECT_TRUE(StartAgain(form));
            form.Button_Stop->click(); // the user pauses the new measurement
            break;
        }
        case Road::ProtocolButton:
            // The comment dialog opened by Protocol records whether Pause is held while the dialog
            // is up, then accepts it.
            CommentDialogAnswer = [&pausedDuring, &paused](TForm_Cmt &dialog) {
                pausedDuring = paused();
                dialog.BitBtn1->click();
            };
            // Protocol needs a result to write, so the first row of parameter table 1 must have a
            // value before the click.
            ASSERT_TRUE(WaitUntil([] { return ParameterTableOf(1).Rows[0].Result.Value != NoValue; }));
            LastDataTime = EncodeDate(2013, 3, 15) + EncodeTime(11, 0, 1, 0);
            form.Button_Protocol->click();
            EXPECT_EQ(ProtocolState, 1) << "the entry is written";
            break;
        default:
            ADD_FAILURE() << "no code pause ends by this road";
        }
        EXPECT_TRUE(pausedDuring) << "the measurement was paused while the code's pause lasted";
        // The user's pause on the new measurement is checked and then released, so the checks
        // below see only the code pause.
        if (road() == Road::StopAndStartDuringIt) {
            EXPECT_TRUE(paused()) << "the user's pause of the new measurement stays";
            form.Button_Stop->click();
        }
        // This road left the measurement stopped, so a new one is started before the checks that
        // need it running.
        if (road() == Road::StopDuringIt)
            ASSERT_TRUE(StartAgain(form));
        EXPECT_FALSE(paused()) << "the code's pause ended with its moment";
        EXPECT_FALSE(form.Button_Start->isEnabled()) << "the measurement runs";
        ExpectCodePausesWork(form);
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }

    void EndPlayback() {
        TMainForm &form = StartSinDemo();
        // A short recording is made first, for playback to open.
        const QString recorded = RecordThreeSinBlocks(form);
        ASSERT_TRUE(QFileInfo::exists(recorded));
        messages.clear();
        switch (road()) {
        case Road::BarClosed:
            ASSERT_NE(OpenPlayback(form, recorded), nullptr);
            EXPECT_TRUE(PlayForm->close());
            break;
        case Road::PlayButtonAgain:
            ASSERT_NE(OpenPlayback(form, recorded), nullptr);
            form.Button_PlayData->click();
            break;
        case Road::ChoiceCancelled:
            // With an empty choice no bar opens, and OpenPlayback returns null.
            EXPECT_EQ(OpenPlayback(form, QString()), nullptr);
            break;
        case Road::RecordingRefused:
            // masks.set is removed, so opening the recording is refused with a message about the
            // missing file.
            ASSERT_TRUE(QFile::remove(dir.path(QStringLiteral("Data/masks.set"))));
            EXPECT_EQ(OpenPlayback(form, recorded), nullptr);
            EXPECT_FALSE(messages.empty()) << "the missing file is told";
            break;
        case Road::ProgramClose:
            ASSERT_NE(OpenPlayback(form, recorded), nullptr);
            EXPECT_TRUE(form.close());
            break;
        default:
            ADD_FAILURE() << "no playback ends by this road";
        }
        // PlayForm becomes null once the bar is gone, which can take pumped events, so the check
        // waits for it.
        EXPECT_TRUE(WaitUntil([] { return PlayForm.isNull(); })) << "no playback bar stays";
        EXPECT_FALSE(PlaybackOn);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        TMainForm *next = &form;
        // After a program close, the window is replaced by a new demo window before Start is
        // tried.
        if (road() == Road::ProgramClose) {
            window.reset();
            next = &StartSinDemo();
        }
        EXPECT_TRUE(next->Button_Start->isEnabled()) << "Start is offered again";
        ASSERT_TRUE(StartAgain(*next)) << "and starts a measurement";
        EXPECT_TRUE(MeasurementRunning);
        RunBlocks(1);
        EXPECT_TRUE(next->StopMeasurement(QString(), false));
    }

    void EndRecording() {
        TMainForm &form = RunRecordedDemo(false);
        ASSERT_NE(Emulator, nullptr);
        // RunRecordedDemo(false) leaves a measurement running with the recording switch on.
        ASSERT_TRUE(RecordingOn);
        switch (road()) {
        case Road::StopButton:
        case Road::FailingStage:
            // Both roads go through Stop, which must turn the recording off together with the
            // measurement. A new measurement is then started, so recording can be switched on
            // again below.
            Stop(form);
            EXPECT_TRUE(form.Button_Start->isEnabled()) << "the measurement stopped";
            ASSERT_TRUE(StartAgain(form));
            break;
        case Road::SwitchedOff:
            // Switching the recording off leaves the measurement running.
            form.Button_SaveData->click();
            break;
        default:
            ADD_FAILURE() << "no recording ends by this road";
        }
        EXPECT_FALSE(RecordingOn);
        EXPECT_FALSE(form.Button_SaveData->isDown());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The measurement records again once asked: its blocks reach the recording's index.
        const QString index = dir.path(QStringLiteral("Data/R9_WriteData1.idx"));
        // The index's size before recording is switched on again. Growth past it proves that
        // blocks of the new recording reach the index.
        const qint64 before = QFileInfo(index).size();
        form.Button_SaveData->click();
        EXPECT_TRUE(RecordingOn);
        EXPECT_TRUE(WaitUntil([&] { return QFileInfo(index).size() > before; })) << index.toStdString();
        // saved is set before the stop, and a file existing at this path afterwards is the check
        // that the second recording was kept.
        saved = dir.path(QStringLiteral("Data/after.idx"));
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
        EXPECT_TRUE(QFileInfo::exists(saved)) << "the second recording is kept";
    }

    void EndTransfer() {
        TMainForm &form = StartSinDemo();
        ASSERT_TRUE(StartAgain(form));
        // The transfer state is shown by hand, which must lock the settings just as a message on
        // its way does.
        form.ShowMessageTransferState(true);
        ASSERT_TRUE(form.MessageLocksSettings());
        // Each road ends the transfer differently: the outgoing message finishing, an incoming
        // error, or Break stopping the measurement.
        switch (road()) {
        case Road::TransferEnds:
            form.DspMesOutFin(0, 1);
            break;
        case Road::TransferFails:
            form.DspMesInpErr();
            break;
        case Road::StopButton:
            form.Button_Break->click();
            EXPECT_TRUE(form.Button_Start->isEnabled()) << "the measurement stopped";
            break;
        default:
            ADD_FAILURE() << "no transfer ends by this road";
        }
        EXPECT_FALSE(form.MessageLocksSettings()) << "the settings are unlocked";
        // -1 is the progress value expected once no transfer is shown.
        EXPECT_EQ(form.TransferProgress, -1);
        // What the lock held back is offered again: the configuration's load and the status bar's choices.
        EXPECT_TRUE(form.findChild<QAction *>(QStringLiteral("N_LoadConfig"))->isEnabled());
        EXPECT_TRUE(form.StatusBar2->isEnabled());
        // Only the roads that left the measurement running need a stop here.
        if (!form.Button_Start->isEnabled())
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }

    // Pumps until the condition holds (a bound of real time): each pump moves a virtual clock on, so that a scenario
    // row's time passes in it.
    template <typename Condition> bool PumpUntil(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            PumpMessages();
        // done() is evaluated once more after the loop, so a condition met on the last pump still
        // counts. False comes back only after 120 s of real time.
        return done();
    }

    // A one-row SIN scenario run from its window, ended by the row's road while its row measures.
    void EndScenario() {
        VirtualClock fast(100000, 50);
        TMainForm &form = StartSinDemo();
        const QString sin = dir.path(QStringLiteral("Config/sin.cfg"));
        QDir().mkpath(dir.path(QStringLiteral("Config")));
        // The saved configuration carries averaging interval 10, and the scenario's single row
        // measures with it.
        WritableDeviceSettings().AveragingInterval = 10;
        ASSERT_TRUE(SaveConfiguration(sin, false));
        // The host is copied before its dialog callbacks are replaced, and TearDown restores the
        // copy.
        savedScenarioHost = ScenarioWindowHost();
        // Adding a row asks for a file to open. This answer gives the sin configuration, so the
        // scenario gets exactly one row.
        ScenarioWindowHost().AskOpenFile = [sin](QWidget *, const TSaveDialogRequest &) { return sin; };
        ScenarioWindowHost().AskSaveFile = [this](QWidget *, const TSaveDialogRequest &) {
            return dir.path(QStringLiteral("moment.scn"));
        };
        form.N_ScenarClick();
        TForm_Scenario *window = ScenarioWindow();
        ASSERT_NE(window, nullptr);
        window->Tlb_AddCfgClick();
        ASSERT_EQ(CurrentScenario->RowCount(), 1);
        // Reports go to the test folder, and the comment dialog is accepted at once, for the
        // protocol the run files.
        form.DirReport = dir.path(QStringLiteral("Protocols/"));
        CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn1->click(); };
        window->Tlb_StartClick();
        ASSERT_EQ(ScenarioRunning, 1);
        EXPECT_FALSE(form.Button_Protocol->isEnabled()) << "the run holds the main window's Protocol";
        // The road is taken only once the row's state is 2, which the test treats as measuring.
        ASSERT_TRUE(PumpUntil([] { return CurrentScenario->Rows[0].State == 2; })) << "the row measures";
        switch (road()) {
        case Road::RunEnds:
            ASSERT_TRUE(PumpUntil([] { return ScenarioRunning == 0; }));
            // Ended on its own, the row's state cell reads as completed.
            EXPECT_EQ(window->Cell(ColState, 1), QStringLiteral("Выполнена"));
            break;
        case Road::StopButton:
            form.Button_Break->click();
            EXPECT_TRUE(form.Button_Start->isEnabled()) << "the measurement stopped";
            break;
        case Road::WindowClosed:
            // Closing the scenario window during the run must end the run as well.
            EXPECT_TRUE(window->close());
            break;
        default:
            ADD_FAILURE() << "no scenario run ends by this road";
        }
        // Whatever the road, the run flag, the command lock and the wait cursor are cleared.
        // Protocol and configuration load are offered again, and the run's protocol is no longer
        // the open one.
        EXPECT_EQ(ScenarioRunning, 0);
        EXPECT_FALSE(ScenarioCommandsLockedNow());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(form.Button_Protocol->isEnabled()) << "Protocol is the user's again";
        EXPECT_TRUE(form.findChild<QAction *>(QStringLiteral("N_LoadConfig"))->isEnabled());
        EXPECT_NE(ProtocolState, 1) << "the run's protocol was filed with it";
        ExpectAPeerEntryWritten();
        if (!form.Button_Start->isEnabled())
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }

    std::optional<TScenarioWindowHost> savedScenarioHost;
};

TEST_P(MomentFlagsTest, EndsWithItsMomentByEveryRoad) {
    // The moment picks the End* method, and the road is read inside it through road().
    switch (GetParam().moment) {
    case Moment::Stopping:
        EndStopping();
        break;
    case Moment::StopRequest:
        EndStopRequest();
        break;
    case Moment::CodePause:
        EndCodePause();
        break;
    case Moment::Playback:
        EndPlayback();
        break;
    case Moment::Recording:
        EndRecording();
        break;
    case Moment::Transfer:
        EndTransfer();
        break;
    case Moment::Scenario:
        EndScenario();
        break;
    }
}

// The name generator returns each row's own name, so a failing test names the moment and road it
// ran.
INSTANTIATE_TEST_SUITE_P(Rows, MomentFlagsTest, ::testing::ValuesIn(MomentRows),
                         [](const ::testing::TestParamInfo<MomentRow> &info) { return std::string(info.param.name); });

} // namespace
