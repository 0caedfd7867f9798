#include "ScenarioRunFixture.h"
#include "protocols/BatchLog.h"
#include "protocols/BatchTargets.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/RemotePeers.h"
#include "protocols/ScenarioRunState.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/remote/RemoteMessageCodec.h"
#include "settings/remote/RemoteParamRecords.h"
#include "settings/remote/RemoteProgram.h"
#include "state/DeviceSettingsWrite.h"
#include "state/RemoteMessage.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <array>
#include <string>

// Every event of a scenario run in every state of the run and its auto-repeat series: the state it
// reaches, and the rules that hold in every cell. Nothing starts a run but Start, START_SCN or the repeat
// timer of a waiting series; nothing throws away the row under way; a series' pages are filed once,
// together, when the series ends, and never unasked; the window's locks and batch control's refusals
// agree, each command carried out by batch control as the controlling program sends it; the pause window
// lives only in its pause.

namespace {

using P = ScenarioPhase;

// The states a case starts from. A three-row scenario in a series of three runs, ten minutes apart, each
// row measuring for 10 s; the protocol has entries from the rows before the current one.
enum class From {
    Loaded,             // opened, never run
    RowRunning,         // row 2 measures
    WaitingPeer,        // row 2 has asked the peer for its results
    MessagePause,       // stopped before row 2 by its pause message
    UserPause,          // paused while row 2 measures
    UserPauseInWait,    // paused between runs 1 and 2
    SeriesWait,         // run 1 has ended, run 2 is due in ten minutes
    ContinuedInTheWait, // row 1 measures again, continued in the wait after run 1
    SecondRun,          // run 2's row 1 measures, before the run's first entry; run 1's pages are open
    Finished,           // a single run has ended and its protocol is filed
};
constexpr int FromCount = 10;
const char *const FromNames[FromCount] = {"Loaded",    "RowRunning",      "WaitingPeer", "MessagePause",
                                          "UserPause", "UserPauseInWait", "SeriesWait",  "ContinuedInTheWait",
                                          "SecondRun", "Finished"};

enum class Event {
    Start,
    StartScn,
    RepeatDue,
    Pause,
    BreakScn,
    ContinueRow,
    DoubleClick,
    ContinueSummary,
    PauseWindowContinue,
    RowEnd,     // the current row runs to its end (with the peer's answer for a remote row)
    LastRowEnd, // the run's rows run to their end
    MainStop,
    InstrumentFault, // under batch control: the measurement stops without a command
    Open,
    New,
    Close,
    RowEdit,
    RepeatControls,
    LoadFailed,  // the next row's configuration cannot be loaded (the row under way runs to its end first)
    StartFailed, // Start with the measurement off, which does not start
    // Batch control's commands, carried out as the controlling program sends them.
    NewScn,
    NewCfg,
    SavePrt,
    StartR9,
    StopR9,
    SaveResults,
    SaveAs,
    // The peer's events, as the remote link meets them.
    PeerPairing,     // the peer's Sync arrives
    PeerAsksResults, // this analyser answers the peer's results request of its last row
    PeerResults,     // the peer's results arrive
    PeerRefusesMode, // the peer refuses the mode asked of it
    // This analyser refuses a request of the peer that came while they were not paired: no refusal of the
    // peer's, and no row asked for it.
    RefusedUnpaired,
    // The main window's Protocol: an entry of the user's own, where the button is enabled (the main
    // window's commands' lock).
    OwnEntry,
    // The repeat timer comes due while a modal box of the program is open, and ticks again once the box
    // is gone.
    RepeatDueUnderABox,
};
constexpr int EventCount = 34;
const char *const EventNames[EventCount] = {"Start",
                                            "StartScn",
                                            "RepeatDue",
                                            "Pause",
                                            "BreakScn",
                                            "ContinueRow",
                                            "DoubleClick",
                                            "ContinueSummary",
                                            "PauseWindowContinue",
                                            "RowEnd",
                                            "LastRowEnd",
                                            "MainStop",
                                            "InstrumentFault",
                                            "Open",
                                            "New",
                                            "Close",
                                            "RowEdit",
                                            "RepeatControls",
                                            "LoadFailed",
                                            "StartFailed",
                                            "NewScn",
                                            "NewCfg",
                                            "SavePrt",
                                            "StartR9",
                                            "StopR9",
                                            "SaveResults",
                                            "SaveAs",
                                            "PeerPairing",
                                            "PeerAsksResults",
                                            "PeerResults",
                                            "PeerRefusesMode",
                                            "RefusedUnpaired",
                                            "OwnEntry",
                                            "RepeatDueUnderABox"};

// The state each event reaches, per starting state in the order of From. The window is gone after Close,
// and the run's state is Loaded then.
constexpr P L = P::Loaded, R = P::RowRunning, W = P::WaitingPeer, M = P::MessagePause, U = P::UserPause,
            S = P::SeriesWait, F = P::Finished;
// clang-format off
constexpr std::array<std::array<P, FromCount>, EventCount> Reached = {{
    //  Loaded RowRun Peer Message User UserWait Wait Continued Second Finished
    {{  R,     R,     W,   R,      R,   R,       R,   R,        R,     R }}, // Start: a held run or series is ended first
    {{  R,     R,     W,   R,      R,   R,       R,   R,        R,     R }}, // StartScn
    {{  L,     R,     W,   M,      U,   U,       R,   R,        R,     F }}, // RepeatDue: only a waiting series runs again
    {{  L,     U,     W,   M,      U,   U,       U,   U,        U,     F }}, // Pause: the peer's row ends first
    {{  L,     U,     W,   M,      U,   U,       U,   U,        U,     F }}, // BreakScn
    {{  L,     R,     W,   R,      R,   R,       R,   R,        R,     R }}, // ContinueRow
    {{  L,     R,     W,   R,      R,   R,       R,   R,        R,     R }}, // DoubleClick
    {{  L,     R,     W,   S,      S,   S,       S,   R,        R,     F }}, // ContinueSummary: the run ends where it stands
    {{  L,     R,     W,   R,      U,   U,       S,   R,        R,     F }}, // PauseWindowContinue
    {{  L,     R,     R,   M,      U,   U,       S,   R,        R,     F }}, // RowEnd
    {{  L,     S,     S,   M,      U,   U,       S,   S,        S,     F }}, // LastRowEnd
    {{  L,     F,     F,   F,      F,   F,       F,   F,        F,     F }}, // MainStop
    {{  L,     F,     F,   F,      F,   F,       F,   F,        F,     F }}, // InstrumentFault
    {{  L,     R,     W,   L,      L,   L,       L,   R,        R,     L }}, // Open
    {{  L,     R,     W,   L,      L,   L,       L,   R,        R,     L }}, // New
    {{  L,     L,     L,   L,      L,   L,       L,   L,        L,     L }}, // Close
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // RowEdit: only without a run held
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // RepeatControls
    {{  L,     U,     U,   M,      U,   U,       S,   U,        U,     F }}, // LoadFailed: the run pauses at the row
    {{  F,     R,     W,   F,      F,   F,       F,   R,        R,     F }}, // StartFailed: the new run ends at once
    {{  L,     R,     W,   L,      L,   L,       L,   R,        R,     L }}, // NewScn: as Open
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // NewCfg: refused or outside the run
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // SavePrt
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // StartR9: the measurement runs
    {{  L,     F,     F,   F,      F,   F,       F,   F,        F,     F }}, // StopR9: as the main window's Stop
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // SaveResults: only without a run held
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // SaveAs
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // PeerPairing: a measuring row measures again
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // PeerAsksResults
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // PeerResults
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // PeerRefusesMode: the row under way ends at its next step
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // RefusedUnpaired: the row under way measures on
    {{  L,     R,     W,   M,      U,   U,       S,   R,        R,     F }}, // OwnEntry: enabled in a pause, its entry kept apart
    {{  L,     R,     W,   M,      U,   U,       R,   R,        R,     F }}, // RepeatDueUnderABox: the run starts once the box is gone
}};
// clang-format on

bool Held(From from) {
    return from != From::Loaded && from != From::Finished;
}

// A row of a run is measured.
bool UnderWay(From from) {
    return from == From::RowRunning || from == From::WaitingPeer || from == From::ContinuedInTheWait ||
           from == From::SecondRun;
}

bool FromThePeer(Event event) {
    return event == Event::PeerPairing || event == Event::PeerAsksResults || event == Event::PeerResults ||
           event == Event::PeerRefusesMode || event == Event::RefusedUnpaired;
}

bool UnderBatch(Event event) {
    switch (event) {
    case Event::StartScn:
    case Event::BreakScn:
    case Event::InstrumentFault:
    case Event::NewScn:
    case Event::NewCfg:
    case Event::SavePrt:
    case Event::StartR9:
    case Event::StopR9:
        return true;
    default:
        return false;
    }
}

// The mailbox command of a batch event.
QString CommandOf(Event event) {
    switch (event) {
    case Event::StartScn:
        return QStringLiteral("START_SCN");
    case Event::BreakScn:
        return QStringLiteral("BREAK_SCN");
    case Event::NewScn:
        return QStringLiteral("NEW_SCN");
    case Event::NewCfg:
        return QStringLiteral("NEW_CFG");
    case Event::SavePrt:
        return QStringLiteral("SAVE_PRT");
    case Event::StartR9:
        return QStringLiteral("START_R9");
    case Event::StopR9:
        return QStringLiteral("STOP_R9");
    default:
        return {};
    }
}

class ScenarioRunCells : public ScenarioRun {
protected:
    void SetUp() override {
        ScenarioRun::SetUp();
        openAnswers = {WriteBinaryConfig("V6.11", CountingSettings(), QStringLiteral("third.cfg"))};
        form->Tlb_AddCfgClick();
        ASSERT_EQ(CurrentScenario->RowCount(), 3);
        for (ScenarioRow &row : CurrentScenario->Rows) {
            row.Duration = 10;
            row.RemotePrt = 0;
            row.PauseBefore = 0;
        }
        CurrentScenario->Name = program.path(QStringLiteral("run.scn"));
        other = program.path(QStringLiteral("other.scn"));
        ASSERT_TRUE(SaveScenarioIni(*CurrentScenario, other));
        ScenarioWindowHost().LockForRun = [this](bool locked) { mainLocked = locked; };
        savedTargets_ = BatchControlTargets();
        RegisterScenarioBatchTargets(form);
        // The main window's part of batch control, as its buttons work: Start only while the measurement
        // is off, Stop only while it runs, which stops it and tells the scenario window.
        BatchTargets &targets = BatchControlTargets();
        targets.StartMeasurement = [this] {
            if (!measuring) {
                measuring = true;
                mainCalls << QStringLiteral("start");
            }
        };
        targets.StopMeasurement = [this] {
            if (!measuring)
                return;
            measuring = false;
            mainCalls << QStringLiteral("stop");
            if (form)
                form->MeasurementStopped();
        };
        targets.SaveProtocol = [this](const QString &) { mainCalls << QStringLiteral("save"); };
        targets.LoadConfig = [this](const QString &) {
            mainCalls << QStringLiteral("config");
            return true;
        };
        savedPeers_ = RemoteLinkPeers();
        RegisterProtocolPeers();
        RegisterScenarioPeerEvents(form);
        otherConfig = program.path(QStringLiteral("other.cfg"));
        program.write(QStringLiteral("other.cfg"), "[other]\r\n");
        CommentDialogAnswer = [this](TForm_Cmt &dialog) {
            ++filings;
            dialog.BitBtn1->click();
        };
    }
    void TearDown() override {
        CommentDialogAnswer = {};
        PackageWork = nullptr;
        batch.reset();
        SetBatchMessageSink({});
        ScenarioRun::TearDown();
        BatchControlTargets() = savedTargets_;
        RemoteLinkPeers() = savedPeers_;
        PeerScenario = {};
    }

    void Series(int count) {
        form->N2Click();
        CurrentScenario->RepeatCount = int16_t(count);
        CurrentScenario->RepeatInterval = 600;
    }
    // The current row from its start to its measurement under way.
    void ToMeasuring() { Step(3); }
    // The current row's measuring time runs out with results (and, for a remote row, the peer's answer).
    void EndRow() {
        const int row = CurrentScenario->CurrentRow;
        LocalReady(2.5f, 1);
        RunOut();
        if (CurrentScenario->Rows[std::size_t(row)].State == 5)
            PeerAnswers();
    }
    void PeerAnswers() {
        WritableDeviceSettings().ConnectState = 2;
        RemoteProtocolSnapshot.Results =
            ResultsBlock(EncodeDate(2013, 3, 15), 1, ParamTableRowCounts[1], 0.5f, 0).Bytes;
        RemoteProtocolSnapshot.HasData = 1;
        CurrentScenario->RemoteResultsArrived = 1;
        Step(2);
    }
    // Steps as the main window does: only while the rows are stepped, each row to its end.
    void RunRows(int rows) {
        for (int i = 0; i < rows && ScenarioRunning; ++i) {
            const int row = CurrentScenario->CurrentRow;
            for (int steps = 0; steps < 5 && ScenarioRunning && CurrentScenario->Rows[std::size_t(row)].State != 2 &&
                                CurrentScenario->Rows[std::size_t(row)].State != 5;
                 ++steps)
                Step();
            if (ScenarioRunning)
                EndRow();
        }
    }

    void Reach(From from) {
        switch (from) {
        case From::Loaded:
            break;
        case From::RowRunning:
        case From::WaitingPeer:
        case From::UserPause:
            Series(3);
            CurrentScenario->Rows[1].RemotePrt = from == From::WaitingPeer ? 1 : 0;
            form->Tlb_StartClick();
            ToMeasuring();
            EndRow();
            ToMeasuring();
            Step(); // row 2 counts down
            if (from == From::WaitingPeer) {
                WritableDeviceSettings().ConnectState = 2;
                Step(2);
                LocalReady(2.5f, 1);
                RunOut();
                ASSERT_EQ(CurrentScenario->Rows[1].State, 5);
            }
            if (from == From::UserPause)
                form->Tlb_PauseClick();
            break;
        case From::MessagePause:
            Series(3);
            CurrentScenario->Rows[1].PauseBefore = 1;
            form->Tlb_StartClick();
            ToMeasuring();
            EndRow();
            Step();
            ASSERT_FALSE(Form_ScnCont.isNull());
            break;
        case From::SeriesWait:
        case From::UserPauseInWait:
        case From::ContinuedInTheWait:
            Series(3);
            form->Tlb_StartClick();
            RunRows(3);
            ASSERT_TRUE(form->Timer1->isActive());
            if (from == From::UserPauseInWait)
                form->Tlb_PauseClick();
            if (from == From::ContinuedInTheWait) {
                form->SelectGridRow(1);
                form->Tlb_ContinueClick();
                ToMeasuring();
            }
            break;
        case From::SecondRun:
            Series(3);
            form->Tlb_StartClick();
            RunRows(3);
            ASSERT_TRUE(form->Timer1->isActive());
            Fire(Event::RepeatDue);
            ASSERT_EQ(CurrentScenario->RepeatNumber, 2);
            ToMeasuring();
            ASSERT_EQ(CurrentScenario->Rows[0].State, 2);
            break;
        case From::Finished:
            Series(1);
            form->Tlb_StartClick();
            RunRows(3);
            ASSERT_EQ(ScenarioRunning, 0);
            break;
        }
    }

    // Batch control carries a mailbox command out as the controlling program sends it.
    void Mail(const QString &command) {
        if (!batch) {
            batch = std::make_unique<TPackageWork>(program.path(QStringLiteral("plan.lst")));
            batch->ScenarioName = CurrentScenario->Name;
            batch->ResultPath = program.path(QStringLiteral("results/"));
            PackageWork = batch.get();
        }
        program.write(QStringLiteral("R9_307.mng"), command.toLatin1() + "\r\n");
        batch->PollCommandFile();
    }

    void Fire(Event event) {
        switch (event) {
        case Event::Start:
            form->Tlb_StartClick();
            break;
        case Event::StartScn:
            Mail(QStringLiteral("START_SCN"));
            break;
        case Event::RepeatDue: {
            // The timer's due tick, or a stray tick long after any.
            const int32_t left = CurrentScenario->RunStartTick - int32_t(RunTicks());
            clock->Advance(form->Timer1->isActive() && left > 0 ? uint32_t(left) : 700000u);
            form->Timer1Timer();
            break;
        }
        case Event::Pause:
            form->Tlb_PauseClick();
            break;
        case Event::BreakScn:
            Mail(QStringLiteral("BREAK_SCN"));
            break;
        case Event::ContinueRow:
            form->SelectGridRow(1);
            form->Tlb_ContinueClick();
            break;
        case Event::DoubleClick:
            emit form->SG->cellDoubleClicked(0, 0);
            break;
        case Event::ContinueSummary:
            form->SelectGridRow(CurrentScenario->RowCount() + 1);
            form->Tlb_ContinueClick();
            break;
        case Event::PauseWindowContinue:
            if (Form_ScnCont)
                Form_ScnCont->BitBtn1->click();
            break;
        case Event::RowEnd:
            if (ScenarioRunning)
                EndRow();
            break;
        case Event::LastRowEnd:
            RunRows(3);
            break;
        case Event::MainStop:
            measuring = false;
            form->MeasurementStopped();
            break;
        case Event::InstrumentFault:
            Mail(QStringLiteral("NONE"));
            measuring = false;
            form->MeasurementStopped();
            break;
        case Event::Open:
            form->OpenScenarioFile(other);
            break;
        case Event::New:
            form->Tlb_NewClick();
            break;
        case Event::Close:
            answers << IdYes;
            form->Modified = false;
            form->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            break;
        case Event::RowEdit:
            form->SelectGridRow(1);
            form->Tlb_DelCfgClick();
            break;
        case Event::RepeatControls:
            form->N1Click();
            break;
        case Event::LoadFailed:
            ScenarioWindowHost().LoadConfiguration = [](const QString &) { return false; };
            if (ScenarioRunning) {
                EndRow();
                for (int steps = 0; steps < 5 && ScenarioRunning; ++steps)
                    Step();
            }
            break;
        case Event::StartFailed:
            measuring = false;
            ScenarioWindowHost().StartMeasurement = [] {};
            form->Tlb_StartClick();
            break;
        case Event::NewScn:
            Mail(QStringLiteral("NEW_SCN=") + other);
            break;
        case Event::NewCfg:
            Mail(QStringLiteral("NEW_CFG=") + otherConfig);
            break;
        case Event::SavePrt:
            Mail(QStringLiteral("SAVE_PRT=x"));
            break;
        case Event::StartR9:
            Mail(QStringLiteral("START_R9"));
            break;
        case Event::StopR9:
            Mail(QStringLiteral("STOP_R9"));
            break;
        case Event::SaveResults:
            form->Tlb_ImageSaveClick();
            break;
        case Event::SaveAs:
            ScenarioWindowHost().AskSaveFile = [this](QWidget *, const TSaveDialogRequest &) {
                return program.path(QStringLiteral("renamed.scn"));
            };
            form->Tlb_SaveAsClick();
            break;
        case Event::PeerPairing:
            FromPeer({Sync_R});
            break;
        case Event::PeerAsksResults: {
            // The peer's last row asks, this analyser measuring under its control.
            WritableDeviceSettings().PeerConnectState = 1;
            PeerScenario.LastRow = 1;
            LocalReady(1.5f, 1);
            TRemoteOutgoing answer;
            EncodeRemoteItem(Results_R, answer);
            break;
        }
        case Event::PeerResults: {
            std::vector<uint8_t> message = {0, 0, Results_R, 1};
            const std::vector<uint8_t> block =
                ResultsBlock(EncodeDate(2013, 3, 15), 1, ParamTableRowCounts[1], 0.5f, 1).Bytes;
            message.insert(message.end(), block.begin(), block.end());
            ParseRemoteMessage(message.data(), int32_t(message.size()));
            break;
        }
        case Event::PeerRefusesMode: {
            TUnsupportedModes modes{};
            modes[1] = 1;
            ShowModeNotSupported(modes);
            break;
        }
        case Event::RefusedUnpaired:
            // The peer's request for this analyser's results, not paired: the refusal goes out, and this
            // analyser runs its own program once it has gone.
            WritableDeviceSettings().PeerConnectState = 0;
            FromPeer({GetResults_R});
            ASSERT_EQ(RemoteMessage.UnsupportedModes[UnpairedAccess], 1) << "the refusal is on its way";
            RunOwnProgram();
            ClearRemoteMessage(RemoteMessage);
            break;
        case Event::OwnEntry:
            if (!mainLocked)
                OwnEntry();
            break;
        case Event::RepeatDueUnderABox: {
            // The answer to the box meets the wait it was asked in: nothing starts under it.
            const int runBefore = CurrentScenario->RepeatNumber;
            QDialog box(form);
            QTimer::singleShot(0, &box, [&] {
                Fire(Event::RepeatDue);
                EXPECT_EQ(CurrentScenario->RepeatNumber, runBefore) << "a run started under the box";
                EXPECT_EQ(form->Timer1->isActive(), ScenarioRunState().Phase == P::SeriesWait);
                box.reject();
            });
            box.exec();
            if (form->Timer1->isActive()) {
                // The box held the wait's time: the run comes once what was left of the wait has passed.
                const int32_t left = CurrentScenario->RunStartTick - int32_t(RunTicks());
                EXPECT_GT(left, 0) << "the time under the box counted";
                clock->Advance(uint32_t(std::max(left, 0)));
                form->Timer1Timer();
            }
            break;
        }
        }
    }
    // An entry of the user's own, as the main window's Protocol adds it.
    static void OwnEntry() {
        LocalReady(1.5f, 1);
        AddProtocolEntry(0, LocalProtocolSnapshot, 0, QStringLiteral("своя"));
    }
    // A message of the peer made of these records, as it arrives.
    static void FromPeer(std::initializer_list<uint8_t> records) {
        TRemoteOutgoing message;
        for (uint8_t record : records)
            EncodeRemoteItem(record, message);
        ParseRemoteMessage(message.Data.data(), int32_t(message.Data.size()));
    }

    QString other;
    QString otherConfig;
    std::unique_ptr<TPackageWork> batch;
    bool mainLocked = false;
    bool measuring = true;
    int filings = 0;
    QStringList mainCalls;

private:
    BatchTargets savedTargets_;
    TRemoteLinkPeers savedPeers_;
};

class ScenarioRunTable : public ScenarioRunCells, public testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(ScenarioRunTable, EveryEventInEveryStateKeepsTheRules) {
    const auto from = From(std::get<0>(GetParam()));
    const auto event = Event(std::get<1>(GetParam()));
    ScenarioWindowHost().MeasurementRunning = [this] { return measuring; };
    Reach(from);
    ASSERT_FALSE(HasFatalFailure());
    const P expected = Reached[std::size_t(event)][std::size_t(from)];
    const int runBefore = CurrentScenario->RepeatNumber;
    const int rowBefore = CurrentScenario->CurrentRow;
    const int16_t rowStateBefore = CurrentScenario->Rows[std::size_t(rowBefore)].State;
    const int rowsBefore = CurrentScenario->RowCount();
    const int16_t kindBefore = CurrentScenario->RepeatKind;
    // The run's protocol is open, or the protocols of the series' ended runs wait unfiled beside it.
    const auto pagesHeld = [] { return ProtocolState == 1 || ScenarioRunState().RunProtocolsUnfiled; };
    const bool pagesOpen = pagesHeld();
    const QString contents = ProtocolFilePaths[ContentsPage];
    const QString contentsBefore = Page(ContentsPage);
    // A run or series that is held keeps the pages of its entries open, between its runs too.
    EXPECT_EQ(pagesOpen, Held(from));
    filings = 0;
    const bool underBatch = UnderBatch(event);
    // The controls the batch commands stand for, as they were when the command came.
    const QString scenarioName = CurrentScenario->Name;
    const bool startEnabled = form->Tlb_Start->isEnabled();
    const bool openEnabled = form->Tlb_Open->isEnabled();
    const bool pauseEnabled = form->Tlb_Pause->isEnabled();
    const bool mainLockedBefore = mainLocked;

    Fire(event);

    EXPECT_EQ(ScenarioRunState().Phase, expected);
    // The rows are stepped exactly while a run is under way.
    EXPECT_EQ(ScenarioRunning != 0, expected == R || expected == W);
    // The pause window lives only in its pause: whatever ended the pause closed it, and nothing is left
    // whose button could restart a row.
    EXPECT_EQ(!Form_ScnCont.isNull() && Form_ScnCont->isVisible(), expected == M);
    if (expected != M && Form_ScnCont) {
        Form_ScnCont->BitBtn1->click();
        EXPECT_EQ(ScenarioRunState().Phase, expected) << "a pause window outlived its pause";
    }

    // Nothing starts a run but Start, START_SCN or the repeat timer of a waiting series.
    const bool starts = ((event == Event::Start || event == Event::StartScn) && expected == R && !UnderWay(from)) ||
                        ((event == Event::RepeatDue || event == Event::RepeatDueUnderABox) && from == From::SeriesWait);
    if (form && CurrentScenario) {
        // A Start whose measurement did not start has numbered its run all the same, and every end keeps
        // the number of the run it ended: a pass continued afterwards is a pass of that run.
        const bool numbered = event == Event::StartFailed && !UnderWay(from);
        if (starts) {
            EXPECT_EQ(CurrentScenario->RepeatNumber,
                      event == Event::Start || event == Event::StartScn ? 1 : runBefore + 1);
            EXPECT_EQ(CurrentScenario->CurrentRow, 0);
        } else if (numbered) {
            EXPECT_EQ(CurrentScenario->RepeatNumber, 1);
        } else {
            EXPECT_TRUE(CurrentScenario->RepeatNumber == runBefore || CurrentScenario->RepeatNumber == 0)
                << "run " << CurrentScenario->RepeatNumber << " after run " << runBefore;
        }
        // A row under way stays under way through every event that leaves the run going: it is not
        // restarted, and its measuring time goes on.
        const bool measuring = from == From::RowRunning || from == From::ContinuedInTheWait || from == From::SecondRun;
        if (measuring && expected == R && event != Event::RowEnd) {
            EXPECT_EQ(CurrentScenario->CurrentRow, rowBefore);
            // The peer's pairing blocked the generator and changed the settings the row measures with: the
            // row loads its configuration again (which gives the peer's link up) and measures anew, its
            // pause not shown again. The peer's refusal of its mode ends it at its next step; this analyser's
            // refusal of a request that came unpaired is no refusal of the row's.
            const int16_t state = event == Event::PeerPairing       ? 13
                                  : event == Event::PeerRefusesMode ? -14
                                                                    : rowStateBefore;
            EXPECT_EQ(CurrentScenario->Rows[std::size_t(rowBefore)].State, state);
        }
        // The peer's results go to the row that waits for them, and only to it.
        if (event == Event::PeerResults) {
            EXPECT_EQ(CurrentScenario->RemoteResultsArrived, from == From::WaitingPeer ? 1 : 0);
        }
        // A file of the results is written only without a run held; a held run keeps its name.
        if (event == Event::SaveResults) {
            EXPECT_EQ(QFileInfo::exists(program.path(QStringLiteral("run.dat"))), !Held(from));
        }
        if (event == Event::SaveAs) {
            EXPECT_EQ(CurrentScenario->Name == program.path(QStringLiteral("renamed.scn")), !Held(from));
        }
        // The repeat timer runs exactly while the series waits: a series that was stopped, cut short or
        // finished has none, and a stray tick starts nothing.
        EXPECT_EQ(form->Timer1->isActive(), expected == S);

        // What the window locks, batch control refuses, and the main window's commands are locked with it.
        const bool rows = CurrentScenario->RowCount() > 0;
        const bool locked = expected == R || expected == W || expected == S;
        const bool editable = !(expected == R || expected == W || expected == M || expected == U || expected == S);
        EXPECT_EQ(mainLocked, locked);
        EXPECT_EQ(BatchControlTargets().ScenarioRunInProgress(), locked);
        EXPECT_EQ(BatchControlTargets().ScenarioRunning(), rows && !form->Tlb_Start->isEnabled());
        EXPECT_EQ(form->Tlb_Start->isEnabled(), rows && expected != R && expected != W);
        EXPECT_EQ(form->Tlb_Pause->isEnabled(), rows && (expected == R || expected == W || expected == S));
        EXPECT_EQ(form->Tlb_DelCfg->isEnabled(), rows && editable);
        EXPECT_EQ(form->Tlb_AddCfg->isEnabled(), editable);
        for (QWidget *control : std::initializer_list<QWidget *>{form->Tlb_AutoRepeat, form->MaskEdit1,
                                                                 form->CSEdit_AutoRepeat, form->Edit1})
            EXPECT_EQ(control->isEnabled(), rows && editable) << control->objectName().toStdString();
        if (locked) {
            EXPECT_EQ(ValueOf(ProgramSettings.AutoProtocol), 0);
        }
        // Row edits and the repeat controls change the scenario only while no run holds it.
        if (event == Event::RowEdit) {
            EXPECT_EQ(CurrentScenario->RowCount(), Held(from) ? rowsBefore : rowsBefore - 1);
        }
        if (event == Event::RepeatControls) {
            EXPECT_EQ(CurrentScenario->RepeatKind, Held(from) ? kindBefore : 1);
        }
    }

    // A series' pages are filed once, together, when the series is ended: through the save dialog, or
    // under batch control where they were built, with nobody asked; until then they stay open for the
    // next run. Nothing goes unasked into the unsaved protocols.
    const bool replaces = event == Event::Start || event == Event::StartScn || event == Event::Open ||
                          event == Event::New || event == Event::NewScn || event == Event::StartFailed;
    const bool stops =
        event == Event::MainStop || event == Event::InstrumentFault || event == Event::Close || event == Event::StopR9;
    const bool paused = from == From::MessagePause || from == From::UserPause || from == From::UserPauseInWait ||
                        from == From::SeriesWait;
    const bool ends = (replaces && paused) || (stops && Held(from));
    EXPECT_EQ(filings, ends && pagesOpen && !underBatch ? 1 : 0);
    if (ends && pagesOpen) {
        EXPECT_FALSE(pagesHeld());
        // Under batch control the pages are closed where they are; the dialog moves them.
        QFile filed(QFileInfo::exists(contents) ? contents : ProtocolDirReport() + QFileInfo(contents).fileName());
        ASSERT_TRUE(filed.open(QIODevice::ReadOnly)) << contents.toStdString();
        EXPECT_EQ(filed.readAll().count("</table>\n"), 1) << "the series' contents closed once";
    }
    if (pagesOpen && !ends && expected != F) {
        EXPECT_TRUE(pagesHeld()) << "the run's pages stay open for the rest of the run and its series";
    }
    EXPECT_FALSE(QFileInfo::exists(program.path(QStringLiteral("Report/UnsavedProtocol"))));
    // Nothing of the peer joins a held run's protocol, and nothing of the peer's files it: the peer is
    // served all the same.
    if (FromThePeer(event) && Held(from)) {
        EXPECT_EQ(Page(ContentsPage), contentsBefore);
        EXPECT_FALSE(QFileInfo::exists(program.path(QStringLiteral("Report/Remote"))));
    }

    // Batch control refuses a command exactly while the control it stands for is locked: START_SCN and
    // NEW_SCN the scenario window's Start and Open, NEW_CFG and SAVE_PRT the main window's configuration
    // load and Protocol, START_R9 the main window's Start, which a held run's measurement keeps disabled.
    // STOP_R9 is the main window's Stop, never locked; BREAK_SCN the Pause, which says it paused only
    // when it did.
    if (underBatch && event != Event::InstrumentFault) {
        const QStringList log = LogLines();
        const QString refusal =
            QStringLiteral("Команда ") + CommandOf(event) + QStringLiteral(" не выполнена: исполняется сценарий ");
        bool locked = false;
        switch (event) {
        case Event::StartScn:
            locked = !startEnabled;
            break;
        case Event::NewScn:
            locked = !openEnabled;
            break;
        case Event::NewCfg:
        case Event::SavePrt:
            locked = mainLockedBefore;
            break;
        case Event::StartR9:
            locked = Held(from);
            break;
        default:
            break;
        }
        EXPECT_EQ(log.contains(refusal + scenarioName), locked) << log.join(u'|').toStdString();
        EXPECT_EQ(log.filter(refusal).size(), locked ? 1 : 0);
        // The main window's part, where it is not refused; the measurement runs in every starting state, so
        // START_R9 starts nothing anywhere.
        QStringList acted;
        if (!locked && event == Event::NewCfg)
            acted << QStringLiteral("config");
        if (!locked && event == Event::SavePrt)
            acted << QStringLiteral("save");
        if (event == Event::StopR9)
            acted << QStringLiteral("stop");
        EXPECT_EQ(mainCalls, acted);
        if (event == Event::NewScn && form && CurrentScenario) {
            EXPECT_EQ(CurrentScenario->Name == other, !locked);
        }
        if (event == Event::BreakScn) {
            EXPECT_EQ(log.last(), pauseEnabled ? QStringLiteral("Прерван пользователем.")
                                               : QStringLiteral("Получена команда BREAK_SCN"));
        }
    }
    // Under batch control the log's last line tells how the run ended: a stop of the measurement that
    // ends a held run or series says so, and the program closes as at the scenario's end.
    if (event == Event::InstrumentFault || event == Event::StopR9) {
        const QStringList log = LogLines();
        const QString interrupted =
            QStringLiteral("Сценарий ") + scenarioName + QStringLiteral(" прерван остановкой измерения");
        EXPECT_EQ(batch->ResultCode, Held(from) ? -5 : 0);
        EXPECT_EQ(!log.isEmpty() && log.last() == interrupted, Held(from)) << log.join(u'|').toStdString();
        EXPECT_EQ(log.count(interrupted), Held(from) ? 1 : 0);
    }

    // The rows and the summary tell where the run stands. While a run goes through its rows its summary
    // counts no row still to be measured (a run continued in a series' wait measures the rows after the
    // continued one again); once the run has ended, no row shows the countdown of a row it left, and a
    // verdict in its summary stands beside the word of how it ended, where it ended before its last row too.
    if (form && CurrentScenario) {
        const bool withinRun =
            expected == R || expected == W || expected == M || (expected == U && !ScenarioRunState().BetweenRuns);
        if (withinRun) {
            EXPECT_NE(Summary(ColState), QStringLiteral("Выполнен"));
        } else {
            static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
            for (int row = 0; row < CurrentScenario->RowCount(); ++row)
                EXPECT_FALSE(StateCell(row).contains(time)) << "row " << row << ": " << StateCell(row).toStdString();
            if (!Summary(ColResult).isEmpty()) {
                EXPECT_TRUE(Summary(ColState) == QStringLiteral("Выполнен") ||
                            Summary(ColState) == QStringLiteral("Ошибка!"))
                    << "\"" << Summary(ColState).toStdString() << "\" beside " << Summary(ColResult).toStdString();
            }
        }
    }

    // A series that waits has its next run ahead: a tick now starts nothing. Continued on its summary row
    // after a pause within a run, the series keeps the half run's summary in its protocol.
    if (expected == S && form && CurrentScenario) {
        const int run = CurrentScenario->RepeatNumber;
        if (event == Event::ContinueSummary) {
            EXPECT_EQ(ProtocolState, 0) << "the run's protocol ends with its summary";
            EXPECT_TRUE(ScenarioRunState().RunProtocolsUnfiled);
            EXPECT_EQ(Page(DataPage).count(QStringLiteral("ITOG_")), 1) << "the run's summary, in its own protocol";
        }
        EXPECT_GT(CurrentScenario->RunStartTick - int32_t(RunTicks()), 0) << "the next run waits for its time";
        form->Timer1Timer();
        EXPECT_EQ(ScenarioRunState().Phase, S);
        EXPECT_EQ(CurrentScenario->RepeatNumber, run);
    }
}

INSTANTIATE_TEST_SUITE_P(AllCells, ScenarioRunTable,
                         testing::Combine(testing::Range(0, FromCount), testing::Range(0, EventCount)),
                         [](const testing::TestParamInfo<std::tuple<int, int>> &info) {
                             return std::string(FromNames[std::get<0>(info.param)]) + "_" +
                                    EventNames[std::get<1>(info.param)];
                         });

// The entries of the contents page under the header they stand under.
std::vector<std::pair<QString, QString>> EntriesUnderHeaders(const QString &contents) {
    static const QRegularExpression parts(
        QStringLiteral("<H5 align=left><NOBR>(.*?)</NOBR></H5>|<STRONG><SMALL>(.*?)</SMALL></STRONG></A></td>"));
    std::vector<std::pair<QString, QString>> entries;
    QString header;
    for (const QRegularExpressionMatch &part : parts.globalMatch(contents)) {
        if (part.hasCaptured(1))
            header = part.captured(1);
        else
            entries.emplace_back(header, part.captured(2));
    }
    return entries;
}

// The main window's Protocol is enabled in a pause between the runs of a series, as SAVE_PRT is carried out
// there: the user's entry opens a protocol of its own, and what the series measures afterwards, the row
// continued or the next run, goes under its own run's header with the scenario's name and pass, never into
// the user's protocol. The series files them all together at its end.
class OwnEntryInAPause : public ScenarioRunCells {
protected:
    void ThenTheSeriesGoesOn(bool nextRun) {
        ScenarioWindowHost().MeasurementRunning = [this] { return measuring; };
        Reach(From::UserPauseInWait);
        ASSERT_EQ(ScenarioRunState().Phase, P::UserPause);
        ASSERT_FALSE(mainLocked) << "the protocol button is enabled in the pause";
        OwnEntry();
        ASSERT_EQ(ProtocolState, 1);
        if (nextRun) {
            Fire(Event::ContinueSummary);
            Fire(Event::RepeatDue);
            ASSERT_EQ(CurrentScenario->RepeatNumber, 2);
        } else {
            Fire(Event::ContinueRow);
        }
        RunRows(3);
        ASSERT_EQ(ScenarioRunState().Phase, P::SeriesWait);
        const auto entries = EntriesUnderHeaders(Page(ContentsPage));
        int own = 0;
        for (const auto &[header, title] : entries) {
            const bool user = title.contains(QStringLiteral("своя"));
            own += user ? 1 : 0;
            EXPECT_EQ(header.contains(QStringLiteral("run №")), !user)
                << title.toStdString() << " under " << header.toStdString();
        }
        EXPECT_EQ(own, 1);
        ASSERT_FALSE(entries.empty());
        const QString pass = QStringLiteral("run №000") + QString::number(nextRun ? 2 : 1);
        EXPECT_TRUE(entries.back().first.contains(pass)) << entries.back().first.toStdString();
        // The series' end files them all, once.
        Fire(Event::MainStop);
        EXPECT_EQ(filings, 1);
        EXPECT_NE(ProtocolState, 1);
    }
};

TEST_F(OwnEntryInAPause, ARowContinuedAfterwardsGoesUnderItsRunsHeader) {
    ThenTheSeriesGoesOn(false);
}

TEST_F(OwnEntryInAPause, TheNextRunGoesUnderItsOwnHeader) {
    ThenTheSeriesGoesOn(true);
}

// A series paused between its runs goes back to its wait through the window's own controls: a click on the
// summary row makes it current, and Continue then sends the series back to its wait, its next run at the
// time it had, nothing measured again and nothing filed.
TEST_F(ScenarioRunCells, ClickingTheSummaryRowThenContinueSendsAPausedSeriesBackToItsWait) {
    ScenarioWindowHost().MeasurementRunning = [this] { return measuring; };
    Reach(From::UserPauseInWait);
    ASSERT_EQ(ScenarioRunState().Phase, P::UserPause);
    const int32_t due = CurrentScenario->RunStartTick;
    const QString data = Page(DataPage);
    filings = 0;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const int summary = CurrentScenario->RowCount();
    form->SG->scrollToItem(form->SG->item(summary, ColConfig));
    QTest::mouseClick(form->SG->viewport(), Qt::LeftButton, {},
                      form->SG->visualRect(form->SG->model()->index(summary, ColConfig)).center());
    EXPECT_EQ(form->SelectedGridRow(), summary + 1) << "the summary row is current";
    QWidget *cont = form->ToolBar2->widgetForAction(form->Tlb_Continue);
    ASSERT_TRUE(cont && cont->isEnabled());
    SaveScreenshot(*form, QStringLiteral("scenario-summary-row-current"));
    QTest::mouseClick(cont, Qt::LeftButton);
    EXPECT_EQ(ScenarioRunState().Phase, P::SeriesWait);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(CurrentScenario->RunStartTick, due);
    EXPECT_EQ(CurrentScenario->RepeatNumber, 1);
    EXPECT_EQ(Page(DataPage), data) << "nothing measured again, no second summary";
    EXPECT_EQ(filings, 0);
    // A data row clicked afterwards is current again, and Continue there measures it.
    QTest::mouseClick(form->SG->viewport(), Qt::LeftButton, {},
                      form->SG->visualRect(form->SG->model()->index(0, ColConfig)).center());
    EXPECT_EQ(form->SelectedGridRow(), 1);
}

// "Открыть" in a series' wait: the next run comes due while the file dialog is up. It waits for the answer,
// and the scenario chosen ends the series (filed once) and is opened: nothing is dropped unsaid.
TEST_F(ScenarioRunCells, OpeningAScenarioInASeriesWaitHoldsTheNextRunUntilTheAnswer) {
    ScenarioWindowHost().MeasurementRunning = [this] { return measuring; };
    Reach(From::SeriesWait);
    ASSERT_EQ(ScenarioRunState().Phase, P::SeriesWait);
    form->Modified = false;
    filings = 0;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    int ticks = 0;
    QObject::connect(form->Timer1, &QTimer::timeout, form.data(), [&ticks] { ++ticks; });
    bool asked = false;
    ScenarioWindowHost().AskOpenFile = [&](QWidget *, const TSaveDialogRequest &) {
        asked = true;
        // The run comes due under the dialog, and the repeat timer ticks twice there.
        clock->Advance(uint32_t(CurrentScenario->RunStartTick - int32_t(RunTicks())) + 1000);
        const int before = ticks;
        EXPECT_TRUE(WaitUntil([&] { return ticks >= before + 2; }));
        EXPECT_EQ(CurrentScenario->RepeatNumber, 1) << "no run starts under the dialog";
        return other;
    };
    QTest::mouseClick(form->ToolBar1->widgetForAction(form->Tlb_Open), Qt::LeftButton);
    ASSERT_TRUE(asked);
    EXPECT_EQ(CurrentScenario->Name, other);
    EXPECT_EQ(ScenarioRunState().Phase, P::Loaded);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(filings, 1) << "the series is filed once, before the other scenario is opened";
}

// A row continued in the wait of a series measures to its end although the next run comes due meanwhile;
// then the series waits again for that run, which starts at the time it had.
TEST_F(ScenarioRunCells, ARunContinuedInTheWaitGoesBackToTheWaitAndTheNextRunKeepsItsTime) {
    Reach(From::ContinuedInTheWait);
    ASSERT_EQ(ScenarioRunState().Phase, P::RowRunning);
    const int32_t due = CurrentScenario->RunStartTick;
    clock->Advance(uint32_t(due - int32_t(RunTicks())) + 1000);
    form->Timer1Timer();
    EXPECT_EQ(CurrentScenario->RepeatNumber, 1);
    EXPECT_EQ(CurrentScenario->CurrentRow, 0);
    EXPECT_EQ(CurrentScenario->Rows[0].State, 2) << "the row measures on";
    RunRows(3);
    EXPECT_EQ(ScenarioRunState().Phase, P::SeriesWait);
    EXPECT_EQ(CurrentScenario->RunStartTick, due);
    EXPECT_EQ(filings, 0);
    form->Timer1Timer();
    EXPECT_EQ(CurrentScenario->RepeatNumber, 2);
    EXPECT_EQ(ScenarioRunState().Phase, P::RowRunning);
}

// The peer's pairing while a row measures blocks this analyser's generator and brings the peer's settings:
// the row does not take what it measured so, but loads its configuration again (which gives up the peer's
// link) and measures its whole time anew; its pause is not shown again.
TEST_F(ScenarioRunCells, APairingWhileARowMeasuresMakesTheRowMeasureAgainWithItsConfiguration) {
    Reach(From::RowRunning);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(CurrentScenario->Rows[1].State, 2);
    CurrentScenario->Rows[1].PauseBefore = 1;
    clock->Advance(9000);
    loaded.clear();
    FromPeer({Sync_R});
    EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1) << "the pairing is taken";
    EXPECT_EQ(CurrentScenario->Rows[1].State, 13);
    Step(2);
    EXPECT_EQ(loaded, QStringList{QStringLiteral("mtts.cfg")});
    EXPECT_EQ(CurrentScenario->Rows[1].State, 2);
    EXPECT_TRUE(Form_ScnCont.isNull()) << "the pause was not shown again";
    LocalReady(2.5f, 1);
    clock->Advance(9000);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[1].State, 2) << "the row's time starts anew";
    clock->Advance(1001);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[1].State, 3);
    EXPECT_EQ(ScenarioRunState().Phase, P::RowRunning);
}

// A Pause while the peer's results are awaited comes once the row has them and the link is down: the
// row's remote results are its own, and nothing of the peer arrives outside a row.
TEST_F(ScenarioRunCells, APauseWhileThePeerIsAwaitedComesAtTheRowsEnd) {
    Reach(From::WaitingPeer);
    ASSERT_FALSE(HasFatalFailure());
    form->Tlb_PauseClick();
    EXPECT_EQ(ScenarioRunning, 1);
    EXPECT_FALSE(form->Tlb_Start->isEnabled());
    PeerAnswers();
    EXPECT_EQ(CurrentScenario->Rows[1].State, 3);
    EXPECT_EQ(form->Cell(ColRemoteResult, 2), QStringLiteral("0.50 дБ,Ненорма"));
    EXPECT_EQ(ValueOf(DeviceSettings->ConnectState), 0);
    EXPECT_EQ(ScenarioRunState().Phase, P::UserPause);
    EXPECT_EQ(ScenarioRunning, 0);
    EXPECT_EQ(CurrentScenario->CurrentRow, 2) << "Continue takes the next row up";
}

// Closing the window while the peer is awaited takes the link down with the run.
TEST_F(ScenarioRunCells, ClosingWhileThePeerIsAwaitedTakesTheLinkDown) {
    Reach(From::WaitingPeer);
    ASSERT_FALSE(HasFatalFailure());
    const int before = breaks;
    answers << IdYes;
    form->Modified = false;
    form->close();
    EXPECT_EQ(breaks, before + 1);
    EXPECT_EQ(ScenarioRunning, 0);
    EXPECT_EQ(filings, 1);
}

// A protocol that could not take an entry back takes nothing more: the next run of its series does not
// append to it, it is filed first (the flag that refuses entries goes with it), and the run's entries
// go into a protocol of their own.
TEST_F(ScenarioRunCells, AProtocolHoldingATornEntryIsFiledBeforeTheNextRunOfItsSeries) {
    Reach(From::SeriesWait);
    ASSERT_TRUE(ScenarioRunState().RunProtocolsUnfiled);
    const QString torn = ProtocolFileNames[DataPage];
    ProtocolHoldsTornEntry = true;
    filings = 0;
    Fire(Event::RepeatDue);
    EXPECT_EQ(filings, 1);
    EXPECT_FALSE(ProtocolHoldsTornEntry);
    EXPECT_TRUE(QFileInfo::exists(ProtocolDirReport() + torn));
    ToMeasuring();
    EndRow();
    EXPECT_EQ(ProtocolState, 1);
    EXPECT_EQ(CurrentScenario->Rows[0].State, 3);
    EXPECT_TRUE(QFileInfo::exists(ProtocolFilePaths[ContentsPage]));
    EXPECT_TRUE(ProtocolFilePaths[ContentsPage].startsWith(ProtocolWorkFolder()));
}

// The repeat panel's countdown stays in view while the series waits, at the window's default width, and
// the comment bar beside it leaves it the room its text needs.
TEST_F(ScenarioRunCells, TheCountdownOfTheWaitStaysInViewAtTheDefaultWidth) {
    Reach(From::SeriesWait);
    form->resize(760, 300);
    clock->Advance(1000);
    form->Timer1Timer();
    ASSERT_TRUE(form->Panel_ViewRepeat->text().startsWith(QStringLiteral(" Пауза 00:")));
    // At once, before any event is handled: no paint shows it cut off. The panel lies whole inside its bar
    // and the window, left of the comment bar, as wide as its text.
    const QLabel *label = form->Panel_ViewRepeat;
    const QRect inBar(label->mapTo(form->ToolBar3, QPoint(0, 0)), label->size());
    const QRect inWindow(label->mapTo(form, QPoint(0, 0)), label->size());
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(form->ToolBar3->rect().contains(inBar)) << "the countdown is cut off by the comment bar";
    EXPECT_TRUE(form->rect().contains(inWindow));
    EXPECT_LT(inWindow.right(), form->ToolBar4->mapTo(form, QPoint(0, 0)).x());
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    SaveScreenshot(*form, QStringLiteral("scenario_series_countdown"));
}

} // namespace

namespace {

// A question asked while the pause window is shown (here the scenario window's close) comes up above the
// pause window, which stays on top of every other window and opens at the same spot: the box stays on top
// as well and belongs to the pause window, so the window manager keeps it above it, and its button takes
// the click that answers it. The real box is shown, not the tests' stand-in.
TEST_F(ScenarioRunCells, AQuestionAskedWhileThePauseWindowShowsComesUpAboveItAndTakesTheClick) {
    Reach(From::MessagePause);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Form_ScnCont && Form_ScnCont->isVisible());
    const QPointer<TForm_ScnCont> pause = Form_ScnCont.data();
    SetMessageBoxHandler({});
    bool found = false, staysOnTop = false, abovePause = false;
    QString text;
    int tries = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // Never left waiting on a box that did not come.
            if (++tries > 500)
                probe.stop();
            return;
        }
        probe.stop();
        found = true;
        text = box->text();
        staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        abovePause = pause && box->windowHandle() && box->windowHandle()->transientParent() == pause->windowHandle();
        SaveScreenshot(*box, QStringLiteral("scenario_question_over_pause"));
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    probe.start();
    form->Modified = false;
    form->close();
    probe.stop();
    ASSERT_TRUE(found) << "no box came up";
    EXPECT_EQ(text, QStringLiteral("Прервать сценарий?"));
    EXPECT_TRUE(staysOnTop) << "the box sinks below the pause window, which stays on top";
    EXPECT_TRUE(abovePause) << "the box does not belong to the pause window it must stand above";
    // The click answered it: the run ended, and the pause window with it.
    EXPECT_TRUE(pause.isNull() || !pause->isVisible());
    EXPECT_EQ(ScenarioRunState().Phase, P::Loaded);
}

} // namespace
