// While the user is asked, a selective run of the main window waits at its step and nothing opens over the question:
// on the simulated instrument, each question the user may meet while the run measures (the main window's Stop, its
// close, a configuration's save and a refusal) is held open while the run's next items come, then its pass's end:
// a one-pass calibration's end, whose refusal opens a box, and a continuous run's next passes. After the answer the
// run goes on where it waited, every point of each pass measured.
#include "AfcRunSetup.h"
#include "DemoFixture.h"
#include "HeldQuestions.h"
#include "SelectiveSimWindow.h"
#include "SimulatedInstrument.h"

#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "platform/NoValue.h"
#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"
#include "sim/SimDspApplication.h"
#include "state/DeviceSettingsWrite.h"
#include "support/PackedValue.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

const float AskedPlan[] = {20.0f, 100.0f, 300.0f, 600.0f};

// The questions the main window asks while a selective run measures.
const HeldQuestion SelectiveQuestions[] = {
    {"Stop", QuestionRoad::Stop},
    {"Exit", QuestionRoad::Exit},
    {"Save", QuestionRoad::Save},
    {"Refusal", QuestionRoad::Refusal},
};

// What the link hands the main window of the run under way: its items, and its passes' end items; of each pass
// that ended as its end item came, the points the pass measured.
struct TItemsCame {
    int items = 0;
    int ends = 0;
    std::vector<int> measuredAtEnd;
};

class SelectiveQuestionTest : public QuestionUser<DemoWindowTest> {
protected:
    // The main window on the simulated instrument, on connection type 3 with generator and meter of 135 Ohm on one
    // pair and a 600 Ohm line at the lead ends, the instrument started.
    TMainForm &StartOnSimulatedInstrument() {
        sim = &Instrument();
        EXPECT_TRUE(WriteSimPrograms(dir.path()));
        FreeAnalysisBuffers();
        TMainForm &form = Start();
        ShowOnSelectiveRange(form);
        TDeviceSettings &s = WritableDeviceSettings();
        SetAfcRun(s, AskedPlan);
        s.ConnectionType = 3;
        s.GenImpedance = 135;
        s.MeterImpedance = 135;
        s.Mirvak.LoadOhm = 600;
        s.Mirvak.SinLevel = -5;
        ResetMirvakCalibration();
        InstrumentIdent.DspFirmwareVersion = -1;
        form.Button_Start->click();
        EXPECT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }, 30));
        messages.clear();
        return form;
    }

    // The page's Start of a run of the sub-mode with the options on the load; the link's items counted in `came`.
    void BeginRun(int8_t subMode, int32_t options, SimSstLine line) {
        sim->WithApplication([&](SimDspApplication &app) { app.SetSelectiveLine(line); });
        MirvakBlock &m = WritableDeviceSettings().Mirvak;
        m.SubMode = subMode;
        m.Options = options;
        ASSERT_TRUE(BeginMirvakRun({}).isEmpty());
        ASSERT_NE(DspIo, nullptr);
        came = {};
        original = DspIo->OnSstRez;
        DspIo->OnSstRez = [this](TDspIo9 *io, double re, double im, uint32_t f, uint32_t t, int16_t ovr,
                                 int16_t end) {
            original(io, re, im, f, t, ovr, end);
            ++came.items;
            if (end != 2)
                return;
            ++came.ends;
            if (window->BufferedSstItems().empty())
                came.measuredAtEnd.push_back(PointsMeasured(MirvakWorkArrays.R));
        };
    }

    void EndCounting() {
        if (DspIo && original)
            DspIo->OnSstRez = std::exchange(original, {});
    }

    // Under the question: the link hands over items until `ends` more pass ends came, none of which the run took.
    void ItemsWaitUntilPassEnds(TMainForm &form, int ends) {
        const int until = came.ends + ends;
        const uint32_t lastTaken = form.LastSstTime;
        EXPECT_TRUE(WaitUntil([&] { return came.ends >= until; }, 60)) << "the instrument's pass ends";
        EXPECT_EQ(form.LastSstTime, lastTaken) << "an item taken under the question";
        const std::vector<TSstBufferedItem> &held = form.BufferedSstItems();
        EXPECT_TRUE(std::any_of(held.begin(), held.end(), [](const TSstBufferedItem &item) { return item.ItemType == 2; }))
            << "the pass's end waits";
    }

    // The points of the pass the work shows measured in the curve.
    static int PointsMeasured(const std::vector<float> &curve) {
        return int(std::count_if(curve.begin(), curve.begin() + std::min<std::ptrdiff_t>(MirvakWorkArrays.PointCount,
                                                                                          std::ssize(curve)),
                                 [](float v) { return v != NoValue; }));
    }

    int Boxes(const char *text) const {
        return int(std::count_if(messages.begin(), messages.end(), [text](const MessageRequest &request) {
            return request.text.contains(QString::fromUtf8(text));
        }));
    }

    SimInstrument *sim = nullptr;
    TItemsCame came;
    std::function<void(TDspIo9 *, double, double, uint32_t, uint32_t, int16_t, int16_t)> original;
};

// One program start for every question: in turn, an open-ends calibration run on shorted ends, whose pass's end
// refuses it with a box, and a continuous impedance run, each with the question asked while its pass measures.
TEST_F(SelectiveQuestionTest, TheRunWaitsWhileTheUserIsAskedAndMeasuresEveryPointAfter) {
    TMainForm &form = StartOnSimulatedInstrument();
    constexpr int OpenCalibration = 4, Impedance = 3;
    const int points = int(std::size(AskedPlan));
    for (const HeldQuestion &question : SelectiveQuestions) {
        SCOPED_TRACE(question.name);
        messages.clear();
        // A one-pass calibration on the wrong ends: its end's refusal comes after the answer, once.
        ASSERT_NO_FATAL_FAILURE(BeginRun(OpenCalibration, 0, {0, 0}));
        ASSERT_TRUE(WaitUntil([&] { return came.items > 0; }, 60)) << "the pass measures";
        ASSERT_TRUE(AskAndDecline(form, question.ask, [&] {
            ItemsWaitUntilPassEnds(form, 1);
            EXPECT_NE(ValueOf(DeviceSettings->Mirvak.RunState), 3) << "the run ended under the question";
            EXPECT_EQ(Boxes("Разомкните концы"), 0) << "the refusal opened over the question";
        }));
        EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; }, 60)) << "the pass ends after";
        EXPECT_TRUE(WaitUntil([&] { return Boxes("Разомкните концы") == 1; })) << "its refusal after the answer";
        EXPECT_EQ(MirvakWorkArrays.PointCount, points) << "the pass's points";
        EXPECT_EQ(MirvakCalOpenValid, 0);
        EndCounting();

        // A continuous run on a 600 Ohm line: its next passes wait, then each measures every point.
        ASSERT_NO_FATAL_FAILURE(BeginRun(Impedance, MirvakContinuous, {600, 0}));
        ASSERT_TRUE(WaitUntil([&] { return came.ends > 0 && form.BufferedSstItems().empty(); }, 60))
            << "a first pass";
        ASSERT_TRUE(AskAndDecline(form, question.ask, [&] {
            ItemsWaitUntilPassEnds(form, 2);
            const int32_t state = DeviceSettings->Mirvak.RunState;
            EXPECT_TRUE(state == 1 || state == 2) << "run state " << state;
        }));
        // The pass whose first items waited ends with its last ones, which the run takes as they come.
        const std::size_t passes = came.measuredAtEnd.size();
        ASSERT_TRUE(WaitUntil([&] { return came.measuredAtEnd.size() > passes; }, 60))
            << "the run goes on after the answer";
        EXPECT_EQ(came.measuredAtEnd[passes], points) << "every point of the pass measured";
        EXPECT_TRUE(MirvakWorkArrays.Told.Note.isEmpty()) << MirvakWorkArrays.Told.Note.toStdString();
        const int32_t state = DeviceSettings->Mirvak.RunState;
        EXPECT_TRUE(state == 1 || state == 2) << "the continuous run stopped: run state " << state;
        EndCounting();
        StopMirvakRun();
        ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 0; }, 60)) << "the run's stop";
    }
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    sim->WithApplication([](SimDspApplication &app) { EXPECT_TRUE(app.Violations().empty()); });
}

} // namespace
