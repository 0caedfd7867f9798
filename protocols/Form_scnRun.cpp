#include "protocols/Form_scn.h"

#include "chartlib/Chartlib.h"
#include "controls/Vclutils.h"
#include "controls/WindowPlacement.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/RunTime.h"
#include "protocols/BatchLog.h"
#include "protocols/Form_scncontinue.h"
#include "protocols/PackageWork.h"
#include "protocols/PauseMessage.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioRowEstimate.h"
#include "protocols/ScenarioRunState.h"
#include "protocols/ScenarioSummary.h"
#include "selective/MirvakRun.h"
#include "settings/masters/MasterFreq.h"
#include "settings/masters/MasterLev.h"
#include "settings/remote/RemoteExchange.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameList.h"
#include "state/MainGlobals.h"
#include "state/SettingsLoadState.h"
#include "storage/Configuration.h"
#include "storage/SettingsLayer.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr int32_t RemoteResultsCode = 30;
constexpr int32_t ScenarioInfoCode = 250;
constexpr uint32_t LinkPollMs = 500;
constexpr int BeepCount = 10;
constexpr uint32_t BeepGapMs = 50;

// The run's times are run time, which a question holds (RunTime.h): a row measures its whole duration, and the
// series' next run and the peer's answer are waited for as long, whatever the user was asked meanwhile. Ticks are
// compared as signed differences, so a run that spans the counter's wrap still times right.
int32_t TicksFrom(int32_t start) {
    return int32_t(RunTicks() - uint32_t(start));
}

// The tick `seconds` after `start`, wrapping with the counter as the differences above expect.
int32_t TicksAfter(uint32_t start, int32_t seconds) {
    return int32_t(start + uint32_t(seconds) * 1000u);
}

void BreakLink() {
    const auto &link = ScenarioRemoteLink().BreakConnection;
    if (link)
        link();
    else
        BreakRemoteConnection();
}

ParamResult SnapshotEntry(const TProtocolSnapshot &holder, int index) {
    ParamResult entry{NoValue, NoValue, 3, {}};
    const std::size_t at = std::size_t(SnapshotHeaderSize + index * SnapshotRowSize);
    if (holder.Results.size() >= at + sizeof(ParamResult))
        std::memcpy(&entry, holder.Results.data() + at, sizeof(ParamResult));
    return entry;
}

// The state a row ends in when the run leaves it where it stands: one that had all its results and only
// waited for the link to go down is done, one whose link failed has no connection, and one under way
// (loading, counting down, waiting for the peer) has no results. Final states and rows not begun stay.
int16_t EndedRowState(int16_t state) {
    switch (state) {
    case 6:
        return 3;
    case -12:
        return -2;
    case 1:
    case 7:
    case 4:
    case 2:
    case 5:
    case -6:
        return -1;
    default:
        return state;
    }
}

QString PageReference(int page) {
    return ProtocolFileNames[std::size_t(page)] + u'#' + ProtocolPageStamp;
}

} // namespace

TScenarioRemoteLink &ScenarioRemoteLink() {
    static TScenarioRemoteLink link;
    return link;
}

bool TForm_Scenario::SeriesGoesOn() const {
    const TScenarClass &s = *CurrentScenario;
    return s.RepeatKind != 1 && s.RepeatNumber < s.RepeatCount;
}

bool TForm_Scenario::Apply(ScenarioEvent event, int row) {
    TScenarioRunState &run = ScenarioRunState();
    const ScenarioPhase was = run.Phase;
    const TScenarioMove move = ScenarioMove(run, event, SeriesGoesOn());
    switch (move.Action) {
    case ScenarioAction::Ignore:
        return false;
    case ScenarioAction::Allow:
        EnterPhase(move.Next);
        return true;
    case ScenarioAction::BeginSeries:
        // A run or series still held ends first: its protocol is filed before the new series begins.
        if (ScenarioRunHeld(was))
            EndSeries(ScenarioPhase::Finished);
        CurrentScenario->RepeatNumber = 0;
        StartScenario(false);
        return true;
    case ScenarioAction::NextRun:
        if (!StartScenario(true) && ScenarioRunState().Phase == ScenarioPhase::SeriesWait)
            EndSeries(ScenarioPhase::Finished);
        return true;
    case ScenarioAction::PauseRun:
        run.BetweenRuns = was == ScenarioPhase::SeriesWait;
        EnterPhase(move.Next);
        return true;
    case ScenarioAction::AskPause:
        run.PauseAsked = true;
        return true;
    case ScenarioAction::ContinueRow:
        ContinueFrom(row, was);
        return true;
    case ScenarioAction::EndRun:
        SettleRowsLeft();
        EndRun(move.Next);
        return true;
    case ScenarioAction::ResumeWait:
        EnterPhase(move.Next);
        return true;
    case ScenarioAction::EndSeries:
        EndSeries(move.Next);
        // Under batch control a run or series that the measurement's stop ended (STOP_R9 or a fault of the
        // instrument) says so in the log, and the program closes as at the scenario's end.
        if (event == ScenarioEvent::Stop && PackageWork)
            PackageWork->ScenarioInterrupted();
        return true;
    case ScenarioAction::KeepPages:
        return false;
    case ScenarioAction::RestartRow:
        RestartRow();
        return false;
    case ScenarioAction::ToRow:
        if (event == ScenarioEvent::PeerResults)
            CurrentScenario->RemoteResultsArrived = 1;
        else
            MarkRowRefused();
        return false;
    }
    return false;
}

bool TForm_Scenario::PeerEvent(ScenarioEvent event) {
    return Apply(event);
}

void TForm_Scenario::RestartRow() {
    TScenarClass &s = *CurrentScenario;
    if (s.CurrentRow < 0 || s.CurrentRow >= s.RowCount())
        return;
    ScenarioRow &row = s.Rows[std::size_t(s.CurrentRow)];
    // A row before its configuration's load has measured nothing yet; the load to come takes the peer's
    // link down as it does at every row.
    if (row.State == 0 || row.State == 9 || row.State == 15 || row.State == 13)
        return;
    // Loading its configuration again gives up the peer's link and puts back the generator and settings
    // the peer's pairing changed; the measuring time starts anew.
    ResetRowResults(s.CurrentRow);
    row.State = 13;
}

void TForm_Scenario::EnterPhase(ScenarioPhase phase) {
    TScenarioRunState &run = ScenarioRunState();
    run.Phase = phase;
    if (phase != ScenarioPhase::WaitingPeer)
        run.PauseAsked = false;
    if (phase != ScenarioPhase::UserPause)
        run.BetweenRuns = false;
    if (!ScenarioRunHeld(phase))
        run.AfterRun = ScenarioPhase::RowRunning;
    ScenarioRunning = ScenarioStepsRun(phase) ? 1 : 0;
    // The repeat timer runs exactly while the series waits; the pause window lives only in its pause.
    if (phase != ScenarioPhase::SeriesWait)
        Timer1->stop();
    else if (!Timer1->isActive())
        Timer1->start();
    if (phase != ScenarioPhase::MessagePause && Form_ScnCont)
        Form_ScnCont->close();
    UpdateButtons();
    UpdateRunLocks();
}

void TForm_Scenario::EndSeries(ScenarioPhase next) {
    const TScenarioRunState &run = ScenarioRunState();
    // A peer still asked for its results would answer into no row: the link goes down with the run.
    if (run.Phase == ScenarioPhase::WaitingPeer)
        BreakLink();
    // A run stopped within its rows ends there as at its last row: the rows it left end where they stood,
    // and its summary says that it ended without them, on the screen and in the pages filed now. A window
    // that closes or takes another scenario shows them no more.
    if (next == ScenarioPhase::Finished && ScenarioRunWithinRows(run)) {
        SettleRowsLeft();
        SummariseRun();
    }
    EnterPhase(next);
    // The pages the run or its series wrote are filed now, together. The run keeps its number: a pass
    // continued from one of its rows is a pass of that run.
    FileSeries();
}

void TForm_Scenario::FileSeries() {
    TScenarioRunState &run = ScenarioRunState();
    if (run.RunProtocolsUnfiled && ProtocolState < 1)
        ProtocolState = 1;
    run.RunProtocolsUnfiled = false;
    CloseProtocol(false);
}

void TForm_Scenario::MeasurementStopped() {
    // Without a run the window's Continue still follows the measurement.
    if (!Apply(ScenarioEvent::Stop)) {
        UpdateButtons();
        UpdateRunLocks();
    }
}

void TForm_Scenario::Tlb_StartClick() {
    Apply(ScenarioEvent::Start);
}

bool TForm_Scenario::StartScenario(bool nextOfSeries) {
    if (Busy != 0)
        return false;
    // The window offers no Start without rows; batch control is refused the same way, before anything
    // (the save of the scenario among it) happens.
    if (CurrentScenario->RowCount() == 0) {
        ShowMessage({QStringLiteral("Сценарий не содержит конфигураций!"), QStringLiteral("Ошибка!"), MsgIcon::Error,
                     MsgButtons::Ok, 0, 1});
        return false;
    }
    Busy = 1;
    TScenarClass &s = *CurrentScenario;
    // A new series files what an earlier one or the main window left open. The next run of a series opens
    // a protocol of its own beside those of its ended runs; but a protocol holding a piece of a failed
    // entry takes nothing after it, and the series so far is filed before the next run.
    if (!nextOfSeries || ProtocolHoldsTornEntry)
        FileSeries();
    Panel_ViewRepeat->setStyleSheet(QString());
    s.CurrentRow = 0;
    for (int row = 0; row < s.RowCount(); ++row)
        ResetRowResults(row);
    ResetSummary();
    FirstLocalRef.clear();
    FirstRemoteRef.clear();
    for (QAction *action : {Tlb_Start, Tlb_Pause, Tlb_Continue})
        action->setEnabled(false);

    TDeviceSettings &d = WritableDeviceSettings();
    d.Mode = 0;
    StopMasterFreqIfRunning();
    StopMasterLevIfRunning();
    RequestMirvakStop();
    MarkMirvakStopped();
    std::optional<TWaitCursor> wait(std::in_place);
    const uint32_t t0 = GetTickCount();
    if (DspIo) {
        if (d.ConnectState > 0 || d.PeerConnectState > 0)
            BreakLink();
        while ((d.ConnectState == 1 || d.PeerConnectState == 1) && TicksSince(t0) < RemoteWaitMs) {
            Sleep(LinkPollMs);
            PumpMessages();
        }
    } else {
        d.ConnectState = 0;
        d.PeerConnectState = 0;
    }
    FindLastRemoteRow(s);
    const bool begun = BeginRun();
    if (begun) {
        ScenarioRunState().AfterRun = ScenarioPhase::RowRunning;
        EnterPhase(ScenarioPhase::RowRunning);
        s.RunStartTick = int32_t(RunTicks());
        ++s.RepeatNumber;
        ShowRepeatPanel(QString::number(s.RepeatNumber), 25);
        Panel_ViewRepeat->setToolTip(QStringLiteral("Номер исполняемого\nавтоповтора сценария"));
        const TScenarioWindowHost &host = ScenarioWindowHost();
        const auto measuring = [&host] { return host.MeasurementRunning && host.MeasurementRunning(); };
        if (!measuring() && host.StartMeasurement) {
            host.StartMeasurement();
            if (!measuring())
                Apply(ScenarioEvent::StartFailed);
        }
    }
    wait.reset();
    ReleaseAfterStep();
    return begun;
}

bool TForm_Scenario::BeginRun() {
    Tlb_SaveClick();
    if (CurrentScenario->Name.isEmpty()) {
        ShowMessage({QStringLiteral("Не задано имя сценария!"), QStringLiteral("Ошибка!"), MsgIcon::Error,
                     MsgButtons::Ok, 0, 1});
        return false;
    }
    CurrentScenario->LastState = -999;
    return true;
}

bool TForm_Scenario::Tlb_PauseClick() {
    // Between the runs of a series Pause stops the series: its next run waits for Continue on the summary
    // row. While the peer is waited for, the pause comes at the row's end.
    return Apply(ScenarioEvent::Pause);
}

void TForm_Scenario::Tlb_ContinueClick() {
    const int row = SelectedGridRow() - 1;
    if (row >= 0 && row < CurrentScenario->RowCount())
        Apply(ScenarioEvent::ContinueRow, row);
    else if (row == CurrentScenario->RowCount())
        Apply(ScenarioEvent::ContinueSummary);
}

void TForm_Scenario::ContinueFrom(int row, ScenarioPhase was) {
    TScenarClass &s = *CurrentScenario;
    if (row < 0 || row >= s.RowCount())
        return;
    s.CurrentRow = int16_t(row);
    if (!BeginRun())
        return;
    // A run continued in the wait of a series, or after its end, goes back there at its last row.
    TScenarioRunState &run = ScenarioRunState();
    if (was == ScenarioPhase::SeriesWait || was == ScenarioPhase::Finished)
        run.AfterRun = was;
    else if (was == ScenarioPhase::UserPause && run.BetweenRuns)
        run.AfterRun = ScenarioPhase::SeriesWait;
    EnterPhase(ScenarioPhase::RowRunning);
    ClearSummaryRow();
    if (DspIo) {
        WritableDeviceSettings().Mode |= 0x100;
        SendCommand();
    }
    const bool pausedBefore = s.Rows[std::size_t(row)].State == 13;
    // The rows from this one on are measured again, as in a first pass: until each has, it counts in no
    // verdict and the summary stays that of a run under way. A row before it that the run left unfinished
    // ends where it stood.
    for (int later = row; later < s.RowCount(); ++later)
        ResetRowResults(later);
    SettleRowsLeft();
    if (pausedBefore)
        s.Rows[std::size_t(row)].State = 13;
}

void TForm_Scenario::SettleRowsLeft() {
    TScenarClass &s = *CurrentScenario;
    for (int index = 0; index < s.RowCount(); ++index) {
        int16_t &state = s.Rows[std::size_t(index)].State;
        const int16_t ended = EndedRowState(state);
        if (ended == state)
            continue;
        state = ended;
        // The batch log has told the row's steps as they came and tells how the run ended; the controlling
        // programs read no row's end after it.
        ShowRowState(index, false);
    }
}

void TForm_Scenario::UpdateRunLocks() {
    const bool locked = ScenarioCommandsLocked(ScenarioRunState().Phase);
    HoldAutomaticOptions(locked);
    const auto &lock = ScenarioWindowHost().LockForRun;
    if (lock)
        lock(locked);
}

void TForm_Scenario::StepScenario() {
    // A step entered from a wait inside another step (or inside a start) returns at once; so does every
    // step once the window is closing.
    if (!CurrentScenario || Busy != 0)
        return;
    // While the program asks the user anything (the main window's Stop, its close, a file dialog) the run
    // waits at its step: the next row's pause window, its load, its protocol entry or the run's end would
    // come under or over the question, and the answer would meet a run that moved on.
    if (ModalQuestionOpen())
        return;
    TScenarClass &s = *CurrentScenario;
    if (s.CurrentRow < 0 || s.CurrentRow >= s.RowCount())
        return;
    SettingsLoadState = 1;
    ScenarioRow &row = s.Rows[std::size_t(s.CurrentRow)];
    if (row.State == s.LastState)
        return;
    Busy = 1;
    const TDeviceSettings &d = *DeviceSettings;
    switch (row.State) {
    case 0:
        if (d.ConnectState > 0 || d.PeerConnectState > 0) {
            BreakLink();
            row.State = 9;
        } else if (MirvakFirmware == 1) {
            if (ScenarioWindowHost().ReopenInstrument)
                ScenarioWindowHost().ReopenInstrument();
            row.State = 15;
        } else {
            BeginRow();
        }
        break;
    case 9:
        if (d.ConnectState == 0)
            row.State = 0;
        break;
    case 15:
        if (MirvakFirmware == 0)
            row.State = 0;
        break;
    case 13:
        LoadRowConfig();
        break;
    case 7:
        StepStart();
        break;
    case 4:
        StepWaitLink();
        break;
    case 2:
        StepExecution();
        break;
    case 5:
        StepTransfer();
        break;
    case 6:
    case -6:
    case -12:
        StepDisconnect();
        break;
    case -14:
        StepUnsupported();
        break;
    default:
        break;
    }
    ReleaseAfterStep();
}

void TForm_Scenario::ReleaseAfterStep() {
    if (Busy == 1)
        Busy = 0;
    if (releasePending_) {
        releasePending_ = false;
        deleteLater();
    }
}

void TForm_Scenario::ShowRunWindow() {
    if (Busy == 2)
        return;
    // Above the other windows, without taking the keyboard from the one the user works in.
    BringFormToFront(this, false);
}

void TForm_Scenario::Beeps() {
    for (int i = 0; i < BeepCount; ++i) {
        QApplication::beep();
        Sleep(BeepGapMs);
    }
}

void TForm_Scenario::BeginRow() {
    TScenarClass &s = *CurrentScenario;
    ScenarioRow &row = s.Rows[std::size_t(s.CurrentRow)];
    SelectGridRow(s.CurrentRow + 1);
    row.State = 13;
    peerRefused_ = false;
    if (!row.PauseBefore || BatchMessagesDiverted())
        return;
    Apply(ScenarioEvent::RowPauses);
    ShowRowState(s.CurrentRow);
    ShowRunWindow();
    Beeps();
    const auto &port = ScenarioWindowHost().PausePort;
    // Its button continues the row it was shown for, and only while that pause lasts.
    ShowScenarioPause(this, QFileInfo(FileNameList.value(row.ConfigIndex)).fileName(), PauseMessageLines(row),
                      port ? port() : 0, [this] {
                          if (CurrentScenario)
                              Apply(ScenarioEvent::PauseWindowContinue, CurrentScenario->CurrentRow);
                      });
}

void TForm_Scenario::LoadRowConfig() {
    TScenarClass &s = *CurrentScenario;
    const int index = s.CurrentRow;
    SelectGridRow(index + 1);
    s.Rows[std::size_t(index)].State = 1;
    ShowRowState(index);
    PumpMessages();
    s.LastState = 1;
    const QString path = FileNameList.value(s.Rows[std::size_t(index)].ConfigIndex);
    const auto &load = ScenarioWindowHost().LoadConfiguration;
    if (!(load ? load(path) : LoadConfiguration(path))) {
        Apply(ScenarioEvent::LoadFailed);
        return;
    }
    UpdateRunLocks();
    ShowRunWindow();
    // A row the peer's pairing sent back to its load during this one loads again.
    if (s.Rows[std::size_t(index)].State == 1)
        s.Rows[std::size_t(index)].State = 7;
}

void TForm_Scenario::StepStart() {
    TScenarClass &s = *CurrentScenario;
    ScenarioRow &row = s.Rows[std::size_t(s.CurrentRow)];
    if (DeviceSettings->ConnectState != 0) {
        row.State = 4;
        return;
    }
    s.RowStartTick = int32_t(RunTicks());
    row.State = 2;
    shownSecondsLeft_ = -1;
    ShowRowState(s.CurrentRow);
    ShowRunWindow();
}

void TForm_Scenario::StepWaitLink() {
    TScenarClass &s = *CurrentScenario;
    ScenarioRow &row = s.Rows[std::size_t(s.CurrentRow)];
    const int32_t link = DeviceSettings->ConnectState;
    if (link <= 0) {
        row.State = -2;
        ShowRowState(s.CurrentRow);
        FinishRow();
    } else if (link == 2) {
        s.RowStartTick = int32_t(RunTicks());
        row.State = 2;
        shownSecondsLeft_ = -1;
        ShowRowState(s.CurrentRow);
        ShowRunWindow();
    }
}

void TForm_Scenario::SetOwnProtocolAside() {
    if (ProtocolState != 1 || ProtocolHeaderText == runHeader_)
        return;
    ProtocolState = 0;
    ScenarioRunState().RunProtocolsUnfiled = true;
}

// Takes one side's results of the current row into the row and the protocol. False when the entry could
// not be written (its results stay ready): the row then has no results of that side, and no links to pages
// that were never written.
bool TForm_Scenario::TakeResults(bool remote) {
    TScenarClass &s = *CurrentScenario;
    ScenarioRow &row = s.Rows[std::size_t(s.CurrentRow)];
    TProtocolSnapshot &holder = remote ? RemoteProtocolSnapshot : LocalProtocolSnapshot;
    const ParamResult quality = SnapshotEntry(holder, 0);
    const ParamResult compliance = SnapshotEntry(holder, 1);
    SetOwnProtocolAside();
    const bool stands = AddProtocolEntry(remote ? 1 : 0, holder, 1, QString());
    if (ProtocolState == 1)
        runHeader_ = ProtocolHeaderText;
    if (!stands)
        return false;
    (remote ? row.RemoteQuality : row.Quality) = quality.Value;
    (remote ? row.RemoteNormOk : row.NormOk) = compliance.Verdict;
    QString &first = remote ? FirstRemoteRef : FirstLocalRef;
    if (first.isEmpty())
        first = PageReference(ListPage);
    SetFixedText(remote ? row.R_Cnt0 : row.M_Cnt0, first);
    SetFixedText(remote ? row.R_Data : row.M_Data, PageReference(DataPage));
    return true;
}

void TForm_Scenario::StepExecution() {
    TScenarClass &s = *CurrentScenario;
    ScenarioRow &row = s.Rows[std::size_t(s.CurrentRow)];
    const int64_t elapsed = TicksFrom(s.RowStartTick);
    const int64_t duration = int64_t(row.Duration) * 1000;
    if (duration >= elapsed) {
        const int left = int((duration - elapsed) / 1000);
        if (left != shownSecondsLeft_) {
            shownSecondsLeft_ = left;
            SG->item(s.CurrentRow, ColState)->setText(u' ' + SecondsToClock(left, true) + u' ');
        }
        return;
    }
    // Results that could not go into the protocol leave the row as one without them. A row that protocols
    // nothing of its own is done with its measuring time.
    if (row.Prt)
        row.State = LocalProtocolSnapshot.HasData && TakeResults(false) ? 3 : -1;
    else
        row.State = 3;
    TDeviceSettings &d = WritableDeviceSettings();
    if (row.RemotePrt && row.State != -1) {
        ResetProtocolSnapshot(RemoteProtocolSnapshot, 0);
        d.ConnectState = 1;
        s.RemoteResultsArrived = 0;
        const auto &request = ScenarioRemoteLink().RequestResults;
        if (request)
            request();
        else
            SendRemoteMessage({RemoteResultsCode, ScenarioInfoCode});
        row.State = 5;
        ShowRowState(s.CurrentRow);
        requestTick_ = RunTicks();
        Apply(ScenarioEvent::PeerWait);
    } else if (d.ConnectState <= 0) {
        ShowRowState(s.CurrentRow);
        FinishRow();
    } else {
        row.State = row.State == -1 ? -6 : 6;
        ShowRowState(s.CurrentRow);
        Apply(ScenarioEvent::PeerWait);
        BreakLink();
    }
}

void TForm_Scenario::StepTransfer() {
    TScenarClass &s = *CurrentScenario;
    ScenarioRow &row = s.Rows[std::size_t(s.CurrentRow)];
    TDeviceSettings &d = WritableDeviceSettings();
    // Each state the row passes is shown once: the link goes down ("Разрыв соединения"), then the row's end
    // ("Нет соединения", "Нет результатов") is shown when it is down.
    if (d.ConnectState <= 0 || RunTicksSince(requestTick_) > RemoteWaitMs) {
        d.ConnectState = -1;
        row.State = -12;
        ShowRowState(s.CurrentRow);
        BreakLink();
        return;
    }
    if (d.ConnectState != 2 || !row.RemotePrt || !s.RemoteResultsArrived)
        return;
    row.State = RemoteProtocolSnapshot.HasData && TakeResults(true) ? 6 : -6;
    ShowRowState(s.CurrentRow);
    BreakLink();
}

void TForm_Scenario::StepDisconnect() {
    TScenarClass &s = *CurrentScenario;
    ScenarioRow &row = s.Rows[std::size_t(s.CurrentRow)];
    if (DeviceSettings->ConnectState > 0)
        return;
    row.State = row.State == 6 ? 3 : int16_t(row.State / 6);
    // The peer's refusal keeps the text the remote link left in the cell.
    if (!peerRefused_)
        ShowRowState(s.CurrentRow);
    FinishRow();
}

void TForm_Scenario::StepUnsupported() {
    TScenarClass &s = *CurrentScenario;
    ShowRowState(s.CurrentRow);
    s.Rows[std::size_t(s.CurrentRow)].State = -12;
    Apply(ScenarioEvent::PeerWait);
    BreakLink();
}

void TForm_Scenario::MarkRowRefused() {
    if (!CurrentScenario || CurrentScenario->CurrentRow >= CurrentScenario->RowCount())
        return;
    CurrentScenario->Rows[std::size_t(CurrentScenario->CurrentRow)].State = -14;
    peerRefused_ = true;
}

void TForm_Scenario::FinishRow() {
    TScenarClass &s = *CurrentScenario;
    peerRefused_ = false;
    if (s.CurrentRow < s.RowCount() - 1) {
        // The summary so far; the run's end shows its own.
        ShowSummary(false);
        ++s.CurrentRow;
        ResetRowResults(s.CurrentRow);
        Apply(ScenarioEvent::RowEnd);
        // A pause taken at the row's end leaves the next row selected for Continue.
        if (ScenarioRunState().Phase == ScenarioPhase::UserPause)
            SelectGridRow(s.CurrentRow + 1);
        return;
    }
    Apply(ScenarioEvent::LastRowEnd);
}

void TForm_Scenario::SummariseRun() {
    ShowSummary(true);
    SetOwnProtocolAside();
    WriteScenarioSummary(*this);
}

void TForm_Scenario::EndRun(ScenarioPhase next) {
    SummariseRun();
    TScenarioRunState &run = ScenarioRunState();
    if (next == ScenarioPhase::Finished) {
        FileSeries();
    } else {
        // The run's protocol ends with its summary and stays in the build folder; the next run opens its
        // own beside it, and the series' end files them all.
        if (ProtocolState == 1) {
            ProtocolState = 0;
            run.RunProtocolsUnfiled = true;
        }
        if (run.AfterRun != ScenarioPhase::SeriesWait)
            ScheduleRepeat();
    }
    Beeps();
    if (next == ScenarioPhase::UserPause)
        run.BetweenRuns = true;
    EnterPhase(next);
    ShowRunWindow();
    if (next == ScenarioPhase::Finished && PackageWork)
        PackageWork->ScenarioFinished();
}

void TForm_Scenario::ScheduleRepeat() {
    TScenarClass &s = *CurrentScenario;
    s.RunStartTick = TicksAfter(s.RepeatKind == 2 ? uint32_t(s.RunStartTick) : RunTicks(), s.RepeatInterval);
}

void TForm_Scenario::Timer1Timer() {
    TScenarClass &s = *CurrentScenario;
    // Taken from the due tick, not as a negated difference, which overflows at the half range.
    const int32_t left = std::max(int32_t(uint32_t(s.RunStartTick) - RunTicks()), 0);
    // While the program asks the user anything (the main window's Stop, a file dialog, the about box) the
    // next run waits: the answer meets the wait it was asked in, and the run starts once it is given.
    if (left == 0 && !ModalQuestionOpen()) {
        Apply(ScenarioEvent::RepeatDue);
        return;
    }
    const bool yellow = !Panel_ViewRepeat->styleSheet().isEmpty();
    Panel_ViewRepeat->setStyleSheet(yellow ? QString() : QStringLiteral("background-color: yellow"));
    const QString text = u' ' + QStringLiteral("Пауза ") + SecondsToClock(left / 1000, true) + u' ';
    ShowRepeatPanel(text, Panel_ViewRepeat->fontMetrics().horizontalAdvance(text) + 8);
    Panel_ViewRepeat->setToolTip(QStringLiteral("Интервал времени до начала\nследующего экземпляра сценария"));
}

std::optional<TScenarioTiming> TForm_Scenario::RunTiming() const {
    if (!ScenarioRunning || !CurrentScenario || CurrentScenario->CurrentRow >= CurrentScenario->RowCount())
        return std::nullopt;
    const ScenarioRow &row = CurrentScenario->Rows[std::size_t(CurrentScenario->CurrentRow)];
    TScenarioTiming timing;
    timing.RowKind = row.ModeClass == 255 ? int8_t(-1) : int8_t(row.ModeClass);
    timing.ConfigOverheadSeconds = ConfigOverheadSeconds(*DeviceSettings);
    return timing;
}

bool TForm_Scenario::RunInfo(TRemoteLinkPeers::ScenarioInfo &info) const {
    if (!CurrentScenario || CurrentScenario->CurrentRow >= CurrentScenario->RowCount())
        return false;
    const TScenarClass &s = *CurrentScenario;
    info.Number = s.RepeatNumber;
    info.FileName = s.Name;
    info.RowConfigName = FileNameList.value(s.Rows[std::size_t(s.CurrentRow)].ConfigIndex);
    info.LastRemoteRow = s.CurrentRow == s.LastRemoteRow;
    return true;
}
