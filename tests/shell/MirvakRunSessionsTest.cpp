// A selective run and the configurations saved while it runs or after it ended, on the simulated instrument: every
// road that ends the run or saves the user's configuration, then the next session's first Старт. A run its user
// ended does not start again; a run a configuration stores, saved while it ran, starts again and shows what it
// measures.

#include "AfcRunSetup.h"
#include "BatchMailbox.h"
#include "DemoFixture.h"
#include "FiledCurves.h"
#include "MirvakPassMeasured.h"
#include "OneRowScenario.h"
#include "PeerMessages.h"
#include "SavedRecordDamage.h"
#include "SelectiveSimWindow.h"
#include "SimSessionFixture.h"
#include "SimulatedInstrument.h"

#include "engine/EngineBuffers.h"
#include "engine/SstParam2.h"
#include "link/InstrumentIdent.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "protocols/Form_scn.h"
#include "protocols/ScenarClass.h"
#include "selective/MirvakRun.h"
#include "shell/FileChoice.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "sim/SimDspApplication.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"
#include "support/PackedValue.h"

#include <QFileInfo>
#include <QToolButton>

#include <functional>
#include <string>

namespace {

const float RunPlan[] = {20.0f, 100.0f, 300.0f, 600.0f};
constexpr int RunCurve = 23;

class MirvakRunSessionsTest : public SimSessionTest {
protected:
    void SetUp() override {
        SimSessionTest::SetUp();
        WindowFactories.Graph = installed.Graph;
    }

    // A session as the program starts one with `arguments`, the default configuration loaded as the first show
    // does, on the range the selective run needs.
    TMainForm &NewSession(const QStringList &arguments = {}) {
        MirvakFirmware = 0;
        TMainForm &form = StartSession(arguments);
        // Its first show restores the layout and loads the default configuration.
        ShowOnSelectiveRange(form);
        return form;
    }

    void PressStart(TMainForm &form) {
        InstrumentIdent.DspFirmwareVersion = -1;
        form.Button_Start->click();
        ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
        ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }));
    }

    // The user's save of the configuration under `name` in the configuration folder, through the menu's command;
    // the question which generator state to keep is answered with what it offers.
    static QString SaveAs(TMainForm &form, const QString &name) {
        const QString file = form.ConfigDir + name;
        SetFileChoiceHandler([file](const TFileChoice &) { return file; });
        form.N_SaveConfigClick();
        SetFileChoiceHandler({});
        // The question's window goes once the command has returned to the program's event loop, as it does between
        // two of the user's saves; a test's waits do not delete it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return file;
    }

    // The run the page's Старт began measures: its pass has an AFC point, a run of one pass having perhaps ended
    // since. Its state goes from 1 to 2 only with a signal block, which the instrument sends beside the run's items
    // only as its link has room.
    static bool RunMeasures() {
        const MirvakBlock &m = DeviceSettings->Mirvak;
        return (MirvakRunUnderWay(m) || m.RunState == 3) && MirvakPassMeasuredSomething(m.SubMode);
    }

    // The run under way shows every point of its plan in the AFC window, the measurement having begun.
    void ExpectPointsShown(TMainForm &form) {
        EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState >= 1 && MirvakFirmware == 1; }))
            << "no run started";
        form.CurrentIndex = RunCurve;
        ASSERT_NE(form.ShowGraphWindow(), nullptr);
        TForm_Graphic *curve = OpenGraphWindow(RunCurve);
        ASSERT_NE(curve, nullptr);
        EXPECT_TRUE(WaitUntil([&] { return Shown(*curve).size() == std::size(RunPlan); }))
            << "the run measures and its window shows " << Shown(*curve).size() << " of " << std::size(RunPlan)
            << " points";
        EXPECT_NE(SstParam, nullptr);
    }

    // The configuration saved under `name` while the run goes on, and the run then ended by its page's Стоп: a
    // scenario's row or a schedule that loads the file starts the run again.
    static QString SaveRunningThenEnd(TMainForm &form, const char *name) {
        const QString file = SaveAs(form, QString::fromUtf8(name));
        StopMirvakRun();
        EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 0; }));
        return file;
    }

    void StartScenario(TMainForm &form, const QString &row, int seconds = 0) {
        StartOneRowScenario(form, row, dir.path(QStringLiteral("прогон.scn")), seconds);
    }

    // The next session, with `loaded` loaded after its start (none: the default configuration its start loads), and
    // its first Старт: the run starts again only where `resumes`, and then shows what it measures. Its Стоп leaves
    // the instrument idle.
    void ExpectNextSession(const QString &loaded, bool resumes) {
        TMainForm &next = NewSession();
        if (!loaded.isEmpty())
            ASSERT_TRUE(LoadConfiguration(loaded));
        ASSERT_NO_FATAL_FAILURE(PressStart(next));
        bool selective = false;
        sim->WithApplication([&](SimDspApplication &app) { selective = app.SelectiveProgram(); });
        if (!resumes) {
            EXPECT_EQ(ValueOf(DeviceSettings->Mirvak.RunState), 0) << "a run its user ended started again";
            EXPECT_EQ(MirvakFirmware, 0);
            EXPECT_FALSE(selective) << "the instrument was given the selective program";
        } else {
            EXPECT_TRUE(selective);
            ExpectPointsShown(next);
        }
        EXPECT_TRUE(next.StopMeasurement(QString(), false));
        sim->WithApplication([](SimDspApplication &app) {
            EXPECT_FALSE(app.Selective().Running()) << "the instrument still measures after Stop";
        });
    }

    void ClearConfigFolder() const {
        for (const QString &name : QDir(dir.path(QStringLiteral("Config"))).entryList(QDir::Files))
            QFile::remove(dir.path(QStringLiteral("Config/") + name));
    }

};

// The session's run ended and its configurations saved by one road; the file the next session loads (empty: the
// default configuration its start loads).
struct Road {
    const char *name;
    bool continuous;
    std::function<QString(TMainForm &)> end;
    bool resumes; // the configuration the next session loads stores a run under way
};

TEST_F(MirvakRunSessionsTest, ARunItsUserEndedNeverStartsAgainAndARunThatStartsShowsItsPoints) {
    const auto stop = [](TMainForm &form) { form.Button_Break->click(); };
    // The user's save under `name` once `before` was done, then the main window's Стоп; the file saved.
    const auto saveThenStop = [&](const char *name, std::function<void()> before) {
        return [&stop, name, before](TMainForm &form) {
            before();
            const QString file = SaveAs(form, QString::fromUtf8(name));
            stop(form);
            return file;
        };
    };
    QString plain;
    const Road roads[] = {
        {"the main window's Стоп", true, [&](TMainForm &form) { return stop(form), QString(); }, false},
        {"the close", true, [](TMainForm &form) { return form.close(), QString(); }, false},
        {"a fault of the instrument", true,
         [](TMainForm &form) {
             form.DspDisconnect(2, 0); // the DSP hangs: the next tick stops without a question
             EXPECT_TRUE(WaitUntil([] { return !MeasurementRunning; }));
             return QString();
         },
         false},
        {"a save while the run goes on, then Стоп", true, saveThenStop("идет.cfg", [] {}), true},
        {"a save after the page's Стоп", true, saveThenStop("остановлен.cfg", StopMirvakRun), false},
        {"a save after a run of one pass ended", false,
         saveThenStop("прошел.cfg",
                      [] { EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; })); }),
         false},
        // A scenario's row whose configuration stores the run, saved while it ran: the row starts the run again, which
        // shows what it measures, and the main window's Стоп ends the row and the run.
        {"a scenario's row that stores the run, then Стоп", true,
         [&](TMainForm &form) {
             StartScenario(form, SaveRunningThenEnd(form, "строка.cfg"));
             ExpectPointsShown(form);
             EXPECT_EQ(ScenarioRunning, 1) << "the row still measures";
             stop(form);
             return QString();
         },
         false},
        // The same row left to end by itself: the measurement goes on after the scenario's end, and its Стоп ends
        // the run.
        {"a scenario's row that stores the run, to the scenario's end, then Стоп", true,
         [&](TMainForm &form) {
             StartScenario(form, SaveRunningThenEnd(form, "строка.cfg"), 6);
             ExpectPointsShown(form);
             EXPECT_TRUE(WaitUntil([] { return ScenarioRunning == 0; })) << "the scenario did not end by itself";
             EXPECT_TRUE(MeasurementRunning);
             stop(form);
             return QString();
         },
         false},
        // The main window's Стоп, then the user's save: the configuration saved holds the run ended.
        {"the main window's Стоп, then a save", true,
         [&](TMainForm &form) {
             stop(form);
             return SaveAs(form, QStringLiteral("после стопа.cfg"));
         },
         false},
        // As the batch command NEW_CFG loads one: a configuration without a run, saved before this one started.
        {"a configuration without a run loaded while the run goes on, then Стоп", true,
         [&](TMainForm &form) {
             form.ConfigFileName = plain;
             EXPECT_TRUE(LoadConfiguration(plain));
             EXPECT_EQ(ValueOf(DeviceSettings->Mirvak.RunState), 0);
             stop(form);
             return QString();
         },
         false},
        // A peer pairs with this analyser while the run goes on; the main window's Стоп ends the run and the pairing.
        {"a pairing, then Стоп", true,
         [&](TMainForm &form) {
             PeerMessageArrives(PeerMessageOf({Sync_R}));
             EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1) << "no pairing";
             stop(form);
             return QString();
         },
         false},
        // A run of one pass ends while a peer holds this analyser, the peer lets go, then the main window's Стоп. The
        // pass ends by its end item, which the pairing's hold of the link keeps however busy the program is, not by
        // the deadline of a run that hears nothing.
        {"a run of one pass ended during a pairing, the peer's break, then Стоп", false,
         [&](TMainForm &form) {
             PeerMessageArrives(PeerMessageOf({Sync_R}));
             EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1) << "no pairing";
             EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; }))
                 << "the pass did not end by its end item: run state " << ValueOf(DeviceSettings->Mirvak.RunState);
             PeerMessageArrives(PeerMessageOf({Break_R}));
             EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0) << "the pairing did not end";
             EXPECT_FALSE(MirvakRunUnderWay(DeviceSettings->Mirvak)) << "the pairing's end put the ended run back";
             stop(form);
             return QString();
         },
         false},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        {
            TMainForm &form = NewSession();
            SetAfcRun(WritableDeviceSettings(), RunPlan);
            if (road.continuous)
                WritableDeviceSettings().Mirvak.Options |= MirvakContinuous;
            plain = dir.path(QStringLiteral("Config/без прогона.cfg"));
            ASSERT_TRUE(SaveConfiguration(plain, false));
            ASSERT_NO_FATAL_FAILURE(PressStart(form));
            const QString refusal = BeginMirvakRun({});
            ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            ASSERT_TRUE(WaitUntil(RunMeasures)) << "the run does not measure";
            const QString loaded = road.end(form);
            // The road saved what the next session loads: the Stop the default configuration, the user the file named.
            const QString saved = loaded.isEmpty() ? dir.path(QStringLiteral("Config/default1.cfg")) : loaded;
            ASSERT_TRUE(QFileInfo::exists(saved)) << saved.toStdString();
            ExpectNextSession(loaded, road.resumes);
        }
        window.reset();
        ClearConfigFolder();
    }
}

// A scan with the generator ticked plays its tone on the SIN generator: at 1 kHz, below the SIN generator's lowest
// frequency on the 1024 kHz range (2.5 kHz). Every road that ends the run, and a save while it runs, leaves the
// user's SIN frequency and level in the file it saves, which the next session loads with no word of damage.
TEST_F(MirvakRunSessionsTest, AScansToneIsNeverSavedAsTheUsersGenerator) {
    const float tonePlan[] = {1.0f, 3.0f};
    const auto stop = [](TMainForm &form) { form.Button_Break->click(); };
    const Road roads[] = {
        {"the page's Стоп, then the close", true,
         [](TMainForm &form) {
             StopMirvakRun();
             EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 0; }));
             form.close();
             return QString();
         },
         false},
        {"the main window's Стоп", true, [&](TMainForm &form) { return stop(form), QString(); }, false},
        {"the close while the scan runs", true, [](TMainForm &form) { return form.close(), QString(); }, false},
        {"a fault of the instrument", true,
         [](TMainForm &form) {
             form.DspDisconnect(2, 0);
             EXPECT_TRUE(WaitUntil([] { return !MeasurementRunning; }));
             return QString();
         },
         false},
        {"a run of one pass ended by itself, then the close", false,
         [](TMainForm &form) {
             EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; }));
             form.close();
             return QString();
         },
         false},
        // The user's save while the scan runs stores the run with its generator; the run starts again from it.
        {"a save while the scan runs, then Стоп", true,
         [&](TMainForm &form) {
             const QString file = SaveAs(form, QStringLiteral("скан.cfg"));
             stop(form);
             return file;
         },
         true},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        GenBlock users{};
        {
            TMainForm &form = NewSession();
            TDeviceSettings &s = WritableDeviceSettings();
            SetAfcRun(s, tonePlan);
            MirvakBlock &m = s.Mirvak;
            m.SubMode = MirvakSubModeScan;
            m.SinOn = 1;
            m.SinLevel = -12;
            m.Fc1 = 1;
            m.FcN = 5;
            if (road.continuous)
                m.Options |= MirvakContinuous;
            ASSERT_NO_FATAL_FAILURE(PressStart(form));
            // The user's generator on the range the Старт put in force.
            s.Sin.F1 = 40;
            s.Sin.Level = -3;
            users = s.Sin;
            const QString refusal = BeginMirvakRun({});
            ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            ASSERT_FLOAT_EQ(ValueOf(DeviceSettings->Sin.F1), 1) << "the scan plays no tone";
            ASSERT_TRUE(WaitUntil(RunMeasures)) << "the scan does not measure";
            EXPECT_EQ(SavedRecordDamage(), QStringList()) << "a save while the scan runs";
            // The road's own question (Стоп, the close) or the fault's message is all it tells.
            const QString loaded = road.end(form);
            messages.clear();
            // The user's generator in force once the run ended.
            EXPECT_EQ(ValueOf(DeviceSettings->Sin.F1), ValueOf(users.F1));
            EXPECT_EQ(ValueOf(DeviceSettings->Sin.Level), ValueOf(users.Level));
            EXPECT_EQ(SavedRecordDamage(), QStringList()) << "a save after the run";
            for (const QString &saved : {dir.path(QStringLiteral("Config/default1.cfg")), loaded}) {
                if (saved.isEmpty())
                    continue;
                ASSERT_TRUE(QFileInfo::exists(saved)) << saved.toStdString();
                TMemIniFile file(saved);
                const QString generator = QStringLiteral("Генератор");
                EXPECT_EQ(file.ReadString(generator, QStringLiteral("SIN частота,кГц"), {}), QStringLiteral("40"))
                    << saved.toStdString();
                EXPECT_EQ(file.ReadString(generator, QStringLiteral("SIN уровень,дБм0"), {}), QStringLiteral("-3"))
                    << saved.toStdString();
            }
        }
        window.reset();
        // The next session loads what the road saved with no word of damage, the user's generator in it.
        TMainForm &next = NewSession();
        if (road.resumes) {
            // The run the file stores starts again with its tone, and goes with it at its Стоп.
            ASSERT_TRUE(LoadConfiguration(dir.path(QStringLiteral("Config/скан.cfg"))));
            EXPECT_EQ(ValueOf(DeviceSettings->Mirvak.RunState), 1) << "the file saved while the scan ran stores no run";
            EXPECT_FLOAT_EQ(ValueOf(DeviceSettings->Sin.F1), 1) << "the run started again plays no tone";
            StopMirvakRun();
            EXPECT_EQ(ValueOf(DeviceSettings->Mirvak.RunState), 0);
        }
        EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
        EXPECT_EQ(ValueOf(DeviceSettings->Sin.F1), ValueOf(users.F1));
        EXPECT_EQ(ValueOf(DeviceSettings->Sin.Level), ValueOf(users.Level));
        EXPECT_TRUE(next.StopMeasurement(QString(), false));
        messages.clear();
        window.reset();
        ClearConfigFolder();
    }
}

// The roads of a controlling program: the session started with a schedule as its argument, the run started by
// the configuration or the scenario it names or a configuration the mailbox loads, and ended by the mailbox or by
// the scenario's end that closes the program; then the next session's first Старт.
struct BatchRoad {
    const char *name;
    std::function<QString()> schedule;
    std::function<void(TMainForm &)> run;
};

// A fixture of its own, run in a process of its own: the selective curves' trace masks an earlier case's runs drew
// stay bound to its rows by their names, and a schedule's load stops the batch at a mask file this folder lacks.
class MirvakRunBatchSessionsTest : public MirvakRunSessionsTest {};

TEST_F(MirvakRunBatchSessionsTest, ARunEndedNeverStartsAgainAndARunThatStartsShowsItsPoints) {
    // A configuration without a run, one saved while the run went on, and a scenario of one row of the latter that
    // ends by itself.
    QString plain, running;
    const QString scenario = dir.path(QStringLiteral("прогон.scn"));
    {
        TMainForm &form = NewSession();
        SetAfcRun(WritableDeviceSettings(), RunPlan);
        WritableDeviceSettings().Mirvak.Options |= MirvakContinuous;
        plain = SaveAs(form, QStringLiteral("без прогона.cfg"));
        ASSERT_NO_FATAL_FAILURE(PressStart(form));
        const QString refusal = BeginMirvakRun({});
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        ASSERT_TRUE(WaitUntil(RunMeasures)) << "the run does not measure";
        running = SaveRunningThenEnd(form, "прогон.cfg");
        ASSERT_NO_FATAL_FAILURE(AddOneRowScenario(form, running, scenario, 6));
        ScenarioWindow()->Tlb_SaveAsClick();
        ASSERT_TRUE(QFileInfo::exists(scenario));
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }
    const auto start = [this](TMainForm &form) {
        ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("START_R9")));
        ASSERT_TRUE(WaitUntil([&] { return MeasurementRunning && !form.Button_Start->isEnabled(); }));
    };
    const auto stop = [this](TMainForm &form) { MailStopTaken(dir, form); };
    const BatchRoad roads[] = {
        {"the schedule's configuration with the run, START_R9, STOP_R9", ScheduleNaming("CONFIG_NAME", &running),
         [&](TMainForm &form) {
             start(form);
             ExpectPointsShown(form);
             stop(form);
         }},
        {"the schedule's configuration with the run, START_R9, NEW_CFG without a run, STOP_R9",
         ScheduleNaming("CONFIG_NAME", &running),
         [&](TMainForm &form) {
             start(form);
             ExpectPointsShown(form);
             ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("NEW_CFG=") + plain));
             EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 0 && MirvakFirmware == 0; }))
                 << "the configuration without a run left it running";
             stop(form);
         }},
        // The configuration loaded while the measurement goes on starts the run whole.
        {"the schedule's configuration without a run, START_R9, NEW_CFG with the run, STOP_R9",
         ScheduleNaming("CONFIG_NAME", &plain),
         [&](TMainForm &form) {
             start(form);
             ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("NEW_CFG=") + running));
             ExpectPointsShown(form);
             stop(form);
         }},
        {"the schedule's configuration with the run, START_R9, CLOSE", ScheduleNaming("CONFIG_NAME", &running),
         [&](TMainForm &form) {
             start(form);
             ExpectPointsShown(form);
             ASSERT_NO_FATAL_FAILURE(MailCommand(dir, QStringLiteral("CLOSE")));
             ExpectClosedByBatch(form);
         }},
        // The scenario's row starts the run; the scenario's end closes the program, as CLOSE_PROGRAM asks.
        {"the schedule's scenario with the run's row, START_SCN, its end with CLOSE_PROGRAM",
         [&] { return ScheduleNaming("SCENARIO_NAME", &scenario)() + QStringLiteral("CLOSE_PROGRAM = YES\r\n"); },
         [&](TMainForm &form) {
             ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("START_SCN")));
             ExpectPointsShown(form);
             ExpectClosedByBatch(form);
         }},
    };
    for (const BatchRoad &road : roads) {
        SCOPED_TRACE(road.name);
        QFile::remove(dir.path(QStringLiteral("Config/default1.cfg")));
        dir.write(QStringLiteral("plan.lst"), ToCp1251(road.schedule() + QStringLiteral("TIME_PERIOD_MS=20\r\n")));
        dir.write(QStringLiteral("R9_307.mng"), "NONE\r\n");
        {
            TMainForm &form = NewSession({QStringLiteral("plan.lst")});
            ASSERT_NE(PackageWork, nullptr);
            road.run(form);
            ASSERT_FALSE(MeasurementRunning);
            ASSERT_TRUE(QFileInfo::exists(dir.path(QStringLiteral("Config/default1.cfg"))))
                << "the Stop saved no default configuration";
        }
        ExpectNextSession(QString(), false);
    }
}

} // namespace
