#include "AfcRunSetup.h"
#include "DemoFixture.h"
#include "FiledCurves.h"
#include "ImpedanceSetup.h"
#include "MttsImpedanceRun.h"
#include "PlayedToItsEnd.h"
#include "SelectiveSimWindow.h"
#include "SettingsWindowPage.h"
#include "SimulatedInstrument.h"
#include "ToldInProtocol.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "support/SaveDialogAnswers.h"
#include "support/Screenshot.h"

#include "chart/ChartSeries.h"
#include "controls/Zeltcspinedit.h"
#include "engine/EngineBuffers.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/RandomEventAnalysis.h"
#include "engine/ResultSlots.h"
#include "engine/SstParam2.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArrayWrite.h"
#include "engine/masks/TMASK.h"
#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/NoValue.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"
#include "protocols/Form_cmt.h"
#include "protocols/ProtocolState.h"
#include "selective/MirvakImpedance.h"
#include "selective/MirvakPage.h"
#include "selective/MirvakPassNote.h"
#include "selective/MirvakPlan.h"
#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "settings/remote/RemoteMessageParts.h"
#include "settings/remote/RemoteProgram.h"
#include "settings/window/MeterPage.h"
#include "shell/FileChoice.h"
#include "shell/MainSst.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "sim/SimDspApplication.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/playback/Play_form.h"
#include "storage/playback/PlaybackServices.h"
#include "storage/playback/Tr9_playdata.h"
#include "support/PackedValue.h"
#include "support/QStringPrinting.h"
#include "views/Fgraph.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int EnterKey = 13;
const float Plan[] = {20.0f, 100.0f, 300.0f, 600.0f};

// A selective run of the main window against the simulated instrument, which runs the selective program
// it downloads from r9_307_sst.i00. The graph windows are the program's own.
class SelectiveRunTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.Graph = installed.Graph;
    }

    // The main window with an AFC plan on connection type 4 (generator and meter at one end of a line,
    // the generator on), on the 1024 kHz range the AFC needs; the instrument is not started yet.
    TMainForm &OpenAfc() {
        sim = &Instrument();
        WriteSimPrograms(dir);
        FreeAnalysisBuffers();
        TMainForm &form = Start();
        messages.clear();
        ShowOnSelectiveRange(form);
        SetAfcRun(WritableDeviceSettings(), Plan);
        return form;
    }

    void StartInstrument(TMainForm &form) {
        InstrumentIdent.DspFirmwareVersion = -1;
        form.Button_Start->click();
        ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
        ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }, 30));
    }

    // The page's Start, as its button runs it.
    void BeginRun() {
        ASSERT_TRUE(MirvakStartRefusal(QStringLiteral("+10")).isEmpty());
        const QString refusal = BeginMirvakRun({});
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        EXPECT_EQ(MirvakFirmware, 1) << "the selective program is loaded for the run";
    }

    // Connection type 3 with generator and meter of 135 Ohm on one pair, the line's nominal load 600 Ohm and
    // the test level -5 dBm: the impedance runs' set-up.
    static MirvakBlock &ImpedanceOn135Ohm() {
        TDeviceSettings &s = WritableDeviceSettings();
        s.ConnectionType = 3;
        s.GenImpedance = 135;
        s.MeterImpedance = 135;
        s.Mirvak.LoadOhm = 600;
        s.Mirvak.SinLevel = -5;
        return s.Mirvak;
    }

    // The page's Start; then the pass, until the run stops after it.
    void RunOnePass() {
        ASSERT_NO_FATAL_FAILURE(BeginRun());
        ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; }, 120))
            << "run state " << ValueOf(DeviceSettings->Mirvak.RunState);
        EXPECT_TRUE(messages.empty());
    }

    static void OpenGraphs(TMainForm &form, std::initializer_list<int> kinds) {
        for (int kind : kinds) {
            form.CurrentIndex = kind;
            ASSERT_NE(form.ShowGraphWindow(), nullptr) << kind;
        }
    }

    static TForm_Graphic &Graph(int kind) {
        TForm_Graphic *graph = OpenGraphWindow(kind);
        EXPECT_NE(graph, nullptr) << kind;
        return *graph;
    }

    // The frequencies a level graph shows measured, with their levels: the chart draws a measured bin as
    // a bar from the floor of -300 dBm0 (the level of a bin not measured), a pixel wide; the columns of
    // one bar, closer than 10 Hz, are one frequency here.
    static std::vector<std::pair<double, double>> Measured(const TForm_Graphic &graph) {
        std::map<double, double> columns;
        const TChartSeries &series = *graph.Series();
        for (int i = 0; i < series.Count(); ++i)
            if (!series.IsNull(i) && series.YValue(i) > -300) {
                auto [at, added] = columns.emplace(series.XValue(i), series.YValue(i));
                at->second = std::max(at->second, series.YValue(i));
            }
        std::vector<std::pair<double, double>> bars;
        for (const auto &[x, y] : columns) {
            if (!bars.empty() && x - bars.back().first < 0.01)
                bars.back().second = std::max(bars.back().second, y);
            else
                bars.emplace_back(x, y);
        }
        return bars;
    }

    // What the numeric check needs: the settings that scale the levels, the tones the simulated line
    // carried in each measured window, and the curves of the graph windows.
    void Dump() {
        const QString path = qEnvironmentVariable("R9_SST_RUN_DUMP");
        if (path.isEmpty())
            return;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&file);
        out.setRealNumberPrecision(12);
        const TDeviceSettings &s = *DeviceSettings;
        out << "settings " << s.ConnectionType << ' ' << s.SampleRate << ' ' << s.MeterImpedance << ' ' << s.MeterRef
            << ' ' << s.GenRef << ' ' << s.Mirvak.SinLevel << ' ' << s.MaxLevelIndex << '\n';
        sim->WithApplication([&](SimDspApplication &app) {
            for (const SimSstWindow &w : app.Selective().Windows())
                out << "window " << w.length << ' ' << w.toneWord << ' ' << w.tonePeak << '\n';
        });
        for (int kind : {21, 22})
            for (const auto &[x, y] : Measured(Graph(kind)))
                out << "curve " << kind << ' ' << x << ' ' << y << '\n';
        for (const auto &[x, y] : Shown(Graph(23)))
            out << "curve 23 " << x << ' ' << y << '\n';
    }

    // The texts of the told entries that the open protocol's data page took since the last call, in their order.
    QStringList NewlyToldInProtocol() { return toldInProtocol.Newly(); }

    SimInstrument *sim = nullptr;
    TToldInProtocol toldInProtocol;
};

// An AFC run from Start to its curves: the instrument is opened, the page's Start loads the selective
// program, the pass measures every plan frequency, and the curve of the attenuation (kind 23) has one
// point per plan frequency; the level graph (kind 21) shows the measured bins, the weighted level graph
// (kind 22) nothing, since AFC weighs nothing. The bound cursor follows the measured frequency. Stop
// stops the instrument's measurement and drops the holder, the work record and the buffered items; a
// second Start measures again from an empty curve. The numbers are checked by check_selective_run.py.
TEST_F(SelectiveRunTest, AfcRunDrawsItsCurveAndStopsAndStartsAgain) {
    TMainForm &form = OpenAfc();
    ASSERT_NO_FATAL_FAILURE(StartInstrument(form));
    EXPECT_EQ(MirvakFirmware, 0);
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {21, 22, 23}));
    TForm_Graphic &levels = Graph(21);
    levels.FormKeyDown(EnterKey, Qt::NoModifier);
    ASSERT_NE(levels.CursorSet.Cursors[0], nullptr);
    levels.CursorSet.Cursors[0]->BindCursorToX = 1;

    ASSERT_NO_FATAL_FAILURE(RunOnePass());
    ASSERT_NE(SstParam, nullptr);
    EXPECT_EQ(MirvakWorkArrays.PointCount, int(std::size(Plan)));
    const auto curve = Shown(Graph(23));
    ASSERT_EQ(curve.size(), std::size(Plan));
    for (std::size_t i = 0; i < curve.size(); ++i)
        EXPECT_NEAR(curve[i].first, Plan[i], 1e-3);
    EXPECT_EQ(Measured(Graph(21)).size(), std::size(Plan)) << "one measured bin per plan frequency";
    EXPECT_TRUE(Measured(Graph(22)).empty());
    EXPECT_NEAR(levels.CursorSet.Cursors[0]->Ps_x, Plan[std::size(Plan) - 1], 1e-3);
    EXPECT_GT(form.LastSstTime, 0u);
    EXPECT_GE(NowStamp, RunStart + form.LastSstTime / (86400.0 * 1024) - 1e-9)
        << "the items' time stamps advance the newest data time";
    Dump();
    SaveScreenshot(form, QStringLiteral("selective_afc_main"));
    SaveScreenshot(Graph(23), QStringLiteral("selective_afc_graph23"));

    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_EQ(SstParam, nullptr);
    EXPECT_EQ(MirvakWorkArrays.BinCount, 0);
    EXPECT_TRUE(MirvakWorkArrays.AfcCal.empty());
    EXPECT_TRUE(form.BufferedSstItems().empty());
    EXPECT_EQ(DspIo, nullptr);
    sim->WithApplication([](SimDspApplication &app) {
        EXPECT_FALSE(app.Selective().Running());
        EXPECT_TRUE(app.Violations().empty());
    });

    ASSERT_NO_FATAL_FAILURE(StartInstrument(form));
    ASSERT_NO_FATAL_FAILURE(RunOnePass());
    EXPECT_EQ(Shown(Graph(23)).size(), std::size(Plan));
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_TRUE(messages.empty());
}

// A continuous AFC run with two traces: at the end of each pass the AFC window moves its last trace
// below (the lower mask) and keeps the new curve as the upper mask, both as files in the mask folder.
// Stop during the run ends the instrument's measurement before the link goes.
TEST_F(SelectiveRunTest, ContinuousRunKeepsTwoTracesAndStopEndsTheMeasurement) {
    TMainForm &form = OpenAfc();
    WritableDeviceSettings().Mirvak.Options = 0x04 | 0x20;
    ASSERT_NO_FATAL_FAILURE(StartInstrument(form));
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {23}));
    const QDir masks(ProgramDir() + QStringLiteral("Masks"));
    const auto traces = [&masks](int trace) {
        return masks.entryList({QStringLiteral("*_след%1*").arg(trace)}, QDir::Files);
    };
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    ASSERT_TRUE(WaitUntil([&] { return !traces(2).isEmpty(); }, 120)) << "no second pass";
    EXPECT_EQ(traces(1).size(), 1);
    EXPECT_EQ(traces(2).size(), 1);
    const int slot = 27; // the AFC curve's masks
    for (int side : {0, 1}) {
        const TMASK *mask = MaskArray[slot][side].get();
        ASSERT_NE(mask, nullptr) << side;
        ASSERT_EQ(mask->Count(), int(std::size(Plan))) << side;
        for (std::size_t i = 0; i < std::size(Plan); ++i)
            EXPECT_NEAR(mask->Points[i].x, Plan[i], 1e-3);
    }
    // The run goes on, so the curve may already be the next pass's: the two passes' traces are held to each
    // other, the line's attenuation of some 17 dB.
    for (std::size_t i = 0; i < std::size(Plan); ++i) {
        EXPECT_NEAR(MaskArray[slot][0]->Points[i].y, 17.4, 0.5) << Plan[i];
        EXPECT_NEAR(MaskArray[slot][1]->Points[i].y, MaskArray[slot][0]->Points[i].y, 0.05)
            << "the line does not change";
    }
    EXPECT_GE(ValueOf(DeviceSettings->Mirvak.RunState), 1);
    EXPECT_LE(ValueOf(DeviceSettings->Mirvak.RunState), 2) << "a continuous run goes on after its passes";
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    sim->WithApplication([](SimDspApplication &app) {
        EXPECT_FALSE(app.Selective().Running()) << "the instrument still measures after Stop";
        EXPECT_TRUE(app.Violations().empty());
    });
    EXPECT_EQ(SstParam, nullptr);
    EXPECT_TRUE(messages.empty());
}

// Which open graph windows the selective items reach in each sub-mode, and the cursor they move: to the
// frequency of the holder's current bin, and nowhere for a group between two bins.
TEST_F(SelectiveRunTest, ItemsReachTheGraphsOfTheirSubModeAndMoveTheirCursor) {
    TMainForm &form = Start();
    form.show();
    std::vector<int> kinds;
    for (int kind = 20; kind <= 37; ++kind)
        kinds.push_back(kind);
    for (int kind : kinds) {
        form.CurrentIndex = kind;
        ASSERT_NE(form.ShowGraphWindow(), nullptr) << kind;
    }
    const struct {
        int subMode;
        std::vector<int> shown;
    } cases[] = {
        {-2, {}},
        {-1, {21, 22, 23}},
        {0, {21, 22, 23}},
        {1, {21, 22}},
        {2, {21, 22}},
        {3, {21, 22, 23, 27, 28, 29, 30}},
        {6, {21, 22, 23, 27, 28, 29, 30}},
        {7, {21, 22, 23, 24, 25, 26, 28, 29, 30, 32, 33, 34, 35, 36}},
        {8, {21, 22, 23, 24, 25, 26, 28, 29, 30, 32, 33, 34, 35, 36}},
        {9, {}},
    };
    for (const auto &c : cases) {
        WritableDeviceSettings().Mirvak.SubMode = int8_t(c.subMode);
        std::vector<int> shown;
        for (int index = -1; index <= GraphWindowCount; ++index)
            if (IsShownSstGraph(index))
                shown.push_back(index);
        EXPECT_EQ(shown, c.shown) << "sub-mode " << c.subMode;
    }
    GraphWindows[23]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WritableDeviceSettings().Mirvak.SubMode = 0;
    EXPECT_FALSE(IsShownSstGraph(23)) << "a closed window";

    TForm_Graphic &levels = Graph(21);
    levels.FormKeyDown(EnterKey, Qt::NoModifier);
    ASSERT_NE(levels.CursorSet.Cursors[0], nullptr);
    TCursorOnGraph &cursor = *levels.CursorSet.Cursors[0];
    cursor.Ps_x = 1;
    MoveCursorsToSstFrequency(); // no holder
    EXPECT_EQ(cursor.Ps_x, 1);
    SstParam = new TSST_Param2;
    SstParam->Bins = {399, 400, 401};
    SstParam->BinCount = 3;
    SstParam->Resolution = 0.001;
    SstParam->Divider = 2;
    SstParam->CurrentBin = 1;
    MoveCursorsToSstFrequency();
    EXPECT_EQ(cursor.Ps_x, 1) << "a cursor not bound to the selective frequency stays";
    cursor.BindCursorToX = 1;
    MoveCursorsToSstFrequency();
    EXPECT_DOUBLE_EQ(cursor.Ps_x, 0.2);
    SstParam->CurrentBin = -1;
    cursor.Ps_x = 1;
    MoveCursorsToSstFrequency();
    EXPECT_EQ(cursor.Ps_x, 1) << "a group between two bins";
    SstParam->CurrentBin = 2;
    ASSERT_TRUE(PlaybackServices().MoveCursorsToSstFrequency);
    PlaybackServices().MoveCursorsToSstFrequency();
    EXPECT_DOUBLE_EQ(cursor.Ps_x, 0.2005) << "playback reaches the cursors";
    EXPECT_TRUE(PlaybackServices().StoreSstTraces);
    DeleteSstParam();
}

// Every part of the path a set-up can change: both sockets, the 75, 135 and 600 Ohm generators, the output
// stage 30 dB down (-30 dBm) and 14 dB up (+6 dBm at 600 Ohm), the BC board's attenuator (type 8 at -30
// dBm), both sample rates and the input ranges 0 to 2.
constexpr ImpedanceSetup ImpedanceSetups[] = {
    {"t3-135-m5-2560-r2", 3, 135, -5, 1024, 2}, {"t3-135-m30-2560-r2", 3, 135, -30, 1024, 2},
    {"t3-600-m5-2560-r1", 3, 600, -5, 1024, 1}, {"t3-600-p6-2560-r0", 3, 600, 6, 1024, 0},
    {"t3-135-p5-5120-r0", 3, 135, 5, 2048, 0},  {"t8-75-m5-5120-r1", 8, 75, -5, 2048, 1},
    {"t8-75-m30-2560-r2", 8, 75, -30, 1024, 2},
};

// The impedance meter end to end over a table of set-ups. In each, the main window first reads known
// loads uncalibrated over the voice band (at Fs 5120 kHz over the lowest band it measures); then the instrument's lead
// ends are left open, shorted and put on 600 Ohm for the three calibrations over the whole band, and the Z sub-mode
// reads the loads again over the whole band. Every pass's R, X, |Z| and C per point, the calibrations' leads values and
// what the instrument's input and leads really are go to R9_SST_IMPEDANCE_DUMP; check_selective_impedance.py computes
// what each load must read with numpy and holds the readings to it.
TEST_F(SelectiveRunTest, ImpedanceRunReadsKnownLoadsAfterItsCalibrations) {
    TMainForm &form = OpenAfc();
    ResetMirvakCalibration();
    ASSERT_NO_FATAL_FAILURE(StartInstrument(form));
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {26}));

    constexpr double Open = std::numeric_limits<double>::infinity();
    const SimSstLine loads[] = {{Open, 0}, {0, 0}, {50, 0}, {600, 0}, {10000, 0}, {1000, 10e-9}, {100, 100e-9, true}};
    // At Fs 5120 kHz the selective mode measures from 200 kHz on (at B = 0.1 kHz): the lowest band it has
    // stands for the voice band there.
    const std::vector<float> voiceBand2560 = {0.3f, 1.02f, 3.4f};
    const std::vector<float> lowBand5120 = {200.0f, 300.0f, 400.0f};
    const std::vector<float> wholeBand2560 = {0.3f, 1.02f, 10.0f, 100.0f, 300.0f, 600.0f, 1000.0f};
    const std::vector<float> wholeBand5120 = {200.0f, 300.0f, 600.0f, 1000.0f, 1500.0f, 2000.0f};
    struct Pass {
        const char *name;
        int subMode;
        SimSstLine line;
        bool wholeBand;
    };
    std::vector<Pass> passes;
    for (const SimSstLine &load : loads)
        passes.push_back({"uncalibrated", 3, load, false});
    passes.push_back({"open", 4, {Open, 0}, true});
    passes.push_back({"short", 5, {0, 0}, true});
    passes.push_back({"load", 6, {600, 0}, true});
    for (const SimSstLine &load : loads)
        passes.push_back({"z", 3, load, true});

    const QString path = qEnvironmentVariable("R9_SST_IMPEDANCE_DUMP");
    QFile file(path);
    if (!path.isEmpty()) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    }
    QTextStream out(&file);
    out.setRealNumberPrecision(12);
    SimSstMeter meter;
    double noise = 0;
    sim->WithApplication([&](SimDspApplication &app) {
        meter = app.Selective().Meter();
        noise = app.Selective().LineNoise();
    });
    out << "meter " << meter.shuntOhms << ' ' << meter.shuntFarads << ' ' << meter.leadOhms << ' ' << meter.leadHenries
        << ' ' << meter.pathBow << ' ' << noise << '\n';
    TDeviceSettings &s = WritableDeviceSettings();
    MirvakBlock &m = s.Mirvak;
    // Without the numeric check the run is a smoke test of its first set-up: the table's time is spent
    // where its readings are checked.
    const std::size_t setups = path.isEmpty() ? 1 : std::size(ImpedanceSetups);
    for (const ImpedanceSetup &setup : std::span(ImpedanceSetups, setups)) {
        // A maximum frequency above 1100 kHz takes no generator above 135 Ohm: the impedances follow it.
        s.GenImpedance = s.MeterImpedance = 135;
        form.SetFrequencyPanel(setup.maxFrequency);
        ASSERT_TRUE(form.ApplySampleRate(false)) << setup.name;
        s.ConnectionType = setup.connectionType;
        s.GenImpedance = s.MeterImpedance = setup.ohms;
        s.GenLowImpedance = 0;
        s.MeterHighImpedance = 0;
        s.MaxLevelIndex = setup.maxLevelIndex;
        s.AutoMaxLevel = 0;
        m.LoadOhm = 600;
        m.SinLevel = setup.level;
        ResetMirvakCalibration();
        out << "setup " << setup.name << ' ' << s.ConnectionType << ' ' << s.SampleRate << ' ' << s.GenImpedance << ' '
            << m.SinLevel << ' ' << s.MaxLevelIndex << '\n';
        for (const Pass &pass : passes) {
            const bool fast = s.SampleRate > 2600;
            const std::vector<float> &plan =
                pass.wholeBand ? (fast ? wholeBand5120 : wholeBand2560) : (fast ? lowBand5120 : voiceBand2560);
            m.SetCount = 0;
            for (float f : plan)
                m.Set[m.SetCount++] = {f, 1};
            sim->WithApplication([&](SimDspApplication &app) { app.SetSelectiveLine(pass.line); });
            m.SubMode = int8_t(pass.subMode);
            ASSERT_NO_FATAL_FAILURE(RunOnePass()) << setup.name << ' ' << pass.name;
            const TMirvakWorkArrays &w = MirvakWorkArrays;
            ASSERT_EQ(w.PointCount, int(plan.size())) << setup.name << ' ' << pass.name;
            double source = 0;
            std::vector<SimSstWindow> windows;
            int clipped = 0;
            sim->WithApplication([&](SimDspApplication &app) {
                const std::vector<SimSstWindow> &all = app.Selective().Windows();
                source = all.back().sourceOhms;
                windows.assign(all.end() - std::min<std::ptrdiff_t>(w.PointCount, std::ssize(all)), all.end());
                EXPECT_TRUE(app.Violations().empty());
            });
            ASSERT_EQ(std::ssize(windows), w.PointCount) << setup.name << ' ' << pass.name;
            for (const TSstBufferedItem &item : form.BufferedSstItems())
                clipped = std::max<int>(clipped, item.ErrorCount);
            EXPECT_EQ(clipped, 0) << setup.name << ' ' << pass.name << ": the tone clipped the converter";
            out << "pass " << pass.name << ' ' << pass.subMode << ' ' << pass.line.ohms << ' ' << pass.line.farads
                << ' ' << int(pass.line.series) << ' ' << source << ' ' << GenRangeStep << '\n';
            for (int j = 0; j < w.PointCount; ++j) {
                const std::size_t i = std::size_t(j);
                out << "point " << w.PointFreq[i] << ' ' << w.R[i] << ' ' << w.X[i] << ' ' << w.ZMod[i] << ' ' << w.C[i]
                    << ' ' << windows[i].tonePeak << ' ' << windows[i].length << '\n';
            }
            for (const auto &[x, y] : Shown(Graph(26)))
                out << "curve " << x << ' ' << y << '\n';
            out << "calibration " << MirvakCalOpenValid << ' ' << MirvakCalShortValid << ' ' << MirvakCalLoadValid
                << ' ' << MirvakLeadsCapacitance << ' ' << MirvakLeadsResistance << ' ' << MirvakLeadsInductance
                << '\n';
        }
        EXPECT_EQ(MirvakCalOpenValid, 1) << setup.name;
        EXPECT_EQ(MirvakCalShortValid, 1) << setup.name;
        EXPECT_EQ(MirvakCalLoadValid, 1) << setup.name;
    }
    out.flush();
    SaveScreenshot(Graph(26), QStringLiteral("selective_impedance_graph26"));
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_TRUE(messages.empty());
}

// The leads' calibration as the impedance meter holds it: flags, the leads' values and the arrays.
struct TSelectiveCalibration {
    int32_t open, shorted, load;
    float capacitance, resistance, inductance;
    std::vector<float> openRe, openIm, loadRe, loadIm;
    bool operator==(const TSelectiveCalibration &) const = default;
};

TSelectiveCalibration HeldCalibration() {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    return {MirvakCalOpenValid,    MirvakCalShortValid,
            MirvakCalLoadValid,    MirvakLeadsCapacitance,
            MirvakLeadsResistance, MirvakLeadsInductance,
            w.CalOpenRe,           w.CalOpenIm,
            w.CalLoadRe,           w.CalLoadIm};
}

constexpr double OpenEnds = std::numeric_limits<double>::infinity();

class SelectiveCalibrationTest : public SelectiveRunTest {
protected:
    // The impedance set-up on connection type 3 with the given plan, the instrument started, nothing
    // calibrated.
    TMainForm &OpenImpedance(std::initializer_list<float> plan) {
        TMainForm &form = OpenAfc();
        MirvakBlock &m = ImpedanceOn135Ohm();
        m.SetCount = 0;
        for (float f : plan)
            m.Set[m.SetCount++] = {f, 1};
        ResetMirvakCalibration();
        StartInstrument(form);
        return form;
    }

    // One pass of a sub-mode with the lead ends on a line; what it told is in `messages`.
    void Pass(int subMode, SimSstLine line) {
        sim->WithApplication([&](SimDspApplication &app) { app.SetSelectiveLine(line); });
        WritableDeviceSettings().Mirvak.SubMode = int8_t(subMode);
        messages.clear();
        ASSERT_NO_FATAL_FAILURE(BeginRun());
        ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; }, 120))
            << "run state " << ValueOf(DeviceSettings->Mirvak.RunState);
    }

    // The status bar's panel 3 as the main window's timer shows it.
    static QString Panel3(TMainForm &form) {
        form.Timer1Timer();
        return form.StatusBar2->PanelText(3);
    }
};

// Each calibration run on an end it does not calibrate (the open one on shorted ends or a 600 Ohm load,
// the short one on open ends or 600 Ohm, the known-load one of 600 Ohm on open or shorted ends or on
// 150 Ohm) is refused at its pass's end: told what to connect, and the calibration made before on the
// right ends stays as it was, flags, leads' values and arrays; a 600 Ohm load still reads 600 Ohm. So is
// a short whose leads read below zero ohms (a load of -1.6 Ohm in series with the leads stands for it).
TEST_F(SelectiveCalibrationTest, ACalibrationOnTheWrongEndIsRefusedAndTheEarlierOneKept) {
    TMainForm &form = OpenImpedance({0.3f, 1.02f, 10.0f, 300.0f, 600.0f});
    ASSERT_NO_FATAL_FAILURE(Pass(4, {OpenEnds, 0}));
    ASSERT_NO_FATAL_FAILURE(Pass(5, {0, 0}));
    ASSERT_NO_FATAL_FAILURE(Pass(6, {600, 0}));
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    const TSelectiveCalibration earlier = HeldCalibration();
    ASSERT_EQ(earlier.open + earlier.shorted + earlier.load, 3);

    const struct {
        int subMode;
        SimSstLine line;
        const char *told;
    } cases[] = {
        {4, {0, 0}, "Разомкните концы"},  {4, {600, 0}, "Разомкните концы"},     {5, {OpenEnds, 0}, "Замкните концы"},
        {5, {600, 0}, "Замкните концы"},  {6, {OpenEnds, 0}, "нагрузку 600 Ом"}, {6, {0, 0}, "нагрузку 600 Ом"},
        {6, {150, 0}, "нагрузку 600 Ом"}, {5, {-1.6, 0, true}, "отрицательным"},
    };
    for (const auto &c : cases) {
        const std::string what = std::to_string(c.subMode) + " on " + std::to_string(c.line.ohms) + " Ohm";
        ASSERT_NO_FATAL_FAILURE(Pass(c.subMode, c.line)) << what;
        ASSERT_EQ(messages.size(), 1u) << what;
        EXPECT_TRUE(messages[0].text.contains(QString::fromUtf8(c.told)))
            << what << ": " << messages[0].text.toStdString();
        EXPECT_TRUE(HeldCalibration() == earlier) << what;
        EXPECT_EQ(Panel3(form), QStringLiteral("Измеритель импеданса откалиброван")) << what;
    }
    ASSERT_NO_FATAL_FAILURE(Pass(3, {600, 0}));
    EXPECT_TRUE(messages.empty());
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    ASSERT_EQ(w.PointCount, 5);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(w.R[i], 600, 3) << w.PointFreq[i];
        EXPECT_NEAR(w.X[i], 0, 3) << w.PointFreq[i];
    }
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

// Over a plan of the voice band alone (every point below 0.04 of the 2560 kHz sample rate, 102.4 kHz) the
// short calibration measures no lead resistance and the open one no stray capacitance: neither is
// marked done, each tells which frequencies to add, and the status bar keeps "not calibrated".
TEST_F(SelectiveCalibrationTest, ACalibrationOverTheVoiceBandIsNotMarkedDone) {
    TMainForm &form = OpenImpedance({0.3f, 1.02f, 3.4f});
    const QString notCalibrated = QStringLiteral("Измеритель импеданса не калиброван в ХХ и КЗ");
    for (const auto &[subMode, line] : {std::pair{5, SimSstLine{0, 0}}, std::pair{4, SimSstLine{OpenEnds, 0}}}) {
        ASSERT_NO_FATAL_FAILURE(Pass(subMode, line)) << subMode;
        ASSERT_EQ(messages.size(), 1u) << subMode;
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("выше 102.4 кГц"))) << messages[0].text.toStdString();
        EXPECT_EQ(MirvakCalOpenValid, 0);
        EXPECT_EQ(MirvakCalShortValid, 0);
        EXPECT_EQ(Panel3(form), notCalibrated) << subMode;
    }
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

// What the status bar shows of the impedance meter, text and colour, through its calibrations: nothing
// calibrated; each calibration while it runs; the open one done; both done, which another load on the
// ends keeps (it reads its own value). Then a tone of +5 dBm on the most sensitive input range the meter
// allows clips the converter: the status bar tells the overload in red, the pass ends told once (its end
// item handed over twice), and no point of the plan reads an impedance.
TEST_F(SelectiveCalibrationTest, TheStatusBarFollowsTheCalibrationsAndTellsAnOverload) {
    TMainForm &form = OpenImpedance({1.02f, 10.0f, 300.0f, 600.0f});
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {26}));
    const auto look = [&form](const QString &text) { return form.Panel3Style(text, 0).background; };
    ASSERT_NO_FATAL_FAILURE(Pass(3, {600, 0}));
    const QString none = QStringLiteral("Измеритель импеданса не калиброван в ХХ и КЗ");
    EXPECT_EQ(Panel3(form), none);
    EXPECT_EQ(look(none), QColor(Qt::yellow));

    const struct {
        int subMode;
        SimSstLine line;
        const char *running, *after;
        Qt::GlobalColor afterColour;
    } steps[] = {
        {4,
         {OpenEnds, 0},
         "Автокалибровка измерителя импеданса в режиме ХХ",
         "Измеритель импеданса не калиброван в КЗ",
         Qt::yellow},
        {5, {0, 0}, "Автокалибровка измерителя импеданса в режиме КЗ", "Измеритель импеданса откалиброван", Qt::green},
    };
    for (const auto &step : steps) {
        sim->WithApplication([&](SimDspApplication &app) { app.SetSelectiveLine(step.line); });
        WritableDeviceSettings().Mirvak.SubMode = int8_t(step.subMode);
        ASSERT_NO_FATAL_FAILURE(BeginRun());
        const QString running = Panel3(form);
        EXPECT_EQ(running, QString::fromUtf8(step.running));
        EXPECT_EQ(look(running), QColor(Qt::magenta));
        ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; }, 120));
        EXPECT_TRUE(messages.empty());
        const QString after = Panel3(form);
        EXPECT_EQ(after, QString::fromUtf8(step.after));
        EXPECT_EQ(look(after), QColor(step.afterColour));
    }
    ASSERT_NO_FATAL_FAILURE(Pass(3, {150, 0}));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Panel3(form), QStringLiteral("Измеритель импеданса откалиброван"));
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    ASSERT_EQ(w.PointCount, 4);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(w.ZMod[i], 150, 1.5) << w.PointFreq[i];
    SaveScreenshot(form, QStringLiteral("selective_impedance_calibrated"));

    ASSERT_EQ(DeviceSettings->MaxLevelIndex, 2) << "the most sensitive input range the impedance meter allows";
    WritableDeviceSettings().Mirvak.SinLevel = 5;
    // The pass's end item reaches the program twice: the pass ends once, and is told once.
    ASSERT_NE(DspIo, nullptr);
    DspIo->OnSstRez = [original = DspIo->OnSstRez](TDspIo9 *io, double re, double im, uint32_t f, uint32_t t,
                                                   int16_t ovr, int16_t end) {
        original(io, re, im, f, t, ovr, end);
        if (end != 0)
            original(io, re, im, f, t, ovr, end);
    };
    ASSERT_NO_FATAL_FAILURE(Pass(3, {600, 0}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Перегрузка измерительного входа по уровню")));
    const QString overload = Panel3(form);
    EXPECT_EQ(overload, QStringLiteral("Перегрузка измерительного входа по уровню"));
    EXPECT_EQ(look(overload), QColor(Qt::red));
    // Where the tone did not clip, the reading is the load's.
    EXPECT_LT(w.PointCount, 4);
    const auto shown = Shown(Graph(26));
    ASSERT_EQ(shown.size(), std::size_t(w.PointCount));
    for (const auto &[f, z] : shown)
        EXPECT_NEAR(z, 600, 6) << f << " kHz: a clipped point reads an impedance";
    SaveScreenshot(form, QStringLiteral("selective_impedance_overload"));
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

// What the meter summaries show against the state in force: the main window's meter summary (impedance, the kind
// last recognised, the input range's top level, the band, the averaging), the settings window's maximum level for the
// range in force, and the Мирвак page's copies of the level, the AFC reference and the averaging.
void ExpectMeterSummaries(const TMainForm &form, const TMirvakPage &page, const TMeterPage &meter, const char *road) {
    const TDeviceSettings &s = *DeviceSettings;
    const QStringList parts = form.ToolButton20->text().split(QLatin1Char('\\'));
    ASSERT_EQ(parts.size(), 5) << road << ": " << form.ToolButton20->text().toStdString();
    const auto number = [](const QString &text) { return text.section(QLatin1Char(' '), 0, 0).toDouble(); };
    EXPECT_NEAR(number(parts[0]), s.MeterImpedance, 0.01) << road << ": " << parts[0].toStdString();
    EXPECT_EQ(parts[0].endsWith(QStringLiteral("(выс.)")), s.MeterHighImpedance != 0) << road;
    static const std::map<int32_t, const char *> kinds = {{1, "SIN"}, {2, "SIN2"},   {3, "МЧС"}, {4, "ПСС"},
                                                          {5, "ШУМ"}, {6, "Мирвак"}, {7, "SYNC"}};
    // A block that recognised no kind (one that settles after a switch) leaves the kind recognised before shown.
    if (const auto kind = kinds.find(SignalKind); kind != kinds.end())
        EXPECT_EQ(parts[1], QString::fromUtf8(kind->second)) << road << ": kind " << SignalKind;
    const QString level = meter.CB_Lmax_dBm->itemText(s.MaxLevelIndex);
    EXPECT_EQ(number(parts[2]), level.toDouble()) << road << ": " << parts[2].toStdString();
    EXPECT_EQ(page.Edit_Mirvak_Lmax->text(), level) << road;
    const QString band = parts[3].section(QLatin1Char(' '), 0, 0);
    EXPECT_NEAR(band.section(QLatin1Char('-'), 0, 0).toDouble(), s.BandF0, 0.001) << road << ": " << band.toStdString();
    EXPECT_NEAR(band.section(QLatin1Char('-'), 1, 1).toDouble(), s.BandF1, 0.001) << road << ": " << band.toStdString();
    const QString averaging = QStringLiteral("%1:%2")
                                  .arg(s.AveragingInterval / 60, 2, 10, QLatin1Char('0'))
                                  .arg(s.AveragingInterval % 60, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(parts[4], averaging) << road;
    EXPECT_EQ(page.Edit_Mirvak_Tavr->text(), averaging) << road;
    const char *const afc[] = {"Минимального затухания", "Опорного уровня", "Затухания на опорной частоте"};
    EXPECT_EQ(page.Edit_Mirvak_AFC->text(), QString::fromUtf8(afc[s.AfcRef < 0 ? 1 : s.AfcRef == 0 ? 0 : 2])) << road;
}

// What the Мирвак page, the status bar's panel 3 and the meter summaries show after every road of the main window
// that makes, ends or changes a calibration or the meter's settings: the page's ХХ, КЗ and known-load colours (lime
// valid, yellow due), the panel's text with its colour, which tell the meter that measures, in the state it is in now,
// and the meter summaries, which tell the settings in force. A calibration on its ends; a pairing that lays other
// settings, and its break; the page's Стоп (the next start repeats the sub-mode's calibration); a change of sub-mode;
// a band changed and set back; the MTTS generator started, whose own meter the panel then tells; the main window's
// Стоп, which ends every calibration and the link, so that the panel tells no meter; the meter's settings applied
// while no link is open; a playback of what was recorded and its end; a load of the configuration the Стоп saved;
// Start and a Z pass, which find nothing calibrated.
TEST_F(SelectiveCalibrationTest, ThePageAndTheStatusBarShowTheCalibrationsAfterEveryRoad) {
    WindowFactories.SetDev = installed.SetDev;
    std::vector<TSaveDialogRequest> saveRequests;
    std::vector<QString> saveAnswers;
    QString openAnswer;
    SetChartDialogs({AnswerSaveDialogs(saveRequests, saveAnswers), {}, {}});
    SetFileChoiceHandler([&openAnswer](const TFileChoice &) { return openAnswer; });
    const std::shared_ptr<void> dialogsBack(nullptr, [](void *) {
        SetFileChoiceHandler({});
        SetChartDialogs({});
        if (PlayForm)
            delete PlayForm.data();
        PlaybackOn = false;
    });
    TMainForm &form = OpenImpedance({1.02f, 10.0f, 300.0f, 600.0f});
    TForm_SetDev *window = OpenSettingsWindow(form, QStringLiteral("N_Gen"));
    ASSERT_NE(window, nullptr);
    window->PageControl1->setCurrentWidget(window->TabSheet_Mirvak);
    auto *page = dynamic_cast<TMirvakPage *>(window->MirvakPage);
    ASSERT_NE(page, nullptr);
    TMeterPage &meter = *window->MeterPage;
    const QColor lime(0, 255, 0), yellow(255, 255, 0);
    const auto look = [&](const QWidget *w) -> std::string {
        if (!w->autoFillBackground())
            return "face";
        const QColor c = w->palette().color(QPalette::Window);
        return c == lime ? "lime" : c == yellow ? "yellow" : c.name().toStdString();
    };
    // The colour of each state of an impedance meter's text, as the status bar's table has it, and of the text a
    // peer's remote control puts in its place.
    constexpr int UnderPeer = 100;
    const auto colourOf = [](int state) -> QColor {
        switch (state) {
        case 0:
            return Qt::green;
        case 2:
        case 4:
            return Qt::magenta;
        case -1:
            return Qt::red;
        case UnderPeer:
            return Qt::cyan;
        default:
            return Qt::yellow;
        }
    };
    const auto band = [page](double kHz) {
        page->Edit_Mirvak_B->SetValue(kHz);
        page->Edit_Mirvak_BExit();
    };
    const auto stopOnThePage = [page] {
        page->Btn_Mirvak_Stop->click();
        ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 0; }, 60));
    };
    // A peer pairs and lays its record with another generator reference (every calibration is due under it) and
    // another averaging, as the peer's meter settings come; its break puts the user's back.
    const auto pairing = [] {
        CallPeer(RemoteLinkPeers().PeerTakesOver);
        TDeviceSettings &s = WritableDeviceSettings();
        s.GenRef += 3;
        s.AveragingInterval = 42;
        s.ConnectState = s.PeerConnectState = 1;
        const uint8_t meterSettings[] = {PrgMeterSettings};
        RunProgram(meterSettings, 1, {});
    };
    // The break is told for a while; what the panel tells after it is the meter's state.
    const auto pairingBroken = [&form] {
        const uint8_t broken[] = {PrgBreak};
        RunProgram(broken, 1, {});
        const QString told = QStringLiteral("Соединение прервано!");
        ASSERT_EQ(form.StatusBar2->PanelText(3), told);
        ASSERT_TRUE(WaitUntil([&] { return form.StatusBar2->PanelText(3) != told; }, 60));
    };
    const QString recording = dir.path(QStringLiteral("Data/calibrations.idx"));
    const auto playback = [&] {
        openAnswer = recording;
        ASSERT_NE(PlayedToItsEnd(form), nullptr)
            << "the recording the Стоп saved: " << saveRequests.size() << " saves asked";
    };
    // The playback window asks whether the session ends, as the measurement's Стоп does; yes.
    const auto playbackEnded = [&] {
        form.Button_PlayData->click();
        ASSERT_TRUE(WaitUntil([] { return PlayForm.isNull(); }, 30));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QStringLiteral("Вы хотите завершить сеанс работы?"));
        messages.clear();
    };
    const auto averagingApplied = [&meter] {
        meter.CSpinButton1Up->click();
        meter.Button_SetParam->click();
    };
    const auto loaded = [&] {
        openAnswer = dir.path(QStringLiteral("Config/default1.cfg"));
        ASSERT_TRUE(QFileInfo::exists(openAnswer));
        form.N_LoadConfigClick();
    };
    const double first = page->Edit_Mirvak_B->GetValue();
    std::vector<int32_t> kinds;
    const char *const none = "";
    const char *const mtts = "MTTS";
    const char *const underPeer = "Комплекс под удаленным управлением";
    const struct {
        const char *road;
        std::function<void()> take;
        const char *open, *shorted, *load;
        const char *told; // panel 3's text; "MTTS": the MTTS meter's text of its state
        int state;        // the state whose colour the panel shows
    } rows[] = {
        {"ХХ calibrated on open ends",
         [&] {
             Pass(4, {OpenEnds, 0});
         },
         "lime", "yellow", "yellow", "Измеритель импеданса не калиброван в КЗ", 3},
        {"a pairing that lays the peer's settings", pairing, "yellow", "yellow", "yellow", underPeer, UnderPeer},
        {"the pairing broken by the peer", pairingBroken, "lime", "yellow", "yellow",
         "Измеритель импеданса не калиброван в КЗ", 3},
        {"КЗ calibrated on shorted ends",
         [&] {
             Pass(5, {0, 0});
         },
         "lime", "lime", "yellow", "Измеритель импеданса откалиброван", 0},
        {"the page's Стоп in КЗ, which a start would repeat", stopOnThePage, "lime", "yellow", "yellow",
         "Измеритель импеданса откалиброван", 0},
        {"Z chosen on the page", [page] { page->RB_ZClick(); }, "lime", "lime", "yellow",
         "Измеритель импеданса откалиброван", 0},
        {"the band changed", [&] { band(first * 2); }, "yellow", "yellow", "yellow",
         "Измеритель импеданса не калиброван в ХХ и КЗ", 1},
        {"the band set back", [&] { band(first); }, "lime", "lime", "yellow", "Измеритель импеданса откалиброван", 0},
        {"a Z pass on 600 Ohm",
         [&] {
             Pass(3, {600, 0});
         },
         "lime", "lime", "yellow", "Измеритель импеданса откалиброван", 0},
        // The pass is over and its run not stopped: the generator's start ends it and leaves its program.
        {"the MTTS generator started",
         [&] {
             window->Edit_MTTS_L->SetValue(-20); // well inside the input range: no overload to tell
             window->Button_MTTSClick(window->Button_MTTS);
             ASSERT_EQ(ValueOf(DeviceSettings->Mirvak.RunState), 0);
             ASSERT_EQ(MirvakFirmware, 0) << "the ordinary program measures the multitone";
             ASSERT_NE(DspIo, nullptr);
             WatchKinds(kinds);
             ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 3; }, 60));
             ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mtts.State == 2; }, 60));
         },
         "lime", "lime", "yellow", mtts, 0},
        {"the main window's Стоп", [&] { ASSERT_TRUE(form.StopMeasurement(QString(), false)); }, "yellow", "yellow",
         "yellow", none, -2},
        {"Start and a Z pass",
         [&] {
             WritableDeviceSettings().Mtts.State = 0;
             StartInstrument(form);
             Pass(3, {600, 0});
         },
         "yellow", "yellow", "yellow", "Измеритель импеданса не калиброван в ХХ и КЗ", 1},
        {"ХХ calibrated again, recorded",
         [&] {
             form.Button_SaveData->click();
             ASSERT_TRUE(RecordingOn);
             Pass(4, {OpenEnds, 0});
         },
         "lime", "yellow", "yellow", "Измеритель импеданса не калиброван в КЗ", 3},
        {"the main window's Стоп, the recording saved",
         [&] {
             saveAnswers = {recording};
             ASSERT_TRUE(form.StopMeasurement(QString(), false));
         },
         "yellow", "yellow", "yellow", none, -2},
        {"the averaging applied on the meter page with no link open", averagingApplied, "yellow", "yellow", "yellow",
         none, -2},
        {"the recording played back, which shows what it holds valid", playback, "lime", "yellow", "yellow", none, -2},
        {"the playback's end", playbackEnded, "yellow", "yellow", "yellow", none, -2},
        {"a load of the configuration the Стоп saved", loaded, "yellow", "yellow", "yellow", none, -2},
    };
    for (const auto &row : rows) {
        ASSERT_NO_FATAL_FAILURE(row.take()) << row.road;
        if (DspIo)
            form.Timer1Timer();
        EXPECT_EQ(look(page->RB_Z_HH), row.open) << row.road;
        EXPECT_EQ(look(page->RB_Z_KZ), row.shorted) << row.road;
        EXPECT_EQ(look(page->Edit_Mirvak_Z_Ohm), row.load) << row.road;
        const QString text = form.StatusBar2->PanelText(3);
        const bool byMtts = std::string_view(row.told) == mtts;
        const int state = byMtts ? ImpedanceStateShown() : row.state;
        if (byMtts)
            EXPECT_TRUE(text.contains(QStringLiteral("импеданс"))) << row.road << ": " << text.toStdString();
        else
            EXPECT_EQ(text.trimmed(), QString::fromUtf8(row.told)) << row.road; // the remote text blinks by a blank
        if (!text.isEmpty())
            EXPECT_EQ(form.Panel3Style(text, 0).background, colourOf(state)) << row.road << ": state " << state;
        ExpectMeterSummaries(form, *page, meter, row.road);
        EXPECT_TRUE(messages.empty()) << row.road << ": " << messages[0].text.toStdString();
        messages.clear();
        if (std::string_view(row.road) == "the band changed" || std::string_view(row.road) == "a Z pass on 600 Ohm") {
            const QString name = QStringLiteral("selective_calibrations_") + (row.state == 0 ? "held" : "due");
            SaveScreenshot(form, name);
            const QSize size = form.size();
            form.resize(1024, 768);
            SaveScreenshot(form, name + QStringLiteral("_1024x768"));
            form.resize(size);
        }
    }
}

// The protocol of a calibrated Z pass on 150 Ohm files the impedance curve the graph window shows: the
// data page's table of |Z| holds every point of the window, frequency and value, as the page writes
// numbers.
TEST_F(SelectiveCalibrationTest, TheProtocolFilesTheImpedanceTheGraphShows) {
    TMainForm &form = OpenImpedance({1.02f, 10.0f, 300.0f, 600.0f});
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {26}));
    const ParameterTable selective = ParameterTableOf(6);
    ParamDescriptor *zRow = std::find_if(selective.Rows, selective.Rows + selective.RowCount,
                                         [](const ParamDescriptor &row) { return row.GraphKind == 26; });
    ASSERT_NE(zRow, selective.Rows + selective.RowCount);
    ASSERT_NO_FATAL_FAILURE(Pass(4, {OpenEnds, 0}));
    ASSERT_NO_FATAL_FAILURE(Pass(5, {0, 0}));
    ASSERT_NO_FATAL_FAILURE(Pass(3, {150, 0}));
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    const auto shown = Shown(Graph(26));
    ASSERT_EQ(shown.size(), 4u);

    const ParamSettings before = zRow->Settings;
    WritableRowSettings(*zRow).Analyse = 1;
    WritableRowSettings(*zRow).Protocol = 1;
    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn1->click(); };
    form.Button_Protocol->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    const QString folder = dir.path(QStringLiteral("Протоколы/"));
    StopAndFileProtocolInto(form, folder);
    WritableRowSettings(*zRow) = before;
    const QString page = FiledDataPage(folder);
    ASSERT_FALSE(page.isEmpty()) << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
    const auto filed = FiledCurve(page, QStringLiteral("Мирвак: Z"));
    ASSERT_EQ(filed.size(), shown.size()) << "the table of |Z| holds the points the graph shows";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(filed[i].first, shown[i].first, 1e-3 * shown[i].first) << i;
        EXPECT_NEAR(filed[i].second, shown[i].second, 1e-3 * shown[i].second) << shown[i].first << " kHz";
    }
}

// Start once more after a one-pass run is over: the run is stopped again and the new pass set up at once,
// so that the instrument's first items follow closely on the acknowledgement of the block size 0 and on
// the stop report of the run before. Each new pass measures every point of the plan, time after time.
TEST_F(SelectiveRunTest, StartAfterAFinishedPassMeasuresEveryPoint) {
    TMainForm &form = OpenAfc();
    MirvakBlock &m = ImpedanceOn135Ohm();
    m.SubMode = 3;
    ResetMirvakCalibration();
    ASSERT_NO_FATAL_FAILURE(StartInstrument(form));
    for (int pass = 0; pass < 16; ++pass) {
        ASSERT_NO_FATAL_FAILURE(RunOnePass()) << "pass " << pass;
        ASSERT_EQ(MirvakWorkArrays.PointCount, int(std::size(Plan))) << "pass " << pass;
    }
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_TRUE(messages.empty());
}

// A run of one pass whose end item the link loses (the instrument told only that results went): no item comes
// after it, and past its deadline the run ends as the page's Stop ends it, the instrument stopped, its page free
// again; the status bar and the protocol tell it once. The next run, whose end item comes, ends as ever.
TEST_F(SelectiveRunTest, ARunWhoseEndItemNeverComesEndsByItsDeadlineTold) {
    TMainForm &form = OpenAfc();
    ASSERT_NO_FATAL_FAILURE(StartInstrument(form));
    SimSstFaults faults;
    faults.endLost = {true, -1, 1};
    sim->WithApplication([&faults](SimDspApplication &app) { app.SetSelectiveFaults(faults); });
    NewlyToldInProtocol();
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    const QString told = QStringLiteral("Нет результатов селективного измерения %1 с: прогон остановлен")
                             .arg((MirvakItemDeadlineMs() + 999) / 1000);
    ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 0; }, 60 + MirvakItemDeadlineMs() / 1000.0))
        << "the run never ended; run state " << ValueOf(DeviceSettings->Mirvak.RunState);
    EXPECT_EQ(ValueOf(DeviceSettings->Mirvak.RunActive), 0);
    EXPECT_EQ(MirvakWorkArrays.PointCount, int(std::size(Plan))) << "the pass's points stay shown";
    form.Timer1Timer();
    EXPECT_EQ(form.StatusBar2->PanelText(3), told);
    EXPECT_EQ(NewlyToldInProtocol(), QStringList{told});
    EXPECT_TRUE(WaitUntil([this] {
        bool running = true;
        sim->WithApplication([&running](SimDspApplication &app) { running = app.Selective().Running(); });
        return !running;
    })) << "the instrument still measures";
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    SaveScreenshot(form, QStringLiteral("selective_run_deadline"));
    sim->WithApplication([](SimDspApplication &app) { app.SetSelectiveFaults({}); });
    ASSERT_NO_FATAL_FAILURE(RunOnePass());
    EXPECT_EQ(NewlyToldInProtocol(), QStringList());
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

// What a continuous run showed at the end of each of its passes, beside what the link handed over.
struct TPassSeen {
    std::map<double, double> shown; // the level graph's measured bins, kHz -> dBm0
    std::vector<double> curve;      // the frequencies the sub-mode's curve shows (AFC, Z)
    std::set<double> delivered;     // the plan points whose every item reached the program in the pass
    int runState = 0;
    QString told;          // the status bar's text
    QString toldAtBegin;   // the status bar's text once the main window's tick followed the pass's first item
    float level = 0;       // the selective level result
    std::size_t boxes = 0; // the boxes shown so far in the run
    std::map<QString, QByteArray> traces; // the trace files in the mask folder, by name
    QStringList toldInProtocol;           // the texts of the entries the pass's end added to the protocol
};

// What the link does to a pass's items on their way to the program: the items of one plan point lost (its
// place; none where negative), or every item of the pass, each told by the link's mark of lost results;
// every item clipped by the converter; the pass's end item handed over twice.
struct TPassFault {
    int lostPoint = -1;
    bool allLost = false;
    bool clipped = false;
    bool endTwice = false;
};

std::vector<TPassFault> PointsLost(const std::vector<int> &lost) {
    std::vector<TPassFault> faults;
    for (int place : lost)
        faults.push_back({place});
    return faults;
}

// Every odd pass's items reach the program this many dB up. A level the window shows in a pass then tells
// which pass's items it was measured from: two passes' own measurements of a point may agree to the last bit
// of a float (the line's noise moves an AFC level by some 0.002 dB, a float's step there is 0.000002 dB),
// and the line's noise moves a monitoring level by some 10 dB, far less than the mark.
constexpr double PassMarkDb = 40;

// The step from pass k - 1's level at a point to pass k's that the mark puts in.
double PassMarkStep(std::size_t k) {
    return k % 2 ? PassMarkDb : -PassMarkDb;
}

class ContinuousRunTest : public SelectiveRunTest {
protected:
    bool lossShown = false; // the main window's screenshot with the status bar telling a loss was taken
    // The plan point (kHz) an item's frequency belongs to: the nearest one, within two bands.
    static double PlanPointOf(uint32_t code, const std::vector<float> &plan) {
        const double f = code / 4294967296.0 * DeviceSettings->SampleRate;
        for (float p : plan)
            if (std::fabs(f - p) < 2.5 * DeviceSettings->Mirvak.B)
                return p;
        return -1;
    }

    static std::map<QString, QByteArray> Traces() {
        const QDir masks(ProgramDir() + QStringLiteral("Masks"));
        std::map<QString, QByteArray> traces;
        for (const QString &name : masks.entryList({QStringLiteral("*_след*")}, QDir::Files)) {
            QFile file(masks.filePath(name));
            traces[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }
        return traces;
    }

    // The run's passes as the link hands their items over, each odd pass's marked (PassMarkDb), with the
    // run's options: at each pass end the windows are read. What the link does to pass k is faults[k].
    std::vector<TPassSeen> RunPasses(TMainForm &form, int subMode, const std::vector<float> &plan, int passes,
                                     int curveKind, std::vector<TPassFault> faults = {},
                                     int32_t options = MirvakContinuous) {
        MirvakBlock &m = WritableDeviceSettings().Mirvak;
        m.SetCount = 0;
        for (float f : plan)
            m.Set[m.SetCount++] = {f, 1};
        m.SubMode = int8_t(subMode);
        m.Options = options;
        const int itemsPerPoint = subMode == 0 ? 3 : subMode == 2 ? 5 : 1;
        std::vector<TPassSeen> seen;
        std::map<double, int> items;
        QString toldAtBegin;
        EXPECT_NO_FATAL_FAILURE(BeginRun());
        if (::testing::Test::HasFatalFailure() || !DspIo)
            return seen;
        NewlyToldInProtocol();
        auto original = DspIo->OnSstRez;
        DspIo->OnSstRez = [&, original](TDspIo9 *io, double re, double im, uint32_t f, uint32_t t, int16_t ovr,
                                        int16_t end) {
            const std::size_t k = seen.size();
            const TPassFault fault = k < faults.size() ? faults[k] : TPassFault{};
            const bool first = items.empty() && end == 0;
            const auto lostHere = [&](double point) {
                return fault.allLost || (fault.lostPoint >= 0 && point == plan[std::size_t(fault.lostPoint)]);
            };
            const double point = PlanPointOf(f, plan);
            if (end == 0 && lostHere(point)) {
                if (items[point]++ == 0)
                    io->OnSstLost(io);
                return;
            }
            if (end == 0)
                ++items[point];
            const double mark = k % 2 ? std::pow(10.0, PassMarkDb / 20) : 1;
            const int16_t clipped = fault.clipped ? int16_t(std::max<int>(ovr, 1)) : ovr;
            original(io, re * mark, im * mark, f, t, clipped, end);
            if (first) {
                form.Timer1Timer();
                toldAtBegin = form.StatusBar2->PanelText(3);
            }
            if (end == 0 || int(seen.size()) >= passes)
                return;
            if (fault.endTwice)
                original(io, re, im, f, t, clipped, end);
            TPassSeen pass;
            for (const auto &[point, count] : items)
                if (point > 0 && count == itemsPerPoint && !lostHere(point))
                    pass.delivered.insert(point);
            pass.told = form.StatusBar2->PanelText(3);
            pass.toldAtBegin = std::exchange(toldAtBegin, QString());
            if (fault.lostPoint >= 0 && !std::exchange(lossShown, true))
                SaveScreenshot(form, QStringLiteral("selective_pass_points_lost"));
            items.clear();
            for (const auto &[x, y] : Measured(Graph(21)))
                pass.shown[x] = y;
            if (curveKind > 0)
                for (const auto &[x, y] : Shown(Graph(curveKind)))
                    pass.curve.push_back(x);
            pass.runState = DeviceSettings->Mirvak.RunState;
            pass.level = ResultValue(SlotMirvakLevel);
            pass.boxes = messages.size();
            pass.traces = Traces();
            pass.toldInProtocol = NewlyToldInProtocol();
            seen.push_back(pass);
        };
        EXPECT_TRUE(WaitUntil([&] { return int(seen.size()) >= passes; }, 300 + passes * 3))
            << "sub-mode " << subMode << ": " << seen.size() << " passes";
        // The run goes on until the caller stops it, and the hook's state ends here.
        if (DspIo)
            DspIo->OnSstRez = original;
        return seen;
    }
};

// A continuous run on the simulated instrument in every sub-mode that offers it, over plans of 4 and 12
// points: the instrument goes on pass after pass, and so does the run, until Stop. The items of a point
// are lost on the link in two of the passes (the first point, the last point): one fault that comes and goes,
// which the status bar tells from the first on with how many of the passes it was in, and the protocol once.
// At each pass end
// the level graph shows as measured exactly the plan points whose items the link handed over in that pass,
// each with a level measured from that pass's items (told by the pass's mark), never the pass before's; the
// AFC and Z curves show the same points. No hold of the link drops a result the instrument measured: every
// other pass measures every point.
TEST_F(ContinuousRunTest, EveryPassMeasuresEveryPointUntilStop) {
    const std::vector<float> plan4(std::begin(Plan), std::end(Plan));
    const std::vector<float> plan12 = {10, 20, 30, 40, 50, 60, 80, 100, 200, 300, 400, 600};
    const struct {
        int subMode;
        bool impedance;
        int curveKind;
    } cases[] = {{0, false, 23}, {2, false, 0}, {3, true, 26}, {7, true, 26}, {8, true, 26}};
    constexpr int Passes = 5;
    TMainForm &form = OpenAfc();
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {21, 23, 26}));
    for (const auto &c : cases)
        for (const std::vector<float> *plan : {&plan4, &plan12}) {
            const std::string what =
                "sub-mode " + std::to_string(c.subMode) + ", " + std::to_string(plan->size()) + " points";
            if (c.impedance)
                ImpedanceOn135Ohm();
            WritableDeviceSettings().Mirvak.SinOn = c.subMode == 2 ? 0 : 1;
            ResetMirvakCalibration();
            ASSERT_NO_FATAL_FAILURE(StartInstrument(form)) << what;
            // The first point of the second pass and the last of the fourth are lost on the link.
            const std::vector<int> lost = {-1, 0, -1, int(plan->size()) - 1, -1};
            const std::vector<TPassSeen> seen =
                RunPasses(form, c.subMode, *plan, Passes, c.curveKind, PointsLost(lost));
            ASSERT_EQ(int(seen.size()), Passes) << what;
            std::string perPass;
            for (int k = 0; k < Passes; ++k) {
                const TPassSeen &pass = seen[std::size_t(k)];
                const std::string at = what + ", pass " + std::to_string(k);
                perPass += ' ' + std::to_string(pass.shown.size()) + (lost[std::size_t(k)] < 0 ? "" : "*");
                EXPECT_GE(pass.runState, 1) << at << ": the continuous run stopped";
                EXPECT_LE(pass.runState, 2) << at << ": the continuous run stopped";
                std::set<double> shown;
                for (const auto &[x, y] : pass.shown) {
                    const double atX = x;
                    const auto near =
                        std::find_if(plan->begin(), plan->end(), [atX](float p) { return std::fabs(atX - p) < 0.05; });
                    EXPECT_NE(near, plan->end()) << at << ": " << x << " kHz is no plan point";
                    if (near != plan->end())
                        shown.insert(*near);
                    if (k == 0)
                        continue;
                    const auto before = seen[std::size_t(k - 1)].shown.find(x);
                    if (before != seen[std::size_t(k - 1)].shown.end())
                        EXPECT_NEAR(y - before->second, PassMarkStep(std::size_t(k)), PassMarkDb / 2)
                            << at << ": " << x << " kHz shows a level not measured in this pass";
                }
                EXPECT_EQ(shown, pass.delivered) << at << ": the points shown measured are not those measured";
                EXPECT_EQ(pass.delivered.size(), plan->size() - (lost[std::size_t(k)] < 0 ? 0 : 1)) << at;
                // The passes since the fault came (the second) and those it was in, as the status bar tells them.
                const QString note = QStringLiteral("Точки плана не измерены: 1 из %1").arg(plan->size());
                const char *const told[Passes] = {"", "", " (в 1 из 2)", " (в 2 из 3)",
                                                  " (в 2 из 4)"};
                if (k == 0)
                    EXPECT_FALSE(pass.told.contains(QStringLiteral("не измерены")))
                        << at << ": " << pass.told.toStdString();
                else
                    EXPECT_EQ(pass.told, note + QString::fromUtf8(told[k])) << at << ": " << pass.told.toStdString();
                EXPECT_EQ(pass.toldInProtocol, k == 1 ? QStringList{note} : QStringList())
                    << at << ": the protocol is told the fault once";
                if (c.curveKind > 0)
                    EXPECT_EQ(pass.curve.size(), shown.size()) << at;
            }
            std::cout << "[ measured ] " << what << ":" << perPass << " of " << plan->size()
                      << " (* one lost on the link)\n";
            EXPECT_TRUE(form.StopMeasurement(QString(), false)) << what;
            sim->WithApplication([&](SimDspApplication &app) {
                EXPECT_FALSE(app.Selective().Running()) << what << ": the instrument still measures after Stop";
                EXPECT_TRUE(app.Violations().empty()) << what;
            });
            EXPECT_TRUE(messages.empty()) << what << ": " << messages[0].text.toStdString();
            messages.clear();
        }
}

// A continuous scan goes on sweep after sweep until Stop: each sweep shows every band of its range
// measured, and the scan's level measured from this sweep's items (told by the sweep's mark). The bands
// around 99 kHz lose their items on the link in the second and fourth sweeps: those sweeps show them not
// measured, never the sweep before's levels, and the next sweep measures them again. The loss that comes and goes
// is one fault: the status bar tells it from the second sweep on, the protocol once.
TEST_F(ContinuousRunTest, AContinuousScanSweepsUntilStop) {
    TMainForm &form = OpenAfc();
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {21}));
    MirvakBlock &m = WritableDeviceSettings().Mirvak;
    m.Fc1 = 95;
    m.FcN = 100;
    ResetMirvakCalibration();
    ASSERT_NO_FATAL_FAILURE(StartInstrument(form));
    constexpr int Sweeps = 5;
    // The generator plays the plan's first point; the second only names the bands the link loses.
    constexpr float LostBands = 99;
    const std::vector<int> lost = {-1, 1, -1, 1, -1};
    const std::vector<TPassSeen> seen =
        RunPasses(form, MirvakSubModeScan, {97.5f, LostBands}, Sweeps, 0, PointsLost(lost));
    ASSERT_EQ(int(seen.size()), Sweeps);
    for (int k = 0; k < Sweeps; ++k) {
        const TPassSeen &sweep = seen[std::size_t(k)];
        EXPECT_GE(sweep.runState, 1) << "sweep " << k << ": the continuous run stopped";
        EXPECT_LE(sweep.runState, 2) << "sweep " << k << ": the continuous run stopped";
        const auto inRange = std::count_if(sweep.shown.begin(), sweep.shown.end(),
                                           [](const auto &bin) { return bin.first >= 95 && bin.first <= 100; });
        EXPECT_GE(inRange, 45) << "sweep " << k << ": bands of the range not measured";
        // The bands whose items the link lost in this sweep (the hook's own nearness to the lost point).
        const auto lostShown = std::count_if(sweep.shown.begin(), sweep.shown.end(), [&](const auto &bin) {
            return std::fabs(bin.first - LostBands) < 2.5 * DeviceSettings->Mirvak.B;
        });
        if (lost[std::size_t(k)] >= 0)
            EXPECT_EQ(lostShown, 0) << "sweep " << k << ": bands lost on the link show an older level";
        else
            EXPECT_GE(lostShown, 4) << "sweep " << k << ": the bands around " << LostBands << " kHz not measured";
        EXPECT_EQ(sweep.told.startsWith(QStringLiteral("Полосы сканирования не измерены: ")), k > 0)
            << "sweep " << k << ": " << sweep.told.toStdString();
        EXPECT_EQ(sweep.toldInProtocol, k == 1 ? QStringList{sweep.told} : QStringList())
            << "sweep " << k << ": the protocol is told the fault once";
        EXPECT_NE(sweep.level, NoValue) << "sweep " << k;
        if (k > 0)
            EXPECT_NEAR(sweep.level - seen[std::size_t(k - 1)].level, PassMarkStep(std::size_t(k)), PassMarkDb / 2)
                << "sweep " << k << " shows a level not measured in this sweep";
    }
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    sim->WithApplication([](SimDspApplication &app) {
        EXPECT_FALSE(app.Selective().Running()) << "the instrument still measures after Stop";
        EXPECT_TRUE(app.Violations().empty());
    });
    EXPECT_TRUE(messages.empty());
}

// A hundred passes of a continuous run in every sub-mode that offers it, with the traces kept as masks (the
// upper one, or two traces), the weighted level graph open beside the others though AFC and Z weigh nothing.
// In every ten passes the link clips every item of two passes, loses every item of one, hands one's end item
// over twice and loses one point of another. The run never waits on a box. An impedance sub-mode tells the
// overload in the status bar from the first clipped point until a pass ends that clipped none, without a
// break between the clipped passes, and again when it comes back. A pass that lost every item shows nothing
// measured, is told so, and leaves the traces as they were; a repeated end item leaves the pass it ended as
// measured. Each of the three faults comes back every ten passes: each is one fault, which the status bar tells
// while it lasts (the passes between with its count) and the protocol once, at the end of the pass it came in.
TEST_F(ContinuousRunTest, AHundredPassesClippedAndLostWaitOnNoBox) {
    TMainForm &form = OpenAfc();
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {21, 22, 23, 26}));
    const std::vector<float> plan = {20, 100};
    const QString overload = QStringLiteral("Перегрузка измерительного входа по уровню");
    const struct {
        int subMode;
        bool impedance;
        int32_t options;
    } cases[] = {
        {0, false, MirvakContinuous | MirvakTwoTraces}, {1, false, MirvakContinuous},
        {2, false, MirvakContinuous | MirvakTwoTraces}, {3, true, MirvakContinuous},
        {7, true, MirvakContinuous | MirvakTwoTraces},  {8, true, MirvakContinuous},
    };
    constexpr int Passes = 100;
    std::vector<TPassFault> faults(Passes);
    for (int k = 0; k < Passes; ++k) {
        TPassFault &fault = faults[std::size_t(k)];
        fault.clipped = k % 10 == 2 || k % 10 == 3;
        fault.allLost = k % 10 == 5;
        fault.endTwice = k % 10 == 7;
        fault.lostPoint = k % 10 == 8 ? 0 : -1;
    }
    WritableDeviceSettings().Mirvak.Fc1 = 95;
    WritableDeviceSettings().Mirvak.FcN = 100;
    for (const auto &c : cases) {
        const std::string what = "sub-mode " + std::to_string(c.subMode);
        if (c.impedance)
            ImpedanceOn135Ohm();
        WritableDeviceSettings().Mirvak.SinOn = c.subMode == 2 ? 0 : 1;
        ResetMirvakCalibration();
        const QDir masks(ProgramDir() + QStringLiteral("Masks"));
        for (const QString &name : masks.entryList(QDir::Files))
            QFile::remove(masks.filePath(name));
        ASSERT_NO_FATAL_FAILURE(StartInstrument(form)) << what;
        const std::vector<float> &points = c.subMode == 1 ? std::vector<float>{97.5f} : plan;
        const std::vector<TPassSeen> seen = RunPasses(form, c.subMode, points, Passes, 0, faults, c.options);
        ASSERT_EQ(int(seen.size()), Passes) << what;
        for (int k = 0; k < Passes; ++k) {
            const TPassSeen &pass = seen[std::size_t(k)];
            const TPassFault &fault = faults[std::size_t(k)];
            const std::string at = what + ", pass " + std::to_string(k) + ": told " + pass.told.toStdString();
            EXPECT_EQ(pass.boxes, 0u) << at;
            EXPECT_GE(pass.runState, 1) << at << ": the continuous run stopped";
            EXPECT_LE(pass.runState, 2) << at << ": the continuous run stopped";
            const bool clippedReads = c.impedance && fault.clipped;
            EXPECT_EQ(pass.told == overload, clippedReads) << at;
            // The overload lasts from the first clipped point to the end of the first pass that clips none.
            const bool clippedBefore = k > 0 && faults[std::size_t(k - 1)].clipped;
            // The protocol is told each fault once, at the end of the first pass it met: the overload, the pass
            // lost whole, the point lost.
            const QStringList toldNow = c.impedance && k == 2 ? QStringList{overload}
                                        : k == 5 || k == 8    ? QStringList{pass.told}
                                                              : QStringList();
            EXPECT_EQ(pass.toldInProtocol, toldNow) << at;
            if (c.impedance && (fault.clipped || clippedBefore))
                EXPECT_EQ(pass.toldAtBegin, overload) << at << ", at its begin " << pass.toldAtBegin.toStdString();
            if (fault.allLost) {
                EXPECT_TRUE(pass.shown.empty()) << at;
                const QString head = c.subMode == 1 ? QStringLiteral("Полосы сканирования не измерены: ")
                                                    : QStringLiteral("Точки плана не измерены: ");
                ASSERT_TRUE(pass.told.startsWith(head)) << at;
                // The pass's own count, before the count of the passes the fault was in.
                const QStringList counts =
                    pass.told.mid(head.size()).section(QStringLiteral(" ("), 0, 0).split(QStringLiteral(" из "));
                ASSERT_EQ(counts.size(), 2) << at;
                EXPECT_EQ(counts[0], counts[1]) << at << ": a pass that lost every item";
                EXPECT_EQ(pass.traces, seen[std::size_t(k - 1)].traces) << at << ": an empty pass changed a trace";
            } else if (!clippedReads && fault.lostPoint < 0) {
                // A whole pass tells no loss of its own, only one that lasts, with its count.
                EXPECT_TRUE(!pass.told.contains(QStringLiteral("не измерены")) ||
                            pass.told.contains(QStringLiteral(" (в ")))
                    << at;
                if (c.subMode != 1)
                    EXPECT_EQ(pass.shown.size(), points.size()) << at;
                else
                    EXPECT_GE(pass.shown.size(), 45u) << at;
            }
        }
        const auto traces = seen.back().traces;
        EXPECT_FALSE(traces.empty()) << what << ": no trace kept";
        EXPECT_TRUE(form.StopMeasurement(QString(), false)) << what;
        // An end item after the run stopped ends no pass: the last pass stays shown as it was.
        const auto before = Measured(Graph(21));
        form.ProcessSstItem({0, 0, 0, 0, 0, 2});
        EXPECT_EQ(Measured(Graph(21)), before) << what;
        EXPECT_TRUE(messages.empty()) << what << ": " << messages[0].text.toStdString();
        messages.clear();
    }
    SaveScreenshot(form, QStringLiteral("selective_hundred_passes"));
}

// The longest text a pass end tells, the AFC's reference lost from a plan of 120 points with long frequencies,
// stands in the status bar of the main window with the count of the passes it was in, whole on a small screen
// (1024 by 768) and on a larger one, and whole in the protocol, once: a playback of the pass tells it in the
// status bar alone.
TEST_F(SelectiveRunTest, APassNoteStandsWholeInTheStatusBar) {
    TMainForm &form = Start();
    ShowOnSelectiveRange(form);
    ASSERT_TRUE(form.ApplySampleRate(false));
    TDeviceSettings &s = WritableDeviceSettings();
    s.ConnectionType = 2;
    s.AfcRef = 0;
    MirvakBlock &m = s.Mirvak;
    m.SubMode = 0;
    m.DeviceSubMode = 3;
    m.Flags = 0;
    m.RunState = 2;
    m.SetCount = 120;
    for (int i = 0; i < m.SetCount; ++i)
        m.Set[i] = {float(100.125 + 7.5 * i), 1};
    SstParam = new TSST_Param2;
    SstParam->BuildBins();
    ResetMirvakWork();
    // The least attenuated point is the first; the second pass loses it.
    const auto pass = [&m](int lost) {
        for (int i = 0; i < m.SetCount; ++i)
            for (int item = 0; item < 3 && i != lost; ++item) {
                const double f = m.Set[i].Value;
                SstResultItem = {i == 0 ? 3000.0 : 100.0, 0, uint32_t(f / 2560.0 * 4294967296.0 + 0.5), item == 2};
                AddSstResult(SstParam, SstResultItem);
                if (SstParam->CurrentBin >= 0 && SstParam->LastSlot >= 0)
                    MirvakResultProcessing(SstResultItem.SstNotScan);
            }
    };
    pass(-1);
    ASSERT_TRUE(MirvakPassNote().isEmpty()) << MirvakPassNote().toStdString();
    ClearMirvakPass();
    BeginDueMirvakPass();
    pass(0);
    // The pass's end item, as the link hands it over at a Stop: it ends the pass and tells it, in the protocol too.
    SignalKind = 6;
    m.RunState = 3;
    NewlyToldInProtocol();
    form.ProcessSstItem({0, 0, 0, 1, 0, 2});
    const QString note = MirvakWorkArrays.Told.Note;
    ASSERT_TRUE(note.endsWith(QStringLiteral("; АЧХ отнесена к 107.625 кГц вместо опорной 100.125 кГц")))
        << note.toStdString();
    EXPECT_EQ(NewlyToldInProtocol(), QStringList{note});
    // Played back, the same pass tells the status bar alone: its entry was the live run's.
    PlaybackOn = true;
    m.RunState = 2;
    BeginDueMirvakPass();
    pass(0);
    m.RunState = 3;
    form.ProcessSstItem({0, 0, 0, 1, 0, 2});
    PlaybackOn = false;
    EXPECT_EQ(MirvakWorkArrays.Told.Note, note);
    EXPECT_EQ(NewlyToldInProtocol(), QStringList());
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    // The fault lasts, with how many of the passes it was in; a run of a hundred thousand passes tells it as wide.
    const QString lasting = note + QStringLiteral(" (в 2 из 2)");
    const QString widest = note + QStringLiteral(" (в 99999 из 99999)");
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)}) {
        form.resize(size);
        form.Timer1Timer();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.StatusBar2->PanelText(3), lasting);
        // Only a display's fonts measure the text as the user sees it (run under xvfb-run with QT_QPA_PLATFORM=xcb,
        // the README's screenshot command): the offscreen platform's stand-in font is wider.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            EXPECT_LE(form.StatusBar2->FittedWidth(widest), form.StatusBar2->PanelRect(3).width())
                << size.width() << "x" << size.height() << ": the text is cut";
        SaveScreenshot(form, QStringLiteral("selective_pass_note_%1x%2").arg(size.width()).arg(size.height()));
    }
    DeleteSstParam();
    FreeMirvakWork();
}

// Runs of a thousand passes of a continuous AFC run whose link loses a point in every pass, in every other pass, in
// one pass of ten, or in every pass another point, its items handed to the main window as the link hands them over,
// with the AFC graph window open: the loss is one fault, which the protocol takes once, with the graph's picture
// once, so that the protocol stays small however long the run goes on; the status bar tells it with how many of
// the passes it was in.
TEST_F(SelectiveRunTest, ALossThatComesAndGoesWritesOneEntryWithItsPicturesOverAThousandPasses) {
    TMainForm &form = Start();
    ShowOnSelectiveRange(form);
    ASSERT_TRUE(form.ApplySampleRate(false));
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {23}));
    TDeviceSettings &s = WritableDeviceSettings();
    s.ConnectionType = 2;
    s.AfcRef = -1;
    MirvakBlock &m = s.Mirvak;
    m.SubMode = 0;
    m.DeviceSubMode = 3;
    m.Flags = 0;
    m.Options = MirvakContinuous;
    m.RunActive = 1;
    m.SetCount = 0;
    for (float f : {20.0f, 100.0f, 300.0f})
        m.Set[m.SetCount++] = {f, 1};
    SignalKind = 6;
    // The place of the plan lost in pass k, none where negative.
    const struct {
        const char *name;
        std::function<int(int)> lost;
        const char *count; // of the passes it was in, as the status bar tells it at the end
    } rows[] = {
        {"in every pass", [](int) { return 1; }, "1000 из 1000"},
        {"in every other pass", [](int k) { return k % 2 == 0 ? 1 : -1; }, "500 из 1000"},
        {"in one pass of ten", [](int k) { return k % 10 == 0 ? 1 : -1; }, "100 из 1000"},
        {"moving", [](int k) { return k % 3; }, "1000 из 1000"},
    };
    constexpr int Passes = 1000;
    const QString note = QStringLiteral("Точки плана не измерены: 1 из 3");
    uint32_t time = 1;
    qint64 before = 0;
    int pictures = 0;
    for (const auto &row : rows) {
        DeleteSstParam();
        SstParam = new TSST_Param2;
        SstParam->BuildBins();
        ResetMirvakWork();
        StartMirvak();
        m.RunState = 2;
        NewlyToldInProtocol();
        for (int k = 0; k < Passes; ++k) {
            for (int i = 0; i < m.SetCount; ++i) {
                if (i == row.lost(k)) {
                    form.ProcessSstItem({0, 0, 0, 0, 0, 0, true});
                    continue;
                }
                const uint32_t code = uint32_t(m.Set[i].Value / 2560.0 * 4294967296.0 + 0.5);
                for (int item = 0; item < 3; ++item)
                    form.ProcessSstItem({100, 0, code, item == 2 ? time++ : 0, 0, 0});
            }
            form.ProcessSstItem({0, 0, 0, time++, 0, 2});
        }
        EXPECT_EQ(NewlyToldInProtocol(), QStringList{note}) << row.name;
        form.Timer1Timer();
        EXPECT_EQ(form.StatusBar2->PanelText(3), note + QStringLiteral(" (в %1)").arg(QString::fromUtf8(row.count)))
            << row.name;
        ASSERT_GE(ProtocolState, 1) << row.name;
        const QDir folder = QFileInfo(ProtocolFilePaths[DataPage]).absoluteDir();
        const int now = int(folder.entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
        EXPECT_EQ(now - std::exchange(pictures, now), 1) << row.name << ": not the graph's picture once";
        qint64 bytes = 0;
        for (const QFileInfo &file : folder.entryInfoList(QDir::Files))
            bytes += file.size();
        EXPECT_LT(bytes - std::exchange(before, bytes), 256 * 1024) << row.name << ": the protocol grows with the run";
    }
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    DeleteSstParam();
    FreeMirvakWork();
}

// A continuous AFC run on the simulated instrument whose link loses the items of the plan's second point in every
// other pass (the instrument's R9_SIM_SST_LOST=2/2), ended after six passes: the protocol takes the loss once when
// it comes, and once more at the run's end with how many of the passes it was in, in the protocol the run wrote to:
// by the page's Стоп, which leaves the protocol open and the note standing in the status bar with the run's results,
// and by the main window's Стоп, before it files the protocol, the note ending with the measurement.
TEST_F(SelectiveRunTest, ALossThatLastsIntoTheRunsEndIsToldWithItsCountAtTheEnd) {
    TMainForm &form = OpenAfc();
    WritableDeviceSettings().Mirvak.Options = MirvakContinuous;
    constexpr int Passes = 6;
    const QString note = QStringLiteral("Точки плана не измерены: 1 из %1").arg(std::size(Plan));
    const QString atEnd = note + QStringLiteral(" (в 3 из 6 проходов, прогон завершён)");
    for (const bool page : {true, false}) {
        SCOPED_TRACE(page ? "the page's Стоп" : "the main window's Стоп");
        ASSERT_NO_FATAL_FAILURE(StartInstrument(form));
        SimSstFaults faults;
        faults.lost = {true, 1, 2};
        sim->WithApplication([&faults](SimDspApplication &app) { app.SetSelectiveFaults(faults); });
        NewlyToldInProtocol();
        ASSERT_NO_FATAL_FAILURE(BeginRun());
        ASSERT_NE(DspIo, nullptr);
        // The run ends just after its sixth pass's end: the page's Стоп from within the link's delivery, which then
        // holds the link; the main window's once the delivery is over, nothing more reaching the run meanwhile.
        int passes = 0;
        DspIo->OnSstRez = [&, original = DspIo->OnSstRez](TDspIo9 *io, double re, double im, uint32_t f, uint32_t t,
                                                          int16_t ovr, int16_t end) {
            if (passes >= Passes)
                return;
            original(io, re, im, f, t, ovr, end);
            passes += end == 2 ? 1 : 0;
            if (passes == Passes && page)
                StopMirvakRun();
        };
        ASSERT_TRUE(WaitUntil([&] { return passes >= Passes; }, 120)) << passes << " passes";
        EXPECT_EQ(NewlyToldInProtocol(), QStringList{note}) << "the loss when it came";
        if (page) {
            ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 0; }, 60));
            EXPECT_EQ(NewlyToldInProtocol(), QStringList{atEnd});
            form.Timer1Timer();
            EXPECT_EQ(form.StatusBar2->PanelText(3), note + QStringLiteral(" (в 3 из 6)"))
                << "the note stands with the run's results";
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
            EXPECT_EQ(NewlyToldInProtocol(), QStringList()) << "told twice";
        } else {
            // What the protocol holds as the Stop files it.
            QStringList atFiling;
            CommentDialogAnswer = [&](TForm_Cmt &dialog) {
                atFiling = NewlyToldInProtocol();
                dialog.BitBtn2->click();
            };
            form.Button_Break->click();
            CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn2->click(); };
            ASSERT_TRUE(form.Button_Start->isEnabled()) << "the Stop's question was answered Yes";
            EXPECT_EQ(atFiling, QStringList{atEnd});
            EXPECT_EQ(form.StatusBar2->PanelText(3), QString()) << "the note ends with the measurement";
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, LoadStr(153));
            messages.clear();
        }
        EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
        sim->WithApplication([](SimDspApplication &app) { app.SetSelectiveFaults({}); });
    }
}

// The note of the last pass stands in the status bar while its run's results do; the measurement's Стоп ends the run
// and its holder, and the note with them.
TEST_F(SelectiveRunTest, TheStopEndsThePassNoteInTheStatusBar) {
    TMainForm &form = Start();
    SstParam = new TSST_Param2;
    const QString note = QStringLiteral("Точки плана не измерены: 1 из 3");
    MirvakWorkArrays.Told.Lasting.PassEnded(note);
    form.Timer1Timer();
    ASSERT_EQ(form.StatusBar2->PanelText(3), note);
    ASSERT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_EQ(SstParam, nullptr);
    EXPECT_EQ(form.StatusBar2->PanelText(3), QString());
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    FreeMirvakWork();
}

// A change of the frequency range shows again whether the selective calibrations still hold, the last time with the
// new range in force.
TEST_F(SelectiveRunTest, RangeChangeShowsTheSelectiveCalibration) {
    TMainForm &form = Start();
    int shown = 0;
    float shownAt = 0;
    MirvakPlanHooks().ShowMirvakCalibration = [&] {
        ++shown;
        shownAt = DeviceSettings->SampleRate;
    };
    form.SetFrequencyPanel(1024);
    EXPECT_TRUE(form.ApplySampleRate(false));
    MirvakPlanHooks().ShowMirvakCalibration = {};
    EXPECT_GE(shown, 1);
    EXPECT_EQ(shownAt, 2560);
    EXPECT_EQ(ValueOf(DeviceSettings->SampleRate), 2560);
}

// Which masks the end of a scan or a pass keeps, by the run's options: nothing unless the run is
// continuous or when both mask options are set; the upper mask, or the lower one with the upper option
// (not in the scan and monitoring sub-modes); with two traces the older trace moves below.
TEST_F(SelectiveRunTest, TracesFollowTheRunOptions) {
    TMainForm &form = Start();
    form.show();
    ASSERT_NO_FATAL_FAILURE(OpenGraphs(form, {21, 23}));
    SstParam = new TSST_Param2;
    TMirvakWorkArrays &w = MirvakWorkArrays;
    w.BinFreq = {10, 20};
    w.BinLevel = {-20, -30};
    w.BinWeighted = {-300, -300};
    w.BinCount = 2;
    w.PointFreq = {10, 20};
    w.Afc = {1, 2};
    w.PointCount = 2;
    const int levelSlot = 25, afcSlot = 27;
    const QDir masks(ProgramDir() + QStringLiteral("Masks"));
    const auto clear = [&] {
        for (int slot : {levelSlot, afcSlot})
            for (auto &side : MaskArray[slot])
                side.reset();
        for (const QString &name : masks.entryList(QDir::Files))
            QFile::remove(masks.filePath(name));
    };
    // Which sides of a slot hold a mask: bit 0 the upper, bit 1 the lower.
    const auto sides = [](int slot) { return (MaskArray[slot][0] ? 1 : 0) | (MaskArray[slot][1] ? 2 : 0); };
    const struct {
        int32_t options;
        int8_t subMode;
        int calls;
        int levelSides, afcSides;
    } cases[] = {
        {0x00, 0, 1, 0, 0},        {0x04, 0, 1, 1, 1},        {0x04 | 0x08, 0, 1, 2, 2},
        {0x04 | 0x10, 0, 1, 1, 1}, {0x04 | 0x18, 0, 1, 0, 0}, {0x04 | 0x08, 1, 1, 0, 0},
        {0x04, 1, 1, 1, 0},        {0x04 | 0x20, 0, 1, 1, 1}, // no older trace yet
        {0x04 | 0x20, 0, 2, 3, 3},
    };
    for (const auto &c : cases) {
        clear();
        WritableDeviceSettings().Mirvak.Options = c.options;
        WritableDeviceSettings().Mirvak.SubMode = c.subMode;
        for (int i = 0; i < c.calls; ++i)
            StoreSstTraces();
        EXPECT_EQ(sides(levelSlot), c.levelSides) << c.options << " sub-mode " << int(c.subMode) << " x" << c.calls;
        EXPECT_EQ(sides(afcSlot), c.afcSides) << c.options << " sub-mode " << int(c.subMode) << " x" << c.calls;
    }
    ASSERT_NE(MaskArray[afcSlot][0], nullptr);
    ASSERT_EQ(MaskArray[afcSlot][0]->Count(), 2);
    EXPECT_EQ(MaskArray[afcSlot][0]->Points[1].y, 2);

    // A pass that measured nothing: each option keeps the traces as the pass before left them, and the level
    // graph's own command makes no trace of bands not measured; nothing is told of a file of the program's.
    w.BinLevel = {-300, -300};
    w.PointCount = 0;
    for (const auto &c : cases) {
        WritableDeviceSettings().Mirvak.Options = c.options;
        WritableDeviceSettings().Mirvak.SubMode = c.subMode;
        const int levelBefore = sides(levelSlot), afcBefore = sides(afcSlot);
        const QStringList files = masks.entryList(QDir::Files);
        StoreSstTraces();
        EXPECT_EQ(sides(levelSlot), levelBefore) << c.options << " sub-mode " << int(c.subMode);
        EXPECT_EQ(sides(afcSlot), afcBefore) << c.options << " sub-mode " << int(c.subMode);
        EXPECT_EQ(masks.entryList(QDir::Files), files) << c.options << " sub-mode " << int(c.subMode);
    }
    clear();
    Graph(21).SaveTraceAsMask(0);
    EXPECT_EQ(sides(levelSlot), 0);
    EXPECT_TRUE(masks.entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    clear();
    DeleteSstParam();
    FreeMirvakWork();
}

} // namespace
