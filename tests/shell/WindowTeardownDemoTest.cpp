// Every window whose fields' leaving or change runs its own checks, opened as the user opens it, a field holding
// typed text with the focus in it, then ended by each road: the window deleted, its page deleted, the program's main
// window deleted with the window in its area, the window closed and then deleted, and the program closed with the
// window open (Выход, and the window manager's close of the main window). Nothing of the window runs once its
// destruction began: the field is told of no focus and emits nothing (a check run then runs on a window whose own
// part is gone, which the sanitizers of this build stop). A window closed is whole while it hides, and its close
// takes what the field holds, as the program's close does with every window it closes.

#include "DemoFixture.h"
#include "support/FieldLeavingProbe.h"

#include "controls/RxCheckListBox.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "platform/StringTable.h"
#include "protocols/Form_cmt.h"
#include "protocols/Form_scn.h"
#include "protocols/Form_scnmessage.h"
#include "protocols/ProtocolFiles.h"
#include "selective/MirvakPage.h"
#include "settings/window/Form_SetDev.h"
#include "settings/window/MasterFreqPage.h"
#include "settings/window/MasterLevPage.h"
#include "settings/window/MeterPage.h"
#include "settings/window/PresetLists.h"
#include "shell/WindowRegistries.h"
#include "storage/Configuration.h"
#include "views/Fgraph.h"
#include "views/Form_parammeter.h"
#include "views/ParamGridCells.h"
#include "views/Setting.h"
#include "views/masks/Editmask.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWindow>

#include <functional>
#include <string>

namespace {

// The roads by which a window ends, and for the program's close how it is closed.
enum class ProgramClose { None, Exit, WindowManager };
struct WindowEnd {
    const char *name;
    TeardownRoad road;
    ProgramClose program;
};
const WindowEnd EndRoads[] = {
    {"window deleted", TeardownRoad::WindowDeleted, ProgramClose::None},
    {"page deleted", TeardownRoad::PageDeleted, ProgramClose::None},
    {"main window deleted", TeardownRoad::MainWindowDeleted, ProgramClose::None},
    {"closed, then deleted", TeardownRoad::ClosedThenDeleted, ProgramClose::None},
    {"the program closed by Выход", TeardownRoad::ClosedThenDeleted, ProgramClose::Exit},
    {"the program closed by the window manager", TeardownRoad::ClosedThenDeleted, ProgramClose::WindowManager},
};

// A window the main window opens: the menu item that opens it (or how it is opened otherwise), the field typed into,
// made ready as the user makes it (a list's entry or a cell's editor opened), and where the field lies in a page of
// the window's own, that page deleted.
struct WindowRow {
    const char *name;
    QWidget *(*open)(TMainForm &form);
    QWidget *(*field)(QWidget &window);
    void (*deletePage)(QWidget &window);
};

// The window the item opened, registered in `opened`.
QWidget *Item(TMainForm &form, const char *item, const QPointer<QWidget> &opened) {
    form.findChild<QAction *>(QLatin1String(item))->trigger();
    return opened;
}
template <class Page> Page *PageOf(QWidget &window) {
    return window.findChild<Page *>();
}
template <class Page> void DeletePage(QWidget &window) {
    delete PageOf<Page>(window);
}
QWidget *Named(QWidget &window, const char *name) {
    return window.findChild<QWidget *>(QLatin1String(name));
}
QWidget *FirstParamWindow() {
    for (const QPointer<QWidget> &window : MeasParWindows)
        if (window)
            return window;
    return nullptr;
}

const WindowRow WindowRows[] = {
    {"the generator page's level", [](TMainForm &f) { return Item(f, "N_Gen", Form_SetDev); },
     [](QWidget &w) { return Named(w, "Edit_SIN_L"); }, nullptr},
    {"the meter page's minimum attenuation", [](TMainForm &f) { return Item(f, "N_Meter", Form_SetDev); },
     [](QWidget &w) { return Named(w, "Edit_M9_Lmin"); }, DeletePage<TMeterPage>},
    {"the frequency master's preset being edited", [](TMainForm &f) { return Item(f, "N_masterF", Form_SetDev); },
     [](QWidget &w) -> QWidget * {
         auto *page = PageOf<TMasterFreqPage>(w);
         page->RB_Shop->setChecked(true);
         page->ShopList->Btn_Add->click();
         return page->ShopList->Editor;
     },
     DeletePage<TMasterFreqPage>},
    {"the level master's time on", [](TMainForm &f) { return Item(f, "N_masterL", Form_SetDev); },
     [](QWidget &w) -> QWidget * {
         auto *page = PageOf<TMasterLevPage>(w);
         page->CB_OnTime->setChecked(true);
         return page->Edit_OnTime;
     },
     DeletePage<TMasterLevPage>},
    {"the selective page's band", [](TMainForm &f) { return Item(f, "N_Mirvak", Form_SetDev); },
     [](QWidget &w) { return Named(w, "Edit_Mirvak_B"); },
     [](QWidget &w) {
         // The window keeps the page it made; gone, the page leaves it nothing to end.
         auto &settings = static_cast<TForm_SetDev &>(w);
         delete settings.MirvakPage;
         settings.MirvakPage = nullptr;
     }},
    {"the parameter window's norm",
     [](TMainForm &f) {
         f.findChild<QAction *>(QStringLiteral("N_ParamSin"))->trigger();
         return FirstParamWindow();
     },
     [](QWidget &w) -> QWidget * {
         auto &params = static_cast<TForm_MeasPar &>(w);
         return params.SGSelectCell(ColLowerNorm, 18) ? params.SpinEdit() : nullptr;
     },
     nullptr},
    {"the program settings' recording start", [](TMainForm &f) { return Item(f, "N_SaveOpt", Form_Settings); },
     [](QWidget &w) { return Named(w, "MaskEdit1"); }, nullptr},
    {"the scenario's repeat interval", [](TMainForm &f) { return Item(f, "N_Scenar", Form_Scenario); },
     [](QWidget &w) -> QWidget * {
         // A scenario of one row, the configuration as it stands, repeated from its start.
         auto &scenario = static_cast<TForm_Scenario &>(w);
         const QString config = QString::fromLocal8Bit(qgetenv("R9_PROGRAM_DIR")) + QStringLiteral("/row.cfg");
         if (!SaveConfiguration(config, false))
             return nullptr;
         const auto ask = std::exchange(ScenarioWindowHost().AskOpenFile,
                                        [config](QWidget *, const TSaveDialogRequest &) { return config; });
         scenario.Tlb_AddCfgClick();
         ScenarioWindowHost().AskOpenFile = ask;
         scenario.N2->trigger();
         return scenario.MaskEdit1;
     },
     nullptr},
    {"the mask editor's cell", [](TMainForm &f) { return Item(f, "N_Masks", Form_MaskEdit); },
     [](QWidget &w) -> QWidget * {
         QTableWidget *grid = static_cast<TForm_MaskEdit &>(w).StringGrid1;
         if (grid->rowCount() == 0 || !grid->item(0, 0))
             return nullptr;
         grid->setCurrentCell(0, 0);
         grid->editItem(grid->item(0, 0));
         return grid->findChild<QLineEdit *>();
     },
     nullptr},
    {"the oscillogram's mask scale",
     [](TMainForm &f) {
         SignalKind = 5;
         f.CurrentIndex = 0;
         return f.ShowGraphWindow();
     },
     [](QWidget &w) -> QWidget * {
         // The scale is shown while a mask is bound to the window's curve.
         auto &graph = static_cast<TForm_Graphic &>(w);
         ParamDescriptor *row = graph.FindKindParam();
         if (!row)
             return nullptr;
         WritableRowSettings(*row).Analyse = 1;
         const QString file = QString::fromLocal8Bit(qgetenv("R9_PROGRAM_DIR")) + QStringLiteral("/pulse.9vt");
         QFile mask(file);
         if (!mask.open(QIODevice::WriteOnly) || mask.write("0 0.5\r\n100 -0.25\r\n") < 0)
             return nullptr;
         mask.close();
         graph.SetMaskFromFile(0, file);
         return graph.Edit_ScaleMask;
     },
     nullptr},
};

class WindowTeardown : public DemoWindowTest {
protected:
    // The program's own windows, not the stand-ins.
    // The program's own windows, not the stand-ins. The program's close is agreed to; a window that asks whether
    // to save what was typed before it closes is answered No.
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories = installed;
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            return request.text == LoadStr(126) ? IdYes : IdNo;
        });
        signalKind = SignalKind;
    }
    void TearDown() override {
        DemoWindowTest::TearDown();
        SignalKind = signalKind;
    }
    int32_t signalKind = 0;

    // The row's window opened in the program in demonstration mode, the field holding typed text: the probe on the
    // field, or null (told) where the field could not be typed into.
    std::unique_ptr<FieldLeavingProbe> OpenAndType(const WindowRow &row, const std::string &name, QWidget *&opened) {
        TMainForm &form = Start({QStringLiteral("/demo")});
        form.resize(1400, 950);
        form.show();
        opened = row.open(form);
        QWidget *field = opened ? row.field(*opened) : nullptr;
        EXPECT_NE(field, nullptr) << name << ": no field";
        if (!field)
            return nullptr;
        auto probe = std::make_unique<FieldLeavingProbe>(field);
        const bool typed = TypeWithoutLeaving(&form, field, QStringLiteral("1"));
        EXPECT_TRUE(typed) << name << ": the field could not be typed into";
        return typed ? std::move(probe) : nullptr;
    }

    void Run(const WindowRow &row, const WindowEnd &road) {
        const std::string name = std::string(row.name) + ", " + road.name;
        if (road.road == TeardownRoad::PageDeleted && !row.deletePage)
            return;
        // Each row from the settings the program starts with, in a program folder of its own: what an earlier row's
        // close took from its field and saved is neither in force nor loaded here.
        WritableDeviceSettings() = DefaultDeviceSettings();
        TempProgramDir rowDir;
        QWidget *opened = nullptr;
        std::unique_ptr<FieldLeavingProbe> probe = OpenAndType(row, name, opened);
        if (!probe) {
            window.reset();
            return;
        }
        const QPointer<QWidget> child(opened);
        const auto deleteWindow = [child] {
            delete child.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        const auto deleteMain = [this] { window.reset(); };
        const auto closeWindow = [child] {
            auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget());
            sub ? sub->close() : child->close();
        };
        // The program's close: the main window closed as Выход or the window manager closes it, then deleted as the
        // program's end deletes it.
        bool programClosed = false;
        const auto closeProgram = [this, &programClosed, how = road.program] {
            if (how == ProgramClose::Exit) {
                window->Button_Exit->click();
            } else {
                QCloseEvent close;
                QCoreApplication::sendEvent(window->windowHandle(), &close);
            }
            programClosed = !window->isVisible();
        };
        TWindowEnds ends{deleteWindow, deleteMain, closeWindow, {}};
        if (row.deletePage)
            ends.DeletePage = [child, deletePage = row.deletePage] { deletePage(*child); };
        if (road.program != ProgramClose::None)
            ends = {deleteMain, deleteMain, closeProgram, {}};
        QStringList told, closeTold;
        if (EndByRoad(road.road, ends, *probe, told, &closeTold))
            EXPECT_EQ(RoadVerdict(road.road, told, closeTold), "") << name;
        if (road.program != ProgramClose::None)
            EXPECT_TRUE(programClosed) << name << ": the program did not close";
        window.reset();
    }
};

TEST_F(WindowTeardown, NothingOfAWindowOfTheProgramRunsOnceItsDestructionBegan) {
    for (const WindowEnd &road : EndRoads)
        for (const WindowRow &row : WindowRows)
            Run(row, road);
}

// The dialogs a window or a command opens over the main window, their owner: the protocol's save dialog, whose
// folder's leaving may ask whether to make the folder, and the scenario's pause message.
struct DialogRow {
    const char *name;
    QDialog *(*make)(QWidget *owner);
    const char *field;
};
const DialogRow DialogRows[] = {
    {"the protocol's folder", [](QWidget *owner) -> QDialog * { return new TForm_Cmt(owner, 1); }, "Edit2"},
    {"the protocol's comment", [](QWidget *owner) -> QDialog * { return new TForm_Cmt(owner, 1); }, "Edit1"},
    {"the pause message", [](QWidget *owner) -> QDialog * { return new TForm_ScnMsg(owner); }, "Memo1"},
};

TEST_F(WindowTeardown, NothingOfADialogRunsOnceItsDestructionBegan) {
    ProtocolDirReport() = dir.path(QStringLiteral("Report/"));
    for (const WindowEnd &road : EndRoads) {
        if (road.program != ProgramClose::None || road.road == TeardownRoad::PageDeleted)
            continue;
        for (const DialogRow &row : DialogRows) {
            const std::string name = std::string(row.name) + ", " + road.name;
            auto owner = std::make_unique<QMainWindow>();
            owner->resize(800, 600);
            owner->show();
            const QPointer<QDialog> dialog(row.make(owner.get()));
            dialog->show();
            QWidget *field = dialog->findChild<QWidget *>(QLatin1String(row.field));
            ASSERT_NE(field, nullptr) << name;
            FieldLeavingProbe probe(field);
            ASSERT_TRUE(TypeWithoutLeaving(dialog, field, QStringLiteral("x"))) << name;
            const std::size_t boxes = messages.size();
            const TWindowEnds ends{
                [dialog] { delete dialog.data(); }, [&owner] { owner.reset(); }, [dialog] { dialog->close(); }, {}};
            QStringList told, closeTold;
            ASSERT_TRUE(EndByRoad(road.road, ends, probe, told, &closeTold)) << name;
            EXPECT_EQ(RoadVerdict(road.road, told, closeTold), "") << name;
            if (road.road != TeardownRoad::ClosedThenDeleted)
                EXPECT_EQ(messages.size(), boxes) << name << ": a box asked while the dialog went";
        }
    }
}

} // namespace
