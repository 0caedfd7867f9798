#include "ScenarioDemoFixture.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "support/Screenshot.h"

#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "protocols/Form_cmt.h"
#include "protocols/Form_scn.h"
#include "protocols/ScenarClass.h"
#include "settings/remote/RemoteMessageCodec.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"
#include "views/Form_parammeter.h"
#include "views/ParamGridCells.h"
#include "views/Scalelabel.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>

namespace {

// The child windows of the main window that the program closes by itself, each road of them: no frame
// stays behind without its window, and the Window menu lists exactly the windows of the area.
class ChildFramesDemoTest : public ScenarioDemoTest {
protected:
    static constexpr int SinTable = 0;    // the SIN parameter table (kind 1)
    static constexpr int SinLevelRow = 3; // its row "Сигнал,дБм0"

    void SetUp() override {
        ScenarioDemoTest::SetUp();
        WindowFactories.MeasPar = installed.MeasPar;
        WindowFactories.Graph = installed.Graph;
        BuildParamCatalogue();
    }
    void TearDown() override {
        ScenarioDemoTest::TearDown();
        WritableDeviceSettings() = DefaultDeviceSettings();
        BuildParamCatalogue();
    }

    static ParamDescriptor &Level() { return ParameterTableOf(SinTable + 1).Rows[SinLevelRow]; }

    // The level row's value window, opened as a configuration opens it.
    static QPointer<QWidget> OpenLevelWindow() {
        WritableRowSettings(Level()).Analyse = 1;
        WritableRowSettings(Level()).TextWindow = 1;
        BindRowTextWindow(SinLevelRow, SinTable);
        return LevelWindow();
    }
    static QPointer<QWidget> LevelWindow() {
        for (QPointer<QWidget> &slot : ScaleLabelWindows)
            if (auto *window = qobject_cast<TFormScaleLabel *>(slot.data()); window && window->ShowsRow())
                return window;
        return nullptr;
    }
    // A value window on a point of graph kind `kind`.
    static QPointer<QWidget> OpenPointWindow(int16_t kind) {
        EXPECT_TRUE(ShowPointScaleLabel(QStringLiteral("Точка 5"), 5, 5, kind, -1));
        for (QPointer<QWidget> &slot : ScaleLabelWindows)
            if (auto *window = qobject_cast<TFormScaleLabel *>(slot.data()); window && !window->ShowsRow())
                return window;
        return nullptr;
    }

    // The SIN configuration with the level row's value window on or off.
    QString SaveSinConfiguration(const QString &name, bool valueWindow) {
        QDir().mkpath(dir.path(QStringLiteral("Config")));
        const QString file = dir.path(QStringLiteral("Config/") + name);
        WritableRowSettings(Level()).Analyse = 1;
        WritableRowSettings(Level()).TextWindow = valueWindow ? 1 : 0;
        EXPECT_TRUE(SaveConfiguration(file, false));
        return file;
    }

    // Closed windows go once the event loop has deleted them.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    static void ExpectFramesAsListed(TMainForm &form, const std::string &road) {
        QStringList framed;
        for (QMdiSubWindow *frame : form.MdiArea->subWindowList()) {
            EXPECT_NE(frame->widget(), nullptr)
                << road << ": a frame without its window, \"" << frame->windowTitle().toStdString() << "\"";
            framed << (frame->widget() ? frame->widget()->windowTitle() : frame->windowTitle());
        }
        QStringList listed;
        for (const QAction *item : form.WindowMenuItems())
            listed << item->text();
        framed.sort();
        listed.sort();
        EXPECT_EQ(framed, listed) << road;
    }
    static int FramesTitled(TMainForm &form, const QString &title) {
        int count = 0;
        for (const QMdiSubWindow *frame : form.MdiArea->subWindowList())
            count += frame->windowTitle() == title ? 1 : 0;
        return count;
    }
};

// Each road that switches the level row's value window off, with a graph window beside it.
TEST_F(ChildFramesDemoTest, AValueWindowSwitchedOffLeavesNoFrame) {
    TMainForm &form = StartSinDemo();
    const QString on = SaveSinConfiguration(QStringLiteral("on.cfg"), true);
    const QString off = SaveSinConfiguration(QStringLiteral("off.cfg"), false);
    form.CurrentIndex = 8;
    ASSERT_NE(form.ShowGraphWindow(), nullptr);
    const struct {
        const char *road;
        std::function<void()> open, off;
    } roads[] = {
        {"a configuration loaded with it off", [&] { ASSERT_TRUE(LoadConfiguration(on)); },
         [&] { ASSERT_TRUE(LoadConfiguration(off)); }},
        {"its switch in the parameter window", [] { OpenLevelWindow(); },
         [&] {
             form.CurrentIndex = SinTable;
             auto *sin = qobject_cast<TForm_MeasPar *>(form.ShowMeasParWindow());
             ASSERT_NE(sin, nullptr);
             sin->CBoxClick(ColTextWindow, SinLevelRow + 1);
             ASSERT_FALSE(sin->BoxChecked(ColTextWindow, SinLevelRow + 1));
         }},
        {"Close all", [] { OpenLevelWindow(); }, [&] { form.NCloseClick(); }},
        {"the peer's parameter settings without the row", [] { OpenLevelWindow(); },
         [] {
             // The peer's message as its remote exchange encodes its rows, the level row not analysed there.
             WritableRowSettings(Level()).Analyse = 0;
             TRemoteOutgoing message;
             EncodeRemoteItem(ParamSettings_R, message);
             WritableRowSettings(Level()).Analyse = 1;
             WritableDeviceSettings().PeerConnectState = 2; // the peer controls this analyser
             ParseRemoteMessage(message.Data.data(), int32_t(message.Data.size()));
             WritableDeviceSettings().PeerConnectState = 0;
             ASSERT_FALSE(Level().Settings->Analyse);
         }},
    };
    for (const auto &road : roads) {
        road.open();
        Settle();
        const QPointer<QWidget> window = LevelWindow();
        ASSERT_NE(window, nullptr) << road.road;
        const QString title = window->windowTitle();
        EXPECT_EQ(title, QStringLiteral("SIN:Сигнал,дБм0 - Текстовое окно"));
        ExpectFramesAsListed(form, std::string(road.road) + ", open");
        road.off();
        Settle();
        EXPECT_TRUE(window.isNull()) << road.road;
        EXPECT_EQ(FramesTitled(form, title), 0) << road.road;
        ExpectFramesAsListed(form, road.road);
    }
    SaveScreenshot(form, QStringLiteral("child_frames_value_window_off"));
}

// A value window on a graph point goes with its curve: at a configuration load, at a change of block size
// (from the settings window or the peer's settings) and when its row stops being analysed.
TEST_F(ChildFramesDemoTest, AGraphPointsValueWindowClosedWithItsCurveLeavesNoFrame) {
    TMainForm &form = StartSinDemo();
    const QString config = SaveSinConfiguration(QStringLiteral("sin.cfg"), false);
    const ParameterTable sin = ParameterTableOf(SinTable + 1);
    int oscillogramRow = -1;
    for (int32_t row = 0; row < sin.RowCount; ++row)
        if (sin.Rows[row].GraphKind == 0)
            oscillogramRow = row;
    ASSERT_GE(oscillogramRow, 0);
    ASSERT_FALSE(sin.Rows[oscillogramRow].TextWindowAllowed) << "its value windows are the graph's points";
    // The parameter window, opened again where a configuration closed it.
    const auto parameters = [&form] {
        form.CurrentIndex = SinTable;
        return qobject_cast<TForm_MeasPar *>(form.ShowMeasParWindow());
    };
    ASSERT_NE(parameters(), nullptr);
    const struct {
        const char *road;
        std::function<void()> close;
    } roads[] = {
        {"a configuration load", [&] { ASSERT_TRUE(LoadConfiguration(config)); }},
        {"a change of block size", [&] { form.ApplyBlockSize(true, false); }},
        {"its row no longer analysed",
         [&] {
             ASSERT_TRUE(sin.Rows[oscillogramRow].Settings->Analyse);
             parameters()->CBoxClick(ColAnalyse, oscillogramRow + 1);
             ASSERT_FALSE(sin.Rows[oscillogramRow].Settings->Analyse);
         }},
    };
    for (const auto &road : roads) {
        if (!sin.Rows[oscillogramRow].Settings->Analyse)
            parameters()->CBoxClick(ColAnalyse, oscillogramRow + 1);
        const QPointer<QWidget> window = OpenPointWindow(0);
        ASSERT_NE(window, nullptr) << road.road;
        const QString title = window->windowTitle();
        Settle();
        ExpectFramesAsListed(form, std::string(road.road) + ", open");
        road.close();
        Settle();
        EXPECT_TRUE(window.isNull()) << road.road;
        EXPECT_EQ(FramesTitled(form, title), 0) << road.road;
        ExpectFramesAsListed(form, road.road);
    }
}

// A scenario whose rows switch the value window on and off in turn leaves no frames piling up, and
// playback closes the scenario window with its frame.
TEST_F(ChildFramesDemoTest, ScenarioRowsSwitchingAValueWindowAndPlaybackLeaveNoFrames) {
    VirtualClock fast(100000, 50);
    TMainForm &form = StartSinDemo();
    WritableDeviceSettings().AveragingInterval = 1;
    const QString on = SaveSinConfiguration(QStringLiteral("on.cfg"), true);
    const QString off = SaveSinConfiguration(QStringLiteral("off.cfg"), false);
    TForm_Scenario *scenario = OpenScenarioWithRows(form, {on, off, on, off});
    ASSERT_NE(scenario, nullptr);
    ASSERT_EQ(CurrentScenario->RowCount(), 4);
    form.DirReport = dir.path(QStringLiteral("Protocols/"));
    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn1->click(); };
    const QString title = QStringLiteral("SIN:Сигнал,дБм0 - Текстовое окно");
    bool shown = false;
    scenario->Tlb_StartClick();
    ASSERT_EQ(ScenarioRunning, 1);
    ASSERT_TRUE(PumpUntil([&] {
        shown = shown || !LevelWindow().isNull();
        EXPECT_LE(FramesTitled(form, title), 1);
        return ScenarioRunning == 0;
    }));
    EXPECT_TRUE(shown) << "the rows with the window on opened it";
    form.StopMeasurement(QString(), false);
    Settle();
    EXPECT_TRUE(LevelWindow().isNull());
    EXPECT_EQ(FramesTitled(form, title), 0);
    ExpectFramesAsListed(form, "scenario rows");
    SaveScreenshot(form, QStringLiteral("child_frames_after_scenario"));

    QPointer<QWidget> window = ScenarioWindow();
    ASSERT_NE(window, nullptr);
    PlaybackOn = true;
    form.UpdatePlaybackControls();
    PlaybackOn = false;
    Settle();
    EXPECT_TRUE(window.isNull());
    ExpectFramesAsListed(form, "playback");
}

} // namespace
