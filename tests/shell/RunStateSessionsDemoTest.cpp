// What runs (the SYNC run, the SIN generator, the frequency and level masters) and the configurations the program
// saves by every road that saves one while it runs or once it ended, in demonstration mode, then the next session's
// first Старт: a run the main window's Стоп or batch control ended does not start again; what a configuration
// stores as running starts and is measured;
// what a peer left in force when the Стоп came is what the next session starts. The state no configuration stores
// (the pending commands, the peer's pairing, the SYNC run's pulse count) stays that of the session that loads one.
#include "BatchMailbox.h"
#include "DemoFixture.h"
#include "MasterRunSetup.h"
#include "OneRowScenario.h"
#include "PeerMessages.h"

#include "controls/Radiogroup_border.h"
#include "engine/EngineBuffers.h"
#include "platform/IniFile.h"
#include "protocols/Form_scn.h"
#include "protocols/ScenarClass.h"
#include "settings/Masters.h"
#include "settings/SyncRun.h"
#include "shell/FileChoice.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/SettingsBounds.h"
#include "storage/Configuration.h"
#include "storage/Statecfg.h"
#include "support/PackedValue.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

namespace {

// A run of this session, started while the measurement goes on.
struct RunKind {
    const char *name;
    std::function<void()> prepare; // what the run is set up with, in every configuration the session saves
    std::function<void()> start;
    std::function<bool()> running;
    std::function<bool()> measured; // what it measures reaches the analysis
    // The session's own choice, which the Стоп keeps in the default configuration it saves (and then blocks).
    bool usersChoice;
};

void PrintTo(const RunKind &kind, std::ostream *out) {
    *out << kind.name;
}

// How the session ends or saves; the file the next session loads (none: the default configuration its start
// loads), whether the road stores the run as running, and whether the SIN generator is on at its save: the
// session's choice, which the Стоп keeps in the default configuration it saves and then blocks, and a peer blocks.
struct SaveRoad {
    const char *name;
    std::function<QString(TMainForm &, const RunKind &)> end;
    bool storesRun;
    bool sinOnAtSave;
};

const RunKind SyncRun{"the SYNC run",
                      [] {},
                      [] {
                          // Counted pulses that outlast the session: the run goes on until it is ended.
                          WritableDeviceSettings().SyncCountPulse = SyncCountMax;
                          StartSync();
                      },
                      [] { return DeviceSettings->SyncGenState > 0; },
                      [] { return SignalKind == 7; },
                      false};
const RunKind SinGenerator{"the SIN generator",
                           [] {},
                           [] {},
                           [] { return DeviceSettings->Sin.State > 0; },
                           [] { return SignalKind == 1; },
                           true};

RunKind MasterRun(const MasterCase &master, const char *name) {
    return {name,
            [&master] {
                PrepareMasterRun(master);
                // A scenario's row of the run lasts as long as its plan's steps at this interval and an averaging
                // after them.
                WritableMaster(master).Interval = 1;
                WritableDeviceSettings().AveragingInterval = 0;
            },
            [&master] { StartMasterRun(master); },
            [&master] { return WritableMaster(master).State > 0; },
            [&master] { return MasterRunMeasured(master); },
            false};
}

class RunStateSessionsDemoTest : public DemoWindowTest {
protected:
    void TearDown() override {
        ScenarioWindowHost().AskOpenFile = savedHost_.AskOpenFile;
        ScenarioWindowHost().AskSaveFile = savedHost_.AskSaveFile;
        DemoWindowTest::TearDown();
    }

    // A scenario of one row, the configuration saved now (while the run goes on), started from its window; a row
    // of `seconds` ends by itself (none: the row's time as added) and puts nothing into the protocol.
    void StartScenarioOfThisRun(TMainForm &form, int seconds) {
        const QString row = Config("строка.cfg");
        ASSERT_TRUE(SaveConfiguration(row, false));
        ASSERT_NO_FATAL_FAILURE(StartOneRowScenario(form, row, dir.path(QStringLiteral("прогон.scn")), seconds));
        ASSERT_TRUE(WaitUntil([] { return ScenarioRunning != 0; })) << "the scenario did not start";
        RunBlocks(3);
    }

    TScenarioWindowHost savedHost_ = ScenarioWindowHost();
    TMainForm &NewSession() {
        window.reset();
        WritableDeviceSettings() = DefaultDeviceSettings();
        FreeAnalysisBuffers();
        TMainForm &form = Start({QStringLiteral("/demo")});
        messages.clear();
        form.resize(1600, 1000);
        // Its first show loads the default configuration.
        form.show();
        return form;
    }

    void PressStart(TMainForm &form) {
        form.Button_Start->click();
        ASSERT_TRUE(WaitUntil([&] { return !form.Button_Start->isEnabled() && Emulator; }));
        ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
        blocks = 0;
        CountBlocks();
        RunBlocks(3);
    }

    QString Config(const char *name) const { return dir.path(QStringLiteral("Config/") + QString::fromUtf8(name)); }

    // The next session's first Старт: the run starts only where `starts`, and then is measured.
    void ExpectNextSession(const RunKind &kind, const QString &loaded, bool starts) {
        TMainForm &next = NewSession();
        if (!loaded.isEmpty())
            ASSERT_TRUE(LoadConfiguration(loaded));
        ASSERT_NO_FATAL_FAILURE(PressStart(next));
        EXPECT_EQ(kind.running(), starts) << (starts ? "the stored run did not start" : "an ended run started again");
        if (starts)
            EXPECT_TRUE(WaitUntil(kind.measured)) << "the run that started is not measured";
        EXPECT_TRUE(next.StopMeasurement(QString(), false));
        window.reset();
    }
};

TEST_F(RunStateSessionsDemoTest, ARunTheStopEndedNeverStartsAgainAndARunThatStartsIsMeasured) {
    const RunKind kinds[] = {SyncRun, SinGenerator};
    const auto stop = [](TMainForm &form) { form.Button_Break->click(); };
    const auto pairing = [] {
        PeerMessageArrives(PeerMessageOf({Sync_R}));
        EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1) << "no pairing";
    };
    const SaveRoad roads[] = {
        {"the main window's Стоп", [&](TMainForm &form, const RunKind &) { return stop(form), QString(); }, false,
         true},
        {"the close", [](TMainForm &form, const RunKind &) { return form.close(), QString(); }, false, true},
        {"Стоп, then a save",
         [&](TMainForm &form, const RunKind &) {
             stop(form);
             const QString file = Config("после стопа.cfg");
             EXPECT_TRUE(SaveConfiguration(file, false));
             return file;
         },
         false, false},
        {"a save while it runs, then Стоп",
         [&](TMainForm &form, const RunKind &) {
             const QString file = Config("идет.cfg");
             EXPECT_TRUE(SaveConfiguration(file, false));
             stop(form);
             return file;
         },
         true, true},
        // A scenario's row whose configuration stores the run: the row starts it again, and the Стоп ends the row.
        {"a scenario's row that stores it, then Стоп",
         [&](TMainForm &form, const RunKind &kind) {
             StartScenarioOfThisRun(form, 0);
             EXPECT_TRUE(kind.running()) << "the row did not start the run";
             EXPECT_EQ(ScenarioRunning, 1) << "the row still measures";
             stop(form);
             return QString();
         },
         false, true},
        // The same row left to end by itself: the measurement goes on after the scenario's end, and its Стоп ends it.
        {"a scenario's row that stores it, to the scenario's end, then Стоп",
         [&](TMainForm &form, const RunKind &kind) {
             StartScenarioOfThisRun(form, 3);
             EXPECT_TRUE(kind.running()) << "the row did not start the run";
             EXPECT_TRUE(WaitUntil([] { return ScenarioRunning == 0; })) << "the scenario did not end by itself";
             EXPECT_TRUE(MeasurementRunning);
             stop(form);
             return QString();
         },
         false, true},
        // The peer holds the analyser when the Стоп comes: what runs here is what the peer left (its block).
        {"a pairing, then Стоп",
         [&](TMainForm &form, const RunKind &) {
             pairing();
             stop(form);
             return QString();
         },
         false, false},
        {"a pairing the peer ended, then Стоп",
         [&](TMainForm &form, const RunKind &) {
             pairing();
             PeerMessageArrives(PeerMessageOf({Break_R}));
             EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0) << "the pairing did not end";
             stop(form);
             return QString();
         },
         false, false},
    };
    for (const RunKind &kind : kinds)
        for (const SaveRoad &road : roads) {
            SCOPED_TRACE(std::string(kind.name) + ", " + road.name);
            const bool starts = road.storesRun || (kind.usersChoice && road.sinOnAtSave);
            QString loaded;
            {
                window.reset();
                WritableDeviceSettings() = DefaultDeviceSettings();
                TMainForm &form = StartSinDemo();
                ASSERT_NO_FATAL_FAILURE(PressStart(form));
                kind.prepare();
                kind.start();
                RunBlocks(3);
                ASSERT_TRUE(kind.running()) << "the run did not start";
                ASSERT_TRUE(WaitUntil(kind.measured)) << "the run is not measured";
                loaded = road.end(form, kind);
                ASSERT_FALSE(MeasurementRunning);
                ASSERT_TRUE(QFileInfo::exists(Config("default1.cfg"))) << "the Stop saved no default configuration";
            }
            ExpectNextSession(kind, loaded, starts);
            for (const QString &name : QDir(dir.path(QStringLiteral("Config"))).entryList(QDir::Files))
                QFile::remove(Config(name.toUtf8().constData()));
        }
}

// A run that ended while the measurement goes on: by itself (a SYNC run's counted pulses, a master's plan walked to its
// end) or by its own Стоп. Every road that saves a configuration then saves it as not running, the save's question
// offers what the file then stores (the generator, never the run), and the next session's first Старт after loading
// the user's file does not start it again.
struct EndedRun {
    const char *name;
    std::function<void()> runToItsEnd;
    const char *section; // of its "GenStart" key
    std::function<bool()> running;
};

class EndedRunSessionsDemoTest : public RunStateSessionsDemoTest {};

TEST_F(EndedRunSessionsDemoTest, ARunThatEndedIsSavedNotRunningByEverySavingRoad) {
    const auto sync = [this](int32_t pulses, bool stopped) {
        return [this, pulses, stopped] {
            WritableDeviceSettings().SyncMonitoring = 0;
            WritableDeviceSettings().SyncCountPulse = pulses;
            StartSync();
            if (stopped) {
                RunBlocks(3);
                StopSync();
            } else {
                EXPECT_TRUE(WaitUntil([] { return DeviceSettings->SyncGenState == 3; }))
                    << "the pulses were not counted";
            }
        };
    };
    // The master's manual run stepped past the last of its plan's values.
    const auto master = [this](const MasterCase &c) {
        return [this, &c] {
            PrepareMasterRun(c);
            StartMasterRun(c);
            for (int step = 0; step < 4 && WritableMaster(c).State > 0; ++step) {
                RunBlocks(1);
                c.level ? MasterLevStep(nullptr) : MasterFreqStep(nullptr);
            }
            EXPECT_EQ(ValueOf(WritableMaster(c).State), 0) << "the run did not end with its plan";
        };
    };
    // Under way: started (1) or measuring (2); a run whose pulses were counted (3) measures no more.
    const auto syncRunning = [] { return DeviceSettings->SyncGenState == 1 || DeviceSettings->SyncGenState == 2; };
    const EndedRun runs[] = {
        {"a SYNC run of 5 pulses, ended by itself", sync(5, false), "SYNC", syncRunning},
        {"a SYNC run ended by the page's Стоп", sync(SyncCountMax, true), "SYNC", syncRunning},
        {"the frequency master's run to its plan's end", master(FrequencyRun), "Мастер частоты",
         [] { return DeviceSettings->MasterF.State > 0; }},
        {"the level master's run to its plan's end", master(LevelRun), "Мастер уровня",
         [] { return DeviceSettings->MasterL.State > 0; }},
    };
    const QString plain = Config("без прогона.cfg"), saved = Config("сохранена.cfg");
    {
        window.reset();
        WritableDeviceSettings() = DefaultDeviceSettings();
        StartSinDemo();
        ASSERT_TRUE(SaveConfiguration(plain, false));
    }
    // The generator choices of the save's question, in its order, by their keys in the file.
    const char *generatorKeys[] = {"SIN GenStart", "SIN2 GenStart", "ПСС GenStart",
                                   "МЧС GenStart", "ШУМ GenStart",  "Блокировка GenStart"};
    struct SaveRoad {
        const char *name;
        bool batch; // the session under a controlling program, which STOP_R9 ends
        std::function<QString(TMainForm &)> save;
    };
    int offeredGenerator = -1;
    bool offeredRun = false;
    const SaveRoad roads[] = {
        {"Ctrl+F3, its question answered as it asks, then Стоп", false,
         [&](TMainForm &form) {
             StateCfgDialogAnswer = [&](TForm_StateCfg &dialog) {
                 offeredGenerator = dialog.RG1->ItemIndex();
                 offeredRun = dialog.RG1_masterF->ItemIndex() >= 0 || dialog.RG1_masterL->ItemIndex() >= 0 ||
                              dialog.RB_Mirvak_SIN->isChecked() || dialog.RB_Mirvak_Block->isChecked() ||
                              dialog.RB_SYNC_Block->isChecked();
                 dialog.BitBtn1->click();
             };
             SetFileChoiceHandler([&](const TFileChoice &) { return saved; });
             form.N_SaveConfigClick();
             SetFileChoiceHandler({});
             StateCfgDialogAnswer = [](TForm_StateCfg &dialog) { dialog.BitBtn1->click(); };
             form.Button_Break->click();
             return saved;
         }},
        {"the main window's Стоп", false, [](TMainForm &form) { return form.Button_Break->click(), QString(); }},
        {"the close", false, [](TMainForm &form) { return form.close(), QString(); }},
        {"STOP_R9", true,
         [this](TMainForm &form) {
             MailStopTaken(dir, form);
             return QString();
         }},
    };
    for (const EndedRun &run : runs)
        for (const SaveRoad &road : roads) {
            SCOPED_TRACE(std::string(run.name) + ", " + road.name);
            offeredGenerator = -1;
            offeredRun = false;
            QString file;
            {
                window.reset();
                WritableDeviceSettings() = DefaultDeviceSettings();
                FreeAnalysisBuffers();
                if (road.batch) {
                    dir.write(QStringLiteral("plan.lst"), ToCp1251(ScheduleNaming("CONFIG_NAME", &plain)() +
                                                                   QStringLiteral("TIME_PERIOD_MS=20\r\n")));
                    dir.write(QStringLiteral("R9_307.mng"), "NONE\r\n");
                    TMainForm &form = Start({QStringLiteral("/demo"), QStringLiteral("plan.lst")});
                    form.resize(1600, 1000);
                    form.show();
                    ASSERT_NE(PackageWork, nullptr);
                    ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("START_R9")));
                    ASSERT_TRUE(WaitUntil([&] { return !form.Button_Start->isEnabled() && Emulator; }));
                    blocks = 0;
                    CountBlocks();
                    RunBlocks(3);
                } else {
                    ASSERT_NO_FATAL_FAILURE(PressStart(StartSinDemo()));
                }
                TMainForm &form = *window;
                run.runToItsEnd();
                ASSERT_FALSE(run.running()) << "the run did not end";
                file = road.save(form);
                ASSERT_FALSE(MeasurementRunning);
                delete PackageWork;
                PackageWork = nullptr;
            }
            const QString stored = file.isEmpty() ? Config("default1.cfg") : file;
            ASSERT_TRUE(QFileInfo::exists(stored)) << "nothing saved";
            TMemIniFile ini(stored);
            EXPECT_EQ(ini.ReadInteger(QString::fromUtf8(run.section), QStringLiteral("GenStart"), -9), 0)
                << "the run that ended is saved running";
            if (!file.isEmpty()) {
                // The question offered the generator the file stores, and no run.
                EXPECT_FALSE(offeredRun) << "the question offers the run that ended";
                ASSERT_GE(offeredGenerator, 0) << "the question offers no generator";
                EXPECT_EQ(ini.ReadInteger(QStringLiteral("Генератор"),
                                          QString::fromUtf8(generatorKeys[offeredGenerator]), -9),
                          1)
                    << "the file stores another generator than the one the question offered";
                // The user's file loaded in the next session: its first Старт does not start the run again.
                TMainForm &next = NewSession();
                ASSERT_TRUE(LoadConfiguration(file));
                ASSERT_NO_FATAL_FAILURE(PressStart(next));
                EXPECT_FALSE(run.running()) << "the run that ended started again";
                EXPECT_TRUE(next.StopMeasurement(QString(), false));
                window.reset();
            }
            for (const QString &name : QDir(dir.path(QStringLiteral("Config"))).entryList(QDir::Files))
                if (name != QFileInfo(plain).fileName())
                    QFile::remove(Config(name.toUtf8().constData()));
        }
}

// The state no configuration stores: a save writes none of it, and a load leaves the session's own in place.
TEST_F(RunStateSessionsDemoTest, TheStateNoConfigurationStoresStaysTheLoadingSessions) {
    NewSession();
    TDeviceSettings &s = WritableDeviceSettings();
    s.Mode = 0x2101;
    s.PeerConnectState = 0;
    s.SyncPulseCount = 17;
    const QString file = Config("состояние.cfg");
    ASSERT_TRUE(SaveConfiguration(file, false));
    s.Mode = 0x40;
    s.SyncPulseCount = 5;
    s.PeerConnectState = 1;
    ASSERT_TRUE(LoadConfiguration(file));
    // The load puts its record in force with no command pending and no pairing: the session's own values.
    EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
    EXPECT_EQ(ValueOf(DeviceSettings->SyncPulseCount), 5) << "a pulse count came from the file";
    EXPECT_NE(ValueOf(DeviceSettings->Mode), 0x2101) << "pending commands came from the file";
}

// The controlling program's roads, for each run a configuration stores: the session started with a schedule naming
// a configuration or a scenario, the run started by the configuration, by a configuration the mailbox loads while
// the measurement goes on or by the scenario's row, and ended by STOP_R9, by NEW_CFG of a configuration without it,
// by CLOSE or by the scenario's end that closes the program; then the next session's first Старт.
class RunStateBatchSessionsDemoTest : public RunStateSessionsDemoTest, public ::testing::WithParamInterface<RunKind> {};

TEST_P(RunStateBatchSessionsDemoTest, ARunEndedNeverStartsAgainAndARunThatStartsIsMeasured) {
    const RunKind &kind = GetParam();
    // A configuration without the run, one saved while it went on, and a scenario of one row of the latter that
    // ends by itself.
    const QString plain = Config("без прогона.cfg"), running = Config("прогон.cfg");
    const QString scenario = dir.path(QStringLiteral("прогон.scn"));
    {
        window.reset();
        WritableDeviceSettings() = DefaultDeviceSettings();
        TMainForm &form = StartSinDemo();
        ASSERT_NO_FATAL_FAILURE(PressStart(form));
        kind.prepare();
        ASSERT_TRUE(SaveConfiguration(plain, false));
        kind.start();
        RunBlocks(3);
        ASSERT_TRUE(kind.running());
        ASSERT_TRUE(SaveConfiguration(running, false));
        ASSERT_NO_FATAL_FAILURE(AddOneRowScenario(form, running, scenario, 6));
        ScenarioWindow()->Tlb_SaveAsClick();
        ASSERT_TRUE(QFileInfo::exists(scenario));
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }
    const auto started = [this](TMainForm &form) {
        ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("START_R9")));
        ASSERT_TRUE(WaitUntil([&] { return !form.Button_Start->isEnabled() && Emulator; }));
        blocks = 0;
        CountBlocks();
        RunBlocks(3);
    };
    const auto measured = [&kind] {
        EXPECT_TRUE(WaitUntil(kind.measured)) << "the run is not measured";
        EXPECT_TRUE(kind.running()) << "the configuration's run did not start";
    };
    const auto stopped = [this](TMainForm &form) { MailStopTaken(dir, form); };
    struct BatchRoad {
        const char *name;
        std::function<QString()> schedule;
        std::function<void(TMainForm &)> run;
    };
    const BatchRoad roads[] = {
        {"START_R9, STOP_R9", ScheduleNaming("CONFIG_NAME", &running),
         [&](TMainForm &form) {
             started(form);
             measured();
             stopped(form);
         }},
        {"START_R9, NEW_CFG without the run, STOP_R9", ScheduleNaming("CONFIG_NAME", &running),
         [&](TMainForm &form) {
             started(form);
             measured();
             ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("NEW_CFG=") + plain));
             EXPECT_TRUE(WaitUntil([&] { return !kind.running(); })) << "the configuration left the run going";
             stopped(form);
         }},
        {"a schedule without the run, START_R9, NEW_CFG with it, STOP_R9", ScheduleNaming("CONFIG_NAME", &plain),
         [&](TMainForm &form) {
             started(form);
             ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("NEW_CFG=") + running));
             measured();
             stopped(form);
         }},
        {"START_R9, CLOSE", ScheduleNaming("CONFIG_NAME", &running),
         [&](TMainForm &form) {
             started(form);
             measured();
             ASSERT_NO_FATAL_FAILURE(MailCommand(dir, QStringLiteral("CLOSE")));
             ExpectClosedByBatch(form);
         }},
        // The scenario's row starts the run; the scenario's end closes the program, as CLOSE_PROGRAM asks.
        {"the scenario with the run's row, START_SCN, its end with CLOSE_PROGRAM",
         [&] { return ScheduleNaming("SCENARIO_NAME", &scenario)() + QStringLiteral("CLOSE_PROGRAM = YES\r\n"); },
         [&](TMainForm &form) {
             ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("START_SCN")));
             ASSERT_TRUE(WaitUntil([] { return ScenarioRunning != 0 && Emulator; })) << "the scenario did not start";
             measured();
             ExpectClosedByBatch(form);
         }},
    };
    for (const BatchRoad &road : roads) {
        SCOPED_TRACE(road.name);
        QFile::remove(Config("default1.cfg"));
        dir.write(QStringLiteral("plan.lst"), ToCp1251(road.schedule() + QStringLiteral("TIME_PERIOD_MS=20\r\n")));
        dir.write(QStringLiteral("R9_307.mng"), "NONE\r\n");
        {
            window.reset();
            WritableDeviceSettings() = DefaultDeviceSettings();
            FreeAnalysisBuffers();
            TMainForm &form = Start({QStringLiteral("/demo"), QStringLiteral("plan.lst")});
            form.resize(1600, 1000);
            form.show();
            ASSERT_NE(PackageWork, nullptr);
            road.run(form);
            ASSERT_FALSE(MeasurementRunning);
            ASSERT_TRUE(QFileInfo::exists(Config("default1.cfg"))) << "the Stop saved no default configuration";
        }
        delete PackageWork;
        PackageWork = nullptr;
        ExpectNextSession(kind, QString(), false);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunStateBatchSessionsDemoTest,
                         ::testing::Values(SyncRun, MasterRun(FrequencyRun, "the frequency master"),
                                           MasterRun(LevelRun, "the level master")),
                         [](const ::testing::TestParamInfo<RunKind> &info) {
                             std::string name = info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

} // namespace
