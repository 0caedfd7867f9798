// A frequency or level master run lives no longer than the measurement it steps. However the measurement
// ends (the tool bar's Stop, batch control's STOP_R9, the Stop of a scenario's row, a fault of the
// instrument, the program's close) and however the run began (its page's Start, a configuration loaded
// during the measurement, the schedule's or a scenario row's configuration), the Stop ends the run: what
// it lent comes back, the next Start carries nothing on, and a configuration saved after the Stop loads
// with the master stopped.
#include "BatchMailbox.h"
#include "DemoFixture.h"
#include "MasterRunSetup.h"
#include "PeerMessages.h"
#include "SettingsWindowPage.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include "engine/MasterParam.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "engine/evaluation/PointVerdicts.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "protocols/Form_scn.h"
#include "protocols/PackageWork.h"
#include "protocols/ScenarClass.h"
#include "settings/masters/MasterTimers.h"
#include "settings/window/Form_SetDev.h"
#include "settings/window/MasterFreqPage.h"
#include "settings/window/MasterLevPage.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QToolButton>

namespace {

// How the measurement ends, and with it how the run began.
enum class StopPath { ToolBar, AfterConfigurationLoad, Batch, Scenario, InstrumentFault, ProgramClose, Pairing };

struct StopCase {
    const char *name;
    MasterCase master;
    StopPath path;
};

void PrintTo(const StopCase &c, std::ostream *out) {
    *out << c.master.name << ' ' << c.name;
}

class MasterStopDemoTest : public DemoWindowTest, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.SetDev = installed.SetDev;
        savedHost_ = ScenarioWindowHost();
    }
    void TearDown() override {
        ScenarioWindowHost().AskOpenFile = savedHost_.AskOpenFile;
        ScenarioWindowHost().AskSaveFile = savedHost_.AskSaveFile;
        DemoWindowTest::TearDown();
        FreePointVerdicts(20);
        FreePointVerdicts(21);
    }

    const MasterCase &Master() const { return GetParam().master; }
    MasterBlock &Block() const { return WritableMaster(Master()); }
    ParamSettings &CurveRow() const { return MasterCurveRow(Master()); }

    TMainForm &StartDemo(const QStringList &arguments) {
        TMainForm &form = Start(arguments);
        messages.clear();
        form.resize(1600, 1000);
        form.show();
        return form;
    }

    // A configuration saved while a run goes on: loaded, it starts the run.
    QString SaveRunningConfiguration() const {
        const QString file = dir.path(QStringLiteral("Config/running.cfg"));
        QDir().mkpath(dir.path(QStringLiteral("Config")));
        StartMasterRun(Master());
        EXPECT_GT(ValueOf(Block().State), 0);
        EXPECT_TRUE(SaveConfiguration(file, false));
        StopMasterRun(Master());
        return file;
    }

    // The master's page of the settings window ("Мастер частоты", "Мастер уровня"), as its menu item opens it.
    TMasterPage *OpenPage(TMainForm &form) const {
        TForm_SetDev *window = OpenSettingsWindow(form, QLatin1String(Master().level ? "N_masterL" : "N_masterF"));
        if (!window)
            return nullptr;
        return Master().level ? static_cast<TMasterPage *>(window->MasterLevPage) : window->MasterFreqPage;
    }

    void StartMeasurement(TMainForm &form) {
        if (PackageWork)
            MailCommand(dir, QStringLiteral("START_R9"));
        else
            form.Button_Start->click();
        ASSERT_TRUE(WaitUntil([&] { return !form.Button_Start->isEnabled() && Emulator; }));
        ASSERT_TRUE(messages.empty());
        CountBlocks();
        RunBlocks(2);
    }

    // The run's end as the user sees it: the master stopped with its timers, the user's settings back, the
    // characteristic gone with the measurement.
    void ExpectRunEnded() const {
        EXPECT_EQ(ValueOf(Block().State), 0) << "the Stop ended the run";
        EXPECT_FALSE(MasterTimerActive(MasterTimers().Timer_G9master));
        EXPECT_FALSE(MasterTimerActive(MasterTimers().Timer_M9master));
        EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), UsersInterval);
        EXPECT_EQ(CurveRow().Analyse, 0);
        EXPECT_EQ(FreqMasterParam, nullptr);
        EXPECT_EQ(LevelMasterParam, nullptr);
    }

    // The next session, started as the program starts (its default configuration loaded by the first show), and
    // its first Start: the run the Stop ended does not start again.
    void ExpectNextSessionStartsNoRun() {
        window.reset();
        delete PackageWork;
        PackageWork = nullptr;
        WritableDeviceSettings() = DefaultDeviceSettings();
        TMainForm &next = StartDemo({QStringLiteral("/demo")});
        EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), UsersInterval)
            << "the Stop saved the run's averaging interval in place of the user's";
        ASSERT_NO_FATAL_FAILURE(StartMeasurement(next));
        EXPECT_EQ(ValueOf(Block().State), 0) << "the next session started the run its user ended";
        EXPECT_FALSE(MasterTimerActive(MasterTimers().Timer_G9master));
        EXPECT_FALSE(MasterTimerActive(MasterTimers().Timer_M9master));
        EXPECT_TRUE(next.StopMeasurement(QString(), false));
    }

    TScenarioWindowHost savedHost_;
};

TEST_P(MasterStopDemoTest, TheMeasurementsStopEndsTheRun) {
    const StopPath path = GetParam().path;
    TMainForm *form = &StartDemo({QStringLiteral("/demo")});
    PrepareMasterRun(Master());
    QString running;
    if (path == StopPath::AfterConfigurationLoad || path == StopPath::Batch || path == StopPath::Scenario)
        running = SaveRunningConfiguration();
    ASSERT_EQ(ValueOf(DeviceSettings->AveragingInterval), UsersInterval);

    switch (path) {
    case StopPath::Batch: {
        // The schedule's configuration starts the run, which waits for START_R9.
        TearDown();
        SetUp();
        dir.write(QStringLiteral("plan.lst"),
                  ToCp1251(QStringLiteral("CONFIG_NAME = ") + running + QStringLiteral("\r\nTIME_PERIOD_MS=20\r\n")));
        dir.write(QStringLiteral("R9_307.mng"), "NONE\r\n");
        form = &StartDemo({QStringLiteral("/demo"), QStringLiteral("plan.lst")});
        ASSERT_NE(PackageWork, nullptr);
        ASSERT_GT(ValueOf(Block().State), 0);
        StartMeasurement(*form);
        break;
    }
    case StopPath::Scenario:
        ScenarioWindowHost().AskOpenFile = [running](QWidget *, const TSaveDialogRequest &) { return running; };
        ScenarioWindowHost().AskSaveFile = [this](QWidget *, const TSaveDialogRequest &) {
            return dir.path(QStringLiteral("masters.scn"));
        };
        form->N_ScenarClick();
        ASSERT_NE(ScenarioWindow(), nullptr);
        ScenarioWindow()->Tlb_AddCfgClick();
        ASSERT_EQ(CurrentScenario->RowCount(), 1);
        ScenarioWindow()->Tlb_StartClick();
        ASSERT_TRUE(WaitUntil([&] { return ScenarioRunning && Block().State > 0 && Emulator; }))
            << "the row's configuration started the run";
        CountBlocks();
        RunBlocks(2);
        ASSERT_EQ(ScenarioRunning, 1) << "the row still measures";
        break;
    case StopPath::AfterConfigurationLoad:
        StartMeasurement(*form);
        ASSERT_TRUE(LoadConfiguration(running));
        break;
    default:
        StartMeasurement(*form);
        StartMasterRun(Master());
        break;
    }
    ASSERT_GT(ValueOf(Block().State), 0);
    ASSERT_EQ(ValueOf(DeviceSettings->AveragingInterval), 0) << "the run measures without averaging";
    ASSERT_EQ(CurveRow().Analyse, 1) << "the run's curve reaches its graph";
    const QPointer<TMasterPage> page = OpenPage(*form);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Button_Stop->isEnabledTo(page));
    RunBlocks(2);

    switch (path) {
    case StopPath::Batch:
        MailCommand(dir, QStringLiteral("STOP_R9"));
        ASSERT_TRUE(WaitUntil([&] { return form->Button_Start->isEnabled() && MailboxAcknowledged(dir); }));
        break;
    case StopPath::InstrumentFault:
        form->DspDisconnect(2, 0); // the DSP hangs: the next tick stops without a question
        ASSERT_TRUE(WaitUntil([] { return !MeasurementRunning; }));
        break;
    case StopPath::ProgramClose:
        ASSERT_TRUE(form->close());
        break;
    // A peer pairs with this analyser while the run goes on; the tool bar's Stop ends both.
    case StopPath::Pairing:
        PeerMessageArrives(PeerMessageOf({Sync_R}));
        ASSERT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1) << "no pairing";
        form->Button_Break->click();
        break;
    default:
        form->Button_Break->click();
        break;
    }
    ASSERT_FALSE(MeasurementRunning);
    ExpectRunEnded();
    // What the Stop saved for the next session, whatever this one saves after.
    const QString defaultConfig = dir.path(QStringLiteral("Config/default1.cfg"));
    const QByteArray savedByStop = dir.read(QStringLiteral("Config/default1.cfg"));
    ASSERT_FALSE(savedByStop.isEmpty()) << "the Stop saved no default configuration";
    if (path == StopPath::ProgramClose)
        return ExpectNextSessionStartsNoRun();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Button_Stop->isEnabledTo(page)) << "the page shows the run stopped";
    EXPECT_FALSE(page->Button_Next->isEnabledTo(page));
    SaveScreenshot(*form, QStringLiteral("master_stopped_") + QLatin1String(Master().name) + u'_' +
                              QLatin1String(GetParam().name));
    messages.clear(); // the Stop's question, the fault's warning

    const QString after = dir.path(QStringLiteral("Config/after.cfg"));
    QDir().mkpath(dir.path(QStringLiteral("Config")));
    ASSERT_TRUE(SaveConfiguration(after, false));
    StartMeasurement(*form);
    RunBlocks(3);
    EXPECT_EQ(ValueOf(Block().State), 0) << "nothing carries the run on";
    EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), UsersInterval);
    EXPECT_EQ(CurveRow().Analyse, 0);
    EXPECT_TRUE(form->StopMeasurement(QString(), false));

    ASSERT_TRUE(LoadConfiguration(after));
    EXPECT_EQ(ValueOf(Block().State), 0) << "the configuration saved after the Stop holds the master stopped";
    EXPECT_FALSE(MasterTimerActive(MasterTimers().Timer_G9master));
    EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), UsersInterval);
    ASSERT_TRUE(WriteFileAtomically(defaultConfig, savedByStop));
    ExpectNextSessionStartsNoRun();
}

std::vector<StopCase> StopCases() {
    const std::pair<const char *, StopPath> paths[] = {
        {"tool_bar_stop", StopPath::ToolBar},
        {"stop_after_configuration_load", StopPath::AfterConfigurationLoad},
        {"batch_stop_r9", StopPath::Batch},
        {"scenario_row_stop", StopPath::Scenario},
        {"instrument_fault", StopPath::InstrumentFault},
        {"program_close", StopPath::ProgramClose},
        {"pairing_then_tool_bar_stop", StopPath::Pairing}};
    std::vector<StopCase> cases;
    for (const MasterCase &master : {FrequencyRun, LevelRun})
        for (const auto &[name, path] : paths)
            cases.push_back({name, master, path});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, MasterStopDemoTest, ::testing::ValuesIn(StopCases()),
                         [](const ::testing::TestParamInfo<StopCase> &info) {
                             return std::string(info.param.master.name) + '_' + info.param.name;
                         });

} // namespace
