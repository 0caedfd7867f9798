#include "ControlBarChecks.h"
#include "MainFixture.h"
#include "shell/FileChoice.h"
#include "support/QStringPrinting.h"
#include "support/ScreenOfSize.h"
#include "support/Screenshot.h"
#include "support/TextClasses.h"
#include "support/WaitUntil.h"
#include "support/WorkingFolder.h"

#include "controls/Placemnt.h"
#include "controls/WindowPlacement.h"
#include "link/Library.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "shell/Formhelp.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

QAction *ItemWithTag(QMenu *menu, int tag) {
    for (QAction *item : menu->actions())
        if (!item->isSeparator() && item->property("Tag").toInt() == tag)
            return item;
    return nullptr;
}

} // namespace

TEST_F(MainWindowTest, LayoutKeysAreWrittenAtCloseAndWindowsComeBackAtStart) {
    ConnectionKind = 0;
    {
        TMainForm &form = Start({QStringLiteral("/demo")});
        form.show();
        form.CurrentIndex = 8;
        form.ShowGraphWindow();
        form.CurrentIndex = 1;
        form.ShowMeasParWindow();
        form.CurrentIndex = 8;
        form.ShowGraphWindow(); // brings it forward: it becomes the active child
        form.TechPort = 3;
        form.DirCfgFile = QStringLiteral("/data/cfg/");
        ASSERT_TRUE(form.close());
    }
    window.reset();
    EXPECT_TRUE(GraphWindows[8].isNull());

    TMemIniFile ini(dir.path(QStringLiteral("R9.ini")));
    const QString section = QStringLiteral("R9 ДЕМО-режим");
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Form_Graph[8]"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Form_Graph[3]"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Form_MeasParam[1]"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("ActiveMDIChild_Tag"), {}), QStringLiteral("9"));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Технологический порт"), {}), QStringLiteral("3"));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("DirСfgFile"), {}), QStringLiteral("/data/cfg/"));
    EXPECT_FALSE(ini.ValueExists(section, QStringLiteral("DirCfgFile"))); // Latin C
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("R9_307")));
    // The Cyrillic key name is stored in windows-1251.
    EXPECT_TRUE(dir.read(QStringLiteral("R9.ini")).contains(ToCp1251(QStringLiteral("DirСfgFile="))));
    const QStringList keys = ini.ReadSection(section);
    EXPECT_LT(keys.indexOf(QStringLiteral("ClientWidth")), keys.indexOf(QStringLiteral("ActiveMDIChild_Tag")));
    EXPECT_LT(keys.indexOf(QStringLiteral("USB-port")), keys.indexOf(QStringLiteral("Form_BaseParam[0]")));
    EXPECT_LT(keys.indexOf(QStringLiteral("Form_Power")), keys.indexOf(QStringLiteral("DirСfgFile")));

    SetUp();
    ConnectionKind = 0;
    TMainForm &again = Start({QStringLiteral("/demo")});
    again.show();
    ASSERT_FALSE(GraphWindows[8].isNull());
    EXPECT_FALSE(MeasParWindows[1].isNull());
    EXPECT_TRUE(GraphWindows[3].isNull());
    EXPECT_EQ(again.MdiArea->activeSubWindow()->widget(), GraphWindows[8].data());
    EXPECT_EQ(again.TechPort, 3);
    EXPECT_EQ(again.DirCfgFile, QStringLiteral("/data/cfg/"));
}

// A folder kept in R9.ini inside /proc, /sys or /dev (Qt's dialog reads the files of the folder it
// shows, and some there block for good) gives way to the program's own folder for that kind.
TEST_F(MainWindowTest, KernelFoldersKeptInR9IniGiveWayToTheProgramsOwn) {
    dir.write(QStringLiteral("R9.ini"),
              ToCp1251(QStringLiteral("[R9_307]\r\nDirСfgFile=/proc/\r\nDirMaskFile=/sys/kernel\r\n"
                                      "DirReport=/dev/\r\nDirDataFile=/tmp/../proc/self/\r\n")));
    TMainForm &form = Start();
    form.show();
    EXPECT_EQ(form.DirCfgFile, form.ConfigDir);
    EXPECT_EQ(form.DirMaskFile, form.MaskDir);
    EXPECT_EQ(form.DirReport, dir.path(QStringLiteral("Report/Protocol/")));
    EXPECT_EQ(form.DirDataFile, dir.path(QStringLiteral("Data/")));
}

// A folder kept in R9.ini is a folder of the disk whatever its name: one that begins with ':' is no path of Qt's
// resources but a folder beside R9.ini, as any relative folder kept there, whatever the working folder; a ':'
// inside a path is a character.
TEST_F(MainWindowTest, FoldersKeptInR9IniBeginningWithAColonAreFoldersOfTheDisk) {
    dir.write(QStringLiteral("R9.ini"),
              ToCp1251(QStringLiteral("[R9_307]\r\nDirСfgFile=:cfg\r\nDirMaskFile=:m\\:n\r\nDirReport=") +
                       dir.path(QStringLiteral(":r")) + QStringLiteral("\r\nDirDataFile=:\r\n")));
    QTemporaryDir elsewhere;
    const WorkingFolder working(elsewhere.path());
    TMainForm &form = Start();
    form.show();
    const std::pair<const QString *, QString> kept[] = {{&form.DirCfgFile, dir.path(QStringLiteral(":cfg/x"))},
                                                        {&form.DirMaskFile, dir.path(QStringLiteral(":m/:n/x"))},
                                                        {&form.DirReport, dir.path(QStringLiteral(":r/x"))},
                                                        {&form.DirDataFile, dir.path(QStringLiteral(":/x"))}};
    for (const auto &[folder, file] : kept)
        EXPECT_EQ(QFileInfo(*folder + QStringLiteral("x")).absoluteFilePath(), file) << folder->toStdString();
}

// A folder the user chose (for configurations, masks, protocols, recordings: each dialog keeps it in the main
// window) is offered at the next start as the very folder it was, whatever characters its name holds, a
// backslash too: R9.ini keeps it in UTF-8 where windows-1251 lacks one of them. A line break, which no line of
// R9.ini holds, is not kept: the folder kept before is offered, never another, and the close tells it in one box
// naming the break.
TEST_F(MainWindowTest, FoldersChosenComeBackAsTheSameFoldersWhateverTheirNames) {
    QString TMainForm::*const kinds[] = {&TMainForm::DirCfgFile, &TMainForm::DirMaskFile, &TMainForm::DirReport,
                                         &TMainForm::DirDataFile};
    const auto foldersNamed = [&](const QString &name) {
        QStringList folders;
        for (const char *kind : {"cfg", "mask", "report", "data"}) {
            folders << dir.path(QStringLiteral("Папки/") + name + u'/' + QLatin1String(kind) + u'/');
            EXPECT_TRUE(QDir().mkpath(folders.back()));
        }
        return folders;
    };
    // The folders a run offers after the one before chose `folders` and was closed; none when it did not close.
    const auto offeredAfterChoosing = [&](const QStringList &folders) {
        SetUp();
        ConnectionKind = 0;
        TMainForm &form = Start({QStringLiteral("/demo")});
        for (std::size_t i = 0; i < std::size(kinds); ++i)
            form.*kinds[i] = folders[qsizetype(i)];
        if (!form.close())
            return QStringList();
        window.reset();
        SetUp();
        ConnectionKind = 0;
        TMainForm &again = Start({QStringLiteral("/demo")});
        again.show();
        QStringList offered;
        for (std::size_t i = 0; i < std::size(kinds); ++i)
            if (QFileInfo(again.*kinds[i]).isDir())
                offered << again.*kinds[i];
        window.reset();
        return offered;
    };
    const auto sameFolders = [&](TextClass, const QString &name) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return true;
        const QStringList folders = foldersNamed(name);
        return offeredAfterChoosing(folders) == folders;
    };
    for (const char *chosen : {"Prüfung", "a\\b", "В°"})
        EXPECT_TRUE(sameFolders(TextClass::Cp1251, QString::fromUtf8(chosen))) << chosen;
    ForEachGeneratedText(1301, 3, 10, QStringLiteral("/"), sameFolders);

    const QStringList earlier = foldersNamed(QStringLiteral("прежние"));
    messages.clear();
    ASSERT_EQ(offeredAfterChoosing(earlier), earlier);
    const std::size_t asked = messages.size(); // the exit's question
    for (const QString &name : LineBreakTexts()) {
        SCOPED_TRACE(DescribedText(name));
        messages.clear();
        EXPECT_EQ(offeredAfterChoosing(foldersNamed(name)), earlier);
        ASSERT_EQ(messages.size(), asked + 1);
        for (const char32_t c : name.toUcs4())
            if (c == u'\r' || c == u'\n')
                EXPECT_TRUE(BoxNamesCharacter(messages.back().text, c)) << messages.back().text.toStdString();
    }
}

TEST_F(MainWindowTest, StoredKeysAreReadWithTheirDefaults) {
    dir.write(QStringLiteral("R9.ini"),
              ToCp1251(QStringLiteral("[R9_307]\r\nForm_Graph[3]=1\r\nActiveMDIChild_Tag=4\r\n"
                                      "DirCfgFile=/latin/\r\nDirMaskFile=C:\\R9\\Masks\r\n")));
    TMainForm &form = Start();
    form.show();
    ASSERT_FALSE(GraphWindows[3].isNull());
    EXPECT_EQ(form.MdiArea->activeSubWindow()->widget(), GraphWindows[3].data());
    EXPECT_EQ(form.DirCfgFile, form.ConfigDir); // the key with a Latin C is not the program's
    EXPECT_EQ(form.DirMaskFile, QStringLiteral("C:/R9/Masks/"));
    EXPECT_EQ(form.DirDataFile, dir.path(QStringLiteral("Data/")));
    EXPECT_EQ(form.TechPort, -1);
    EXPECT_EQ(form.StatusBar2->PanelText(0), QStringLiteral("R-9_307 Нет"));
}

// Sizes and positions that R9.ini gives the main window are bounded by the screen: an absurd
// height and a negative width give a window on the screen, and the graph window that comes back with it
// lies inside the window's MDI area.
TEST_F(MainWindowTest, AbsurdSizesInTheFileGiveAWindowOnTheScreen) {
    QString section;
    {
        TMainForm &form = Start();
        form.show();
        section = form.FormStorage1->GetIniSection();
        form.close();
        window.reset();
    }
    {
        TMemIniFile ini(dir.path(QStringLiteral("R9.ini")));
        ini.WriteString(section, QStringLiteral("ShowCmd"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("R9_307"), QStringLiteral("ClientHeight"), QStringLiteral("999999999"));
        ini.WriteString(QStringLiteral("R9_307"), QStringLiteral("ClientWidth"), QStringLiteral("-1"));
        ini.WriteString(QStringLiteral("R9_307"), QStringLiteral("ClientTop"), QStringLiteral("-2147483648"));
        ini.WriteString(QStringLiteral("R9_307"), QStringLiteral("ClientLeft"), QStringLiteral("2147483647"));
        ini.WriteString(QStringLiteral("R9_307"), QStringLiteral("Form_Graph[3]"), QStringLiteral("1"));
        ini.UpdateFile();
    }
    TMainForm &form = Start();
    form.show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(form.isMaximized());
    const QRect screen = form.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form.geometry()))
        << form.x() << ',' << form.y() << ' ' << form.width() << 'x' << form.height();
    ASSERT_FALSE(GraphWindows[3].isNull());
    EXPECT_TRUE(form.MdiArea->viewport()->rect().contains(form.SubWindowOf(GraphWindows[3])->geometry()));
}

// A window that a menu command opens, or brings up again, comes above the others and becomes the active one.
TEST_F(MainWindowTest, AWindowOpenedByACommandComesAboveTheOthers) {
    TMainForm &form = Start();
    form.show();
    const auto top = [&] { return form.MdiArea->subWindowList(QMdiArea::StackingOrder).constLast()->widget(); };
    form.CurrentIndex = 3;
    QWidget *graph = form.ShowGraphWindow();
    ASSERT_NE(graph, nullptr);
    form.N_ScenarClick();
    ASSERT_FALSE(Form_Scenario.isNull());
    EXPECT_EQ(top(), Form_Scenario.data()) << "opened";
    form.ShowGraphWindow();
    EXPECT_EQ(top(), graph);
    form.N_ScenarClick();
    EXPECT_EQ(top(), Form_Scenario.data()) << "brought up again";
    EXPECT_EQ(form.MdiArea->activeSubWindow()->widget(), Form_Scenario.data());
    for (QWidget *window : {Form_Scenario.data(), graph})
        EXPECT_TRUE(form.MdiArea->viewport()->rect().contains(form.SubWindowOf(window)->geometry()))
            << window->windowTitle().toStdString();
}

// Управление → Сценарий brings the scenario window above every other window each time, however often it
// is chosen, with several windows open and whichever of them was active, also when one of the program's
// own top-level windows (the help) lies above the main window, once the events have run.
TEST_F(MainWindowTest, TheScenarioCommandAlwaysRaisesTheScenarioWindow) {
    TMainForm &form = Start();
    form.show();
    const auto top = [&] { return form.MdiArea->subWindowList(QMdiArea::StackingOrder).constLast()->widget(); };
    QList<QWidget *> others;
    for (int kind : {3, 8, 18}) {
        form.CurrentIndex = kind;
        others << form.ShowGraphWindow();
    }
    form.N_GenClick(nullptr);
    others << Form_SetDev.data();
    form.N_HelpClick();
    ASSERT_NE(Form_Help, nullptr);
    auto *command = form.findChild<QAction *>(QStringLiteral("N_Scenar"));
    ASSERT_NE(command, nullptr);
    for (int opening = 0; opening < 8; ++opening) {
        if (opening % 2 == 1 && Form_Scenario) {
            form.SubWindowOf(Form_Scenario)->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QWidget *other = others[opening % others.size()];
        BringFormToFront(other);
        other->setFocus();
        if (opening / 2 % 2 == 1) {
            // The help was used last: it is above the main window and active.
            Form_Help->raise();
            Form_Help->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Form_Help));
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(top(), other);
        // Chosen as the user chooses it: a click on the item of the open menu.
        form.Menu_Control->popup(form.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Menu_Control));
        QTest::mouseClick(form.Menu_Control, Qt::LeftButton, {}, form.Menu_Control->actionGeometry(command).center());
        QCoreApplication::processEvents();
        ASSERT_FALSE(Form_Scenario.isNull()) << opening;
        EXPECT_EQ(top(), Form_Scenario.data()) << opening;
        EXPECT_EQ(form.MdiArea->activeSubWindow(), form.SubWindowOf(Form_Scenario)) << opening;
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << opening;
    }
}

// Under a window manager a window that the main window owns (and a dialog without an owner, which becomes
// one of the whole program) stays above the main window, and every window a command opens in the main
// window would come up behind it: the help is neither, and still goes with the main window.
TEST_F(MainWindowTest, TheHelpIsNotHeldAboveTheMainWindow) {
    TMainForm &form = Start();
    form.show();
    form.N_HelpClick();
    ASSERT_NE(Form_Help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form_Help));
    EXPECT_EQ(Form_Help->windowType(), Qt::Window);
    EXPECT_EQ(Form_Help->parentWidget(), nullptr);
    ASSERT_NE(Form_Help->windowHandle(), nullptr);
    EXPECT_EQ(Form_Help->windowHandle()->transientParent(), nullptr);
    window.reset();
    EXPECT_EQ(Form_Help, nullptr);
}

// The scenario window comes back where and as large as the user left it, every time it is opened again.
TEST_F(MainWindowTest, TheScenarioWindowComesBackWhereItWasLeft) {
    TMainForm &form = Start();
    form.resize(1200, 900);
    form.show();
    form.CurrentIndex = 3;
    form.ShowGraphWindow(); // another window, which a placement of the area's own would avoid
    QCoreApplication::processEvents();
    const QSize area = form.MdiArea->viewport()->size();
    const QRect first(area.width() / 8, area.height() / 10, area.width() * 2 / 3, area.height() / 2);
    const QRect places[] = {first, {10, area.height() / 3, area.width() / 2, area.height() / 2}, first};
    for (const QRect &place : places) {
        form.N_ScenarClick();
        ASSERT_FALSE(Form_Scenario.isNull());
        QCoreApplication::processEvents();
        QMdiSubWindow *sub = form.SubWindowOf(Form_Scenario);
        sub->setGeometry(place);
        for (int opening = 0; opening < 3; ++opening) {
            sub->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(Form_Scenario.isNull());
            form.N_ScenarClick();
            ASSERT_FALSE(Form_Scenario.isNull());
            QCoreApplication::processEvents();
            sub = form.SubWindowOf(Form_Scenario);
            EXPECT_EQ(sub->geometry(), place) << "opening " << opening;
        }
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every command that opens a registered child window, or brings up one already open, leaves that child
// above the others and the main window active, also when the help was used last and the keyboard was in
// another child: the main window, active again, must not hand the keyboard back to that other child.
TEST_F(MainWindowTest, ACommandShowsItsWindowAboveTheHelp) {
    TMainForm &form = Start();
    form.show();
    form.CurrentIndex = 3;
    QWidget *other = form.ShowGraphWindow();
    ASSERT_NE(other, nullptr);
    form.N_HelpClick();
    ASSERT_NE(Form_Help, nullptr);
    const auto choose = [&](QMenu *menu, const QString &item) {
        QAction *action = ItemWithTag(menu, 0);
        for (QAction *candidate : menu->actions())
            if (!item.isEmpty() && (candidate->objectName() == item || candidate->text() == item))
                action = candidate;
        ASSERT_NE(action, nullptr) << item.toStdString();
        menu->popup(form.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    };
    struct Command {
        const char *name;
        std::function<void()> choose;
        std::function<QWidget *()> window;
    };
    const Command commands[] = {
        {"graph", [&] { choose(form.Menu_Spectr, QString()); }, [] { return GraphWindows[0].data(); }},
        {"results", [&] { choose(form.Menu_Result, QString()); }, [] { return BaseParWindows[0].data(); }},
        {"parameters", [&] { choose(form.Menu_Param, QStringLiteral("N_ParamNoise")); },
         [] { return MeasParWindows[4].data(); }},
        {"instrument settings", [&] { choose(form.Menu_Settings, QStringLiteral("N_Gen")); },
         [] { return Form_SetDev.data(); }},
        {"scenario", [&] { choose(form.Menu_Control, QStringLiteral("N_Scenar")); },
         [] { return Form_Scenario.data(); }},
        {"power", [&] { QTest::mouseClick(form.Button_Power, Qt::LeftButton); }, [] { return Form_Power.data(); }},
        {"window menu", [&] { choose(form.Menu_Window, QStringLiteral("Сценарий")); },
         [] { return Form_Scenario.data(); }},
    };
    for (int round = 0; round < 2; ++round) // opened, then brought up again
        for (const Command &command : commands) {
            BringFormToFront(other);
            other->setFocus();
            Form_Help->raise();
            Form_Help->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Form_Help)) << command.name;
            command.choose();
            QCoreApplication::processEvents();
            QWidget *window = command.window();
            ASSERT_NE(window, nullptr) << command.name;
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << command.name << ' ' << round;
            QCoreApplication::processEvents();
            EXPECT_EQ(form.MdiArea->activeSubWindow(), form.SubWindowOf(window)) << command.name << ' ' << round;
            EXPECT_EQ(form.MdiArea->subWindowList(QMdiArea::StackingOrder).constLast(), form.SubWindowOf(window))
                << command.name << ' ' << round;
        }
}

TEST_F(MainWindowTest, ViewMenusOpenOneWindowPerSlotAndMarkTheOpenOnes) {
    TMainForm &form = Start();
    form.show();
    QAction *z = ItemWithTag(form.Menu_MTTS, 8);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->text(), QStringLiteral("Z, Ом"));
    form.ShowFromMenu(z, form.Menu_MTTS);
    QWidget *first = GraphWindows[8];
    ASSERT_NE(first, nullptr);
    form.ShowFromMenu(z, form.Menu_MTTS);
    EXPECT_EQ(GraphWindows[8].data(), first);
    EXPECT_EQ(form.MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(WindowTag(first), 9);
    EXPECT_EQ(form.Menu_MTTS->property("Tag").toInt(), form.Menu_MTTS->actions().indexOf(z));

    // The window menu has the window's item after the eight fixed ones.
    ASSERT_EQ(form.WindowMenuItems().size(), 1);
    EXPECT_EQ(form.WindowMenuItems()[0]->property("Tag").toInt(), 9);

    form.SubWindowOf(first)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(GraphWindows[8].isNull());
    EXPECT_TRUE(form.WindowMenuItems().isEmpty());
    form.UpdateViewMenuChecks(form.Menu_MTTS);
    EXPECT_FALSE(z->isChecked());

    // The drop-down button reopens the last choice.
    form.MenuButton_Click(form.Menu_MTTS);
    EXPECT_FALSE(GraphWindows[8].isNull());
}

TEST_F(MainWindowTest, WindowMenuTagsReachOnlyExistingSlots) {
    TMainForm &form = Start();
    form.show();
    form.CurrentIndex = 38;
    QWidget *last = form.ShowGraphWindow();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(WindowByTag(39), last);
    for (int tag : {0, 40, 50, 58, 60, 63, 80, 91, 107, 200, 214})
        EXPECT_EQ(WindowSlotByTag(tag), nullptr) << tag;
    for (int tag : {1, 39, 51, 57, 61, 62, 81, 90, 101, 106, 201, 213})
        EXPECT_NE(WindowSlotByTag(tag), nullptr) << tag;
    QAction stale;
    stale.setProperty("Tag", 45);
    form.WindowMenuItemClick(&stale); // a tag beyond the graph slots does nothing
}

TEST_F(MainWindowTest, AMaximisedChildFillsOnlyTheAreaRightOfTheSplitter) {
    TechnologyMode = true;
    TMainForm &form = Start({QStringLiteral("/technology")});
    form.show();
    form.CurrentIndex = 0;
    QWidget *graph = form.ShowGraphWindow();
    ASSERT_NE(graph, nullptr);
    form.SubWindowOf(graph)->showMaximized();
    QCoreApplication::processEvents();
    const QRect child = form.SubWindowOf(graph)->geometry();
    const QRect global(form.SubWindowOf(graph)->mapTo(&form, QPoint(0, 0)), child.size());
    EXPECT_GE(global.left(), form.Memo1->mapTo(&form, QPoint(form.Memo1->width(), 0)).x());
    EXPECT_GE(global.top(), form.ControlBar1->mapTo(&form, QPoint(0, form.ControlBar1->height())).y());
    EXPECT_LE(global.bottom(), form.StatusBar2->mapTo(&form, QPoint(0, 0)).y());
}

TEST_F(MainWindowTest, ShortCutsReachTheirCommands) {
    TMainForm &form = Start();
    int load = 0;
    int save = 0;
    SetFileChoiceHandler([&](const TFileChoice &choice) {
        ++(choice.Save ? save : load);
        return QString();
    });
    // F3 obeys the lock of its menu item (a scenario run puts it) as Ctrl+F3 obeys its own.
    QAction *loadItem = form.findChild<QAction *>(QStringLiteral("N_LoadConfig"));
    form.LockForScenarioRun(true);
    ASSERT_FALSE(loadItem->isEnabled());
    EXPECT_TRUE(form.FormShortCut(Qt::Key_F3, Qt::NoModifier));
    EXPECT_EQ(load, 0);
    form.LockForScenarioRun(false);
    EXPECT_TRUE(form.FormShortCut(Qt::Key_F3, Qt::NoModifier));
    EXPECT_EQ(load, 1);

    WritableDeviceSettings().ConnectionType = 0;
    form.RefreshSettingsInterlocks();
    EXPECT_FALSE(form.findChild<QAction *>(QStringLiteral("N_SaveConfig"))->isEnabled());
    form.FormShortCut(Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(save, 0);
    WritableDeviceSettings().ConnectionType = 3;
    form.RefreshSettingsInterlocks();
    form.FormShortCut(Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(save, 1);
    SetFileChoiceHandler({});

    EXPECT_TRUE(form.FormShortCut(Qt::Key_F5, Qt::NoModifier));
    EXPECT_FALSE(Form_SetDev.isNull());
    EXPECT_EQ(WindowTag(Form_SetDev), 101);
}

// A scenario's remote row sends a message, and the message's end must not give back loading a
// configuration (menu item and F3) while the run still locks it; nor does the run's end give it back
// while a message is on the line. Each of the three ends of a message, in both orders.
TEST_F(MainWindowTest, LoadingAConfigurationWaitsForBothTheRunAndTheMessage) {
    TMainForm &form = Start();
    int dialogs = 0;
    SetFileChoiceHandler([&dialogs](const TFileChoice &) {
        ++dialogs;
        return QString();
    });
    QAction *loadItem = form.findChild<QAction *>(QStringLiteral("N_LoadConfig"));
    const auto loadOpens = [&] {
        const int before = dialogs;
        form.FormShortCut(Qt::Key_F3, Qt::NoModifier);
        return loadItem->isEnabled() && dialogs > before;
    };
    ASSERT_TRUE(ShowMessageTransfer);
    const std::pair<const char *, std::function<void()>> ends[] = {
        {"a refused incoming message", [&form] { form.DspMesInpErr(); }},
        {"an outgoing message's end", [&form] { form.DspMesOutFin(0, 1); }},
        {"an outgoing message that did not go out", [] { ShowMessageTransfer(false); }},
    };
    for (const auto &[what, end] : ends) {
        SCOPED_TRACE(what);
        form.LockForScenarioRun(true);
        ShowMessageTransfer(true);
        end();
        EXPECT_FALSE(loadOpens()) << "the run still locks it";
        form.LockForScenarioRun(false);
        EXPECT_TRUE(loadOpens());

        form.LockForScenarioRun(true);
        ShowMessageTransfer(true);
        form.LockForScenarioRun(false);
        EXPECT_FALSE(loadOpens()) << "the message still locks it";
        end();
        EXPECT_TRUE(loadOpens());
    }
    SetFileChoiceHandler({});
}

namespace {

// The bands of the control bar that lie on one another.
QStringList OverlappingBands(const TMainForm &form) {
    const QList<QWidget *> bands = {form.ToolBar_Menu, form.PageControl1, form.ToolBar_SelfGen, form.ToolBar_SelfMeter,
                                    form.ToolBar_Error};
    QStringList overlaps;
    for (qsizetype i = 0; i < bands.size(); ++i)
        for (qsizetype j = i + 1; j < bands.size(); ++j)
            if (bands[i]->geometry().intersects(bands[j]->geometry()))
                overlaps << bands[i]->objectName() + '/' + bands[j]->objectName();
    return overlaps;
}

} // namespace

// A band saved where a grown band now stands is put beside it after a restart.
TEST_F(MainWindowTest, AfterARestartNoToolBarCoversAnother) {
    {
        TMainForm &form = Start();
        form.show();
        QCoreApplication::processEvents();
        form.ToolBar_Error->move(form.ToolBar_SelfMeter->pos());
        form.close();
        window.reset();
    }
    TMainForm &form = Start();
    form.show();
    QCoreApplication::processEvents();
    SaveScreenshot(form, QStringLiteral("restart"));
    EXPECT_EQ(OverlappingBands(form), QStringList());
    EXPECT_TRUE(form.ToolBar_Error->isVisible());
}

namespace {

std::vector<QPoint> BandCorners(const TMainForm &form) {
    std::vector<QPoint> places;
    for (const QWidget *band : std::initializer_list<const QWidget *>{
             form.ToolBar_Menu, form.PageControl1, form.ToolBar_SelfGen, form.ToolBar_SelfMeter, form.ToolBar_Error})
        places.push_back(band->pos());
    return places;
}

std::string DescribedCorners(const std::vector<QPoint> &places) {
    std::string text;
    for (const QPoint &p : places)
        text += ' ' + std::to_string(p.x()) + ',' + std::to_string(p.y());
    return text;
}

} // namespace

// A band's own place is where it stood before a narrow window pushed it into a row below: the bands come
// back to their two rows once the window is wide again, in the same session and, R9.ini keeping their own
// places, in the next one, started narrow and widened. The screen has the room for the wide window.
TEST_F(MainWindowTest, BandsPushedByANarrowWindowComeBackToTheirRows) {
    if (!OnScreenOfSize({1280, 800}))
        return;
    const auto resize = [this](int width, int height) {
        window->resize(width, height);
        QCoreApplication::processEvents();
    };
    std::vector<QPoint> own;
    int twoRows = 0;
    {
        TMainForm &form = Start();
        form.show();
        resize(1024, 740);
        twoRows = form.ControlBar1->height();
        own = BandCorners(form);
        resize(780, 560);
        ASSERT_GT(form.ControlBar1->height(), twoRows) << "the narrow window holds the bands in two rows";
        resize(1024, 740);
        EXPECT_EQ(form.ControlBar1->height(), twoRows) << "widened in the same session";
        EXPECT_EQ(DescribedCorners(BandCorners(form)), DescribedCorners(own)) << "widened in the same session";
        resize(780, 560);
        SaveScreenshot(form, QStringLiteral("bands_narrow"));
        ASSERT_TRUE(form.close());
    }
    window.reset();
    TMainForm &form = Start();
    form.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(form.width(), 780);
    EXPECT_EQ(OverlappingBands(form), QStringList());
    resize(1024, 740);
    SaveScreenshot(form, QStringLiteral("bands_widened_next_session"));
    EXPECT_EQ(form.ControlBar1->height(), twoRows) << "widened in the next session";
    EXPECT_EQ(OverlappingBands(form), QStringList());
}

namespace {

// A measurement's summaries, which widen the generator's and the meter's bands.
void ShowMeasurementSummaries() {
    ConnectionView()->SetGeneratorSummary(QStringLiteral("600.00 Ом (низ.)\\SIN\\-10.00 дБм0\\1.02 кГц"), 1);
    ConnectionView()->SetMeterSummary(QStringLiteral("600.00 Ом (выс.)\\Сел.уровни\\0.3-3.4 кГц"));
    QCoreApplication::processEvents();
}

} // namespace

// A program folder used on an 800x600 screen, then on a 1024x768 one, a measurement's summaries shown on
// both from the start (as in demo mode): the bands stand there as in a fresh folder, in their two rows. As
// under a window manager, the window the program makes is larger than the small screen and is fitted to it
// before its bands are put back; and the next start puts them back in the window as large as it was left,
// before making it as large as the screen. Each session runs in a process of its own, on its screen;
// R9.ini goes from one to the next.
TEST_F(MainWindowTest, BandsOfASessionOnASmallScreenTakeTwoRowsOnALargerOne) {
    const char *const kept = "R9_TEST_BANDS_R9INI";
    const QString keptIni = qEnvironmentVariable(kept);
    if (keptIni.isEmpty()) {
        QTemporaryDir folder;
        qputenv(kept, folder.filePath(QStringLiteral("R9.ini")).toLocal8Bit());
        OnScreenOfSize(QSize(800, 600));
        OnScreenOfSize(QSize(1024, 768));
        qunsetenv(kept);
        return;
    }
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    if (screen == QSize(800, 600)) {
        TMainForm &form = Start();
        ASSERT_GT(form.width(), 800) << "the window the program makes fits the small screen: the case shows nothing";
        const int rows = form.ControlBar1->height();
        ShowMeasurementSummaries();
        form.show();
        QCoreApplication::processEvents();
        EXPECT_GT(form.ControlBar1->height(), rows) << "the summaries need no more rows: the case shows nothing";
        SaveScreenshot(form, QStringLiteral("bands_800x600"));
        ASSERT_TRUE(form.close());
        window.reset();
        ASSERT_TRUE(QFile::copy(dir.path(QStringLiteral("R9.ini")), keptIni));
        return;
    }
    ASSERT_EQ(screen, QSize(1024, 768));
    const auto startMaximised = [this] {
        TMainForm &form = Start();
        ShowMeasurementSummaries();
        form.showMaximized();
        EXPECT_TRUE(WaitUntil([&] { return form.width() >= 1000; }));
        QCoreApplication::processEvents();
        return std::pair(DescribedCorners(BandCorners(form)), form.ControlBar1->height());
    };
    // The bands as a fresh program folder has them on this screen.
    const auto fresh = startMaximised();
    ASSERT_TRUE(window->close());
    window.reset();
    dir.write(QStringLiteral("R9.ini"), [&] {
        QFile file(keptIni);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }());
    const auto afterSmallScreen = startMaximised();
    TMainForm &form = *window;
    SaveScreenshot(form, QStringLiteral("bands_1024x768_after_800x600"));
    EXPECT_EQ(afterSmallScreen.second, fresh.second)
        << afterSmallScreen.first << " where a fresh folder has " << fresh.first;
    EXPECT_EQ(afterSmallScreen.first, fresh.first) << "the bands' order";
    EXPECT_EQ(OverlappingBands(form), QStringList());
}

namespace {

// Band positions as R9.ini may hold them: the placement store's keys ([R-9]) for all five bands and the
// main window's own keys for three of them; an empty text writes no key.
struct BandPositions {
    const char *name;
    const char *menuLeft, *menuTop;
    const char *pagesLeft, *pagesTop;
    const char *genLeft, *genTop;
    const char *meterLeft, *meterTop;
    const char *errorLeft, *errorTop;
};

const BandPositions AbsurdBandPositions[] = {
    {"huge", "2147483647", "2147483647", "99999999", "99999999", "16777215", "16777215", "2147483647", "5000", "5000",
     "2147483647"},
    {"negative", "-2147483648", "-2147483648", "-99999999", "-5000", "-16777215", "-1", "-1", "-16777215", "-300",
     "-300"},
    {"beyond_the_bar", "0", "113", "0", "200", "1200", "0", "790", "112", "700", "600"},
    {"all_on_one_spot", "0", "60", "0", "60", "0", "60", "0", "60", "0", "60"},
    {"not_numbers", "x", "1e99", "0x7fffffff", "", "--5", "12abc", "", "", "-0", "+7"},
};

// The widget the user reaches at the middle of a control: the control itself (or a part of it) when
// nothing covers it and it lies inside the window.
bool Reachable(QWidget &form, QWidget *control) {
    const QPoint middle = control->mapTo(&form, control->rect().center());
    QWidget *hit = form.childAt(middle);
    return control->isVisible() && form.rect().contains(middle) && (hit == control || control->isAncestorOf(hit));
}

} // namespace

class AbsurdBandPositionTest : public MainWindowTest, public ::testing::WithParamInterface<BandPositions> {};

// Positions from R9.ini that would put bands beyond the control bar or on one another: every band lies inside
// the bar, which grows no more than a row beyond a fresh program folder's on the same screen, none covers another, and
// the menu, Start and the generator, meter and fault summaries can be reached.
TEST_P(AbsurdBandPositionTest, EveryBandStaysInsideTheControlBar) {
    const BandPositions &p = GetParam();
    int freshHeight = 0;
    {
        TMainForm &form = Start();
        form.show();
        QCoreApplication::processEvents();
        freshHeight = form.ControlBar1->height();
        ASSERT_TRUE(form.close());
        window.reset();
        QFile::remove(dir.path(QStringLiteral("R9.ini")));
        messages.clear(); // the close's own question
    }
    {
        TMemIniFile ini(dir.path(QStringLiteral("R9.ini")));
        const auto write = [&ini](const char *section, const char *key, const char *value) {
            if (*value)
                ini.WriteString(QLatin1String(section), QLatin1String(key), QLatin1String(value));
        };
        const std::pair<const char *, const char *> stored[] = {
            {"ToolBar_Menu_Left", p.menuLeft},       {"ToolBar_Menu_Top", p.menuTop},
            {"PageControl1_Left", p.pagesLeft},      {"PageControl1_Top", p.pagesTop},
            {"ToolBar_SelfGen_Left", p.genLeft},     {"ToolBar_SelfGen_Top", p.genTop},
            {"ToolBar_SelfMeter_Left", p.meterLeft}, {"ToolBar_SelfMeter_Top", p.meterTop},
            {"ToolBar_Error_Left", p.errorLeft},     {"ToolBar_Error_Top", p.errorTop},
        };
        for (const auto &[key, value] : stored) {
            write("R-9", key, value);
            if (!QByteArray(key).startsWith("ToolBar_Menu") && !QByteArray(key).startsWith("PageControl1"))
                write("R9_307", key, value);
        }
        ini.UpdateFile();
    }
    TMainForm &form = Start();
    form.show();
    QCoreApplication::processEvents();
    SaveScreenshot(form, QStringLiteral("absurd_bands_") + QLatin1String(p.name));
    const QRect bar = form.ControlBar1->rect();
    ASSERT_GE(bar.width(), 600);
    // Brought in from anywhere, the bands take the rows they need in an order of their own: at most one row of the
    // lowest bands more than a fresh program folder's bar on the same screen.
    ASSERT_LE(bar.height(), freshHeight + form.ToolBar_Menu->height());
    for (QWidget *band : std::initializer_list<QWidget *>{form.ToolBar_Menu, form.PageControl1, form.ToolBar_SelfGen,
                                                          form.ToolBar_SelfMeter, form.ToolBar_Error}) {
        SCOPED_TRACE(band->objectName().toStdString());
        EXPECT_TRUE(band->isVisible());
        EXPECT_TRUE(bar.contains(band->geometry()))
            << band->x() << ',' << band->y() << ' ' << band->width() << 'x' << band->height();
    }
    EXPECT_EQ(OverlappingBands(form), QStringList());
    QWidget *menuButton = form.ToolBar_Menu->widgetForAction(form.ToolBar_Menu->actions().value(0));
    ASSERT_NE(menuButton, nullptr);
    for (QWidget *control : std::initializer_list<QWidget *>{menuButton, form.Button_Start, form.ToolButton1,
                                                             form.ToolButton20, form.Button_Power})
        EXPECT_TRUE(Reachable(form, control)) << control->objectName().toStdString();

    // Positions that are no numbers are told once, in one message; the others are numbers, brought in.
    const bool unreadable = QByteArray(p.name) == "not_numbers";
    ASSERT_EQ(messages.size(), unreadable ? 1u : 0u);
    if (unreadable) {
        const QString told = messages[0].text + u'\n' + messages[0].lines.join(u'\n');
        EXPECT_TRUE(told.startsWith(QStringLiteral("Файл настроек поврежден:\n"))) << told.toStdString();
        for (const char *key : {"ToolBar_Menu_Left", "ToolBar_Menu_Top", "ToolBar_SelfGen_Left", "ToolBar_SelfGen_Top"})
            EXPECT_TRUE(told.contains(QStringLiteral("[R-9] ") + QLatin1String(key))) << key << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("PageControl1_Left"))) << "0x7fffffff is a number, out of the bar";
        messages.clear();
    }

    // Start is the program's own: a click on it starts (here: asks for the instrument, none being chosen).
    QTest::mouseClick(form.Button_Start, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Выбран неверный порт"))) << messages[0].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(R9Ini, AbsurdBandPositionTest, ::testing::ValuesIn(AbsurdBandPositions),
                         [](const ::testing::TestParamInfo<BandPositions> &info) { return info.param.name; });

// "Упорядочить" with a maximised child first gives it back its normal place, so it no longer covers the
// others; the minimised icons line up along the bottom.
TEST_F(MainWindowTest, ArrangingRestoresAMaximisedChildFirst) {
    TMainForm &form = Start();
    form.resize(1200, 800);
    form.show();
    for (int kind : {0, 1, 2}) {
        form.CurrentIndex = kind;
        form.ShowGraphWindow();
    }
    QCoreApplication::processEvents();
    QList<QMdiSubWindow *> subs = form.MdiArea->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 3);
    subs[0]->showMinimized();
    const QRect normal = subs[1]->geometry();
    subs[1]->showMaximized();
    QCoreApplication::processEvents();
    SaveScreenshot(form, QStringLiteral("arrange_before"));
    form.NArrangeClick();
    QCoreApplication::processEvents();
    SaveScreenshot(form, QStringLiteral("arrange_after"));
    for (QMdiSubWindow *sub : subs)
        EXPECT_FALSE(sub->isMaximized()) << sub->windowTitle().toStdString();
    EXPECT_EQ(subs[1]->geometry(), normal);
    EXPECT_TRUE(subs[0]->isMinimized());
    EXPECT_EQ(subs[0]->geometry().bottom(), form.MdiArea->viewport()->rect().bottom());
}

// "Расположить каскадом" leaves every window's caption in sight and to be clicked: no window above another
// in the stacking order covers any of its caption, whatever their sizes, and each caption with its title
// buttons lies inside the client area; each keeps its own size, and the window on top stays on top.
TEST_F(MainWindowTest, ACascadeLeavesEveryCaptionInSight) {
    TMainForm &form = Start();
    form.resize(1200, 900);
    form.show();
    WindowFactories.Graph = [](int index) {
        auto *content = new QLabel(QString::number(index));
        content->setMinimumSize(index % 3 == 0 ? QSize(700, 500) : QSize(180 + 20 * index, 120 + 10 * index));
        return static_cast<QWidget *>(content);
    };
    for (int kind = 0; kind < 11; ++kind) {
        form.CurrentIndex = kind;
        form.ShowGraphWindow();
    }
    QCoreApplication::processEvents();
    QList<QMdiSubWindow *> subs = form.MdiArea->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 11);
    form.MdiArea->setActiveSubWindow(subs[3]); // a large window on top
    QCoreApplication::processEvents();
    std::map<const QMdiSubWindow *, QSize> sizes;
    for (const QMdiSubWindow *sub : subs)
        sizes[sub] = sub->size();
    form.NCascadeClick();
    QCoreApplication::processEvents();
    SaveScreenshot(form, QStringLiteral("cascade"));

    const QList<QMdiSubWindow *> stacked = form.MdiArea->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stacked.size(), subs.size());
    EXPECT_EQ(stacked.constLast(), subs[3]);
    const QRect area = form.MdiArea->viewport()->rect();
    for (qsizetype i = 0; i < stacked.size(); ++i) {
        const QMdiSubWindow *sub = stacked[i];
        SCOPED_TRACE(sub->windowTitle().toStdString());
        EXPECT_EQ(sub->size(), sizes[sub]);
        ASSERT_NE(sub->widget(), nullptr);
        const QRect caption(sub->pos(), QSize(sub->width(), sub->widget()->geometry().top()));
        EXPECT_TRUE(area.contains(caption)) << "its title buttons out of reach";
        QRegion seen(caption);
        for (qsizetype above = i + 1; above < stacked.size(); ++above)
            seen -= stacked[above]->geometry();
        EXPECT_EQ(seen, QRegion(caption)) << "covered by a window above it";
    }
}

// Tiling follows its direction and keeps to the client area; the main window keeps its size.
TEST_F(MainWindowTest, TilingVerticallyAndHorizontallyDiffer) {
    TMainForm &form = Start();
    form.show();
    for (int kind : {0, 1}) {
        form.CurrentIndex = kind;
        form.ShowGraphWindow();
    }
    QCoreApplication::processEvents();
    const QSize mainSize = form.size();
    const QRect area = form.MdiArea->viewport()->rect();
    form.N_TileVertClick();
    QList<QMdiSubWindow *> subs = form.MdiArea->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0]->y(), subs[1]->y());
    EXPECT_LT(subs[0]->x(), subs[1]->x());
    EXPECT_EQ(subs[0]->height(), area.height());
    form.N_TileHorzClick();
    EXPECT_EQ(subs[0]->x(), subs[1]->x());
    EXPECT_LT(subs[0]->y(), subs[1]->y());
    EXPECT_EQ(subs[0]->width(), area.width());
    // Many windows larger than their share.
    WindowFactories.Graph = [](int index) {
        auto *big = new QLabel(QString::number(index));
        big->setMinimumSize(400, 300);
        return static_cast<QWidget *>(big);
    };
    for (int kind = 2; kind < 20; ++kind) {
        form.CurrentIndex = kind;
        form.ShowGraphWindow();
    }
    form.N_TileVertClick();
    form.N_TileHorzClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), mainSize);
}
