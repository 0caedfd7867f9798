#include "DemoFixture.h"
#include "MasterRunSetup.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"

#include "chart/Chart.h"
#include "chart/ChartSeries.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/MasterParam.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "engine/evaluation/PointVerdicts.h"
#include "engine/masks/MaskArrayWrite.h"
#include "engine/masks/TMASK.h"
#include "platform/IniFile.h"
#include "settings/Masters.h"
#include "settings/masters/MasterLev.h"
#include "settings/window/Form_SetDev.h"
#include "settings/window/MasterFreqPage.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"
#include "support/WaitUntil.h"
#include "views/Fgraph.h"
#include "views/GraphXRange.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class MasterDemoTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.Graph = installed.Graph;
    }
    void TearDown() override {
        DemoWindowTest::TearDown();
        FreePointVerdicts(20);
        MaskArray[20][MaskUpperSide].reset();
    }

    // Pumps until the run's characteristic has `points` points (the frames of a step have been taken).
    void RunUntilPoints(int points) {
        for (int i = 0; i < 60 && (!FreqMasterParam || FreqMasterParam->ArrayCount < points); ++i)
            RunBlocks(1);
        ASSERT_NE(FreqMasterParam, nullptr);
        ASSERT_EQ(FreqMasterParam->ArrayCount, points);
    }

    // The frequencies the curve is drawn at; the chart draws a pixel's lowest and highest level at the
    // same x.
    static std::vector<double> ShownX(const TForm_Graphic &window) {
        std::vector<double> x;
        const TChartSeries &series = *window.Series();
        for (int i = 0; i < series.Count(); ++i)
            if (!series.IsNull(i) && (x.empty() || series.XValue(i) != x.back()))
                x.push_back(series.XValue(i));
        return x;
    }
};

// In demonstration mode a level master run over levels on both sides of the threshold below which the SIN
// command raises its code for the output stage to take back out (-21.3 dBm0 at the program's 135 Ohm) draws
// the amplitude characteristic without a step there: every point lies at the one offset the emulator reads a
// tone at, the last point's.
TEST_F(MasterDemoTest, ALevelMasterRunDrawsItsCharacteristicWithoutAStepAtTheOutputStage) {
    // A point is read from the first frames after its step: at the plan's lowest levels the emulator's line noise
    // moves one frame's reading by a few tenths of a dB, where a stage taken the wrong way moves it by 30 dB.
    constexpr double StepFreeSpread = 1.0;
    TMainForm &form = Start({QStringLiteral("/demo")});
    messages.clear();
    const float plan[] = {-12, -18, -21, -23, -26, -32};
    const int rows = int(std::size(plan));
    PlanManualMasterRun(WritableDeviceSettings().MasterL, plan, 40);
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty());
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();
    StartMasterLev();
    ASSERT_NE(LevelMasterParam, nullptr);
    std::vector<int16_t> stages;
    for (int step = 0; step < rows; ++step) {
        SCOPED_TRACE(step);
        for (int i = 0; i < 60 && LevelMasterParam->ArrayCount <= step; ++i)
            RunBlocks(1);
        ASSERT_EQ(LevelMasterParam->ArrayCount, step + 1);
        stages.push_back(GenRangeStep);
        MasterLevStep(nullptr);
    }
    EXPECT_EQ(stages.front(), 0);
    EXPECT_EQ(stages.back(), 1) << "the plan ends on the raised output stage";
    const float *x = LevelMasterParam->XValues();
    const float *y = LevelMasterParam->YValues();
    std::vector<float> levels(std::begin(plan), std::end(plan));
    std::sort(levels.begin(), levels.end());
    for (int i = 0; i < rows; ++i) {
        EXPECT_EQ(x[i], levels[std::size_t(i)]);
        EXPECT_NEAR(y[i], y[rows - 1], StepFreeSpread) << "at " << x[i] << " dBm0";
    }
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

// In demonstration mode a frequency master run over a list of frequencies, stepped by Next, builds the
// amplitude-frequency characteristic point by point, and the graph window of kind 18 draws each new
// point as it comes; the run finishes after the last marked frequency.
TEST_F(MasterDemoTest, AFrequencyMasterRunDrawsItsCharacteristicStepByStep) {
    TMainForm &form = Start({QStringLiteral("/demo")});
    messages.clear();
    form.resize(1600, 1000);
    form.show();
    ASSERT_GE(ValueOf(DeviceSettings->ConnectionType), 2) << "the demo measures with a meter connected";
    ASSERT_NE(ValueOf(DeviceSettings->ConnectionType), 6);
    MasterBlock &m = WritableDeviceSettings().MasterF;
    const float plan[] = {2.0f, 5.0f, 9.0f, 14.0f};
    int rows = 0;
    for (float f : plan)
        m.Set[rows++] = {f, 1};
    m.Set[rows++] = {20.0f, 0}; // unmarked: skipped
    m.SetCount = int8_t(rows);
    m.Source = 0;
    m.SinOn = 1;
    m.SinValue = -10;
    m.BandType = 0;
    m.AutoByTime = 0;
    WritableDeviceSettings().AfcRef = 0;
    ASSERT_NE(GraphParamSettings[18][1], nullptr);
    WritableGraphParamSettings(18, 1)->Analyse = 1;

    form.Button_Start->click();
    ASSERT_TRUE(messages.empty());
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();

    // The graph is open before the run, zoomed elsewhere; the run's fresh characteristic puts it back on
    // the plan's span.
    form.CurrentIndex = 18;
    auto *graph = qobject_cast<TForm_Graphic *>(form.ShowGraphWindow());
    ASSERT_NE(graph, nullptr);
    form.MdiArea->tileSubWindows();
    graph->Chart1->BottomAxis().SetMinMax(100, 200);
    StartMasterFreq();
    ASSERT_NE(FreqMasterParam, nullptr);
    const TDefaultXRange span = DefaultXRange(18, *DeviceSettings);
    EXPECT_LE(span.XMin, 2);
    EXPECT_GE(span.XMax, 20);
    EXPECT_LT(span.XMax, 100);
    EXPECT_EQ(graph->Chart1->BottomAxis().Minimum(), span.XMin);
    EXPECT_EQ(graph->Chart1->BottomAxis().Maximum(), span.XMax);

    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(m.State > 0, true);
        EXPECT_FLOAT_EQ(DeviceSettings->BandF0 + DeviceSettings->SpectrumStep / 2, plan[step])
            << "the meter's narrow band is centred on the plan frequency";
        RunUntilPoints(step + 1);
        EXPECT_EQ(FreqMasterParam->Points[step].x, plan[step]);
        EXPECT_GE(FreqMasterParam->Points[step].count, 1);
        RunBlocks(2);
        const std::vector<double> shown = ShownX(*graph);
        ASSERT_EQ(shown.size(), size_t(step + 1)) << "the graph draws every point measured so far";
        EXPECT_NEAR(shown.back(), plan[step], 0.01);
        // Normalised to the largest level: no point lies above 0 dB and one sits at 0.
        const float *y = FreqMasterParam->YValues();
        EXPECT_NEAR(*std::max_element(y, y + FreqMasterParam->ArrayCount), 0, 1e-4);
        if (step == 1)
            SaveScreenshot(form, QStringLiteral("frequency_master_two_points"));
        MasterFreqStep(nullptr);
    }
    EXPECT_EQ(ValueOf(m.State), 0) << "the meter walked past the last marked frequency";
    EXPECT_EQ(GraphParamSettings[18][1]->Analyse, 1) << "the user's own analysis stays on after the run";
    EXPECT_NEAR(DeviceSettings->Sin.F1, plan[3], 0.01) << "the generator keeps its last frequency";
    RunBlocks(3);
    EXPECT_EQ(FreqMasterParam->ArrayCount, 4) << "frames after the finish add nothing";
    SaveScreenshot(form, QStringLiteral("frequency_master_finished"));

    // An upper mask arrives while the SIN is on show; the graph binds it once a new run starts afresh.
    ASSERT_EQ(SignalKind, 1);
    MaskArray[20][MaskUpperSide] = std::make_unique<TMASK>();
    TMASK *mask = MaskArray[20][MaskUpperSide].get();
    mask->Points = {{1, 5}, {30, 5}};
    mask->Upper = 1;
    mask->Active = 1;
    EXPECT_EQ(graph->BoundMask(MaskUpperSide), nullptr);
    StartMasterFreq();
    EXPECT_EQ(graph->BoundMask(MaskUpperSide), mask);
    StopMasterFreq();
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_EQ(FreqMasterParam, nullptr) << "the measurement's stop deletes the characteristic";
    MasterFreqStep(nullptr);
}

// A new user's session with the frequency master, in each order of the steps a user may take: the
// master's Start on its page ("Мастер частоты", F7) before or after the measurement's Start, and the
// graph "SIN: АЧХ, дБ" opened before or after the master starts; then "Следующая частота" a few times.
// Whatever the order, every step's point reaches the graph window.
struct UserOrder {
    const char *name;
    bool masterBeforeMeasurement;
    bool graphBeforeMaster;
};

class MasterDemoUserTest : public MasterDemoTest, public ::testing::WithParamInterface<UserOrder> {};

TEST_P(MasterDemoUserTest, TheFrequencyMastersPointsReachTheGraph) {
    const UserOrder order = GetParam();
    WindowFactories.SetDev = installed.SetDev;
    TMainForm &form = Start({QStringLiteral("/demo")});
    messages.clear();
    form.resize(1600, 1000);
    form.show();
    QAction *item = form.findChild<QAction *>(QStringLiteral("N_masterF"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto *window = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->PageControl1->currentWidget(), window->TabSheet_MasterFreq);
    TMasterFreqPage &page = *window->MasterFreqPage;
    // A new user has not switched on the analysis of the SIN row "АЧХ,дБ".
    ASSERT_NE(GraphParamSettings[18][1], nullptr);
    ASSERT_EQ(GraphParamSettings[18][1]->Analyse, 0);
    const auto openGraph = [&form]() -> TForm_Graphic * {
        form.CurrentIndex = 18;
        return qobject_cast<TForm_Graphic *>(form.ShowGraphWindow());
    };
    const auto startMeasurement = [&] {
        form.Button_Start->click();
        ASSERT_TRUE(messages.empty());
        ASSERT_NE(Emulator, nullptr);
        CountBlocks();
        RunBlocks(2);
    };
    TForm_Graphic *graph = nullptr;
    if (order.graphBeforeMaster)
        graph = openGraph();
    if (!order.masterBeforeMeasurement)
        startMeasurement();
    page.Button_Start->click();
    ASSERT_GT(ValueOf(DeviceSettings->MasterF.State), 0);
    ASSERT_EQ(DeviceSettings->MasterF.AutoByTime, 0) << "the demo's master steps by the button";
    if (order.masterBeforeMeasurement)
        startMeasurement();
    if (!graph)
        graph = openGraph();
    ASSERT_NE(graph, nullptr);
    form.MdiArea->tileSubWindows();

    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        page.Button_Next->click();
        for (int i = 0; i < 40 && (!FreqMasterParam || FreqMasterParam->ArrayCount < step); ++i)
            RunBlocks(1);
        ASSERT_NE(FreqMasterParam, nullptr);
        ASSERT_GE(FreqMasterParam->ArrayCount, step) << "the step's frames made a point";
        RunBlocks(2);
        EXPECT_TRUE(graph->HasValue()) << "the graph measures the characteristic";
        EXPECT_GE(ShownX(*graph).size(), size_t(step)) << "the graph draws every point so far";
    }
    SaveScreenshot(form, QStringLiteral("frequency_master_user_") + QLatin1String(order.name));
    // The demo reads its tone about 22 dB above what it sends, so relative to the reference level the
    // points lie below the row's default scale; the picture also shows them with the scale moved there.
    graph->Chart1->LeftAxis().SetMinMax(-40, 10);
    QApplication::processEvents();
    SaveScreenshot(*graph, QStringLiteral("frequency_master_user_scaled_") + QLatin1String(order.name));
    EXPECT_EQ(GraphParamSettings[18][1]->Analyse, 1) << "the run's row is analysed";
    page.Button_Stop->click();
    EXPECT_EQ(ValueOf(DeviceSettings->MasterF.State), 0);
    EXPECT_EQ(GraphParamSettings[18][1]->Analyse, 0) << "the run's end gives the user's setting back";
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

INSTANTIATE_TEST_SUITE_P(Orders, MasterDemoUserTest,
                         ::testing::Values(UserOrder{"master_first_graph_after", true, false},
                                           UserOrder{"master_first_graph_before", true, true},
                                           UserOrder{"measurement_first_graph_after", false, false},
                                           UserOrder{"measurement_first_graph_before", false, true}),
                         [](const ::testing::TestParamInfo<UserOrder> &info) { return info.param.name; });

// The frequency master (graph kind 18, the SIN row "АЧХ,дБ") and the level master (kind 19, "АХ,дБ").
struct MasterChoice {
    const char *name;
    bool level;
    int graphKind;
    const char *rowKey; // the row's analysis key in a configuration's section "Настройка параметров SIN"
};

const MasterChoice FrequencyMaster{"frequency", false, 18, "АЧХ,дБ Анализ параметра"};
const MasterChoice LevelMaster{"level", true, 19, "АХ,дБ Анализ параметра"};

MasterBlock &BlockOf(const MasterChoice &master) {
    return master.level ? WritableDeviceSettings().MasterL : WritableDeviceSettings().MasterF;
}

ParamSettings &CurveRow(const MasterChoice &master) {
    return *WritableGraphParamSettings(master.graphKind, 1);
}

// A manual run over two marked plan values in a narrow band.
void PlanTwoSteps(const MasterChoice &master) {
    MasterBlock &m = BlockOf(master);
    m.Set[0] = {master.level ? -20.0f : 2.0f, 1};
    m.Set[1] = {master.level ? -10.0f : 5.0f, 1};
    m.SetCount = 2;
    m.Source = 0;
    m.SinOn = 1;
    m.SinValue = master.level ? 3.0f : -10.0f;
    m.BandType = 0;
    m.AutoByTime = 0;
}

void StartRun(const MasterChoice &master) {
    master.level ? StartMasterLev() : StartMasterFreq();
}

// The row's analysis as a configuration file holds it; -1 when the file lacks the key.
int SavedAnalysis(const QString &file, const MasterChoice &master) {
    TMemIniFile ini(file);
    return ini.ReadInteger(QStringLiteral("Настройка параметров SIN"), QString::fromUtf8(master.rowKey), -1);
}

// The averaging interval as a configuration file holds it; -1 when the file lacks the key.
int SavedAveraging(const QString &file) {
    TMemIniFile ini(file);
    return ini.ReadInteger(QStringLiteral("Измеритель"), QStringLiteral("Интервал усреднения, сек"), -1);
}

// The user's averaging interval before a run; a run measures with 0.
constexpr int32_t UsersAveraging = 30;

// How a master run ends: the measurement's Stop, a fault of the instrument, the master's own end, the
// master's Stop button, or the program's close.
enum class RunEnd { MeasurementStop, InstrumentFault, PlanWalked, MasterStopButton, ProgramClose };

struct RunEndCase {
    const char *name;
    MasterChoice master;
    RunEnd end;
    bool measurementEnds; // the measurement ends too, and Stop saves the default configuration
};

class MasterRunEndTest : public MasterDemoTest, public ::testing::WithParamInterface<RunEndCase> {};

// A run switches its curve row's analysis on while the user has it off, and measures with the averaging
// interval 0; however the run ends, the user's settings come back, and the default configuration that the
// measurement's end saves holds them too.
TEST_P(MasterRunEndTest, TheUsersSettingsComeBack) {
    const RunEndCase &c = GetParam();
    TMainForm &form = Start({QStringLiteral("/demo")});
    messages.clear();
    form.resize(1600, 1000);
    form.show();
    PlanTwoSteps(c.master);
    ParamSettings &row = CurveRow(c.master);
    row.Analyse = 0;
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty());
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();
    RunBlocks(2);
    WritableDeviceSettings().AveragingInterval = UsersAveraging;
    StartRun(c.master);
    MasterBlock &m = BlockOf(c.master);
    ASSERT_GT(ValueOf(m.State), 0);
    ASSERT_EQ(row.Analyse, 1) << "the run's curve reaches its graph window";
    ASSERT_EQ(ValueOf(DeviceSettings->AveragingInterval), 0);
    RunBlocks(2);

    switch (c.end) {
    case RunEnd::MeasurementStop:
        form.Button_Break->click();
        break;
    case RunEnd::InstrumentFault:
        form.DspDisconnect(2, 0); // the DSP hangs: the next tick stops without a question
        ASSERT_TRUE(WaitUntil([] { return !MeasurementRunning; }));
        break;
    case RunEnd::PlanWalked:
        for (int step = 0; step < 4 && m.State > 0; ++step)
            c.master.level ? MasterLevStep(nullptr) : MasterFreqStep(nullptr);
        ASSERT_EQ(ValueOf(m.State), 0);
        break;
    case RunEnd::MasterStopButton:
        c.master.level ? StopMasterLevIfRunning() : StopMasterFreqIfRunning();
        break;
    case RunEnd::ProgramClose:
        ASSERT_TRUE(form.close());
        break;
    }
    EXPECT_EQ(MeasurementRunning, !c.measurementEnds);
    EXPECT_EQ(row.Analyse, 0) << "the user's setting is back";
    EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), UsersAveraging) << "the user's averaging interval is back";
    const QString saved = dir.path(QStringLiteral("Config/default1.cfg"));
    if (c.measurementEnds) {
        EXPECT_EQ(SavedAnalysis(saved, c.master), 0) << "the configuration saved at the end holds the user's setting";
        EXPECT_EQ(SavedAveraging(saved), UsersAveraging);
    } else {
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }
}

std::vector<RunEndCase> RunEndCases() {
    const std::pair<const char *, RunEnd> ends[] = {{"measurement_stop", RunEnd::MeasurementStop},
                                                    {"instrument_fault", RunEnd::InstrumentFault},
                                                    {"plan_walked", RunEnd::PlanWalked},
                                                    {"master_stop_button", RunEnd::MasterStopButton},
                                                    {"program_close", RunEnd::ProgramClose}};
    std::vector<RunEndCase> cases;
    for (const MasterChoice &master : {FrequencyMaster, LevelMaster})
        for (const auto &[name, end] : ends) {
            const bool measurementEnds =
                end == RunEnd::MeasurementStop || end == RunEnd::InstrumentFault || end == RunEnd::ProgramClose;
            cases.push_back({name, master, end, measurementEnds});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ends, MasterRunEndTest, ::testing::ValuesIn(RunEndCases()),
                         [](const ::testing::TestParamInfo<RunEndCase> &info) {
                             return std::string(info.param.master.name) + '_' + info.param.name;
                         });

// A configuration saved during a run holds the user's analysis of the run's row, off or on, and the user's
// averaging interval, while the run goes on drawing its curve without averaging; loaded, it restarts the
// run, whose end gives the user's interval back. One loaded during a run keeps the analysis and the
// interval the file gives, whatever the run had lent.
TEST_F(MasterDemoTest, AConfigurationSavedOrLoadedDuringARunHoldsTheUsersSettings) {
    TMainForm &form = Start({QStringLiteral("/demo")});
    messages.clear();
    form.resize(1600, 1000);
    form.show();
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty());
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();
    RunBlocks(2);
    for (const MasterChoice &master : {FrequencyMaster, LevelMaster}) {
        SCOPED_TRACE(master.name);
        PlanTwoSteps(master);
        ParamSettings &row = CurveRow(master);
        const QString analysed = dir.path(QStringLiteral("Config/analysed.cfg"));
        const QString during = dir.path(QStringLiteral("Config/during.cfg"));
        const int32_t filesAveraging = 45;
        row.Analyse = 1;
        WritableDeviceSettings().AveragingInterval = filesAveraging;
        ASSERT_TRUE(SaveConfiguration(analysed, false));
        for (const uint8_t users : {uint8_t(0), uint8_t(1)}) {
            SCOPED_TRACE(int(users));
            const int32_t averaging = UsersAveraging + users;
            row.Analyse = users;
            WritableDeviceSettings().AveragingInterval = averaging;
            StartRun(master);
            ASSERT_GT(ValueOf(BlockOf(master).State), 0);
            ASSERT_EQ(row.Analyse, 1);
            ASSERT_EQ(ValueOf(DeviceSettings->AveragingInterval), 0);
            RunBlocks(1);
            ASSERT_TRUE(SaveConfiguration(during, false));
            EXPECT_EQ(SavedAnalysis(during, master), users);
            EXPECT_EQ(SavedAveraging(during), averaging);
            EXPECT_EQ(row.Analyse, 1) << "the run goes on with its row analysed";
            EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), 0) << "and without averaging";
            master.level ? StopMasterLevIfRunning() : StopMasterFreqIfRunning();
            EXPECT_EQ(row.Analyse, users);
            EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), averaging);
        }
        ASSERT_TRUE(LoadConfiguration(during));
        EXPECT_GT(ValueOf(BlockOf(master).State), 0) << "the run saved running starts again";
        EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), 0);
        master.level ? StopMasterLevIfRunning() : StopMasterFreqIfRunning();
        EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), UsersAveraging + 1)
            << "the user's interval outlives the restart";

        row.Analyse = 0;
        StartRun(master);
        ASSERT_EQ(row.Analyse, 1);
        ASSERT_TRUE(LoadConfiguration(analysed));
        EXPECT_EQ(ValueOf(BlockOf(master).State), 0) << "a load stops the run";
        EXPECT_EQ(row.Analyse, 1) << "the loaded file's setting stands";
        EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), filesAveraging);
        StartRun(master);
        master.level ? StopMasterLevIfRunning() : StopMasterFreqIfRunning();
        EXPECT_EQ(row.Analyse, 1) << "the loaded setting is the user's";
        EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), filesAveraging);
        row.Analyse = 0;
    }
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

} // namespace
