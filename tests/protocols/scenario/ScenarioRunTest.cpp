#include "../ProtocolLinks.h"
#include "ScenarioRunFixture.h"
#include "protocols/Form_cmt.h"
#include "protocols/ScenarioRunState.h"
#include "state/DeviceSettingsWrite.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/SettingsLayer.h"
#include "support/Screenshot.h"

#include <QRegularExpression>
#include <QStringList>
#include <QToolButton>
#include <QUrl>

#include <optional>
#include <ostream>
#include <string>

namespace {

TEST_F(ScenarioRun, TwoRowsRunThroughTheirStatesAndTheSummaryIsFiled) {
    WritableProgramSettings().AutoProtocol = 1;
    form->Tlb_StartClick();
    ASSERT_EQ(ScenarioRunning, 1);
    EXPECT_EQ(CurrentScenario->RepeatNumber, 1);
    // The run holds the automatic protocol off; the user's option stands for the run's end.
    EXPECT_FALSE(AutoProtocolInForce());
    EXPECT_EQ(ValueOf(ProgramSettings.AutoProtocol), 1);
    Step(3); // 0 -> 13 -> load -> 7 -> 2
    EXPECT_EQ(StateCell(0), QStringLiteral("Исполнение"));
    Step();
    EXPECT_EQ(StateCell(0), QStringLiteral(" 00:00:10 "));
    clock->Advance(4500);
    Step();
    EXPECT_EQ(StateCell(0).trimmed(), QStringLiteral("00:00:05"));
    LocalReady(2.5f, 1);
    RunOut();
    EXPECT_EQ(StateCell(0), QStringLiteral("Выполнена"));
    EXPECT_EQ(form->Cell(ColResult, 1), QStringLiteral("2.50 дБ,Норма"));
    EXPECT_EQ(CurrentScenario->CurrentRow, 1);
    EXPECT_EQ(ProtocolState, 1);

    Step(3);
    LocalReady(1.25f, 1, 3);
    FileOnOk();
    RunOut();
    EXPECT_EQ(states[0], (std::vector<int16_t>{13, 7, 2, 3}));
    EXPECT_EQ(states[1], (std::vector<int16_t>{0, 13, 7, 2, 3}));
    EXPECT_EQ(loaded, (QStringList{QStringLiteral("sin master.cfg"), QStringLiteral("mtts.cfg")}));
    EXPECT_EQ(ScenarioRunning, 0);
    EXPECT_TRUE(AutoProtocolInForce()) << "the user's automatic protocol in force again";
    const int summary = form->GridRowCount() - 1;
    EXPECT_EQ(form->Cell(ColState, summary), QStringLiteral("Выполнен"));
    EXPECT_EQ(form->Cell(ColResult, summary), QStringLiteral("1.25 дБ,Норма"));
    // The protocol was filed with the summary: its data page shows the grid with links to the rows.
    const QString data = FromCp1251([&] {
        QFile f(ProtocolDirReport() + ProtocolFileNames[DataPage]);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_TRUE(data.contains(QStringLiteral("Результаты исполнения сценария"))) << data.toStdString();
    EXPECT_TRUE(data.contains(QStringLiteral("run №0001")));
    EXPECT_TRUE(data.contains(QStringLiteral("<td><NOBR>1.25 дБ,Норма</NOBR></td>\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("<td bgcolor=\"gainsboro\">&nbsp</td>\n<td>Выполнен</td>")));
    EXPECT_TRUE(data.contains(QStringLiteral("ITOG_1")));
}

// Among the main window's windows the scenario window comes above the others (the settings window that a
// configuration load brings up) when a row's configuration has loaded, when the row starts and when the
// run ends; it does not take the keyboard from the window the user works in.
TEST_F(ScenarioRun, TheWindowComesAboveTheOthersAtTheLoadTheRowStartAndTheEnd) {
    QMainWindow frame;
    auto *area = new QMdiArea;
    frame.setCentralWidget(area);
    frame.resize(900, 600);
    frame.show();
    QMdiSubWindow *scenario = area->addSubWindow(form);
    form->show();
    auto *settings = new QWidget;
    QMdiSubWindow *settingsSub = area->addSubWindow(settings);
    settings->show();
    const auto cover = [&] {
        area->setActiveSubWindow(settingsSub);
        settingsSub->raise();
    };
    const auto onTop = [&] { return area->subWindowList(QMdiArea::StackingOrder).constLast() == scenario; };
    ScenarioWindowHost().LoadConfiguration = [&](const QString &) {
        cover();
        return true;
    };

    form->Tlb_StartClick();
    Step();
    cover();
    Step();
    ASSERT_EQ(CurrentScenario->Rows[0].State, 7);
    EXPECT_TRUE(onTop()) << "after the configuration load";
    EXPECT_EQ(area->activeSubWindow(), settingsSub);
    cover();
    Step();
    ASSERT_EQ(CurrentScenario->Rows[0].State, 2);
    EXPECT_TRUE(onTop()) << "at the row's start";
    LocalReady(2.5f, 1);
    RunOut();
    Step(3);
    LocalReady(1.25f, 1, 3);
    FileOnOk();
    cover();
    RunOut();
    ASSERT_EQ(ScenarioRunning, 0);
    EXPECT_TRUE(onTop()) << "at the end of the run";
}

TEST_F(ScenarioRun, MissingResultsWithTheLinkUpEndAsNoResultsAfterTheLinkIsDown) {
    CurrentScenario->Rows[1].RemotePrt = 1;
    form->Tlb_StartClick();
    CurrentScenario->CurrentRow = 1;
    form->ResetRowResults(1);
    Step(2);
    WritableDeviceSettings().ConnectState = 2; // the configuration's link is up
    Step(2);
    ASSERT_EQ(CurrentScenario->Rows[1].State, 2);
    RunOut();
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(CurrentScenario->Rows[1].State, -6);
    EXPECT_EQ(StateCell(1), QStringLiteral("Разрыв соединения"));
    Step();
    EXPECT_EQ(CurrentScenario->Rows[1].State, -1);
    EXPECT_EQ(StateCell(1), QStringLiteral("Нет результатов"));
    EXPECT_EQ(form->Cell(ColState, form->GridRowCount() - 1), QStringLiteral("Ошибка!"));
}

TEST_F(ScenarioRun, ASilentPeerGivesNoConnectionAndTheNextRowStarts) {
    CurrentScenario->Rows[0].RemotePrt = 1;
    CurrentScenario->Rows[0].RemoteLink = 1;
    form->Tlb_StartClick();
    Step(2);
    WritableDeviceSettings().ConnectState = 2;
    Step(2);
    LocalReady(2.5f, 1);
    RunOut();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(CurrentScenario->Rows[0].State, 5);
    EXPECT_EQ(StateCell(0), QStringLiteral("Передача результатов"));
    WritableDeviceSettings().ConnectState = 2;
    clock->Advance(RemoteWaitMs);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[0].State, 5) << "45 s are not yet over";
    clock->Advance(10);
    Step();
    EXPECT_EQ(StateCell(0), QStringLiteral("Разрыв соединения"));
    EXPECT_EQ(CurrentScenario->Rows[0].State, -12) << "the link is broken first";
    EXPECT_EQ(breaks, 1);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[0].State, -2);
    EXPECT_EQ(StateCell(0), QStringLiteral("Нет соединения"));
    EXPECT_EQ(CurrentScenario->CurrentRow, 1);
    EXPECT_EQ(ScenarioRunning, 1);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[1].State, 13);
}

TEST_F(ScenarioRun, RemoteResultsThatArriveAreTakenAndTheRowIsDoneOnceTheLinkIsDown) {
    CurrentScenario->Rows[0].RemotePrt = 1;
    form->Tlb_StartClick();
    Step(2);
    WritableDeviceSettings().ConnectState = 2;
    Step(2);
    LocalReady(2.5f, 1);
    RunOut();
    ASSERT_EQ(CurrentScenario->Rows[0].State, 5);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[0].State, 5) << "the link is not back at 2 yet";
    WritableDeviceSettings().ConnectState = 2;
    RemoteProtocolSnapshot.Results = ResultsBlock(EncodeDate(2013, 3, 15), 1, ParamTableRowCounts[1], 0.5f, 0).Bytes;
    RemoteProtocolSnapshot.HasData = 1;
    CurrentScenario->RemoteResultsArrived = 1;
    Step();
    EXPECT_EQ(CurrentScenario->Rows[0].State, 6);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[0].State, 3);
    EXPECT_EQ(form->Cell(ColRemoteResult, 1), QStringLiteral("0.50 дБ,Ненорма"));
    EXPECT_TRUE(FixedText(CurrentScenario->Rows[0].R_Data).contains(QStringLiteral("REMOTE_R9")));
}

// The peer refuses the row's mode: the row says so, the link is taken down, the text stays and the next
// row starts.
TEST_F(ScenarioRun, APeerThatRefusesTheModeEndsTheRowWithItsText) {
    CurrentScenario->Rows[0].RemotePrt = 1;
    form->Tlb_StartClick();
    Step(2);
    WritableDeviceSettings().ConnectState = 2;
    Step(2);
    ASSERT_EQ(CurrentScenario->Rows[0].State, 2);
    form->PeerEvent(ScenarioEvent::PeerRefusesMode);
    Step();
    EXPECT_EQ(StateCell(0), QStringLiteral("Режим не поддерживается"));
    EXPECT_EQ(CurrentScenario->Rows[0].State, -12);
    EXPECT_EQ(breaks, 1);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[0].State, -2);
    EXPECT_EQ(StateCell(0), QStringLiteral("Режим не поддерживается"));
    EXPECT_EQ(CurrentScenario->CurrentRow, 1);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[1].State, 13);
}

// How a row's end is reached, and what it logs: the states it passes, each once, its end shown once the link
// is down, the summary once. A row whose entry could not be written (a full disk) ends as one without
// results: its results stay ready for another try, it links to no page, and the run ends in error.
enum class RowEnd { OwnResults, PeerResults, SilentPeer, LinkLost, NoPeerResults };

struct RowEndCase {
    const char *name;
    bool own;    // the row protocols its own results
    bool remote; // the row asks the peer for its results
    RowEnd end;
    bool diskFull; // the entry of the row's last results (the peer's for a remote row) cannot be written
    QStringList logged;
};

void PrintTo(const RowEndCase &c, std::ostream *out) {
    *out << c.name;
}

class ScenarioRowEnd : public ScenarioRun, public testing::WithParamInterface<RowEndCase> {};

TEST_P(ScenarioRowEnd, EachStateIsLoggedOnceAndARowWithoutItsEntryHasNoResults) {
    const RowEndCase &c = GetParam();
    CurrentScenario->Name = program.path(QStringLiteral("run.scn"));
    CurrentScenario->Rows[1].Prt = c.own ? 1 : 0;
    CurrentScenario->Rows[1].RemotePrt = c.remote ? 1 : 0;
    std::optional<FileSizeLimit> limit;
    QStringList told;
    // The failure is told once; the disk has room again after it.
    SetBatchMessageSink([&](const MessageRequest &request) {
        told << request.text;
        limit.reset();
        return int(IdOk);
    });
    form->Tlb_StartClick();
    Step(3);
    LocalReady(2.5f, 1);
    RunOut();
    ASSERT_EQ(ProtocolState, 1) << "the first row's entry opened the protocol";
    ASSERT_EQ(CurrentScenario->CurrentRow, 1);
    const ScenarioRow &row = CurrentScenario->Rows[1];
    Step(2);
    WritableDeviceSettings().ConnectState = c.remote ? 2 : 0; // the configuration's link is up
    Step(2);
    ASSERT_EQ(row.State, 2);
    const auto fill = [&] { limit.emplace(rlim_t(QFileInfo(ProtocolFilePaths[DataPage]).size() + 100)); };
    LocalReady(1.25f, 1);
    if (c.diskFull && !c.remote)
        fill();
    RunOut();
    if (c.remote) {
        ASSERT_EQ(row.State, 5);
        switch (c.end) {
        case RowEnd::SilentPeer:
            clock->Advance(RemoteWaitMs + 10);
            break;
        case RowEnd::LinkLost:
            WritableDeviceSettings().ConnectState = 0;
            break;
        default:
            WritableDeviceSettings().ConnectState = 2;
            RemoteProtocolSnapshot.Results =
                ResultsBlock(EncodeDate(2013, 3, 15), 1, ParamTableRowCounts[1], 0.5f, 1).Bytes;
            RemoteProtocolSnapshot.HasData = c.end == RowEnd::PeerResults ? 1 : 0;
            CurrentScenario->RemoteResultsArrived = 1;
            break;
        }
        if (c.diskFull)
            fill();
        Step(2);
    }
    limit.reset();
    SetBatchMessageSink({});

    EXPECT_EQ(ScenarioRunning, 0) << "the run has ended";
    QStringList logged;
    for (const QString &line : LogLines())
        if (line.startsWith(QStringLiteral("mtts=")) || line.startsWith(QStringLiteral("Итог ")))
            logged << line;
    EXPECT_EQ(logged.join(u'|').toStdString(), c.logged.join(u'|').toStdString());
    const bool done = c.logged.constLast() == QStringLiteral("Итог Выполнен");
    EXPECT_EQ(form->Cell(ColState, form->GridRowCount() - 1),
              done ? QStringLiteral("Выполнен") : QStringLiteral("Ошибка!"));
    EXPECT_EQ(told.size(), c.diskFull ? 1 : 0) << told.join(u'|').toStdString();
    if (!c.diskFull)
        return;
    // The results that could not be written stay ready, and the row neither shows nor links them.
    TProtocolSnapshot &kept = c.remote ? RemoteProtocolSnapshot : LocalProtocolSnapshot;
    EXPECT_EQ(kept.HasData, 1);
    EXPECT_TRUE(FixedText(c.remote ? row.R_Data : row.M_Data).isEmpty());
    EXPECT_TRUE(FixedText(c.remote ? row.R_Cnt0 : row.M_Cnt0).isEmpty());
    EXPECT_TRUE(form->Cell(c.remote ? ColRemoteResult : ColResult, 2).isEmpty());
    EXPECT_EQ(c.remote ? row.RemoteNormOk : row.NormOk, 3);
}

const QString Loading = QStringLiteral("mtts=Загрузка");
const QString Measuring = QStringLiteral("mtts=Исполнение");
const QString Transfer = QStringLiteral("mtts=Передача результатов");
const QString LinkDown = QStringLiteral("mtts=Разрыв соединения");
const QString Done = QStringLiteral("mtts=Выполнена");
const QString NoResults = QStringLiteral("mtts=Нет результатов");
const QString NoConnection = QStringLiteral("mtts=Нет соединения");
const QString RunDone = QStringLiteral("Итог Выполнен");
const QString RunFailed = QStringLiteral("Итог Ошибка!");

// clang-format off
const RowEndCase RowEndCases[] = {
    //  name                     own    remote RowEnd                  full   logged
    {"nothing_protocolled",    false, false, RowEnd::OwnResults,    false, {Loading, Measuring, Done, RunDone}},
    {"own_results",            true,  false, RowEnd::OwnResults,    false, {Loading, Measuring, Done, RunDone}},
    {"own_entry_not_written",  true,  false, RowEnd::OwnResults,    true,  {Loading, Measuring, NoResults, RunFailed}},
    {"peer_results",           true,  true,  RowEnd::PeerResults,   false, {Loading, Measuring, Transfer, LinkDown, Done, RunDone}},
    {"peer_results_only",      false, true,  RowEnd::PeerResults,   false, {Loading, Measuring, Transfer, LinkDown, Done, RunDone}},
    {"peer_entry_not_written", true,  true,  RowEnd::PeerResults,   true,  {Loading, Measuring, Transfer, LinkDown, NoResults, RunFailed}},
    {"no_peer_results",        true,  true,  RowEnd::NoPeerResults, false, {Loading, Measuring, Transfer, LinkDown, NoResults, RunFailed}},
    {"silent_peer",            true,  true,  RowEnd::SilentPeer,    false, {Loading, Measuring, Transfer, LinkDown, NoConnection, RunFailed}},
    {"link_lost",              true,  true,  RowEnd::LinkLost,      false, {Loading, Measuring, Transfer, LinkDown, NoConnection, RunFailed}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Ends, ScenarioRowEnd, testing::ValuesIn(RowEndCases),
                         [](const testing::TestParamInfo<RowEndCase> &info) { return std::string(info.param.name); });

// A row measured again gives the summary its new verdict in place of its old one, on both sides: a
// failing first row, put right and continued after the run's end, in a pause or in a series' wait, leaves
// the summary "Норма" on the screen and in the filed protocol.
class ScenarioContinueAgain : public ScenarioRunFiledByDialog, public testing::WithParamInterface<const char *> {
protected:
    // The current row measures to its end, with these verdicts of its own and of the peer's.
    void MeasureRow(float quality, uint8_t verdict, float remoteQuality, uint8_t remoteVerdict) {
        const ScenarioRow &row = CurrentScenario->Rows[std::size_t(CurrentScenario->CurrentRow)];
        for (int steps = 0; steps < 6 && row.State != 2; ++steps) {
            WritableDeviceSettings().ConnectState =
                row.State == 7 || row.State == 4 ? 2 : WritableDeviceSettings().ConnectState;
            Step();
        }
        ASSERT_EQ(row.State, 2);
        LocalReady(quality, verdict);
        RunOut();
        ASSERT_EQ(row.State, 5);
        WritableDeviceSettings().ConnectState = 2;
        RemoteProtocolSnapshot.Results =
            ResultsBlock(EncodeDate(2013, 3, 15), 1, ParamTableRowCounts[1], remoteQuality, remoteVerdict).Bytes;
        RemoteProtocolSnapshot.HasData = 1;
        CurrentScenario->RemoteResultsArrived = 1;
        Step(2);
        ASSERT_EQ(row.State, 3);
    }
};

TEST_P(ScenarioContinueAgain, TheSummaryTakesTheRowsAsTheyStandNow) {
    const std::string where = GetParam();
    for (ScenarioRow &row : CurrentScenario->Rows)
        row.RemotePrt = 1;
    if (where == "wait") {
        form->N3Click();
        CurrentScenario->RepeatCount = 2;
        CurrentScenario->RepeatInterval = 600;
    }
    form->Tlb_StartClick();
    MeasureRow(0.5f, 0, 0.4f, 0);
    if (where == "pause") {
        Step(3);
        ASSERT_TRUE(form->Tlb_PauseClick());
    } else {
        MeasureRow(2.5f, 1, 1.5f, 1);
    }
    EXPECT_EQ(Summary(ColResult), QStringLiteral("0.50 дБ,Ненорма"));
    EXPECT_EQ(Summary(ColRemoteResult), QStringLiteral("0.40 дБ,Ненорма"));
    EXPECT_EQ(filings, where == "end" ? 1 : 0);
    ASSERT_EQ(ScenarioRunState().Phase, where == "pause"  ? ScenarioPhase::UserPause
                                        : where == "wait" ? ScenarioPhase::SeriesWait
                                                          : ScenarioPhase::Finished);

    // The line is put right, and the failing row continued.
    form->SelectGridRow(1);
    form->Tlb_ContinueClick();
    ASSERT_EQ(ScenarioRunning, 1);
    MeasureRow(1.0f, 1, 0.8f, 1);
    MeasureRow(2.5f, 1, 1.5f, 1);
    EXPECT_EQ(ScenarioRunning, 0);
    EXPECT_EQ(form->Cell(ColResult, 1), QStringLiteral("1.00 дБ,Норма"));
    EXPECT_EQ(Summary(ColState), QStringLiteral("Выполнен"));
    EXPECT_EQ(Summary(ColResult), QStringLiteral("1.00 дБ,Норма"));
    EXPECT_EQ(Summary(ColRemoteResult), QStringLiteral("0.80 дБ,Норма"));
    EXPECT_EQ(form->LocalVerdict, 1);
    EXPECT_EQ(form->RemoteVerdict, 1);

    // The filed protocol ends with that summary.
    if (where == "wait") {
        ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::SeriesWait);
        form->MeasurementStopped();
    }
    EXPECT_EQ(filings, where == "end" ? 2 : 1);
    ASSERT_EQ(ProtocolState, 0) << "the protocol is filed";
    QFile filed(ProtocolDirReport() + ProtocolFileNames[DataPage]);
    ASSERT_TRUE(filed.open(QIODevice::ReadOnly)) << filed.fileName().toStdString();
    const QString data = FromCp1251(filed.readAll());
    const QString summaryRow = QStringLiteral("<tr align=center><td align=left>Итог</td>\n");
    ASSERT_TRUE(data.contains(summaryRow));
    EXPECT_EQ(data.mid(data.lastIndexOf(summaryRow)).toStdString(),
              QStringLiteral("<tr align=center><td align=left>Итог</td>\n<td bgcolor=\"gainsboro\">&nbsp</td>\n"
                             "<td>Выполнен</td>\n<td><NOBR>1.00 дБ,Норма</NOBR></td>\n"
                             "<td><NOBR>0.80 дБ,Норма</NOBR></td>\n</tr>\n</table>\n")
                  .toStdString());
}

INSTANTIATE_TEST_SUITE_P(Where, ScenarioContinueAgain, testing::Values("end", "pause", "wait"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// A Continue measures the rows from the continued one on again, as a first pass does: until the run has
// ended its summary is that of a run under way, with no verdict of a row still to be measured again, through
// a Pause or a Stop too. A run ended where it stands (Continue on the summary row after a Pause, or Stop)
// leaves the row it was counting down with a state word, on the screen and in the filed summary.
class ScenarioContinueFromARow : public ScenarioRunFiledByDialog, public testing::WithParamInterface<const char *> {
protected:
    // The current row from its load to its end, with these results.
    void MeasureRow(float quality, uint8_t verdict) {
        Step(3);
        ASSERT_EQ(CurrentScenario->Rows[std::size_t(CurrentScenario->CurrentRow)].State, 2);
        LocalReady(quality, verdict);
        RunOut();
    }
};

TEST_P(ScenarioContinueFromARow, TheSummaryShowsNoVerdictOfTheRowsStillToBeMeasuredAgain) {
    const std::string how = GetParam();
    form->Tlb_StartClick();
    MeasureRow(2.5f, 1);
    MeasureRow(0.5f, 0);
    ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::Finished);
    EXPECT_EQ(Summary(ColState), QStringLiteral("Выполнен"));
    EXPECT_EQ(Summary(ColResult), QStringLiteral("0.50 дБ,Ненорма"));
    EXPECT_EQ(filings, 1);

    form->SelectGridRow(1);
    form->Tlb_ContinueClick();
    ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::RowRunning);
    MeasureRow(2.0f, 1);
    // The first row is measured again, the second not yet: its old failure counts nowhere.
    ASSERT_EQ(CurrentScenario->CurrentRow, 1);
    EXPECT_EQ(Summary(ColState), QString());
    EXPECT_EQ(Summary(ColResult), QStringLiteral("2.00 дБ,Норма"));
    EXPECT_EQ(form->LocalVerdict, 1);
    EXPECT_EQ(StateCell(1), QString());
    EXPECT_EQ(form->Cell(ColResult, 2), QString());

    // The second row counts down.
    Step(3);
    clock->Advance(6000);
    Step();
    ASSERT_EQ(StateCell(1).trimmed(), QStringLiteral("00:00:04"));
    SaveScreenshot(*form, QStringLiteral("scenario_continued_rows_measured_again"));
    if (how == "stop") {
        form->MeasurementStopped();
    } else {
        ASSERT_TRUE(form->Tlb_PauseClick());
        EXPECT_EQ(Summary(ColState), QString());
        EXPECT_EQ(Summary(ColResult), QStringLiteral("2.00 дБ,Норма"));
        // Continue on the summary row ends the run there.
        form->SelectGridRow(form->GridRowCount() - 1);
        form->Tlb_ContinueClick();
    }
    ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::Finished);
    SaveScreenshot(*form, QStringLiteral("scenario_ended_after_") + QString::fromStdString(how));
    EXPECT_EQ(StateCell(0), QStringLiteral("Выполнена"));
    EXPECT_EQ(StateCell(1), QStringLiteral("Нет результатов"));
    EXPECT_EQ(Summary(ColState), QStringLiteral("Ошибка!"));
    EXPECT_EQ(Summary(ColResult), QStringLiteral("2.00 дБ,Норма"));
    EXPECT_EQ(filings, 2);
    EXPECT_EQ(
        FiledLine(QStringLiteral("mtts")).toStdString(),
        (QStringLiteral("<tr align=center><td align=left>mtts</td>\n<td>") + form->Cell(ColDuration, 2) +
         QStringLiteral("</td>\n<td>Нет результатов</td>\n<td>&nbsp</td>\n<td bgcolor=\"gainsboro\">&nbsp</td>\n"))
            .toStdString());
    EXPECT_TRUE(FiledLine(QStringLiteral("Итог")).contains(QStringLiteral("<td>Ошибка!</td>")))
        << FiledLine(QStringLiteral("Итог")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Then, ScenarioContinueFromARow, testing::Values("pause", "stop"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// A row with a pause stops the run before it and shows the pause window; Continue from that row loads its
// configuration without the pause again.
TEST_F(ScenarioRun, APauseBeforeARowStopsTheRunAndContinueLoadsTheRowWithoutPausingAgain) {
    CurrentScenario->Rows[1].PauseBefore = 1;
    SetFixedText(CurrentScenario->Rows[1].PauseMessage, QStringLiteral("Подключите кабель 2 \n "));
    form->Tlb_StartClick();
    Step(3);
    LocalReady(2.5f, 1);
    RunOut();
    ASSERT_EQ(CurrentScenario->CurrentRow, 1);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[1].State, 13);
    EXPECT_EQ(ScenarioRunning, 0);
    ASSERT_FALSE(Form_ScnCont.isNull());
    EXPECT_TRUE(
        Form_ScnCont->Memo1->toPlainText().startsWith(QStringLiteral("Пауза перед mtts.cfg\n\nПодключите кабель 2")));
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ(form->SelectedGridRow(), 2);
    Form_ScnCont->BitBtn1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form_ScnCont.isNull() || !Form_ScnCont->isVisible());
    EXPECT_EQ(ScenarioRunning, 1);
    EXPECT_EQ(CurrentScenario->Rows[1].State, 13);
    Step();
    EXPECT_EQ(CurrentScenario->Rows[1].State, 7);
    EXPECT_EQ(loaded.size(), 2);
}

// The summary reproduces the grid in the data page: a failed row's linked result on light pink, a row
// without "Прт" grey, a row whose remote result never came an empty cell, and the summary row with a grey
// duration and unlinked results; nothing at all while no protocol is open.
TEST_F(ScenarioRun, TheSummaryReproducesTheGridWithItsLinksAndColours) {
    form->Tlb_SaveClick();
    WriteScenarioSummary(*form);
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_FALSE(QDir(ProtocolWorkFolder()).exists()) << "no protocol is opened";

    LocalReady(0.5f, 0);
    AddProtocolEntry(0, LocalProtocolSnapshot, 1, QString());
    ASSERT_EQ(ProtocolState, 1);
    ScenarioRow &failed = CurrentScenario->Rows[0];
    failed.State = 3;
    failed.NormOk = 0;
    failed.Quality = 0.5f;
    SetFixedText(failed.M_Data, QStringLiteral("x_data_1.html#A"));
    form->ShowRowState(0);
    ScenarioRow &remoteOnly = CurrentScenario->Rows[1];
    remoteOnly.Prt = 0;
    remoteOnly.RemotePrt = 1;
    remoteOnly.State = -1;
    form->ShowRowState(1);
    form->ShowSummary(true);
    WriteScenarioSummary(*form);

    const QString data = Page(DataPage);
    EXPECT_TRUE(data.contains(QStringLiteral(
        "<td bgcolor=\"lightpink\"><NOBR> <A href=\"x_data_1.html#A\">\n0.50 дБ,Ненорма</A></NOBR></td>\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("<td>Нет результатов</td>\n<td bgcolor=\"gainsboro\">&nbsp</td>\n"
                                             "<td>&nbsp</td>\n</tr>\n")));
    EXPECT_TRUE(data.contains(QStringLiteral(
        "<tr align=center><td align=left>Итог</td>\n<td bgcolor=\"gainsboro\">&nbsp</td>\n<td>Ошибка!</td>\n"
        "<td bgcolor=\"lightpink\"><NOBR>0.50 дБ,Ненорма</NOBR></td>\n<td>&nbsp</td></tr>\n</table>\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("<FONT COLOR=\"#0000FF\"><NOBR>")));
    EXPECT_TRUE(data.contains(QStringLiteral("<NOBR>run №0000</NOBR>  ")));
    const QString contents = Page(ContentsPage);
    EXPECT_TRUE(
        contents.contains(QStringLiteral("<tr align=center bgcolor=\"gainsboro\"><td align=left><A href=\".\\") +
                          ProtocolFileNames[DataPage] + u'#' + ProtocolPageStamp + QStringLiteral("\">")));
    EXPECT_TRUE(ProtocolPageStamp.endsWith(QStringLiteral("_ITOG_1")));
    EXPECT_TRUE(contents.endsWith(QStringLiteral("</table>")));

    // Under remote control the heading names the peer's scenario and pass.
    UnderRemoteControl = 1;
    PeerScenario.Name = QStringLiteral("peer");
    PeerScenario.Number = 7;
    WriteScenarioSummary(*form);
    EXPECT_TRUE(Page(DataPage).contains(QStringLiteral("<NOBR>peer №0007</NOBR>  ")));
}

// The summary is written whole or not at all: when its section does not fit on the disk, its "Итог" row
// does not stay in the contents without a section behind it; a close that the error box lets in (the
// peer's sync) waits for it and files the protocol without it.
TEST_F(ScenarioRun, ASummaryThatDoesNotFitIsWrittenNowhere) {
    for (const bool closeInBox : {false, true}) {
        SCOPED_TRACE(closeInBox);
        ResetProtocol();
        QDir(ProtocolWorkFolder()).removeRecursively();
        LocalReady(2.5f, 1);
        AddProtocolEntry(0, LocalProtocolSnapshot, 1, QString());
        ASSERT_EQ(ProtocolState, 1);
        form->ShowSummary(true);
        const QString contents = Page(ContentsPage);
        const QString data = Page(DataPage);
        const qint64 limitSize = QFileInfo(ProtocolFilePaths[DataPage]).size() + 100;
        ASSERT_GT(limitSize - QFileInfo(ProtocolFilePaths[ContentsPage]).size(), 500)
            << "the contents row must fit for this test to mean anything";
        messages.clear();
        std::optional<FileSizeLimit> limit(std::in_place, rlim_t(limitSize));
        SetMessageBoxHandler([&](const MessageRequest &request) {
            messages << request.text;
            limit.reset();
            if (closeInBox)
                CloseProtocol(true);
            return int(IdOk);
        });
        WriteScenarioSummary(*form);
        limit.reset();
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages << request.text;
            return int(IdOk);
        });
        EXPECT_EQ(messages.size(), 1);
        if (closeInBox) {
            EXPECT_EQ(ProtocolState, 0);
            QFile filed(program.path(QStringLiteral("Report/UnsavedProtocol/cnt1_1.html")));
            ASSERT_TRUE(filed.open(QIODevice::ReadOnly));
            const QString filedContents = FromCp1251(filed.readAll());
            EXPECT_FALSE(filedContents.contains(QStringLiteral("Итог")));
            EXPECT_TRUE(filedContents.endsWith(QStringLiteral("</tr>\n</table>\n")));
            continue;
        }
        EXPECT_EQ(Page(ContentsPage), contents);
        EXPECT_EQ(Page(DataPage), data);
        WriteScenarioSummary(*form);
        EXPECT_TRUE(Page(ContentsPage).contains(QStringLiteral("<NOBR>Итог</NOBR>")));
        EXPECT_TRUE(Page(DataPage).contains(QStringLiteral("<A NAME=\"") + ProtocolPageStamp + u'"'));
    }
}

// The summary writes the names it shows as text: the scenario's file name, the configuration names of the
// grid and the peer's scenario name (from the link) never become markup of the page.
TEST_F(ScenarioRun, TheSummaryEscapesTheNamesItShows) {
    ScenarioWindowHost().AskSaveFile = [this](QWidget *, const TSaveDialogRequest &) {
        return program.path(QStringLiteral("Линия <i>1 & 2.scn"));
    };
    form->Tlb_SaveClick();
    openAnswers = {WriteIniConfig(QuietSettings(), QStringLiteral("<b>кфг&.cfg"))};
    form->Tlb_AddCfgClick();
    LocalReady(2.5f, 1);
    AddProtocolEntry(0, LocalProtocolSnapshot, 1, QString());
    ASSERT_EQ(ProtocolState, 1);
    form->ShowSummary(true);
    WriteScenarioSummary(*form);
    UnderRemoteControl = 1;
    PeerScenario.Name = QStringLiteral("<b>peer</b>");
    PeerScenario.Number = 7;
    WriteScenarioSummary(*form);

    const QString data = Page(DataPage);
    EXPECT_TRUE(data.contains(QStringLiteral("<NOBR>Линия &lt;i&gt;1 &amp; 2 №0000</NOBR>  ")));
    EXPECT_TRUE(data.contains(QStringLiteral("<tr align=center><td align=left>&lt;b&gt;кфг&amp;</td>\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("<NOBR>&lt;b&gt;peer&lt;/b&gt; №0007</NOBR>  ")));
    for (const char *markup : {"<i>", "<b>", "</b>", "& "})
        EXPECT_FALSE(data.contains(QString::fromLatin1(markup))) << markup;
}

// Each repeat kind: the next run starts when its time has come, the protocol is kept in the build folder
// open between the runs and filed only at the end of the series.
TEST_F(ScenarioRun, RepeatKindsStartTheNextRunAtTheirTimeAndFileTheProtocolAtTheEnd) {
    for (const int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        kind == 2 ? form->N2Click() : form->N3Click();
        CurrentScenario->RepeatCount = 2;
        CurrentScenario->RepeatInterval = 600;
        CurrentScenario->Rows.resize(1);
        form->FillGrid(false);
        CurrentScenario->Rows[0].Duration = 10;
        form->Tlb_StartClick();
        const int32_t started = CurrentScenario->RunStartTick;
        Step(3);
        LocalReady(2.5f, 1);
        clock->Advance(700 * 1000);
        Step();
        ASSERT_EQ(CurrentScenario->Rows[0].State, 3);
        // The run's protocol ended with its summary; it waits in the build folder for the series' end.
        EXPECT_EQ(ProtocolState, 0);
        EXPECT_TRUE(ScenarioRunState().RunProtocolsUnfiled);
        EXPECT_TRUE(QFileInfo::exists(ProtocolFilePaths[ContentsPage]));
        EXPECT_TRUE(QFileInfo::exists(ProtocolFilePaths[DataPage]));
        EXPECT_TRUE(form->Timer1->isActive());
        const int32_t wait = CurrentScenario->RunStartTick - int32_t(RunTicks());
        if (kind == 2) {
            EXPECT_EQ(CurrentScenario->RunStartTick, started + 600000) << "counted from the run's start";
        } else {
            EXPECT_NEAR(wait, 600000, 1000) << "counted from the run's end";
            clock->Advance(uint32_t(wait - 1500));
            form->Timer1Timer();
            EXPECT_EQ(CurrentScenario->RepeatNumber, 1);
            EXPECT_EQ(form->Panel_ViewRepeat->text(), QStringLiteral(" Пауза 00:00:01 "));
            clock->Advance(1500);
        }
        form->Timer1Timer();
        EXPECT_EQ(CurrentScenario->RepeatNumber, 2);
        EXPECT_EQ(ScenarioRunning, 1);
        Step(3);
        // Measured twenty minutes after the first run's results.
        LocalProtocolSnapshot.Results =
            ResultsBlock(EncodeDate(2013, 3, 15) + EncodeTime(10, 20, 0, 0), 1, ParamTableRowCounts[1], 1.0f, 1).Bytes;
        LocalProtocolSnapshot.HasData = 1;
        WhenDialogShows([](TForm_Cmt &dialog) {
            dialog.Edit1->setText(QStringLiteral("Кабель 7"));
            dialog.BitBtn1->click();
        });
        RunOut();
        // The second run opened a protocol of its own beside the first one's; the end of the series files
        // both together, each with its run's entry and summary and the series' comment.
        EXPECT_EQ(ProtocolState, 0);
        EXPECT_FALSE(ScenarioRunState().RunProtocolsUnfiled);
        EXPECT_FALSE(form->Timer1->isActive());
        const QDir filed(ProtocolDirReport());
        const QStringList data = filed.entryList({QStringLiteral("*_data_1.html")}, QDir::Files, QDir::Name);
        ASSERT_EQ(data.size(), 2) << data.join(u' ').toStdString();
        const auto text = [&filed](const QString &name) {
            QFile page(filed.filePath(name));
            return page.open(QIODevice::ReadOnly) ? FromCp1251(page.readAll()) : QString();
        };
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            const QString page = text(data[run - 1]);
            EXPECT_EQ(page.count(QStringLiteral("<A NAME=\"")), 2) << "the row's entry and the summary";
            EXPECT_EQ(page.count(QStringLiteral("_ITOG_")), 1);
            EXPECT_EQ(page.count(QStringLiteral("Результаты исполнения сценария")), 1);
            EXPECT_TRUE(page.contains(QStringLiteral("№%1").arg(run, 4, 10, QLatin1Char('0'))));
            EXPECT_TRUE(page.contains(QStringLiteral("Кабель 7")));
        }
        const QString list = text(ProtocolFileNames[ListPage]);
        EXPECT_EQ(list.count(QStringLiteral("<LI>")), 2);
        EXPECT_EQ(list.count(QStringLiteral("Кабель 7")), 2) << "each protocol with the series' comment";
        EXPECT_EQ(text(ProtocolFileNames[ContentsPage]).count(QStringLiteral("Кабель 7")), 2);
        EXPECT_TRUE(QDir(ProtocolWorkFolder()).entryList(QDir::Files).isEmpty());
        ExpectLinksResolve({ProtocolDirReport()});
        QDir(ProtocolDirReport()).removeRecursively();
    }
}

// Under batch control nobody is there to choose a file: an unnamed scenario does not start and says so in
// the batch log with the mailbox's source, and opening a scenario over it asks for no file either.
TEST_F(ScenarioRun, UnderBatchControlNoFileDialogOpens) {
    int dialogs = 0;
    const auto count = [&dialogs](QWidget *, const TSaveDialogRequest &) {
        ++dialogs;
        return QString();
    };
    ScenarioWindowHost().AskSaveFile = count;
    ScenarioWindowHost().AskOpenFile = count;
    const QString plan = program.path(QStringLiteral("plan.scn"));
    ASSERT_TRUE(SaveScenarioIni(*CurrentScenario, plan));
    std::vector<MessageRequest> logged;
    SetBatchMessageSink([&logged](const MessageRequest &request) {
        logged.push_back(request);
        return int(IdYes);
    });
    ASSERT_TRUE(CurrentScenario->Name.isEmpty());
    form->Modified = true;
    form->Tlb_StartClick();
    EXPECT_EQ(ScenarioRunning, 0);
    form->OpenScenarioFile(plan);
    SetBatchMessageSink({});
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_GE(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, QStringLiteral("Не задано имя сценария!"));
    EXPECT_EQ(logged[0].batchLogSource, 1);
    EXPECT_EQ(CurrentScenario->Name, plan);
    EXPECT_EQ(CurrentScenario->RowCount(), 2);
}

// The window offers no Start without rows, and batch control is refused the same way: nothing runs, and the
// scenario file (an empty one, or a damaged one whose rows were not taken) is not written over.
TEST_F(ScenarioRun, UnderBatchControlAStartWithoutRowsIsRefusedAndTheFileIsNotWritten) {
    const QByteArray empty = ToCp1251(QStringLiteral("[Сценарий]\r\n"));
    const QByteArray damaged = ToCp1251(QStringLiteral("[Сценарий]\r\nКоличество конфигураций=-7\r\nКонфигурация №1 "
                                                       "Имя=mtts.cfg\r\nКонфигурация №2 Имя=mtts.cfg\r\n"));
    for (const QByteArray &bytes : {empty, damaged}) {
        SCOPED_TRACE(bytes.constData());
        const QString plan = program.path(QStringLiteral("plan.scn"));
        program.write(QStringLiteral("plan.scn"), bytes);
        std::vector<MessageRequest> logged;
        SetBatchMessageSink([&logged](const MessageRequest &request) {
            logged.push_back(request);
            return int(IdOk);
        });
        form->OpenScenarioFile(plan);
        ASSERT_EQ(CurrentScenario->RowCount(), 0);
        CurrentScenario->Name = plan; // even a scenario that keeps its name is not saved over its file
        form->Tlb_StartClick();
        SetBatchMessageSink({});
        EXPECT_EQ(ScenarioRunning, 0);
        EXPECT_EQ(program.read(QStringLiteral("plan.scn")), bytes);
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back().text, QStringLiteral("Сценарий не содержит конфигураций!"));
        EXPECT_EQ(logged.back().batchCode, 0);
        EXPECT_EQ(logged.back().batchLogSource, 1);
    }
}

// A repeat interval beyond the window's 99:59:59 in a file is read as 99:59:59, and the next run of a series
// counted from the end waits that long (its millisecond ticks used to overflow and start it at once).
TEST_F(ScenarioRun, ARepeatIntervalOfDaysFromAFileWaitsTheWindowsLongestInterval) {
    program.write(
        QStringLiteral("long.scn"),
        ToCp1251(QStringLiteral("[Сценарий]\r\nТип автоповтора сценария=3\r\nИнтервал автоповтора, сек=3000000\r\n"
                                "Количество автоповторов=2\r\nКоличество конфигураций=1\r\n"
                                "Конфигурация №1 Имя=mtts.cfg\r\n")));
    form->OpenScenarioFile(program.path(QStringLiteral("long.scn")));
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_EQ(form->MaskEdit1->text(), QStringLiteral("99:59:59"));
    CurrentScenario->Rows[0].Duration = 10;
    form->Tlb_StartClick();
    Step(3);
    LocalReady(2.5f, 1);
    RunOut();
    ASSERT_EQ(CurrentScenario->Rows[0].State, 3);
    ASSERT_TRUE(form->Timer1->isActive());
    const int32_t wait = CurrentScenario->RunStartTick - int32_t(RunTicks());
    EXPECT_NEAR(wait, 359999 * 1000, 1000);
    clock->Advance(uint32_t(wait - 1500));
    form->Timer1Timer();
    EXPECT_EQ(CurrentScenario->RepeatNumber, 1);
    clock->Advance(1500);
    form->Timer1Timer();
    EXPECT_EQ(CurrentScenario->RepeatNumber, 2);
}

// The next run of a series is timed across the tick count's wrap, at half of its range (where a signed
// count overflows, 24.8 days after the machine started) and at its end.
TEST_F(ScenarioRun, TheNextRunOfASeriesIsTimedAcrossTheTickCountsWrap) {
    for (const uint32_t start : {0x7FFFFFFFu - 100000u, 0xFFFFFFFFu - 100000u})
        for (const int kind : {2, 3}) {
            SCOPED_TRACE(testing::Message() << start << " kind " << kind);
            clock.reset();
            clock = std::make_unique<VirtualClock>(start, 1);
            kind == 2 ? form->N2Click() : form->N3Click();
            CurrentScenario->RepeatCount = 2;
            CurrentScenario->RepeatInterval = 600;
            CurrentScenario->Rows.resize(1);
            form->FillGrid(false);
            CurrentScenario->Rows[0].Duration = 10;
            form->Tlb_StartClick();
            const uint32_t started = RunTicks();
            Step(3);
            LocalReady(2.5f, 1);
            RunOut();
            ASSERT_TRUE(form->Timer1->isActive());
            const uint32_t due = uint32_t(CurrentScenario->RunStartTick);
            EXPECT_NEAR(double(due - (kind == 2 ? started : RunTicks())), 600000.0, 1000.0);
            clock->Advance(due - RunTicks() - 1500);
            form->Timer1Timer();
            EXPECT_EQ(CurrentScenario->RepeatNumber, 1);
            EXPECT_EQ(form->Panel_ViewRepeat->text(), QStringLiteral(" Пауза 00:00:01 "));
            clock->Advance(1500);
            form->Timer1Timer();
            EXPECT_EQ(CurrentScenario->RepeatNumber, 2);
            Step(3);
            LocalReady(1.0f, 1);
            FileOnOk();
            RunOut();
            ASSERT_EQ(ScenarioRunning, 0);
        }
}

// Between the runs of a series only Start begins a scenario. Opening a scenario or making a new one ends
// the series first (its protocol is filed), and the repeat timer starts nothing afterwards. Pause stops
// the series; Continue on the summary row takes it up again.
TEST_F(ScenarioRun, BetweenTheRunsOfASeriesNothingStartsWithoutStart) {
    const QString other = program.path(QStringLiteral("other.scn"));
    ASSERT_TRUE(SaveScenarioIni(*CurrentScenario, other));
    for (const char *how : {"open", "new", "pause"}) {
        SCOPED_TRACE(how);
        const std::string action = how;
        form->OpenScenarioFile(other);
        RunTheFirstOfASeries();
        ASSERT_EQ(CurrentScenario->RepeatNumber, 1);
        ASSERT_TRUE(form->Timer1->isActive());
        EXPECT_TRUE(form->Tlb_Pause->isEnabled());
        form->Timer1Timer(); // the wait shows on the repeat panel
        SaveScreenshot(*form, QStringLiteral("scenario_series_wait"));
        const QString page = ProtocolFileNames[DataPage];
        const QString kept = ProtocolWorkFolder() + page;
        ASSERT_TRUE(QFileInfo::exists(kept));
        if (action == "open") {
            FileOnOk();
            form->OpenScenarioFile(other);
        } else if (action == "new") {
            FileOnOk();
            form->Tlb_NewClick();
        } else {
            form->Tlb_PauseClick();
        }
        EXPECT_FALSE(form->Timer1->isActive());
        EXPECT_FALSE(form->Tlb_Pause->isEnabled());
        clock->Advance(700 * 1000);
        if (action == "pause") {
            EXPECT_TRUE(QFileInfo::exists(kept)) << "the series' protocol waits for its next run";
            form->SelectGridRow(CurrentScenario->RowCount() + 1);
            form->Tlb_ContinueClick();
            EXPECT_TRUE(form->Timer1->isActive());
            form->Timer1Timer();
            EXPECT_EQ(CurrentScenario->RepeatNumber, 2);
            EXPECT_EQ(ScenarioRunning, 1);
            // Nothing replaces a scenario while it runs.
            form->OpenScenarioFile(other);
            form->Tlb_NewClick();
            EXPECT_EQ(CurrentScenario->RepeatNumber, 2);
            EXPECT_EQ(CurrentScenario->RowCount(), 1);
            EXPECT_EQ(ScenarioRunning, 1);
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(kept));
        EXPECT_TRUE(QFileInfo::exists(ProtocolDirReport() + page)) << "the series' protocol is filed";
        QDir(ProtocolDirReport()).removeRecursively();
        form->Timer1Timer();
        EXPECT_EQ(ScenarioRunning, 0);
        EXPECT_EQ(CurrentScenario->RepeatNumber, 0);
    }
}

// A row's ">>" shows its pages where they are: in the work folder while the series holds them, its wait
// included, and in the folder they were filed to once a Stop has ended the series before its count.
TEST_F(ScenarioRun, ARowsResultOpensItsPagesWhereTheSeriesLeftThem) {
    const TScenarioProtocolLinks savedLinks = ScenarioProtocolLinks();
    ScenarioProtocolLinks().DirReport = [] { return &ProtocolDirReport(); };
    for (const bool pausedFirst : {false, true}) {
        SCOPED_TRACE(pausedFirst ? "paused in the wait, then stopped" : "stopped in the wait");
        CurrentScenario->Name = program.path(QStringLiteral("series.scn"));
        RunTheFirstOfASeries();
        ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::SeriesWait);
        const QString waiting = ShownDataPage();
        EXPECT_TRUE(waiting.startsWith(ProtocolWorkFolder())) << waiting.toStdString();
        EXPECT_TRUE(QFileInfo::exists(waiting)) << waiting.toStdString();
        if (pausedFirst)
            form->Tlb_PauseClick();
        FileOnOk();
        form->MeasurementStopped();
        ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::Finished);
        const QString filed = ShownDataPage();
        EXPECT_TRUE(filed.startsWith(ProtocolDirReport())) << filed.toStdString();
        EXPECT_TRUE(QFileInfo::exists(filed)) << filed.toStdString();
        QDir(ProtocolDirReport()).removeRecursively();
    }
    ScenarioProtocolLinks() = savedLinks;
}

// "Не сохранять протокол" deletes the pages a row's ">>" would show: the ">>" is disabled then, after a single run
// and after a series ended in its wait, and stays so in the results saved and read back; filed, it shows them.
TEST_F(ScenarioRun, ARowsResultIsDisabledOnceItsPagesWereNotSaved) {
    const TScenarioProtocolLinks savedLinks = ScenarioProtocolLinks();
    ScenarioProtocolLinks().DirReport = [] { return &ProtocolDirReport(); };
    const struct {
        const char *name;
        bool series;
        bool saved;
    } runs[] = {
        {"a single run, saved", false, true},
        {"a single run, not saved", false, false},
        {"a series stopped in its wait, not saved", true, false},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        CurrentScenario->Name = program.path(QStringLiteral("rows.scn"));
        CommentDialogAnswer = [&run](TForm_Cmt &dialog) { (run.saved ? dialog.BitBtn1 : dialog.BitBtn2)->click(); };
        if (run.series) {
            RunTheFirstOfASeries();
            ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::SeriesWait);
            form->MeasurementStopped();
        } else {
            form->N1Click();
            RunOneRow();
        }
        ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::Finished);
        ASSERT_EQ(CurrentScenario->Rows[0].State, 3) << "the row shows its result";
        const QString shown = ShownDataPage();
        if (run.saved) {
            EXPECT_TRUE(QFileInfo::exists(shown)) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, QStringLiteral("no >>"));
            EXPECT_EQ(form->Cell(ColResult, 1), QStringLiteral("2.50 дБ,Норма")) << "the result itself stays shown";
            // The results file keeps no reference to pages that are not there.
            const QString results = program.path(QStringLiteral("rows.dat"));
            ASSERT_TRUE(SaveScenarioIni(*CurrentScenario, results));
            openAnswers = {results};
            form->Tlb_ImageOpenClick();
            ASSERT_EQ(CurrentScenario->RowCount(), 1);
            EXPECT_EQ(ShownDataPage(), QStringLiteral("no >>")) << "read back";
        }
        CommentDialogAnswer = {};
        QDir(ProtocolDirReport()).removeRecursively();
    }
    ScenarioProtocolLinks() = savedLinks;
}

// The closing program deletes the batch controller before the scenario window closes. The window files the
// series it interrupts then: no dialog asks for the folder, and the pages stay in the run's result folder.
TEST_F(ScenarioRun, ASeriesInterruptedAfterTheBatchControllerIsDeletedIsFiledWithoutADialog) {
    TPackageWork work(program.path(QStringLiteral("plan.lst")));
    work.ResultPath = program.path(QStringLiteral("results/"));
    PackageWork = &work;
    CurrentScenario->Name = program.path(QStringLiteral("series.scn"));
    RunTheFirstOfASeries();
    EXPECT_TRUE(ScenarioRunState().RunProtocolsUnfiled);
    const QString kept = program.path(QStringLiteral("results/")) + ProtocolFileNames[DataPage];
    ASSERT_TRUE(QFileInfo::exists(kept));
    PackageWork = nullptr;
    SetBatchMessageSink(LogBatchMessage);
    int dialogs = 0;
    CommentDialogAnswer = [&dialogs](TForm_Cmt &dialog) {
        ++dialogs;
        dialog.BitBtn2->click();
    };
    form->close();
    CommentDialogAnswer = {};
    SetBatchMessageSink({});
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_TRUE(QFileInfo::exists(kept)) << "filed where the run wrote it";
}

// A step entered from a wait inside another step returns at once and leaves Busy alone; once the window
// is closing no step runs; a window closed inside a step goes after that step, which still finds its
// scenario (the sanitizers see any use of freed memory).
TEST_F(ScenarioRun, AStepInsideAStepAndACloseInsideAStepAreSafe) {
    form->Tlb_StartClick();
    int nested = -1;
    ScenarioWindowHost().LoadConfiguration = [&](const QString &) {
        form->StepScenario();
        nested = form->Busy;
        return true;
    };
    Step(2);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(form->Busy, 0);
    EXPECT_EQ(CurrentScenario->Rows[0].State, 7);

    form->Busy = 2;
    Step();
    EXPECT_EQ(form->Busy, 2) << "Busy never falls from 2";
    EXPECT_EQ(CurrentScenario->Rows[0].State, 7);
    form->Busy = 0;

    // The window closes (Yes to "Прервать сценарий?") while the next row's configuration loads.
    Step();
    LocalReady(2.5f, 1);
    RunOut();
    ASSERT_EQ(CurrentScenario->CurrentRow, 1);
    ScenarioWindowHost().LoadConfiguration = [&](const QString &) {
        answers << IdYes;
        FileOnOk();
        form->close();
        // A wait inside the step handles the events posted meanwhile: the window must still be there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(form.isNull());
        EXPECT_EQ(form->Busy, 2);
        return true;
    };
    Step(2);
    EXPECT_FALSE(form.isNull());
    EXPECT_EQ(ScenarioRunning, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(CurrentScenario, nullptr);
}

} // namespace
