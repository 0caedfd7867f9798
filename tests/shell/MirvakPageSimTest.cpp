// The selective page's Start against the simulated instrument: a measurement runs with the ordinary
// program; Start on the page reopens the link, which downloads the selective program from
// r9_307_sst.i00, and the run's commands go out to it.

#include "AfcRunSetup.h"
#include "DemoFixture.h"
#include "FiledCurves.h"
#include "SelectiveSimWindow.h"
#include "SettingsWindowPage.h"
#include "SimulatedInstrument.h"
#include "chart/ChartlibChart.h"

#include "link/Emulator.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "selective/MirvakPage.h"
#include "settings/window/Form_SetDev.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "sim/SimDspApplication.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "support/PackedValue.h"
#include "views/Fgraph.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <iostream>

namespace {

class MirvakPageSimTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.SetDev = installed.SetDev;
    }

    // The settings window at its selective page, opened from the main window's menu.
    TMirvakPage *OpenMirvakPage(TMainForm &form) {
        TForm_SetDev *window = OpenSettingsWindow(form, QStringLiteral("N_Gen"));
        if (!window)
            return nullptr;
        window->PageControl1->setCurrentWidget(window->TabSheet_Mirvak);
        return dynamic_cast<TMirvakPage *>(window->MirvakPage);
    }
};

TEST_F(MirvakPageSimTest, StartOnThePageLoadsTheSelectiveProgram) {
    SimInstrument &sim = Instrument();
    WriteSimPrograms(dir);
    TMainForm &form = Start();
    messages.clear();
    form.StatusBar2->SetPanelText(1, QStringLiteral("1024 кГц"));
    ASSERT_TRUE(form.ApplySampleRate(true));
    TDeviceSettings &s = WritableDeviceSettings();
    s.ConnectionType = 5;
    s.Block.State = 1;
    MirvakBlock &m = s.Mirvak;
    m.Flags = 0;
    m.SetCount = 3;
    const float plan[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i)
        m.Set[i] = {plan[i], 1};
    m.SubMode = 0;
    m.B = 0.01f;
    m.Options = 0;
    m.FcM = m.FcG = 0;
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion != 0; }, 30));
    ASSERT_EQ(MirvakFirmware, 0);

    TMirvakPage *page = OpenMirvakPage(form);
    ASSERT_NE(page, nullptr);
    page->Btn_Mirvak_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    EXPECT_EQ(MirvakFirmware, 1);
    EXPECT_EQ(MirvakPlanCount, 3);
    EXPECT_GE(ValueOf(s.Mirvak.RunState), 1);

    bool selective = false;
    sim.WithApplication([&](SimDspApplication &app) { selective = app.SelectiveProgram(); });
    EXPECT_TRUE(selective);
    // The commands went out: the run is confirmed (or its pass already ended).
    EXPECT_TRUE(WaitUntil([&] { return s.Mirvak.RunState != 1; }, 30));
    sim.WithApplication([](SimDspApplication &app) { EXPECT_TRUE(app.Violations().empty()); });

    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_EQ(DspIo, nullptr);
}

// Запись pressed before the page's Старт, and after it: the recording writes every sample block the instrument
// sends beside the results, which slows the program's reading, so that blocks wait in the instrument's output
// while it measures. The AFC window and the page's selection frequency still show the points as the pass
// measures them, the whole pass well within the deadline, and the recording goes on meanwhile.
TEST_F(MirvakPageSimTest, RecordingPressedBeforeOrAfterThePageStartShowsThePoints) {
    SimInstrument &sim = Instrument();
    WriteSimPrograms(dir);
    WindowFactories.Graph = installed.Graph;
    FreeAnalysisBuffers();
    TMainForm &form = Start();
    messages.clear();
    ShowOnSelectiveRange(form);
    const std::vector<float> plan = {10, 20, 30, 40, 50, 60, 80, 100, 200, 300, 400, 600};
    constexpr int AfcCurve = 23;
    form.CurrentIndex = AfcCurve;
    ASSERT_NE(form.ShowGraphWindow(), nullptr);
    const QDir data(dir.path(QStringLiteral("Data")));
    // The recording is the test's own: Stop's question where to keep it is declined, which ends it in place.
    TChartDialogs dialogs;
    dialogs.askSaveFileName = [](QWidget *, const TSaveDialogRequest &) { return QString(); };
    SetChartDialogs(dialogs);
    for (const bool recordFirst : {true, false}) {
        const std::string row = recordFirst ? "Запись before Старт" : "Запись after Старт";
        SetAfcRun(WritableDeviceSettings(), plan);
        InstrumentIdent.DspFirmwareVersion = -1;
        form.Button_Start->click();
        ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }, 30)) << row;
        TMirvakPage *page = OpenMirvakPage(form);
        ASSERT_NE(page, nullptr) << row;
        page->Edit_Mirvak_F->clear();
        const auto record = [&form] {
            form.Button_SaveData->click();
            ASSERT_TRUE(RecordingOn);
        };
        if (recordFirst)
            ASSERT_NO_FATAL_FAILURE(record()) << row;
        QElapsedTimer clock;
        clock.start();
        page->Btn_Mirvak_Start->click();
        ASSERT_TRUE(messages.empty()) << row << ": " << messages[0].text.toStdString();
        if (!recordFirst)
            ASSERT_NO_FATAL_FAILURE(record()) << row;
        TForm_Graphic *curve = OpenGraphWindow(AfcCurve);
        ASSERT_NE(curve, nullptr) << row;
        // Loading the selective program takes its time; from the run's start on, the points come a few
        // hundredths of a second apart, and the deadline is still shorter than the window stayed empty.
        const auto measuring = [&sim] {
            bool started = false;
            sim.WithApplication([&](SimDspApplication &app) {
                started = app.SelectiveProgram() && (app.Selective().Running() || !app.Selective().Windows().empty());
            });
            return started;
        };
        ASSERT_TRUE(WaitUntil(measuring, GenerousSeconds)) << row << ": the instrument does not measure";
        const qint64 started = clock.elapsed();
        constexpr double PassDeadline = 15;
        const auto firstShown = [&] { return !Shown(*curve).empty() && !page->Edit_Mirvak_F->text().isEmpty(); };
        EXPECT_TRUE(WaitUntil(firstShown, PassDeadline)) << row << ": nothing shown";
        const qint64 first = clock.elapsed();
        EXPECT_TRUE(WaitUntil([&] { return Shown(*curve).size() == plan.size(); }, PassDeadline))
            << row << ": " << Shown(*curve).size() << " of " << plan.size() << " points shown";
        std::cout << "[ shown ] " << row << ": the run started after " << started << " ms, the first point after "
                  << first << " ms, the pass after " << clock.elapsed() << " ms\n";
        EXPECT_TRUE(RecordingOn) << row;
        qint64 recorded = 0;
        for (const QFileInfo &file : data.entryInfoList(QDir::Files))
            recorded += file.size();
        EXPECT_GT(recorded, 0) << row << ": nothing recorded";
        EXPECT_TRUE(form.StopMeasurement(QString(), false)) << row;
        sim.WithApplication([&](SimDspApplication &app) { EXPECT_TRUE(app.Violations().empty()) << row; });
        messages.clear();
    }
    SetChartDialogs({});
}

// In demonstration mode the emulator stands in for the instrument: Start on the page reopens it (the
// selective program is only ever loaded into a real instrument) and the run starts.
TEST_F(MirvakPageSimTest, StartOnThePageStartsARunInDemonstrationMode) {
    MirvakFirmware = 0; // as at program start: only a real instrument's opening sets it
    TMainForm &form = StartSinDemo();
    form.StatusBar2->SetPanelText(1, QStringLiteral("1024 кГц"));
    ASSERT_TRUE(form.ApplySampleRate(true));
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    ASSERT_NE(Emulator, nullptr);
    const TEmulator *before = Emulator;
    TDeviceSettings &s = WritableDeviceSettings();
    s.ConnectionType = 5;
    s.Mirvak.Flags = 1; // the range 10, 11, ... 14 kHz
    s.Mirvak.RangeStart = 10;
    s.Mirvak.RangeN = 5;
    s.Mirvak.RangeStep = 1;
    s.Mirvak.SubMode = 0;
    s.Mirvak.B = 0.01f;
    s.Mirvak.Options = 0;

    form.findChild<QAction *>(QStringLiteral("N_Gen"))->trigger();
    auto *window = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
    ASSERT_NE(window, nullptr);
    window->PageControl1->setCurrentWidget(window->TabSheet_Mirvak);
    auto *page = dynamic_cast<TMirvakPage *>(window->MirvakPage);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->RB_RangeSel->isChecked());
    page->Btn_Mirvak_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    EXPECT_GE(ValueOf(s.Mirvak.RunState), 1);
    EXPECT_EQ(s.Mirvak.RunActive, 1);
    EXPECT_EQ(MirvakPlanCount, 5);
    EXPECT_EQ(MirvakFirmware, 0);
    ASSERT_NE(Emulator, nullptr);
    EXPECT_NE(Emulator, before);
    EXPECT_TRUE(MeasurementRunning);
    EXPECT_FALSE(page->Panel_SubMode->isEnabled());

    // An instrument ends the run with its stop report; the emulator sends none, so Stop ends the run at
    // once and the page is free again while the measurement goes on.
    EXPECT_TRUE(page->Btn_Mirvak_Stop->isEnabled());
    page->Btn_Mirvak_Stop->click();
    EXPECT_EQ(s.Mirvak.RunActive, 0);
    EXPECT_EQ(ValueOf(s.Mirvak.RunState), 0);
    EXPECT_TRUE(MeasurementRunning);
    EXPECT_TRUE(page->Panel_SubMode->isEnabled());
    EXPECT_NE(page->Btn_Mirvak_Stop->palette().color(QPalette::Active, QPalette::ButtonText), QColor(255, 255, 0));
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

} // namespace
