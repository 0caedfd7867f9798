/*
 * Drives the main window's menu items against the real mask editor and settings dialog. Each item
 * opens or re-fronts one shared window, tagged, listed in the Window menu and held in an MDI
 * subwindow, and closing it removes all three. SetUp and TearDown swap the window factories around
 * the base fixture so that only these two dialogs are the real ones.
 */
#include "MainFixture.h"
#include "support/Screenshot.h"

#include "shell/WindowRegistries.h"
#include "views/Setting.h"
#include "views/masks/Editmask.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// The main window with the mask editor and the program settings dialog the program registers for itself.
class MainDialogsTest : public MainWindowTest {
protected:
    void SetUp() override {
        // Copied before the base SetUp so the two real factories can be put back after it;
        // TearDown restores the whole saved set.
        installed = WindowFactories;
        MainWindowTest::SetUp();
        WindowFactories.MaskEdit = installed.MaskEdit;
        WindowFactories.Settings = installed.Settings;
        Start().show();
    }
    void TearDown() override {
        // Clearing GridModified keeps teardown's close of a still-open editor from asking about
        // grid changes.
        if (auto *editor = qobject_cast<TForm_MaskEdit *>(Form_MaskEdit.data()))
            editor->GridModified = 0;
        MainWindowTest::TearDown();
        WindowFactories = installed;
    }

    // Looks the action up by its object name.
    void Trigger(const char *item) { window->findChild<QAction *>(QLatin1String(item))->trigger(); }
    bool InWindowMenu(int tag) const {
        for (QAction *item : window->Menu_Window->actions())
            if (item->property("Tag").toInt() == tag)
                return true;
        return false;
    }

    TWindowFactories installed;
};

TEST_F(MainDialogsTest, MaskItemsOpenTheOneEditorInItsMode) {
    Trigger("N_Masks");
    auto *editor = qobject_cast<TForm_MaskEdit *>(Form_MaskEdit.data());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Mode, 1);
    EXPECT_EQ(WindowTag(editor), MaskEditTag);
    EXPECT_TRUE(InWindowMenu(MaskEditTag));
    EXPECT_NE(qobject_cast<QMdiSubWindow *>(editor->parentWidget()), nullptr);

    Trigger("N_SaveOpt");
    window->resize(1200, 800);
    SaveScreenshot(*window, QStringLiteral("main_with_mask_editor_and_settings"));
    qobject_cast<TForm_Settings *>(Form_Settings.data())->BitBtn2Click();
    // Processing events lets the closed dialog's deferred deletion run, so the guarded pointer
    // reads null afterwards.
    QCoreApplication::processEvents();

    Trigger("N_Weight"); // the open editor comes to the front and keeps its mode
    EXPECT_EQ(Form_MaskEdit.data(), editor);
    EXPECT_EQ(editor->Mode, 1);

    // Closing the frame asks about the changes; Cancel keeps the editor.
    editor->StringGrid1->item(0, 0)->setText(QStringLiteral("1"));
    // The edited cell makes the close ask: IdCancel keeps the editor open, and IdNo lets it close.
    answer = IdCancel;
    editor->Exit1Click();
    QCoreApplication::processEvents();
    ASSERT_FALSE(Form_MaskEdit.isNull());
    answer = IdNo;
    editor->Exit1Click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form_MaskEdit.isNull());
    EXPECT_FALSE(InWindowMenu(MaskEditTag));
    EXPECT_TRUE(window->MdiArea->subWindowList().isEmpty());

    // A freshly created editor takes this item's mode 0 and its pattern, while the re-fronted one
    // above kept mode 1.
    Trigger("N_Weight");
    editor = qobject_cast<TForm_MaskEdit *>(Form_MaskEdit.data());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Mode, 0);
    EXPECT_STREQ(editor->Kind.Pattern, "*.9wf");
}

TEST_F(MainDialogsTest, OptionItemsOpenTheSettingsDialogOnTheirPage) {
    Trigger("N_SaveOpt");
    auto *dialog = qobject_cast<TForm_Settings *>(Form_Settings.data());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowTag(dialog), SettingsTag);
    EXPECT_EQ(dialog->PageControl1->currentWidget(), dialog->TabSheet_SaveOpt);
    Trigger("N_AnyOpt");
    EXPECT_EQ(Form_Settings.data(), dialog);
    EXPECT_EQ(dialog->PageControl1->currentWidget(), dialog->TabSheet_AnyOpt);

    // Closing clears the pointer, the menu entry and the subwindow alike.
    dialog->BitBtn2Click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form_Settings.isNull());
    EXPECT_FALSE(InWindowMenu(SettingsTag));
    EXPECT_TRUE(window->MdiArea->subWindowList().isEmpty());
}

} // namespace
