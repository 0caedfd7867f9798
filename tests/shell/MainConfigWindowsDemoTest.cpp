/*
 * Tests, on the demonstration run of the main window, how graph windows, time diagrams and value
 * windows are written into a configuration and brought back from it, and how many times R9.ini is
 * written. The fixture installs the registered graph and time-diagram factories over the base
 * fixture's and builds the parameter catalogue, and it restores the default device settings on
 * teardown. Open sets the form's current index before asking the form for a window, then checks
 * that the window is the one now held in that kind's registry slot. Settle flushes deferred
 * deletions, so a closed window's slot reads null. Each test saves with WriteWindowSections and
 * UpdateFile, changes the windows, then calls RestoreWindowSections and compares.
 */
#include "DemoFixture.h"
#include "support/FileWrites.h"
#include "support/Screenshot.h"

#include "engine/catalogue/GraphKindTable.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/IniFile.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/ConfigWindows.h"
#include "views/Form_timediagr.h"
#include "views/Scalelabel.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <set>

namespace {

// The program's own graph windows and time diagrams, saved with their placement into a configuration and
// brought back from it.
class ConfigWindowsDemoTest : public DemoWindowTest {
protected:
    // The base set-up runs first. The graph and time-diagram windows then come from the
    // registrations the program installed, and the catalogue is built for the graph kinds the
    // tests index.
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.Graph = installed.Graph;
        WindowFactories.TimeDiagram = installed.TimeDiagram;
        BuildParamCatalogue();
    }
    void TearDown() override {
        DemoWindowTest::TearDown();
        // Tests change the writable device settings, so the defaults are put back after the base
        // teardown and one test's settings cannot reach the next.
        WritableDeviceSettings() = DefaultDeviceSettings();
    }

    // Maps a window to its MDI frame. A null window, as a closed registry slot yields, gives null
    // without asking the form.
    static QMdiSubWindow *Frame(TMainForm &form, QWidget *window) {
        return window ? form.SubWindowOf(window) : nullptr;
    }
    // Closed windows go once the event loop has deleted them.
    static void Settle() {
        // Deferred deletions are sent directly, so windows deleted on close are gone and their
        // QPointer slots read null. processEvents then runs whatever their destruction posted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QWidget *Open(TMainForm &form, QPointer<QWidget> &slot, int index, bool graph) {
        // The show methods are given the kind through CurrentIndex, so it must be set first. The
        // returned window must be the one in the registry slot, which the tests later use to find
        // its frame.
        form.CurrentIndex = index;
        QWidget *window = graph ? form.ShowGraphWindow() : form.ShowTimeDiagramWindow();
        EXPECT_EQ(window, slot.data());
        return window;
    }
    static TFormScaleLabel *OpenValueWindow() {
        // Returns the first value window in the registry. Slots whose window is gone or of another
        // type are skipped, and null means none is open.
        for (QPointer<QWidget> &slot : ScaleLabelWindows)
            if (auto *window = qobject_cast<TFormScaleLabel *>(slot.data()))
                return window;
        return nullptr;
    }
    // A graph window's section name is the caption of its kind in the graph kind table, passed
    // through GraphText. The tests read both R9.ini and the configuration under these names.
    static QString GraphSection(int kind) { return GraphText(GraphKindTable[kind].Caption); }
};

// R9.ini is rewritten whole for every write: a window that closes writes its keys in one write, and so do a
// Stop and the program's close, whatever windows are open.
TEST_F(ConfigWindowsDemoTest, AWindowAStopAndTheCloseEachWriteR9IniOnce) {
    TMainForm &form = StartSinDemo();
    const QString ini = form.IniFileName;
    Open(form, GraphWindows[8], 8, true);
    // The counter starts here, so only writes from the close below are counted.
    FileWriteCounter windowClose(ini);
    ASSERT_TRUE(windowClose.Watching());
    Frame(form, GraphWindows[8])->close();
    Settle();
    // Closing the frame of kind 8 and settling its deletion must write R9.ini exactly once.
    EXPECT_EQ(windowClose.Count(), 1);

    form.Button_Start->click();
    ASSERT_TRUE(MeasurementRunning);
    // Kinds 0, 1, 7 and 8 plus time diagram 1 make five windows open under a running measurement,
    // so a Stop that wrote once per window would fail the check.
    for (const int kind : {0, 1, 7, 8})
        Open(form, GraphWindows[std::size_t(kind)], kind, true);
    Open(form, TimeDiagramWindows[1], 1, false);
    FileWriteCounter stop(ini);
    form.Button_Break->click();
    ASSERT_FALSE(MeasurementRunning);
    // At most one write, because a Stop may also leave R9.ini untouched.
    EXPECT_LE(stop.Count(), 1);

    form.Button_Start->click();
    ASSERT_TRUE(MeasurementRunning);
    // Kind 7 is moved so that the close has a changed window to save, and its section's Visible
    // key is checked afterwards.
    Frame(form, GraphWindows[7])->setGeometry(20, 30, 300, 250);
    // Cleared so that the check below sees only what the close asked.
    messages.clear();
    FileWriteCounter close(ini);
    form.close();
    Settle();
    // The close writes once, even with a measurement running and several windows open.
    EXPECT_EQ(close.Count(), 1);
    EXPECT_TRUE(messages.size() == 1 && messages[0].buttons == MsgButtons::YesNo) << "only Stop's question";
    TMemIniFile r9(ini);
    // That single write carries the window's section, the R-9 toolbar placement and the program's
    // client width.
    EXPECT_TRUE(r9.ValueExists(GraphSection(7), QStringLiteral("Visible")));
    EXPECT_TRUE(r9.ValueExists(QStringLiteral("R-9"), QStringLiteral("ToolBar_Menu_Left")));
    EXPECT_TRUE(r9.ValueExists(ProgramName, QStringLiteral("ClientWidth")));
}

TEST_F(ConfigWindowsDemoTest, AGraphWindowAndATimeDiagramComeBackAtTheirPlacement) {
    ASSERT_TRUE(installed.Graph && installed.TimeDiagram) << "the program registers no graph windows or time diagrams";
    // Restoring needs the host the main window registers. Both checks stop the test with a reason
    // rather than on a null pointer later.
    ASSERT_NE(ConfigWindowHost(), nullptr) << "the main window registers no window host";
    TMainForm &form = StartSinDemo();

    // Graph kind 8 was open once: R9.ini knows it, closed.
    Open(form, GraphWindows[8], 8, true);
    // Kind 8 is closed before the save, so its section exists in the configuration with Visible 0.
    Frame(form, GraphWindows[8])->close();
    Settle();
    ASSERT_FALSE(GraphWindows[8]);

    // Graph 7 and time diagram 1 stay open through the save. They are the windows whose placement
    // must come back.
    QWidget *graph = Open(form, GraphWindows[7], 7, true);
    QWidget *diagram = Open(form, TimeDiagramWindows[1], 1, false);
    ASSERT_TRUE(graph && diagram);
    // Within the offscreen screen, which keeps MDI children inside its 800 x 800 pixels.
    const QRect graphPlace(10, 20, 380, 300);
    const QRect diagramPlace(400, 40, 390, 320);
    Frame(form, graph)->setGeometry(graphPlace);
    Frame(form, diagram)->setGeometry(diagramPlace);
    // Graph 7 is made active so the restore can be checked for bringing the same window to the
    // front.
    form.MdiArea->setActiveSubWindow(Frame(form, graph));
    SaveScreenshot(form, QStringLiteral("config_windows_saved"));

    const QString configFile = dir.path(QStringLiteral("Config/windows.cfg"));
    {
        TMemIniFile config(configFile);
        // Writes into a fresh configuration file and flushes it with UpdateFile. The scope ends
        // this in-memory file before the file is read back.
        WriteWindowSections(config);
        config.UpdateFile();
    }
    {
        TMemIniFile config(configFile);
        // The default -1 tells a missing key apart from a written value. Open windows read 1, kind
        // 8 (once opened, then closed) reads 0, and kind 9, never opened, has no section.
        EXPECT_EQ(config.ReadInteger(GraphSection(7), QStringLiteral("Visible"), -1), 1);
        EXPECT_EQ(config.ReadInteger(GraphSection(8), QStringLiteral("Visible"), -1), 0);
        QString unit;
        EXPECT_EQ(config.ReadInteger(TimeDiagramCaption(1, unit), QStringLiteral("Visible"), -1), 1);
        EXPECT_FALSE(config.SectionExists(GraphSection(9)));
    }

    // The user moves the graph window, closes the time diagram and opens graph kind 8.
    Frame(form, graph)->setGeometry(300, 300, 300, 250);
    Frame(form, diagram)->close();
    Open(form, GraphWindows[8], 8, true);
    Settle();
    ASSERT_FALSE(TimeDiagramWindows[1]);

    TMemIniFile config(configFile);
    // The restore moves graph 7 back without rebuilding it, makes time diagram 1 again at its
    // place, closes graph 8 and activates graph 7 again.
    RestoreWindowSections(config);
    Settle();
    ASSERT_EQ(GraphWindows[7].data(), graph) << "an open window is re-placed, not made anew";
    EXPECT_EQ(Frame(form, graph)->geometry(), graphPlace);
    ASSERT_TRUE(TimeDiagramWindows[1]);
    EXPECT_EQ(Frame(form, TimeDiagramWindows[1])->geometry(), diagramPlace);
    EXPECT_FALSE(GraphWindows[8]) << "a window closed when the configuration was saved is closed";
    EXPECT_EQ(form.MdiArea->activeSubWindow(), Frame(form, graph)) << "the window in front comes to the front again";
    SaveScreenshot(form, QStringLiteral("config_windows_restored"));

    // R9.ini keeps no screen-dependent geometry of these windows.
    TMemIniFile r9(form.IniFileName);
    // R9.ini may hold no key that IsGeometryKey accepts in these sections, although Visible is
    // still stored there as the string 1.
    for (const QString &section : {GraphSection(7), GraphSection(8)})
        for (const QString &key : r9.ReadSection(section))
            EXPECT_FALSE(IsGeometryKey(key)) << section.toStdString() << ' ' << key.toStdString();
    EXPECT_EQ(r9.ReadString(GraphSection(7), QStringLiteral("Visible"), {}), QStringLiteral("1"));
}

// A value window on a point of a graph curve is saved with its binding and comes back on that point.
TEST_F(ConfigWindowsDemoTest, AValueWindowOfAGraphPointComesBackOnItsPoint) {
    TMainForm &form = StartSinDemo();
    Open(form, GraphWindows[7], 7, true);
    // Binds a value window to a point of graph kind 7. The 5s and the 7 passed here are the
    // indices the restored window must carry back.
    ASSERT_TRUE(ShowPointScaleLabel(QStringLiteral("МЧС 5"), 5, 5, 7, -1));
    auto *value = OpenValueWindow();
    ASSERT_NE(value, nullptr);
    const QString caption = value->windowTitle();
    const QString configFile = dir.path(QStringLiteral("Config/value.cfg"));
    {
        TMemIniFile config(configFile);
        WriteWindowSections(config);
        config.UpdateFile();
    }
    // The window is closed before restoring, so the one found afterwards can only have come from
    // the configuration.
    Frame(form, value)->close();
    Settle();
    ASSERT_EQ(OpenValueWindow(), nullptr);

    TMemIniFile config(configFile);
    RestoreWindowSections(config);
    Settle();
    auto *again = OpenValueWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle(), caption);
    EXPECT_EQ(again->IndexValue, 5);
    EXPECT_EQ(again->FormIndexPar, 7);
    EXPECT_EQ(again->IndexNorm, 5);
}

// With the automatic window change on, the first SIN blocks open the result table and the graph windows
// of the curves the SIN table analyses, and close the others.
TEST_F(ConfigWindowsDemoTest, TheAutomaticWindowChangeOpensTheGraphWindowsOfTheNewKind) {
    // The result table window needs its factory as well, because BaseParWindows is checked after
    // the run.
    WindowFactories.BasePar = installed.BasePar;
    VirtualClock fast(200000, 0);
    TMainForm &form = StartSinDemo();
    // Graph kind 20 is opened first, so the automatic change has a window it may have to close.
    Open(form, GraphWindows[20], 20, true);
    // The automatic change is on only for the six blocks and is turned off before the checks, so
    // nothing more changes while they run.
    WritableProgramSettings().AutoWindowChange = 1;
    form.Button_Start->click();
    CountBlocks();
    RunBlocks(6);
    WritableProgramSettings().AutoWindowChange = 0;
    // The blocks must have switched the signal kind to 1, whose parameter table gives the expected
    // windows.
    ASSERT_EQ(SignalKind, 1);
    Settle();
    EXPECT_TRUE(BaseParWindows[0]);
    std::set<int> expected;
    const ParameterTable table = ParameterTableOf(1);
    // The expected kinds are those of every row in table 1 that has a graph kind and Analyse set.
    // Each kind must be open exactly when it is in this set, so kind 20 stays open only if table 1
    // names it.
    for (int32_t row = 0; row < table.RowCount; ++row)
        if (table.Rows[row].GraphKind >= 0 && table.Rows[row].Settings->Analyse)
            expected.insert(table.Rows[row].GraphKind);
    ASSERT_FALSE(expected.empty());
    for (int kind = 0; kind < GraphWindowCount; ++kind)
        EXPECT_EQ(!GraphWindows[std::size_t(kind)].isNull(), expected.count(kind) > 0) << kind;
    SaveScreenshot(form, QStringLiteral("config_windows_auto_change"));
    // Ends the measurement the blocks left running.
    form.StopMeasurement(QString(), false);
}

} // namespace
