#include "ScenarioRunFixture.h"
#include "protocols/ScenarioRunState.h"
#include "support/Screenshot.h"

#include <QStringList>

#include <ostream>
#include <string>
#include <tuple>

namespace {

// A three-row scenario whose rows measure 10 s each: the first two pass their norms, the third fails its.
class ScenarioThreeRows : public ScenarioRunFiledByDialog {
protected:
    void SetUp() override {
        ScenarioRunFiledByDialog::SetUp();
        openAnswers = {WriteBinaryConfig("V6.11", CountingSettings(), QStringLiteral("third.cfg"))};
        form->Tlb_AddCfgClick();
        ASSERT_EQ(CurrentScenario->RowCount(), 3);
        for (ScenarioRow &row : CurrentScenario->Rows)
            row.Duration = 10;
    }

    static constexpr float Qualities[3] = {11.7f, 12.5f, 0.5f};
    static constexpr uint8_t Verdicts[3] = {1, 1, 0};

    // The current row from its load to its end, with its results.
    void MeasureRow() {
        const int row = CurrentScenario->CurrentRow;
        Step(3);
        ASSERT_EQ(CurrentScenario->Rows[std::size_t(row)].State, 2);
        LocalReady(Qualities[row], Verdicts[row]);
        RunOut();
        ASSERT_EQ(CurrentScenario->Rows[std::size_t(row)].State, 3);
    }
    // The current row loads and counts its time down, part of it gone.
    void CountDown() {
        Step(3);
        clock->Advance(6000);
        Step();
        ASSERT_EQ(StateCell(CurrentScenario->CurrentRow).trimmed(), QStringLiteral("00:00:04"));
    }
    void ContinueOnTheSummary() {
        form->SelectGridRow(form->GridRowCount() - 1);
        form->Tlb_ContinueClick();
    }
    void ContinueFromTheFirstRow() {
        form->SelectGridRow(1);
        form->Tlb_ContinueClick();
        ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::RowRunning);
    }
};

// How a run ends before it has measured every row.
enum class Road {
    SummaryAfterPause,     // Pause while the row counts down, then Continue on the summary row
    SummaryInMessagePause, // the row's pause message is shown, then Continue on the summary row
    StopWhileCounting,     // the main window's Stop while the row counts down
    StopAfterPause,        // Pause while the row counts down, then the main window's Stop
    StopInMessagePause,    // the main window's Stop while the row's pause message is shown
};
constexpr int RoadCount = 5;
const char *const RoadNames[RoadCount] = {"SummaryAfterPause", "SummaryInMessagePause", "StopWhileCounting",
                                          "StopAfterPause", "StopInMessagePause"};

class ScenarioEndedEarly : public ScenarioThreeRows, public testing::WithParamInterface<std::tuple<int, int, bool>> {};

// A run that ended before it measured every row says so in its summary, on the screen and in the filed
// protocol, whichever row it ended in and however it ended, in a first pass and in a pass continued from
// the first row after the run's end: its summary never reads as a pass of the whole scenario.
TEST_P(ScenarioEndedEarly, TheSummarySaysTheRunEndedWithTheVerdictOfTheRowsItMeasured) {
    const auto road = Road(std::get<0>(GetParam()));
    const int endRow = std::get<1>(GetParam());
    const bool continued = std::get<2>(GetParam());
    const bool messagePause = road == Road::SummaryInMessagePause || road == Road::StopInMessagePause;
    form->Tlb_StartClick();
    if (continued) {
        for (int row = 0; row < 3; ++row)
            MeasureRow();
        ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::Finished);
        ASSERT_EQ(Summary(ColState), QStringLiteral("Выполнен"));
        ASSERT_EQ(filings, 1);
        CurrentScenario->Rows[std::size_t(endRow)].PauseBefore = messagePause ? 1 : 0;
        ContinueFromTheFirstRow();
    } else {
        CurrentScenario->Rows[std::size_t(endRow)].PauseBefore = messagePause ? 1 : 0;
    }
    const int filedBefore = filings;
    for (int row = 0; row < endRow; ++row)
        MeasureRow();
    ASSERT_EQ(CurrentScenario->CurrentRow, endRow);
    if (messagePause) {
        Step();
        ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::MessagePause);
    } else {
        CountDown();
    }
    if (road == Road::SummaryAfterPause || road == Road::StopAfterPause) {
        ASSERT_TRUE(form->Tlb_PauseClick());
    }
    if (road == Road::SummaryAfterPause || road == Road::SummaryInMessagePause)
        ContinueOnTheSummary();
    else
        form->MeasurementStopped();

    ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::Finished);
    EXPECT_EQ(Summary(ColState), QStringLiteral("Ошибка!"));
    const QString verdict = endRow == 0 ? QString() : QStringLiteral("11.70 дБ,Норма");
    EXPECT_EQ(Summary(ColResult), verdict);
    if (endRow == 0) {
        EXPECT_EQ(filings, filedBefore) << "nothing measured, nothing to file";
        return;
    }
    ASSERT_EQ(filings, filedBefore + 1);
    EXPECT_EQ(FiledLine(QStringLiteral("Итог")).toStdString(),
              (QStringLiteral("<tr align=center><td align=left>Итог</td>\n<td bgcolor=\"gainsboro\">&nbsp</td>\n"
                              "<td>Ошибка!</td>\n<td><NOBR>") +
               verdict + QStringLiteral("</NOBR></td>\n<td>&nbsp</td>"))
                  .toStdString());
    if (road == Road::SummaryAfterPause && endRow == 1 && continued)
        SaveScreenshot(*form, QStringLiteral("scenario_ended_before_its_last_row"));
}

INSTANTIATE_TEST_SUITE_P(Roads, ScenarioEndedEarly,
                         testing::Combine(testing::Range(0, RoadCount), testing::Range(0, 3), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int, int, bool>> &info) {
                             return std::string(RoadNames[std::get<0>(info.param)]) + "_row" +
                                    std::to_string(std::get<1>(info.param) + 1) +
                                    (std::get<2>(info.param) ? "_continued" : "_first_pass");
                         });

// Where a series or run was stopped before a pass is continued from its first row.
struct PassCase {
    const char *name;
    int runs;        // runs of a series of three started before the stop (1: a single run)
    bool stopInWait; // stopped in the series' wait after its last run, else while a row counts down
};

void PrintTo(const PassCase &c, std::ostream *out) {
    *out << c.name;
}

class ScenarioContinuedPass : public ScenarioThreeRows, public testing::WithParamInterface<PassCase> {};

// A pass continued after the main window's Stop ended the run or its series is a pass of that run: its
// entries' header in the contents, its pages and its summary carry the run's number.
TEST_P(ScenarioContinuedPass, KeepsTheNumberOfTheRunItContinues) {
    const PassCase &c = GetParam();
    if (c.runs > 1 || c.stopInWait) {
        form->N2Click();
        CurrentScenario->RepeatCount = 3;
        CurrentScenario->RepeatInterval = 600;
    }
    form->Tlb_StartClick();
    for (int run = 1; run < c.runs; ++run) {
        for (int row = 0; row < 3; ++row)
            MeasureRow();
        ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::SeriesWait);
        clock->Advance(uint32_t(CurrentScenario->RunStartTick - int32_t(RunTicks())) + 1000);
        form->Timer1Timer();
        ASSERT_EQ(CurrentScenario->RepeatNumber, run + 1);
    }
    if (c.stopInWait) {
        for (int row = 0; row < 3; ++row)
            MeasureRow();
        ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::SeriesWait);
    } else {
        MeasureRow();
        CountDown();
    }
    form->MeasurementStopped();
    ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::Finished);
    ASSERT_EQ(filings, 1);

    ContinueFromTheFirstRow();
    for (int row = 0; row < 3; ++row)
        MeasureRow();
    ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::Finished);
    ASSERT_EQ(filings, 2);
    const QString pass = QStringLiteral("run №000") + QString::number(c.runs);
    for (const int page : {ContentsPage, DataPage}) {
        const QString filed = FiledPage(page);
        EXPECT_TRUE(filed.contains(pass)) << page << ": " << filed.toStdString();
        EXPECT_FALSE(filed.contains(QStringLiteral("№0000"))) << page;
    }
    EXPECT_TRUE(FiledPage(DataPage).contains(QStringLiteral("<NOBR>Итог</NOBR>: <NOBR>") + pass))
        << "the summary's heading";
}

const PassCase PassCases[] = {
    {"stopped_in_a_row", 1, false},
    {"stopped_in_a_row_of_run_2", 2, false},
    {"stopped_in_the_wait_after_run_2", 2, true},
};

INSTANTIATE_TEST_SUITE_P(Stops, ScenarioContinuedPass, testing::ValuesIn(PassCases),
                         [](const testing::TestParamInfo<PassCase> &info) { return std::string(info.param.name); });

// A file of a run's results opens with the summary of the run it holds: done, ended before its last row,
// or no run at all.
TEST_F(ScenarioThreeRows, AResultsFileOpensWithTheSummaryOfTheRunItHolds) {
    const QString file = program.path(QStringLiteral("run.dat"));
    for (const int measured : {0, 1, 3}) {
        SCOPED_TRACE(measured);
        if (measured > 0) {
            form->Tlb_StartClick();
            for (int row = 0; row < measured; ++row)
                MeasureRow();
            if (measured < 3) {
                CountDown();
                form->MeasurementStopped();
            }
            ASSERT_EQ(ScenarioRunState().Phase, ScenarioPhase::Finished);
        } else {
            form->Tlb_SaveClick();
        }
        QFile::remove(file);
        form->Tlb_ImageSaveClick();
        ASSERT_TRUE(QFileInfo::exists(file));
        openAnswers = {file};
        form->Tlb_ImageOpenClick();
        ASSERT_EQ(CurrentScenario->RowCount(), 3);
        EXPECT_EQ(Summary(ColState), measured == 0   ? QString()
                                     : measured == 3 ? QStringLiteral("Выполнен")
                                                     : QStringLiteral("Ошибка!"));
        EXPECT_EQ(Summary(ColResult), measured == 0   ? QString()
                                      : measured == 3 ? QStringLiteral("0.50 дБ,Ненорма")
                                                      : QStringLiteral("11.70 дБ,Норма"));
        // The next pass runs the scenario again.
        openAnswers = {};
        for (ScenarioRow &row : CurrentScenario->Rows)
            row.Duration = 10;
    }
}

} // namespace
