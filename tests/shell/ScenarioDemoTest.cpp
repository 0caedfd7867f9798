#include "ScenarioDemoFixture.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"

#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/RunTime.h"
#include "protocols/BatchTargets.h"
#include "protocols/Form_cmt.h"
#include "protocols/Form_scn.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioRunState.h"
#include "settings/window/Form_SetDev.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameList.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// In demonstration mode a scenario of two saved configurations, a SIN and an MTTS one, runs row by row to
// its end: each row's configuration is loaded into the running measurement, measured for its time and
// entered in the protocol, and at the end the protocol is filed with the scenario's summary.
TEST_F(ScenarioDemoTest, ATwoRowScenarioOfSinAndMttsRunsToItsEndAndFilesItsProtocolWithTheSummary) {
    // The run's row times pass quickly: every pump moves the clock on by 50 ms.
    VirtualClock fast(100000, 50);
    TMainForm &form = StartSinDemo();
    ASSERT_GT(ValueOf(DeviceSettings->ConnectionType), 1) << "the demo measures with a meter connected";
    ASSERT_NE(ValueOf(DeviceSettings->ConnectionType), 6);
    TForm_Scenario *window = OpenScenarioWithRows(form, SaveSinAndMttsConfigurations());
    ASSERT_NE(window, nullptr);
    window->parentWidget()->resize(1100, 320);
    ASSERT_EQ(CurrentScenario->RowCount(), 2);
    EXPECT_EQ(window->Cell(ColConfig, 1), QStringLiteral("sin"));
    EXPECT_EQ(window->Cell(ColConfig, 2), QStringLiteral("mtts"));

    // The save dialog at the end files the protocol into the protocol folder.
    form.DirReport = dir.path(QStringLiteral("Protocols/"));
    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn1->click(); };

    window->Tlb_StartClick();
    ASSERT_EQ(ScenarioRunning, 1);
    EXPECT_FALSE(form.Button_Start->isEnabled()) << "the run started the measurement";
    EXPECT_FALSE(window->Tlb_Start->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return CurrentScenario->Rows[1].State == 2; }));
    SaveScreenshot(form, QStringLiteral("scenario_running"));
    ASSERT_TRUE(PumpUntil([] { return ScenarioRunning == 0; }));
    SaveScreenshot(form, QStringLiteral("scenario_done"));

    EXPECT_EQ(window->Cell(ColState, 1), QStringLiteral("Выполнена"));
    EXPECT_EQ(window->Cell(ColState, 2), QStringLiteral("Выполнена"));
    EXPECT_EQ(window->Cell(ColState, 3), QStringLiteral("Выполнен"));
    EXPECT_FALSE(window->Cell(ColResult, 1).isEmpty());
    const QString localSummary = window->Cell(ColResult, 3);
    EXPECT_TRUE(localSummary.endsWith(QStringLiteral(" дБ,Норма"))) << localSummary.toStdString();
    EXPECT_EQ(ProtocolState, 0) << "filed";
    EXPECT_TRUE(form.Button_Start->isEnabled() == false) << "the end of a run does not stop the measurement";
    QFile data(form.DirReport + FixedText(CurrentScenario->Rows[0].M_Data).section(u'#', 0, 0));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly)) << data.fileName().toStdString();
    const QString page = FromCp1251(data.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral("Результаты исполнения сценария")));
    EXPECT_TRUE(page.contains(QStringLiteral("demo №0001")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>Выполнен</td>")));
    for (const ScenarioRow &row : CurrentScenario->Rows)
        EXPECT_TRUE(page.contains(QStringLiteral(" <A href=\"") + FixedText(row.M_Data) + QStringLiteral("\">")));
    // The filed protocol is kept beside the screenshots for a look in a browser.
    if (const QString shots = qEnvironmentVariable("R9_SCREENSHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots + QStringLiteral("/protocol"));
        for (const QString &name : QDir(form.DirReport).entryList(QDir::Files))
            QFile::copy(form.DirReport + name, shots + QStringLiteral("/protocol/") + name);
    }
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_TRUE(window->Tlb_Start->isEnabled());

    // The finished run saved as a results file shows again once opened.
    window->Tlb_ImageSaveClick();
    ASSERT_TRUE(QFileInfo::exists(dir.path(QStringLiteral("demo.dat"))));
    window->Tlb_NewClick();
    EXPECT_EQ(CurrentScenario->RowCount(), 0);
    openAnswers = {dir.path(QStringLiteral("demo.dat"))};
    window->Tlb_ImageOpenClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 2);
    EXPECT_EQ(window->Cell(ColState, 1), QStringLiteral("Выполнена"));
    EXPECT_EQ(window->Cell(ColState, 2), QStringLiteral("Выполнена"));
    EXPECT_EQ(window->Cell(ColState, 3), QStringLiteral("Выполнен"));
    EXPECT_EQ(window->Cell(ColResult, 3), localSummary);
    SaveScreenshot(form, QStringLiteral("scenario_results_reopened"));
}

// The end of a run leaves the measurement going, and with it the user's means to set the generator: the
// settings window's generator fields, locked while the run lasts, are enabled again at its end, as after
// a run of the measurement alone, without waiting for Stop.
TEST_F(ScenarioDemoTest, TheGeneratorFieldsComeBackAtTheEndOfARunWhileTheMeasurementGoesOn) {
    VirtualClock fast(100000, 50);
    WindowFactories.SetDev = installed.SetDev;
    TMainForm &form = StartSinDemo();
    TForm_Scenario *scenario = OpenSinScenario(form, 1);
    ASSERT_NE(scenario, nullptr);
    ASSERT_EQ(CurrentScenario->RowCount(), 1);

    form.findChild<QAction *>(QStringLiteral("N_Gen"))->trigger();
    auto *settings = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
    ASSERT_NE(settings, nullptr);
    const QStringList fields = {QStringLiteral("Edit_SIN_L"), QStringLiteral("Edit_SIN_F"),
                                QStringLiteral("Button_SetGen")};
    const auto enabled = [settings, &fields] {
        QStringList states;
        for (const QString &name : fields) {
            const QWidget *field = settings->findChild<QWidget *>(name);
            states << name + (field && field->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
        }
        return states.join(u' ');
    };
    const QString free = QStringLiteral("Edit_SIN_L on Edit_SIN_F on Button_SetGen on");
    ASSERT_EQ(enabled(), free) << "the demo's generator is connected";

    scenario->Tlb_StartClick();
    ASSERT_TRUE(PumpUntil([] { return CurrentScenario->Rows[0].State == 2; }));
    EXPECT_EQ(enabled(), QStringLiteral("Edit_SIN_L off Edit_SIN_F off Button_SetGen off")) << "locked for the run";
    ASSERT_TRUE(PumpUntil([] { return ScenarioRunning == 0; }));
    ASSERT_FALSE(form.Button_Start->isEnabled()) << "the measurement goes on";
    EXPECT_EQ(enabled(), free);
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

// The main window's Stop ends a series of runs, in the wait between its runs and in run 2 before that
// run's first entry alike: the pages of the runs so far are filed once, through the save dialog, and no
// run follows. The main window's Start after it begins the measurement alone: nothing is filed unasked
// into the unsaved protocols, and no run starts.
TEST_F(ScenarioDemoTest, TheMainWindowsStopEndsASeriesAndItsStartFilesNothingUnasked) {
    VirtualClock fast(100000, 50);
    TMainForm &form = StartSinDemo();
    const QString sin = dir.path(QStringLiteral("Config/sin.cfg"));
    QDir().mkpath(dir.path(QStringLiteral("Config")));
    WritableDeviceSettings().AveragingInterval = 10;
    ASSERT_TRUE(SaveConfiguration(sin, false));
    openAnswers = {sin};
    ScenarioWindowHost().AskOpenFile = [this](QWidget *, const TSaveDialogRequest &) {
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    };
    ScenarioWindowHost().AskSaveFile = [this](QWidget *, const TSaveDialogRequest &) {
        return dir.path(QStringLiteral("series.scn"));
    };
    form.N_ScenarClick();
    TForm_Scenario *window = ScenarioWindow();
    ASSERT_NE(window, nullptr);
    window->Tlb_AddCfgClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    window->N2Click();
    CurrentScenario->RepeatCount = 3;
    CurrentScenario->RepeatInterval = 600;
    form.DirReport = dir.path(QStringLiteral("Protocols/"));
    int filings = 0;
    CommentDialogAnswer = [&filings](TForm_Cmt &dialog) {
        ++filings;
        dialog.BitBtn1->click();
    };
    const QString unsaved = dir.path(QStringLiteral("Report/UnsavedProtocol"));
    // The stop keeps the number of the run it ended: a pass continued afterwards is a pass of that run.
    const auto stopEndsTheSeries = [&](int filed, int run) {
        ASSERT_TRUE(ProtocolState == 1 || ScenarioRunState().RunProtocolsUnfiled)
            << "run 1's pages wait for the series' end";
        ASSERT_TRUE(form.Button_Break->isEnabled());
        form.Button_Break->click();
        EXPECT_EQ(filings, filed) << "the series' pages are filed once, through the dialog";
        EXPECT_NE(ProtocolState, 1);
        EXPECT_FALSE(ScenarioRunState().RunProtocolsUnfiled);
        EXPECT_FALSE(window->Timer1->isActive()) << "no run follows";
        EXPECT_EQ(CurrentScenario->RepeatNumber, run);
        // The main window's Start: the measurement alone.
        form.Button_Start->click();
        ASSERT_FALSE(form.Button_Start->isEnabled()) << "the measurement runs";
        for (int i = 0; i < 20; ++i)
            PumpMessages();
        EXPECT_FALSE(QFileInfo::exists(unsaved)) << "pages filed unasked";
        EXPECT_EQ(filings, filed);
        EXPECT_EQ(ScenarioRunning, 0);
        EXPECT_EQ(CurrentScenario->RepeatNumber, run);
        EXPECT_FALSE(window->Timer1->isActive());
    };

    // In the wait after run 1.
    window->Tlb_StartClick();
    ASSERT_TRUE(PumpUntil([&] { return window->Timer1->isActive(); })) << "run 1 ended, the series waits";
    stopEndsTheSeries(1, 1);

    // In run 2, its row measuring, before its entry.
    window->Tlb_StartClick();
    ASSERT_TRUE(PumpUntil([&] { return window->Timer1->isActive(); }));
    fast.Advance(uint32_t(CurrentScenario->RunStartTick - int32_t(RunTicks())) + 1000);
    ASSERT_TRUE(PumpUntil([&] { return CurrentScenario->RepeatNumber == 2 && CurrentScenario->Rows[0].State == 2; }));
    stopEndsTheSeries(2, 2);
}

// A window left open when the program closed comes back at start-up; playback closes it, and so does a
// playback started while a run is in progress (without asking).
TEST_F(ScenarioDemoTest, TheWindowComesBackAtStartUpAndPlaybackClosesIt) {
    {
        TIniFile ini(dir.path(QStringLiteral("R9.ini")));
        ini.WriteInteger(QString::fromUtf8(DemoProgramName), QStringLiteral("Form_Scenario"), 1);
    }
    TMainForm &form = Start({QStringLiteral("/demo")});
    form.show(); // the placement and the windows come back when the main window is first shown
    QPointer<TForm_Scenario> window = ScenarioWindow();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(WindowTag(window), ScenarioTag);
    ASSERT_TRUE(BatchControlTargets().StartScenario) << "batch control reaches the open window";
    PlaybackOn = true;
    form.UpdatePlaybackControls();
    PlaybackOn = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(BatchControlTargets().StartScenario) << "the closed window is no target any more";
    EXPECT_TRUE(messages.empty());
}

} // namespace
