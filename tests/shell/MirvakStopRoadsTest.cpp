// A continuous selective run on the simulated instrument ended by each road that ends it, at a pass's end and in
// the middle of a pass: the link drops what the instrument still sends while the stop holds it, and the windows go
// on showing the pass they should, the last whole pass or the part of the pass the stop met, with no loss told.

#include "AfcRunSetup.h"
#include "DemoFixture.h"
#include "FiledCurves.h"
#include "SelectiveSimWindow.h"
#include "SimulatedInstrument.h"

#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "support/PackedValue.h"
#include "views/GraphSources.h"

#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace {

const std::vector<float> StopPlan = {20, 100, 300, 600};

class MirvakStopRoadsTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.Graph = installed.Graph;
        Instrument();
        WriteSimPrograms(dir);
    }
};

// The values the selective source of graph kind `kind` holds measured.
int MeasuredValues(int kind) {
    const std::optional<TCurveArrays> curve = GraphSources.Selective ? GraphSources.Selective(kind) : std::nullopt;
    int n = 0;
    for (int32_t i = 0; curve && i < curve->Count; ++i)
        n += curve->Y[i] != SelectiveGap && curve->Y[i] != NoValue ? 1 : 0;
    return n;
}

enum class Moment { PassEnd, MidPass };

struct StopRoad {
    const char *name;
    // Ends the run from within the link's delivery of an item; empty: the road runs once the delivery is over.
    std::function<void()> inDelivery;
    std::function<void(TMainForm &)> afterDelivery;
    bool heldByStop = false; // the link drops the run's items until the instrument reports its stop
};

TEST_F(MirvakStopRoadsTest, EveryStopShowsThePassItEndedWithNoLossTold) {
    FreeAnalysisBuffers();
    TMainForm &form = Start();
    messages.clear();
    ShowOnSelectiveRange(form);
    const StopRoad roads[] = {
        // The page's Стоп sends the empty set-up; the instrument's stop report ends the run.
        {"the page's Стоп", StopMirvakRun, {}, true},
        // A scenario's start ends the run at once, as a one-pass run's end asks the instrument to stop.
        {"the scenario's start",
         [] {
             RequestMirvakStop();
             MarkMirvakStopped();
         },
         {}},
        {"the main window's Стоп", {}, [](TMainForm &f) { EXPECT_TRUE(f.StopMeasurement(QString(), false)); }},
    };
    const struct {
        const char *name;
        int subMode;
        int graph;
    } runs[] = {{"AFC", 0, 23}, {"monitoring", 2, 21}};
    for (const auto &run : runs) {
        for (const StopRoad &road : roads) {
            for (const Moment moment : {Moment::PassEnd, Moment::MidPass}) {
                const std::string row = std::string(run.name) + ", " + road.name +
                                        (moment == Moment::PassEnd ? ", just after a pass end" : ", mid-pass");
                SetAfcRun(WritableDeviceSettings(), StopPlan);
                MirvakBlock &m = WritableDeviceSettings().Mirvak;
                m.SubMode = int8_t(run.subMode);
                m.SinOn = run.subMode == 2 ? 0 : 1;
                m.Options = MirvakContinuous;
                InstrumentIdent.DspFirmwareVersion = -1;
                form.Button_Start->click();
                ASSERT_TRUE(messages.empty()) << row << ": " << messages[0].text.toStdString();
                ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; })) << row;
                form.CurrentIndex = run.graph;
                ASSERT_NE(form.ShowGraphWindow(), nullptr) << row;
                TForm_Graphic *window = OpenGraphWindow(run.graph);
                ASSERT_NE(window, nullptr) << row;
                const QString refusal = BeginMirvakRun({});
                ASSERT_TRUE(refusal.isEmpty()) << row << ": " << refusal.toStdString();
                ASSERT_NE(DspIo, nullptr) << row;

                // The stop comes in the run's second pass: at its end, or once its first point is measured.
                int passEnds = 0;
                bool stopped = false, stopDue = false;
                int shownAtStop = -1, lostAfterStop = 0;
                const auto original = DspIo->OnSstRez;
                const auto lost = DspIo->OnSstLost;
                DspIo->OnSstLost = [&, lost](TDspIo9 *io) {
                    lostAfterStop += stopped || stopDue ? 1 : 0;
                    lost(io);
                };
                DspIo->OnSstRez = [&, original](TDspIo9 *io, double re, double im, uint32_t f, uint32_t t, int16_t ovr,
                                                int16_t end) {
                    original(io, re, im, f, t, ovr, end);
                    if (stopped || stopDue)
                        return;
                    passEnds += end == 2 ? 1 : 0;
                    const bool due =
                        moment == Moment::PassEnd ? end == 2 && passEnds == 2 : end == 0 && t != 0 && passEnds == 2;
                    if (!due)
                        return;
                    shownAtStop = MeasuredValues(run.graph);
                    if (road.inDelivery) {
                        road.inDelivery();
                        stopped = true;
                    } else {
                        stopDue = true;
                    }
                };
                ASSERT_TRUE(WaitUntil([&] { return stopped || stopDue; })) << row << ": no stop came";
                if (road.afterDelivery) {
                    road.afterDelivery(form);
                    stopped = true;
                }
                ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 0; }))
                    << row << ": the run state stays " << ValueOf(DeviceSettings->Mirvak.RunState);
                // The page's Стоп holds the link until the instrument's stop report: what came meanwhile was dropped.
                if (road.heldByStop)
                    EXPECT_GT(lostAfterStop, 0) << row << ": the link dropped nothing while the stop held it";
                // The pass end the stop met left a whole pass; a pass under way had its first point.
                if (moment == Moment::PassEnd && run.subMode == 0)
                    EXPECT_EQ(shownAtStop, int(StopPlan.size())) << row;
                EXPECT_GE(shownAtStop, 1) << row;
                // The measurement's Стоп lets the results go with the link; the window keeps what it drew.
                const int held = MeasuredValues(run.graph);
                if (moment == Moment::PassEnd && road.inDelivery)
                    EXPECT_EQ(held, shownAtStop) << row << ": " << held << " values of the last pass's " << shownAtStop;
                else if (road.inDelivery)
                    EXPECT_GE(held, 1) << row << ": nothing measured";
                EXPECT_TRUE(WaitUntil([&] { return !Shown(*window).empty(); })) << row << ": the window shows nothing";
                EXPECT_EQ(MirvakWorkArrays.Told.Note, QString())
                    << row << ": told " << MirvakWorkArrays.Told.Note.toStdString();
                EXPECT_FALSE(form.StatusBar2->PanelText(3).contains(QStringLiteral("не измерен")))
                    << row << ": the status bar tells " << form.StatusBar2->PanelText(3).toStdString();
                const int shown = int(Shown(*window).size());
                std::cout << "[ stop ] " << row << ": " << lostAfterStop << " losses the link reported after the stop, "
                          << shown << " values shown\n";
                if (DspIo)
                    EXPECT_TRUE(form.StopMeasurement(QString(), false)) << row;
                EXPECT_TRUE(messages.empty()) << row;
                messages.clear();
            }
        }
    }
}

} // namespace
