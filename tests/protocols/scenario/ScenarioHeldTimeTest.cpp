// A question holds the time of a scenario's run: its rows' measuring time, its series' wait for the next run and its
// wait for the peer's results, each asked about for less than one interval, about one and several. After the answer
// each goes on with what was left of its time, one step at its pace: no row cut short, no run started at once, no
// peer given up for the time the user was asked.
#include "ScenarioRunFixture.h"
#include "support/HeldRun.h"

#include <string>

namespace {

class ScenarioHeldTime : public ScenarioRun, public ::testing::WithParamInterface<QuestionSpan> {
protected:
    // The fixture's first row `rows` times, each measuring what its configuration takes and protocolling nothing.
    void Rows(int rows) {
        const ScenarioRow row = CurrentScenario->Rows[0];
        CurrentScenario->Rows.assign(std::size_t(rows), row);
        for (ScenarioRow &r : CurrentScenario->Rows) {
            r.Prt = 0;
            r.RemotePrt = 0;
        }
        form->FillGrid(false);
    }
    int RowsDone() const {
        return int(std::count_if(CurrentScenario->Rows.begin(), CurrentScenario->Rows.end(),
                                 [](const ScenarioRow &row) { return row.State == 3; }));
    }
    std::function<void()> Steps() {
        return [this] { form->StepScenario(); };
    }
};

// Each row ends its measuring time after it began, the question's time not counted.
TEST_P(ScenarioHeldTime, EachRowMeasuresItsWholeDuration) {
    Rows(8);
    form->Tlb_StartClick();
    HeldRun held(*clock, [this] { return RowsDone(); }, {}, Steps(), 100);
    held.ForSteps(2, 200000);
    ASSERT_EQ(held.times.size(), 2u);
    const uint32_t interval = held.times[1] - held.times[0];
    EXPECT_GE(interval, uint32_t(CurrentScenario->Rows[1].Duration) * 1000);
    held.ExpectHeldAtItsPace(interval, interval * 3 / 10, GetParam());
}

// A series of runs of one row, the next 20 s after the end of the last: the time under the question is not counted,
// and each run comes at its pace after the answer.
TEST_P(ScenarioHeldTime, EachRunOfASeriesComesAfterItsWait) {
    form->N3Click();
    CurrentScenario->RepeatCount = 8;
    CurrentScenario->RepeatInterval = 20;
    Rows(1);
    form->Tlb_StartClick();
    HeldRun held(*clock, [] { return int(CurrentScenario->RepeatNumber); }, {form->Timer1}, Steps(), 100);
    held.ForSteps(2, 200000);
    ASSERT_EQ(held.times.size(), 2u);
    const uint32_t interval = held.times[1] - held.times[0];
    EXPECT_GE(interval, 20000u);
    held.ExpectHeldAtItsPace(interval, interval * 3 / 10, GetParam(), 2);
}

// A row asks the peer for its results, which never come: it gives up once the wait has run out in the time the
// user was not asked.
TEST_P(ScenarioHeldTime, TheWaitForThePeersResultsCountsNoQuestion) {
    Rows(1);
    CurrentScenario->Rows[0].RemotePrt = 1;
    form->Tlb_StartClick();
    const auto givenUp = [] {
        const int16_t state = CurrentScenario->Rows[0].State;
        return state == -12 || state == -2 ? 1 : 0;
    };
    HeldRun held(*clock, [&] { return requests + givenUp(); }, {}, Steps(), 100);
    held.ForSteps(1, 100000);
    ASSERT_EQ(requests, 1) << "the row asked the peer";
    held.ExpectHeldAtItsPace(RemoteWaitMs, 10000, GetParam(), 1);
    held.For(1000);
    EXPECT_EQ(CurrentScenario->Rows[0].State, -2) << "no connection";
}

INSTANTIATE_TEST_SUITE_P(Spans, ScenarioHeldTime, ::testing::ValuesIn(QuestionSpans),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
