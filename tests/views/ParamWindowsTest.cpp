/*
 * Tests of the parameter window (TForm_MeasPar) and the result table (TForm_BasePar), driven
 * through their grids, norm editor, check boxes and mask dialog. The fixture builds the catalogue
 * and routes the host's Window-menu callback and every message box into string lists, with each
 * question answered Yes. TearDown deletes each window left in the global registries and resets the
 * shared globals the tests touch. Tests change row settings through WritableRowSettings and read
 * them back through Sin(), so a window's edits are checked in the shared catalogue rather than in
 * the widget. The parametrised suite repeats one layout case on each size in ProgramScreens.
 */
#include "engine/catalogue/ParamSettingsWrite.h"
#include "views/Form_parambase.h"
#include "views/Form_parammeter.h"

#include "chartlib/Chartlib.h"
#include "controls/Placemnt.h"
#include "controls/Zeltcspinedit.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/PointVerdicts.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "state/RecordChangeMask.h"
#include "state/SettingsLoadState.h"
#include "support/ScreenOfSize.h"
#include "support/ScreenSizes.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"
#include "support/TempProgramDir.h"
#include "views/ParamGridCells.h"
#include "views/ParamWindowHost.h"
#include "views/Scalelabel.h"
#include "views/masks/Form_selectmask.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>
#include <span>

namespace {

// Index into MeasParWindows used for the SIN parameter window; OpenParams opens it by default.
constexpr int SinIndex = 0;
// Grid rows (table row + 1) of the SIN table.
constexpr int LevelRow = 4;      // "Сигнал,дБм0"
constexpr int TimerRow = 18;     // "Таймер,с": a code step of 10 s
constexpr int FrequencyRow = 3;  // "Частота,кГц": travels as a float
constexpr int SelectiveRow = 28; // "Сел.уровни,дБм0": upper norm as a mask of slot 1
// The mask slot whose masks and point verdicts TearDown frees; the mask tests assert that the
// selective row's MaskSlot equals it.
constexpr int SelectiveSlot = 1;

class ParamWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue must exist before anything else, since Sin() and every window index its
        // tables.
        BuildParamCatalogue();
        // Two decimals are what expected texts such as "910.00" and "<=-25.00" rely on; the screen
        // test changes this and sets it back itself.
        SetPrecisionZeros(2);
        // Kind 1 gives the "SIN" titles the tests expect; TearDown puts it back to 0.
        SignalKind = 1;
        ParamWindowHost.UpdateWindowMenuCaption = [this](QWidget *window) { menuCaptions << window->windowTitle(); };
        // Records every question and accepts it, so a break of the peer link goes ahead unless a
        // test installs a handler answering No.
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages << request.text;
            return int(IdYes);
        });
    }
    void TearDown() override {
        // Deleting through data() is harmless for slots whose window is already gone, because a
        // QPointer reads null once its widget is destroyed.
        for (auto &registry :
             {std::span<QPointer<QWidget>>(MeasParWindows), std::span<QPointer<QWidget>>(BaseParWindows)})
            for (QPointer<QWidget> &slot : registry)
                delete slot.data();
        for (QPointer<QWidget> &slot : ScaleLabelWindows)
            delete slot.data();
        // Clearing both sides of the slot and its verdicts keeps a mask chosen in one test from
        // showing up in the next.
        for (auto &side : MaskArray[SelectiveSlot])
            side.reset();
        FreePointVerdicts(SelectiveSlot);
        // The host callbacks capture this, so clearing them keeps a later window from calling into
        // a destroyed fixture.
        ParamWindowHost = {};
        SetMessageBoxHandler({});
        SignalKind = 0;
        RemoteSignalKind = 0;
        PlaybackOn = RecordingOn = false;
        RecordChangeMask = 0;
        // State 1 is what the mask tests expect when no dialog is open and no configuration is
        // being loaded; 2 marks the waiting state.
        SettingsLoadState = 1;
    }

    // The window is put in the registry before it is shown, so TearDown frees it and code that
    // looks the window up, as the double-click test does, finds it.
    TForm_MeasPar *OpenParams(int index = SinIndex) {
        auto *window = new TForm_MeasPar(index);
        MeasParWindows[std::size_t(index)] = window;
        window->resize(900, 500);
        window->show();
        return window;
    }
    // Registers the result window under its index; index 0 is the local table and index 1 the
    // remote one, as the kind-change test shows.
    TForm_BasePar *OpenResults(int index = 0) {
        auto *window = new TForm_BasePar(index);
        BaseParWindows[std::size_t(index)] = window;
        window->setProperty("Tag", 61 + index);
        window->resize(500, 400);
        window->show();
        return window;
    }
    // Grid row 0 is the header, so grid row N is table row N-1: LevelRow 4 reads Rows[3]. It
    // always reads the kind-1 table, whatever SignalKind is.
    static ParamDescriptor &Sin(int gridRow) { return ParameterTableOf(1).Rows[gridRow - 1]; }
    // The header row is not counted.
    static int ShownRows(const TForm_BasePar &table) { return table.SG->rowCount() - 1; }

    // A fresh program folder for each test; R9.ini and the Masks folder are written under it.
    TempProgramDir dir;
    QStringList messages;
    QStringList menuCaptions;
};

TEST_F(ParamWindowsTest, TabAndArrowsGoBetweenTheTwoNormColumnsOnly) {
    TForm_MeasPar &window = *OpenParams();
    QTableWidget &grid = *window.SG;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("SIN - Настройка параметров"));
    // One header row plus 32 parameter rows.
    EXPECT_EQ(grid.rowCount(), 33);
    ASSERT_EQ(grid.currentColumn(), ColLowerNorm);
    ASSERT_EQ(grid.currentRow(), 1);
    grid.setFocus();
    struct Step {
        int key;
        int row, column;
    };
    // Traced: Right and Left only swap between the two norm columns of row 1. Tab from the upper
    // norm wraps to the lower norm of the next row. Down keeps the column, and Backtab from row 3
    // lower returns to row 2 upper.
    const Step steps[] = {
        {Qt::Key_Right, 1, ColUpperNorm}, {Qt::Key_Right, 1, ColLowerNorm},   {Qt::Key_Left, 1, ColUpperNorm},
        {Qt::Key_Left, 1, ColLowerNorm},  {Qt::Key_Tab, 1, ColUpperNorm},     {Qt::Key_Tab, 2, ColLowerNorm},
        {Qt::Key_Down, 3, ColLowerNorm},  {Qt::Key_Backtab, 2, ColUpperNorm},
    };
    for (const Step &step : steps) {
        QTest::keyClick(&grid, Qt::Key(step.key));
        // Streaming the key names the failing step in the message.
        EXPECT_EQ(grid.currentRow(), step.row) << step.key;
        EXPECT_EQ(grid.currentColumn(), step.column) << step.key;
    }
    // A click beside a norm column leads across; a check-box column never becomes current.
    EXPECT_FALSE(window.SGSelectCell(ColAnalyse, 5));
    EXPECT_EQ(grid.currentColumn(), ColUpperNorm);
    EXPECT_FALSE(window.SGSelectCell(ColMargin, 5));
    EXPECT_EQ(grid.currentColumn(), ColLowerNorm);
    // A click on row 5 also moves the row, not only the column.
    EXPECT_EQ(grid.currentRow(), 5);
    EXPECT_FALSE(window.SGSelectCell(ColApplyLower, 6));
    EXPECT_EQ(grid.currentColumn(), ColUpperNorm);
    // One norm editor at a time, in the current cell.
    int editors = 0;
    // Counts every norm cell that holds a widget, to prove the editor is not left behind in cells
    // already visited.
    for (int row = 1; row < grid.rowCount(); ++row)
        for (int column : {ColLowerNorm, ColUpperNorm})
            editors += grid.cellWidget(row, column) != nullptr;
    EXPECT_EQ(editors, 1);
    // Enter goes into the norm editor of the current cell.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(window.SGSelectCell(ColLowerNorm, TimerRow));
    grid.setFocus();
    // Return moves focus from the grid into the spin editor, and Escape gives it back to the grid.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_TRUE(window.SpinEdit()->hasFocus());
    QTest::keyClick(window.SpinEdit(), Qt::Key_Escape);
    EXPECT_TRUE(grid.hasFocus());
    // Cells whose setting the row lacks have no check box and are grey.
    EXPECT_EQ(window.CheckBoxAt(ColTimeDiagram, 2), nullptr);
    EXPECT_EQ(window.CellColour(ColTimeDiagram, 2), CellGrey);
    // Saves a picture of the window for visual checking; it asserts nothing.
    SaveScreenshot(window, QStringLiteral("param_window"));
}

TEST_F(ParamWindowsTest, NormsSnapToTheCodeUnlessTheRowTravelsAsAFloat) {
    TForm_MeasPar &window = *OpenParams();
    ASSERT_TRUE(window.SGSelectCell(ColLowerNorm, TimerRow));
    TZeltCSpinEdit *edit = window.SpinEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_DOUBLE_EQ(edit->MinValue(), Sin(TimerRow).ScaleMin);
    // SetValue writes through to the row at once: 905 is already stored as 910, one code step of
    // 10 s. The editor itself shows 910 only after SpEdtExit.
    edit->SetValue(905);
    EXPECT_FLOAT_EQ(Sin(TimerRow).Settings->LowerNorm, 910);
    EXPECT_GE(edit->Increment(), 10);
    window.SpEdtExit();
    EXPECT_DOUBLE_EQ(edit->GetValue(), 910);
    // The cell text is taken from the snapped value and shown at the two-decimal precision set in
    // SetUp.
    EXPECT_EQ(window.SG->item(TimerRow, ColLowerNorm)->text(), QStringLiteral("910.00"));

    ASSERT_TRUE(window.SGSelectCell(ColLowerNorm, FrequencyRow));
    edit = window.SpinEdit();
    ASSERT_NE(edit, nullptr);
    // The frequency row is not snapped to a code step: 3.14159 is stored as 3.14, at the two
    // decimals in force.
    edit->SetValue(3.14159);
    window.SpEdtExit();
    EXPECT_FLOAT_EQ(Sin(FrequencyRow).Settings->LowerNorm, 3.14f);
}

// Entering the norm editor asks whether to break the peer's control; a refusal sends the focus back to
// the grid, so the norm cannot be typed.
TEST_F(ParamWindowsTest, EnteringTheNormEditorAsksFirstWhileThePeerIsLinked) {
    TForm_MeasPar &window = *OpenParams();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(window.SGSelectCell(ColUpperNorm, LevelRow));
    TZeltCSpinEdit *edit = window.SpinEdit();
    ASSERT_NE(edit, nullptr);
    // The device settings are global, so a copy is taken and written back at the end of the test.
    TDeviceSettings &s = WritableDeviceSettings();
    const TDeviceSettings saved = s;
    s.PeerConnectState = 1;
    // Replaces the SetUp handler so that the break is refused.
    SetMessageBoxHandler([this](const MessageRequest &request) {
        messages << request.text;
        return int(IdNo);
    });
    // Mouse-reason focus is what triggers the question; processEvents lets the handling that
    // follows focus run before the checks.
    edit->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(messages, QStringList(QStringLiteral("Прервать соединение c удаленным комплексом?")));
    EXPECT_FALSE(edit->hasFocus());
    // The refused break leaves the link state as it was.
    EXPECT_EQ(ValueOf(s.PeerConnectState), 1);
    s = saved;
}

// A declined question leaves the norm as it was, whichever way the editor was to change it: the mouse
// wheel asks too, and the arrow click that entered the editor asks once and changes nothing.
TEST_F(ParamWindowsTest, ADeclinedBreakLeavesTheNormUnchanged) {
    TForm_MeasPar &window = *OpenParams();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(window.SGSelectCell(ColUpperNorm, LevelRow));
    TZeltCSpinEdit *edit = window.SpinEdit();
    ASSERT_NE(edit, nullptr);
    TDeviceSettings &s = WritableDeviceSettings();
    const TDeviceSettings saved = s;
    s.PeerConnectState = 1;
    SetMessageBoxHandler([this](const MessageRequest &request) {
        messages << request.text;
        return int(IdNo);
    });
    const float norm = Sin(LevelRow).Settings->UpperNorm;
    const QString cell = window.SG->item(LevelRow, ColUpperNorm)->text();
    // The editor's centre in local coordinates, also mapped to global coordinates for the event.
    const QPointF middle(edit->width() / 2.0, edit->height() / 2.0);
    // An angle delta of 120 is one wheel notch upward, which would step the value if the break
    // were accepted.
    QWheelEvent wheel(middle, edit->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(edit, &wheel);
    EXPECT_EQ(messages.size(), 1) << "the wheel asks";
    EXPECT_EQ(Sin(LevelRow).Settings->UpperNorm, norm);
    // The editor still shows the norm, rounded to three decimals, so the wheel did not step it.
    EXPECT_DOUBLE_EQ(edit->GetValue(), RoundTo3Decimals(norm));

    messages.clear();
    // The up-arrow rectangle comes from the style, so the click lands on the arrow in whichever
    // style the test runs.
    QStyleOptionSpinBox option;
    option.initFrom(edit);
    option.subControls = QStyle::SC_SpinBoxUp;
    const QRect up = edit->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, edit);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, up.center());
    QApplication::processEvents();
    // Press and release together raise one question, not one per event.
    EXPECT_EQ(messages.size(), 1) << "the click asks once";
    EXPECT_EQ(Sin(LevelRow).Settings->UpperNorm, norm);
    EXPECT_EQ(window.SG->item(LevelRow, ColUpperNorm)->text(), cell);
    EXPECT_EQ(ValueOf(s.PeerConnectState), 1);
    s = saved;
}

TEST_F(ParamWindowsTest, PlaybackWithRecordedSettingsAndScenariosLockAnalysisAndNorms) {
    TForm_MeasPar &window = *OpenParams();
    ASSERT_TRUE(window.SGSelectCell(ColUpperNorm, LevelRow));
    // An analysed row has its analysis box and norm editor enabled, which is the baseline before
    // the lock.
    WritableRowSettings(Sin(LevelRow)).Analyse = 1;
    window.EnableEditors();
    EXPECT_TRUE(window.CheckBoxAt(ColAnalyse, LevelRow)->isEnabled());
    EXPECT_TRUE(window.SpinEdit()->isEnabled());

    // Playback alone does not lock the row; the lock comes from playback together with
    // UseRecordedSettings. The Protocol box stays enabled under the lock.
    PlaybackOn = true;
    WritableProgramSettings().UseRecordedSettings = 1;
    window.EnableEditors();
    EXPECT_TRUE(window.SettingsLocked());
    EXPECT_FALSE(window.CheckBoxAt(ColAnalyse, LevelRow)->isEnabled());
    EXPECT_FALSE(window.CheckBoxAt(ColApplyUpper, LevelRow)->isEnabled());
    EXPECT_FALSE(window.SpinEdit()->isEnabled());
    EXPECT_TRUE(window.CheckBoxAt(ColProtocol, LevelRow)->isEnabled());
    const uint8_t analyse = Sin(LevelRow).Settings->Analyse;
    // A click while locked must leave the setting alone, even when it comes straight through
    // CBoxClick.
    window.CBoxClick(ColAnalyse, LevelRow);
    EXPECT_EQ(Sin(LevelRow).Settings->Analyse, analyse);

    WritableProgramSettings().UseRecordedSettings = 0;
    // The lock is read live: with UseRecordedSettings off it lifts even though PlaybackOn is still
    // true.
    EXPECT_FALSE(window.SettingsLocked());
    PlaybackOn = false;
    // A running scenario locks the same controls on its own; TearDown clears this callback along
    // with the rest of the host.
    ParamWindowHost.ScenarioRunning = [] { return true; };
    window.EnableEditors();
    EXPECT_FALSE(window.CheckBoxAt(ColAnalyse, LevelRow)->isEnabled());
    EXPECT_FALSE(window.SpinEdit()->isEnabled());
}

TEST_F(ParamWindowsTest, EveryChangeIsNotedForTheRecordingWhileItRuns) {
    TForm_MeasPar &window = *OpenParams();
    WritableRowSettings(Sin(LevelRow)).Analyse = 1;
    window.ShowParams();
    window.CBoxClick(ColProtocol, LevelRow);
    // Without RecordingOn the change mask stays zero, even though the Protocol box was toggled.
    EXPECT_EQ(RecordChangeMask, 0);
    RecordingOn = true;
    const uint8_t before = Sin(LevelRow).Settings->Protocol;
    window.CBoxClick(ColProtocol, LevelRow);
    EXPECT_NE(Sin(LevelRow).Settings->Protocol, before);
    // Bit 1 of the mask marks a settings change while recording; editing a norm through the spin
    // editor sets it as well.
    EXPECT_EQ(RecordChangeMask & 1, 1);
    EXPECT_EQ(window.BoxChecked(ColProtocol, LevelRow), Sin(LevelRow).Settings->Protocol != 0);
    RecordChangeMask = 0;
    ASSERT_TRUE(window.SGSelectCell(ColUpperNorm, LevelRow));
    window.SpinEdit()->SetValue(-12);
    EXPECT_EQ(RecordChangeMask & 1, 1);
    EXPECT_FLOAT_EQ(Sin(LevelRow).Settings->UpperNorm, -12);
}

TEST_F(ParamWindowsTest, MaskNormsComeFromTheMaskDialogAndAnEmptyChoiceDeletesTheMask) {
    TForm_MeasPar &window = *OpenParams();
    ParamDescriptor &selective = Sin(SelectiveRow);
    ASSERT_EQ(selective.MaskSlot, SelectiveSlot);
    ASSERT_TRUE(window.SGSelectCell(ColUpperNorm, SelectiveRow));
    ASSERT_NE(window.MaskButton(), nullptr);
    // A mask row gets a mask button in the norm cell instead of a spin editor.
    EXPECT_EQ(window.SpinEdit(), nullptr);

    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("Masks"))));
    // Each mask file holds lines of x and y pairs. The combined mask's first y is -70, the sum of
    // -30 and -40.
    dir.write(QStringLiteral("Masks/a.9sf"), "0 -30\r\n300 -30\r\n");
    dir.write(QStringLiteral("Masks/b.9sf"), "0 -40\r\n300 -40\r\n");
    // This hook stands in for the modal run, so the test can act inside the open dialog and check
    // the state there.
    window.RunMaskDialog = [&](TForm_SetMask &dialog) {
        dialog.DirLBoxChange(dir.path(QStringLiteral("Masks/")));
        dialog.IncAllBtnClick();
        EXPECT_EQ(SlotMask(SelectiveSlot, MaskUpperSide), nullptr) << "the choice is written as the dialog closes";
        EXPECT_EQ(SettingsLoadState, 2) << "settings loading waits while the dialog is open";
    };
    // Both switches are on, so the empty choice below can be seen switching ApplyUpper off.
    WritableRowSettings(selective).Analyse = 1;
    WritableRowSettings(selective).ApplyUpper = 1;
    window.MaskButton()->click();
    TMASK *mask = WritableSlotMask(SelectiveSlot, MaskUpperSide);
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->Active);
    EXPECT_TRUE(mask->Upper);
    ASSERT_EQ(mask->Count(), 2);
    EXPECT_EQ(mask->Points[0].y, -70) << "the two files combined";
    EXPECT_EQ(mask->Scale, 100);
    EXPECT_DOUBLE_EQ(mask->XMin, 0.001);
    EXPECT_DOUBLE_EQ(mask->XMax, 10000);
    EXPECT_DOUBLE_EQ(mask->YMin, selective.MinValue);
    EXPECT_EQ(mask->CodeSteps, selective.CodeSteps);
    // The cell shows the first file's name followed by "...".
    EXPECT_EQ(window.SG->item(SelectiveRow, ColUpperNorm)->text(), QStringLiteral("a.9sf..."));
    ASSERT_GE(selective.Settings->UpperMaskName, 0);
    // The name entry holds each chosen file name, each followed by a semicolon.
    EXPECT_EQ(MaskNameAt(selective.Settings->UpperMaskName), QStringLiteral("a.9sf;b.9sf;"));
    EXPECT_NE(PointVerdicts[SelectiveSlot], nullptr);
    EXPECT_EQ(SettingsLoadState, 1);

    // The second choice replaces the name entry; an empty one deletes the mask and empties the cell.
    window.RunMaskDialog = [](TForm_SetMask &dialog) { dialog.ExcAllBtnClick(); };
    // The index is kept to show that the entry is emptied, not removed.
    const int16_t entry = selective.Settings->UpperMaskName;
    // BtnClick on the norm cell runs the same path as clicking the mask button.
    window.BtnClick(ColUpperNorm, SelectiveRow);
    EXPECT_EQ(SlotMask(SelectiveSlot, MaskUpperSide), nullptr);
    EXPECT_EQ(window.SG->item(SelectiveRow, ColUpperNorm)->text(), QString());
    EXPECT_EQ(PointVerdicts[SelectiveSlot], nullptr);
    // ... and no norm is left to show: the name entry is emptied (never removed) and the side no longer
    // applies, so a refill shows an empty cell and the result table no norm.
    EXPECT_EQ(MaskNameAt(entry), QString());
    EXPECT_EQ(selective.Settings->ApplyUpper, 0);
    EXPECT_FALSE(window.BoxChecked(ColApplyUpper, SelectiveRow));
    window.ShowParams();
    EXPECT_EQ(window.SG->item(SelectiveRow, ColUpperNorm)->text(), QString());

    // While a configuration is being loaded the dialog does not open.
    bool opened = false;
    window.RunMaskDialog = [&](TForm_SetMask &) { opened = true; };
    // State 2 marks a configuration being loaded; EditMaskNorm then returns without running the
    // dialog.
    SettingsLoadState = 2;
    window.EditMaskNorm(ColUpperNorm, SelectiveRow);
    EXPECT_FALSE(opened);
}

// The dialog keeps no pointer into what is in force: its choice is written into the slot as it stands when the dialog
// closes, whatever replaced the slot's mask or left the slot without one meanwhile (nothing of what is in force
// changed hands, so the user's leave holds).
TEST_F(ParamWindowsTest, TheMaskDialogWritesItsChoiceIntoTheSlotAsItStandsWhenItCloses) {
    TForm_MeasPar &window = *OpenParams();
    ParamDescriptor &selective = Sin(SelectiveRow);
    ASSERT_TRUE(window.SGSelectCell(ColUpperNorm, SelectiveRow));
    ASSERT_NE(window.MaskButton(), nullptr);
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("Masks"))));
    dir.write(QStringLiteral("Masks/a.9sf"), "0 -30\r\n300 -30\r\n");
    // Two rounds: in one the slot's mask is replaced by an empty TMASK inside the dialog, and in
    // the other the slot is left with no mask.
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "the slot left without a mask" : "the slot's mask replaced");
        window.RunMaskDialog = [&](TForm_SetMask &dialog) {
            dialog.DirLBoxChange(dir.path(QStringLiteral("Masks/")));
            ASSERT_EQ(dialog.SrcList->count(), 1);
            dialog.IncAllBtnClick();
            if (emptied)
                MaskArray[SelectiveSlot][MaskUpperSide].reset();
            else
                MaskArray[SelectiveSlot][MaskUpperSide] = std::make_unique<TMASK>();
        };
        window.MaskButton()->click();
        const TMASK *mask = SlotMask(SelectiveSlot, MaskUpperSide);
        ASSERT_NE(mask, nullptr);
        // Either way the slot ends up holding only the dialog's choice, rebuilt from the chosen
        // file.
        EXPECT_EQ(mask->Names, QStringList{QStringLiteral("a.9sf")});
        ASSERT_EQ(mask->Count(), 2);
        EXPECT_EQ(mask->Points[0].y, -30);
        EXPECT_EQ(MaskNameAt(selective.Settings->UpperMaskName), QStringLiteral("a.9sf;"));
        // The load state goes back to 1 after the dialog even though the slot changed under it.
        EXPECT_EQ(SettingsLoadState, 1) << "the lock is let go";
    }
}

TEST_F(ParamWindowsTest, ColumnWidthsLiveInTheWindowsOwnSectionOfR9Ini) {
    {
        TForm_MeasPar &window = *OpenParams();
        window.SG->setColumnWidth(3, 77);
        // Writes the placement to R9.ini in the program folder, in CP1251, under a section named
        // after the window title.
        window.FormStorage1->SaveFormPlacement();
    }
    const QString ini = FromCp1251(dir.read(QStringLiteral("R9.ini")));
    const qsizetype section = ini.indexOf(QStringLiteral("[SIN - Настройка параметров]"));
    ASSERT_GE(section, 0) << ini.toStdString();
    // Searching from the section header ties each key to this window's section. ColWidth[9] shows
    // that columns the test never touched are stored too.
    EXPECT_GT(ini.indexOf(QStringLiteral("ColWidth[3]=77"), section), section);
    EXPECT_GT(ini.indexOf(QStringLiteral("ColWidth[9]="), section), section);
    // The registry's QPointer nulls itself, so OpenParams builds a new window, which reads the
    // stored width.
    delete MeasParWindows[SinIndex].data();
    TForm_MeasPar &again = *OpenParams();
    // Lets the placement restore run before the width is read.
    QApplication::processEvents();
    EXPECT_EQ(again.SG->columnWidth(3), 77);
}

// Before anything is measured the NOISE result table judges nothing: the compliance mark and the
// selective-level rows, which show verdicts, stay empty instead of "Норма".
TEST_F(ParamWindowsTest, NothingMeasuredShowsNoVerdict) {
    // Kind 5 gives the table whose title starts with "ШУМ".
    SignalKind = 5;
    TForm_BasePar &table = *OpenResults();
    ASSERT_TRUE(table.windowTitle().startsWith(QStringLiteral("ШУМ"))) << table.windowTitle().toStdString();
    const ParameterTable noise = ParameterTableOf(5);
    int verdictRows = 0;
    for (int grid = 1; grid <= ShownRows(table); ++grid) {
        // RowOfGridRow maps a grid row, less the header, to its row in the NOISE table.
        const ParamDescriptor &row = noise.Rows[table.RowOfGridRow[std::size_t(grid - 1)]];
        const QString caption = table.SG->item(grid, 0)->text();
        // Column 1 holds the value, which stays empty for every shown row before anything is
        // measured.
        EXPECT_EQ(table.SG->item(grid, 1)->text(), QString()) << caption.toStdString();
        if (row.MaskSlot >= 0 || &row == &noise.Rows[ComplianceRow])
            ++verdictRows;
    }
    EXPECT_GE(verdictRows, 3) << "Отметка соответ., Сел.уровни, Сел.взв.уровни";
}

TEST_F(ParamWindowsTest, TheResultTableShowsTheAnalysedRowsAndColoursWhatFails) {
    ParameterTable sin = ParameterTableOf(1);
    // Only rows 0 through ComplianceRow are analysed, which gives the two shown rows checked
    // below.
    for (int32_t i = 0; i < sin.RowCount; ++i)
        WritableRowSettings(sin.Rows[i]).Analyse = i <= ComplianceRow;
    TForm_BasePar &table = *OpenResults();
    EXPECT_EQ(table.windowTitle(), QStringLiteral("SIN - Результаты измерений"));
    EXPECT_EQ(ShownRows(table), 2);
    // No caption update is sent while the table is first built.
    EXPECT_TRUE(menuCaptions.isEmpty()) << "the first build has no Window-menu item to update";

    // Analysis switched on in the parameter window brings the row in.
    TForm_MeasPar &params = *OpenParams();
    // The open result table picks up the change at once, with no refresh call: it grows to three
    // rows and maps grid row 3 to the level row both ways.
    params.CBoxClick(ColAnalyse, LevelRow);
    ASSERT_EQ(Sin(LevelRow).Settings->Analyse, 1);
    ASSERT_EQ(ShownRows(table), 3);
    EXPECT_EQ(table.RowOfGridRow[2], LevelRow - 1);
    EXPECT_EQ(table.GridRowOfRow[std::size_t(LevelRow - 1)], 3);
    // An allowed lower norm that is not applied: empty and yellow.
    EXPECT_EQ(table.SG->item(3, 2)->text(), QString());
    EXPECT_EQ(table.CellColour(2, 3), CellYellow);

    // The upper norm applied with a margin, then edited below the measured level.
    params.CBoxClick(ColApplyUpper, LevelRow);
    params.CBoxClick(ColMargin, LevelRow);
    ASSERT_TRUE(params.SGSelectCell(ColUpperNorm, LevelRow));
    params.SpinEdit()->SetValue(-25);
    // With the upper norm applied and -25 set in the editor, the norm column reads "<=-25.00".
    EXPECT_EQ(table.SG->item(3, 3)->text(), QStringLiteral("<=-25.00"));
    ParamDescriptor &level = Sin(LevelRow);
    // The result holds value, margin and verdict. A failed level of -20 with a margin of -5 turns
    // the value and margin cells red, with white text in the margin cell.
    level.Result = {-20, -5, ParamFailed, {}};
    table.RefreshValues();
    EXPECT_EQ(table.SG->item(3, 1)->text(), QStringLiteral("-20.00"));
    EXPECT_EQ(table.SG->item(3, 4)->text(), QStringLiteral("-5.00"));
    EXPECT_EQ(table.CellColour(1, 3), CellRed);
    EXPECT_EQ(table.CellColour(4, 3), CellRed);
    EXPECT_EQ(table.SG->item(3, 4)->foreground().color(), QColor(Qt::white));
    // With no margin value the margin cell is empty and white again, and its text black.
    level.Result = {-20, NoValue, ParamPassed, {}};
    table.RefreshValues();
    EXPECT_EQ(table.SG->item(3, 4)->text(), QString());
    EXPECT_EQ(table.CellColour(4, 3), CellWhite);
    EXPECT_EQ(table.SG->item(3, 4)->foreground().color(), QColor(Qt::black));
    SaveScreenshot(table, QStringLiteral("result_table"));
}

// The layout case below runs once for each screen size.
class ParamWindowsOnScreen : public ParamWindowsTest, public ::testing::WithParamInterface<QSize> {};

// Values measured after the columns were fitted show whole at every precision, also in columns a stored
// placement made narrow, and a column wider than its texts keeps the user's width; on the screens the program
// is made for.
TEST_P(ParamWindowsOnScreen, MeasuredValuesAndMarginsShowWholeInTheirCells) {
    // The case is skipped when that screen size cannot be set up.
    if (!OnScreenOfSize(GetParam()))
        return;
    const struct {
        int precision;
        float value, margin;
    } cases[] = {{2, -20.0f, -5.0f}, {3, -113.537f, -13.537f}, {6, -113.537125f, -13.537125f}};
    ParameterTable sin = ParameterTableOf(1);
    for (int32_t i = 0; i < sin.RowCount; ++i)
        WritableRowSettings(sin.Rows[i]).Analyse = i <= ComplianceRow;
    ParamDescriptor &level = Sin(LevelRow);
    WritableRowSettings(level).Analyse = 1;
    WritableRowSettings(level).ApplyUpper = 1;
    WritableRowSettings(level).ComputeMargin = 1;
    WritableRowSettings(level).UpperNorm = -25;
    TForm_BasePar &table = *OpenResults();
    table.resize(640, 200);
    table.show();
    const int gridRow = table.GridRowOfRow[std::size_t(LevelRow - 1)];
    ASSERT_GT(gridRow, 0);
    const QFontMetrics metrics(table.SG->font());
    // The padding the test allows on each side of a cell's text: the focus-frame margin plus one
    // pixel.
    const int textMargin = table.SG->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table.SG) + 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.precision);
        SetPrecisionZeros(c.precision);
        // The columns are narrowed to 40 px before each refresh, as a stored placement might leave
        // them, so RefreshValues has to widen them.
        for (int column : {ResColValue, ResColMargin})
            table.SG->setColumnWidth(column, 40);
        level.Result = {c.value, c.margin, ParamFailed, {}};
        table.RefreshValues();
        for (int column : {ResColValue, ResColMargin}) {
            const QString text = table.SG->item(gridRow, column)->text();
            ASSERT_FALSE(text.isEmpty()) << column;
            // The text, with padding on both sides, must fit inside the column.
            EXPECT_LE(metrics.horizontalAdvance(text) + 2 * textMargin, table.SG->columnWidth(column))
                << text.toStdString();
        }
    }
    SaveScreenshot(table, ScreenShotName(QStringLiteral("result_table_precision"), GetParam()));
    // A column wider than its texts keeps its width through a refresh.
    const int wide = table.SG->columnWidth(ResColMargin) + 30;
    table.SG->setColumnWidth(ResColMargin, wide);
    table.RefreshValues();
    EXPECT_EQ(table.SG->columnWidth(ResColMargin), wide);
    // The precision is set back here because TearDown does not reset it.
    SetPrecisionZeros(2);
}

INSTANTIATE_TEST_SUITE_P(Screens, ParamWindowsOnScreen, ::testing::ValuesIn(ProgramScreens), ScreenCaseName);

TEST_F(ParamWindowsTest, AKindChangeRenamesTheTableButKeepsItsSection) {
    TForm_BasePar &table = *OpenResults();
    // The ini section carries no kind, so a kind change keeps the stored placement.
    const QString section = table.FormStorage1->GetIniSection();
    EXPECT_EQ(section, QStringLiteral("Результаты измерений"));
    SignalKind = 3;
    // Rebuilds the local table for the new SignalKind. Its row count comes from
    // ParamTableRowCounts, and it sends exactly one Window-menu caption update.
    RebuildLocalResultTable();
    EXPECT_EQ(table.windowTitle(), QStringLiteral("МЧС - Результаты измерений"));
    EXPECT_EQ(table.RowCount, ParamTableRowCounts[3]);
    ASSERT_EQ(menuCaptions.size(), 1);
    EXPECT_EQ(menuCaptions.last(), table.windowTitle());
    EXPECT_EQ(table.FormStorage1->GetIniSection(), section);
    SignalKind = 0;
    // Kind 0 gives a title starting with "ШУМ", the same prefix kind 5 gives in the verdict test.
    RebuildLocalResultTable();
    EXPECT_EQ(table.windowTitle(), QStringLiteral("ШУМ - Результаты измерений"));

    // The remote table at index 1 takes its kind from RemoteSignalKind and has its own section.
    RemoteSignalKind = 2;
    TForm_BasePar &remote = *OpenResults(1);
    EXPECT_EQ(remote.windowTitle(), QStringLiteral("SIN2_R - Результаты измерений от удаленного R9"));
    EXPECT_EQ(remote.FormStorage1->GetIniSection(), QStringLiteral("Результаты измерений от удаленного R9"));
    EXPECT_EQ(remote.TableKind, 2);
}

TEST_F(ParamWindowsTest, ADoubleClickOnAParameterOpensItsRowInTheParameterWindow) {
    WritableRowSettings(Sin(LevelRow)).Analyse = 1;
    TForm_BasePar &table = *OpenResults();
    int asked = -1;
    // Returns the window already open or opens a new one, recording which index was asked for.
    ParamWindowHost.ShowMeasParWindow = [&](int index) -> QWidget * {
        asked = index;
        return MeasParWindows[std::size_t(index)] ? MeasParWindows[std::size_t(index)].data() : OpenParams(index);
    };
    const int gridRow = table.GridRowOfRow[std::size_t(LevelRow - 1)];
    ASSERT_GT(gridRow, 0);
    // A double click on the caption column (column 0) of the level row.
    table.SGDblClick(0, gridRow);
    EXPECT_EQ(asked, SinIndex);
    auto *params = qobject_cast<TForm_MeasPar *>(MeasParWindows[SinIndex].data());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->SG->currentRow(), LevelRow);
    // The parameter window opens with the row's lower norm as the current cell.
    EXPECT_EQ(params->SG->currentColumn(), ColLowerNorm);
}

// Switching analysis off closes the row's value window but keeps its switch, so switching it on again
// brings the window back.
TEST_F(ParamWindowsTest, AnalysisOffClosesTheValueWindowAndOnReopensIt) {
    ParamDescriptor &level = Sin(LevelRow);
    WritableRowSettings(level).Analyse = 1;
    TForm_MeasPar &window = *OpenParams();
    // Switching the TextWindow box on opens the row's value window.
    window.CBoxClick(ColTextWindow, LevelRow);
    ASSERT_EQ(level.Settings->TextWindow, 1);
    const auto openWindows = [] {
        int n = 0;
        for (const QPointer<QWidget> &slot : ScaleLabelWindows)
            n += !slot.isNull();
        return n;
    };
    EXPECT_EQ(openWindows(), 1);
    window.CBoxClick(ColAnalyse, LevelRow);
    // Closed windows are freed by deleteLater; flushing DeferredDelete nulls their registry slots
    // before the count.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openWindows(), 0);
    EXPECT_EQ(level.Settings->TextWindow, 1);
    // Analysis on again brings the window back, because its switch was kept.
    window.CBoxClick(ColAnalyse, LevelRow);
    EXPECT_EQ(openWindows(), 1);
    window.CBoxClick(ColTextWindow, LevelRow);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openWindows(), 0);
    // Only the TextWindow box itself switches the setting off.
    EXPECT_EQ(level.Settings->TextWindow, 0);
}

} // namespace
