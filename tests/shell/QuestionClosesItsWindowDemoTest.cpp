// A handler that asks to end a pairing waits for the peer to let go; whatever closes its window meanwhile (a
// configuration load closes the windows its file does not hold) must not free the window, its editor or its
// page under the handler, and nobody may be handed the window that is going.
#include "DemoFixture.h"
#include "SinTableRows.h"

#include "controls/FormHelpers.h"
#include "controls/Zeltcspinedit.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/HeldDeletions.h"
#include "platform/MessageService.h"
#include "selective/MirvakPage.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "settings/window/Form_SetDev.h"
#include "settings/window/MasterPage.h"
#include "settings/window/SyncPage.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/ConfigWindows.h"
#include "storage/SettingsLayer.h"
#include "views/Fgraph.h"
#include "views/Form_parammeter.h"
#include "views/ParamGridCells.h"
#include "views/Scalelabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QToolButton>

#include <ostream>

namespace {

// Opens the parameter window for index 0. qobject_cast yields null when the shown window is not a
// TForm_MeasPar, so callers get null rather than a window of the wrong type.
TForm_MeasPar *ParamWindow(TMainForm &form) {
    form.CurrentIndex = 0;
    return qobject_cast<TForm_MeasPar *>(form.ShowMeasParWindow());
}

// SignalKind is set to 1 before the lookup so that parameter table 1's lower-mask row names the
// graph kind. That kind becomes CurrentIndex, so the graph shown is the one holding the lower
// mask, and its index later fills the Graph slot.
TForm_Graphic *MaskGraph(TMainForm &form) {
    SignalKind = 1;
    form.CurrentIndex = ParameterTableOf(1).Rows[LowerMaskRow()].GraphKind;
    return qobject_cast<TForm_Graphic *>(form.ShowGraphWindow());
}

// Opens the settings window through the main window's N_Meter action, as the menu does, and
// returns whatever Form_SetDev then points at.
QWidget *SettingsWindow(TMainForm &form) {
    form.findChild<QAction *>(QStringLiteral("N_Meter"))->trigger();
    return Form_SetDev.data();
}

// One handler that asks to end the pairing: the window it belongs to, opened, and the user's action.
struct Asker {
    // Test name suffix; INSTANTIATE_TEST_SUITE_P uses it as the instance name, so each entry needs
    // a distinct name made of letters and digits.
    const char *name;
    // The slot the configuration host is told to close. Graph entries carry index -1, which the
    // test replaces with the index the opened graph actually has.
    TConfigWindow window;
    // Returns null when the window, the cell or the control the action needs cannot be had; the
    // test then stops at its first assertion.
    QWidget *(*open)(TMainForm &form);
    // Performs the user's action on the opened window; maskFile is the file written by the test,
    // and only GraphMaskSet reads it.
    void (*act)(QWidget *window, const QString &maskFile);
};

// Lets gtest print a parameter by its name instead of as raw bytes.
std::ostream &operator<<(std::ostream &out, const Asker &asker) {
    return out << asker.name;
}

const Asker Askers[] = {
    {"NormTyped",
     {ConfigWindowKind::ParamWindow, 0},
     [](TMainForm &form) -> QWidget * {
         TForm_MeasPar *params = ParamWindow(form);
         // The window counts as opened only if the lower-norm cell on the row after the SNR row
         // can be selected and that selection yields a spin editor; the action then types 55 into
         // that editor.
         return params && params->SGSelectCell(ColLowerNorm, SnrRow() + 1) && params->SpinEdit() ? params : nullptr;
     },
     [](QWidget *window, const QString &) { static_cast<TForm_MeasPar *>(window)->SpinEdit()->SetValue(55); }},
    {"NormSwitchClicked",
     {ConfigWindowKind::ParamWindow, 0},
     [](TMainForm &form) -> QWidget * { return ParamWindow(form); },
     [](QWidget *window, const QString &) {
         static_cast<TForm_MeasPar *>(window)->CBoxClick(ColApplyLower, SnrRow() + 1);
     }},
    {"MaskButtonPressed",
     {ConfigWindowKind::ParamWindow, 0},
     [](TMainForm &form) -> QWidget * {
         TForm_MeasPar *params = ParamWindow(form);
         if (!params || !params->SGSelectCell(ColLowerNorm, LowerMaskRow() + 1) || !params->MaskButton())
             return nullptr;
         // The mask dialog hook is replaced by one that does nothing, so the button's handler runs
         // to its question without showing the dialog.
         params->RunMaskDialog = [](TForm_SetMask &) {};
         return params;
     },
     [](QWidget *window, const QString &) { static_cast<TForm_MeasPar *>(window)->MaskButton()->click(); }},
    {"GraphMaskSet",
     {ConfigWindowKind::Graph, -1},
     [](TMainForm &form) -> QWidget * { return MaskGraph(form); },
     [](QWidget *window, const QString &maskFile) {
         // Loads the lower mask from the two-point file the test wrote into the Masks folder.
         static_cast<TForm_Graphic *>(window)->SetMaskFromFile(MaskLowerSide, maskFile);
     }},
    {"GraphMaskCleared",
     {ConfigWindowKind::Graph, -1},
     [](TMainForm &form) -> QWidget * { return MaskGraph(form); },
     [](QWidget *window, const QString &) { static_cast<TForm_Graphic *>(window)->ClearMaskSide(MaskLowerSide); }},
    {"MeterPageApplied",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) {
         window->findChild<QAbstractButton *>(QStringLiteral("Button_SetParam"))->click();
     }},
    {"CommonPageApplied",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) { static_cast<TForm_SetDev *>(window)->Button_SetCommonParamClick(); }},
    {"GeneratorSinPressed",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) {
         window->findChild<QAbstractButton *>(QStringLiteral("Button_SIN"))->click();
     }},
    {"GeneratorBlockPressed",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) { static_cast<TForm_SetDev *>(window)->Button_BlockClick(); }},
    {"GeneratorApplied",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) { static_cast<TForm_SetDev *>(window)->Button_SetGenClick(); }},
    {"LinkConnectPressed",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) { static_cast<TForm_SetDev *>(window)->Button_CONNECTClick(); }},
    {"SyncStarted",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) { window->findChild<TSyncPage *>()->Btn_SYNC_StartClick(); }},
    {"MasterStarted",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) { window->findChild<TMasterPage *>()->StartClick(); }},
    {"MasterStopped",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) { window->findChild<TMasterPage *>()->StopClick(); }},
    {"SelectiveStarted",
     {ConfigWindowKind::SettingsWindow, 0},
     SettingsWindow,
     [](QWidget *window, const QString &) { window->findChild<TMirvakPage *>()->Btn_Mirvak_StartClick(); }},
};

// Runs every Asker through the same scenario: the handler's question closes its own window in the
// middle of the wait.
class QuestionClosesItsWindowTest : public DemoWindowTest, public ::testing::WithParamInterface<Asker> {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        // The parameter, settings and graph windows are made by the fixture's installed factories
        // for this test.
        WindowFactories.MeasPar = installed.MeasPar;
        WindowFactories.SetDev = installed.SetDev;
        WindowFactories.Graph = installed.Graph;
    }
    void TearDown() override {
        // The handler captures the test's locals by reference, so it is removed before the base
        // teardown, which could otherwise ask a question and reach dead locals.
        SetMessageBoxHandler({});
        DemoWindowTest::TearDown();
    }
};

TEST_P(QuestionClosesItsWindowTest, TheWindowGoesOnlyOnceTheHandlerHasReturned) {
    const Asker &asker = GetParam();
    TMainForm &form = StartSinDemo();
    // Both rows address grid cells with +1, so a missing row (-1) would select the wrong row.
    ASSERT_GE(SnrRow(), 0);
    ASSERT_GE(LowerMaskRow(), 0);
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("Masks"))));
    const QString maskFile = dir.path(QStringLiteral("Masks/graph.9sf"));
    QFile mask(maskFile);
    ASSERT_TRUE(mask.open(QIODevice::WriteOnly));
    // A flat mask at -95 spanning 0 to 100000, enough for SetMaskFromFile to accept it.
    mask.write("0 -95\n100000 -95\n");
    mask.close();

    QWidget *opened = asker.open(form);
    ASSERT_NE(opened, nullptr);
    // QPointer becomes null when the widget is deleted, which is how the test tells a
    // closed-but-alive window from a freed one.
    const QPointer<QWidget> window(opened);
    TConfigWindow slot = asker.window;
    if (slot.Kind == ConfigWindowKind::Graph)
        slot.Index = form.CurrentIndex;
    // A peer holds this analyser: its settings lie over the user's.
    WritableDeviceSettings().PeerConnectState = 1;
    // The peer takes over only once PeerConnectState is 1, and the assertion confirms that the
    // peer layer now lies over the user's settings.
    CallPeer(RemoteLinkPeers().PeerTakesOver);
    ASSERT_EQ(SettingsLayer(), SettingsLayerKind::Peer);

    // While the question is answered, the window is closed the way a configuration load closes it; the
    // peer's break comes only with a later message, so the wait goes on past the close.
    int asked = 0;
    bool closedInTheWait = false;
    // The handler runs while the question waits. Only on the first question does it queue the
    // close, which runs inside that wait's event processing; every question is answered yes.
    SetMessageBoxHandler([&](const MessageRequest &) {
        if (asked++ == 0)
            QMetaObject::invokeMethod(
                qApp,
                [&, slot] {
                    // Closes the slot the way a configuration load does, while the handler that
                    // asked still has the window on its stack.
                    ConfigWindowHost()->Close(slot);
                    // True only if the window still exists and the host no longer reports its slot
                    // open, meaning it is out of the registry but not freed.
                    closedInTheWait = window && !ConfigWindowHost()->IsOpen(slot);
                    // Queued again, so the peer's break arrives in a later event than the close.
                    // The wait therefore goes on after the window has left its slot.
                    QMetaObject::invokeMethod(
                        qApp, [] { WritableDeviceSettings().PeerConnectState = 0; }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        return int(IdYes);
    });
    // The QPointer converts to the raw widget; it is non-null here because of the assertion after
    // opening.
    asker.act(window, maskFile);
    // The first question is the pairing's; a handler may tell more after it (a run refused).
    EXPECT_GE(asked, 1) << "the handler asked to end the pairing";
    EXPECT_TRUE(closedInTheWait) << "the window was closed during the question and nobody finds it any more";
    // After the handler returns, the window still exists, so its deletion was deferred rather than
    // done during the close.
    EXPECT_FALSE(window.isNull()) << "the window outlives its handler";
    EXPECT_EQ(SettingsLayer(), SettingsLayerKind::None) << "the pairing ended";
    // Asked for again, its kind opens anew.
    if (slot.Kind != ConfigWindowKind::SettingsWindow) {
        QWidget *again = slot.Kind == ConfigWindowKind::Graph ? static_cast<QWidget *>(MaskGraph(form))
                                                              : static_cast<QWidget *>(ParamWindow(form));
        EXPECT_NE(again, nullptr);
        EXPECT_NE(again, window.data()) << "handed a window that is going";
    }
    // Runs the deleteLater requests that were posted, after which the QPointer should read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "deleted once the handler returned";
}

INSTANTIATE_TEST_SUITE_P(EveryAsker, QuestionClosesItsWindowTest, ::testing::ValuesIn(Askers),
                         [](const ::testing::TestParamInfo<Asker> &info) { return std::string(info.param.name); });

// Every registry of windows: one of its windows, opened as the program opens it.
struct Registry {
    const char *name;
    QWidget *(*open)(TMainForm &form);
};

std::ostream &operator<<(std::ostream &out, const Registry &registry) {
    return out << registry.name;
}

// Shows a point value label and returns the first live window in ScaleLabelWindows. It returns
// null if the label cannot be shown or if every entry has already been deleted.
QWidget *PointValueWindow() {
    if (!ShowPointScaleLabel(QStringLiteral("Точка 5"), 5, 5, 1, -1))
        return nullptr;
    // Entries are QPointers, so windows already deleted read null and are skipped.
    for (QPointer<QWidget> &slot : ScaleLabelWindows)
        if (slot)
            return slot;
    return nullptr;
}

// Each lambda uses the comma operator: it sets CurrentIndex (or clicks the menu handler) and then
// yields the shown window or the global that handler filled.
const Registry Registries[] = {
    {"Graph", [](TMainForm &form) { return (form.CurrentIndex = 2, form.ShowGraphWindow()); }},
    {"Params", [](TMainForm &form) { return (form.CurrentIndex = 1, form.ShowMeasParWindow()); }},
    {"Results", [](TMainForm &form) { return (form.CurrentIndex = 0, form.ShowBaseParWindow()); }},
    {"TimeDiagram", [](TMainForm &form) { return (form.CurrentIndex = 3, form.ShowTimeDiagramWindow()); }},
    {"ValueWindow", [](TMainForm &) { return PointValueWindow(); }},
    {"Settings", [](TMainForm &form) { return (form.N_GenClick(nullptr), Form_SetDev.data()); }},
    {"MaskEditor", [](TMainForm &form) { return (form.N_MasksClick(nullptr), Form_MaskEdit.data()); }},
    {"Options", [](TMainForm &form) { return (form.N_Settings(nullptr), Form_Settings.data()); }},
    {"Scenario", [](TMainForm &form) { return (form.N_ScenarClick(), Form_Scenario.data()); }},
    {"Messages", [](TMainForm &form) { return form.ShowTextMessageWindow(); }},
    {"Power", [](TMainForm &form) { return (form.Button_PowerClick(), Form_Power.data()); }},
};

// The stand-in windows of the main window's tests, and the program's own where the tests have none.
class ClosedWindowRegistryTest : public DemoWindowTest, public ::testing::WithParamInterface<Registry> {
protected:
    // The mask editor and options windows come from the fixture's installed factories; the other
    // registries use the program's own windows.
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.MaskEdit = installed.MaskEdit;
        WindowFactories.Settings = installed.Settings;
    }
};

// A window closed is gone from its registry at once, though its deletion waits for the handler that closed
// it: the registry opens a new one, and the one going is handed to nobody.
TEST_P(ClosedWindowRegistryTest, AClosedWindowLeavesItsSlotAtOnce) {
    TMainForm &form = StartSinDemo();
    const QPointer<QWidget> window(GetParam().open(form));
    ASSERT_FALSE(window.isNull());
    // The registry's tag for this window. The same tag must first stop finding the closed window
    // and then find its replacement.
    const int tag = WindowTag(window);
    ASSERT_EQ(WindowByTag(tag), window.data()) << "the registry holds it";
    {
        // While this object lives, deletions are held back as they would be with a handler on the
        // stack, so the close below leaves the window alive until the block ends.
        const HeldDeletions handlerOnTheStack;
        CloseWindowFrame(window);
        EXPECT_FALSE(window.isNull());
        EXPECT_EQ(WindowByTag(tag), nullptr) << "still found once closed";
        QWidget *again = GetParam().open(form);
        EXPECT_NE(again, nullptr);
        EXPECT_NE(again, window.data()) << "handed the window that is going";
        // The replacement takes over the closed window's tag in the registry.
        EXPECT_EQ(WindowByTag(tag), again);
    }
    // HeldDeletions has gone out of scope, so the posted deletion now runs and frees the closed
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

INSTANTIATE_TEST_SUITE_P(EveryRegistry, ClosedWindowRegistryTest, ::testing::ValuesIn(Registries),
                         [](const ::testing::TestParamInfo<Registry> &info) { return std::string(info.param.name); });

} // namespace
