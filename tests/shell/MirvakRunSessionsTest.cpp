// A selective run and the configurations saved while it runs or after it ended, on the simulated instrument: every
// road that ends the run or saves the user's configuration, then the next session's first Старт. A run its user
// ended does not start again; a run a configuration stores, saved while it ran, starts again and shows what it
// measures.

#include "AfcRunSetup.h"
#include "DemoFixture.h"
#include "FiledCurves.h"
#include "SelectiveSimWindow.h"
#include "SimulatedInstrument.h"

#include "engine/EngineBuffers.h"
#include "engine/SstParam2.h"
#include "link/InstrumentIdent.h"
#include "link/connection/Tr9sendgetcommand.h"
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

class MirvakRunSessionsTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.Graph = installed.Graph;
        sim = &Instrument();
        WriteSimPrograms(dir);
    }
    void TearDown() override {
        ScenarioWindowHost().AskOpenFile = savedHost_.AskOpenFile;
        ScenarioWindowHost().AskSaveFile = savedHost_.AskSaveFile;
        DemoWindowTest::TearDown();
    }

    // A session as the program starts one: its settings from nothing, the default configuration loaded as the
    // first show does, on the range the selective run needs.
    TMainForm &NewSession() {
        window.reset();
        WritableDeviceSettings() = DefaultDeviceSettings();
        MirvakFirmware = 0;
        FreeAnalysisBuffers();
        TMainForm &form = Start();
        messages.clear();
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
        return file;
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

    // A scenario of one row, the configuration `row`, started from its window; a row of `seconds` ends by itself
    // (none: the row's time as added) and puts nothing into the protocol.
    void StartScenario(TMainForm &form, const QString &row, int seconds = 0) {
        ScenarioWindowHost().AskOpenFile = [row](QWidget *, const TSaveDialogRequest &) { return row; };
        ScenarioWindowHost().AskSaveFile = [this](QWidget *, const TSaveDialogRequest &) {
            return dir.path(QStringLiteral("прогон.scn"));
        };
        form.N_ScenarClick();
        ASSERT_NE(ScenarioWindow(), nullptr);
        ScenarioWindow()->Tlb_AddCfgClick();
        ASSERT_EQ(CurrentScenario->RowCount(), 1);
        if (seconds > 0) {
            CurrentScenario->Rows[0].Duration = seconds;
            CurrentScenario->Rows[0].Prt = 0;
        }
        ScenarioWindow()->Tlb_StartClick();
    }

    SimInstrument *sim = nullptr;
    TScenarioWindowHost savedHost_ = ScenarioWindowHost();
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
            ASSERT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState >= 2; }));
            const QString loaded = road.end(form);
            // The road saved what the next session loads: the Stop the default configuration, the user the file named.
            const QString saved = loaded.isEmpty() ? dir.path(QStringLiteral("Config/default1.cfg")) : loaded;
            ASSERT_TRUE(QFileInfo::exists(saved)) << saved.toStdString();
            TMainForm &next = NewSession();
            if (!loaded.isEmpty())
                ASSERT_TRUE(LoadConfiguration(loaded));
            ASSERT_NO_FATAL_FAILURE(PressStart(next));
            bool selective = false;
            sim->WithApplication([&](SimDspApplication &app) { selective = app.SelectiveProgram(); });
            if (!road.resumes) {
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
        window.reset();
        for (const QString &name : QDir(dir.path(QStringLiteral("Config"))).entryList(QDir::Files))
            QFile::remove(dir.path(QStringLiteral("Config/") + name));
    }
}

} // namespace
