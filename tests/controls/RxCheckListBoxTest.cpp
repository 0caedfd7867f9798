/*
 * Exercises TRxCheckListBox, a list box whose rows each carry a check state and an enabled flag,
 * through its setters, mouse and key input, persistence and painting. Each test builds a CheckList
 * fixture: a shown form holding a five-row multi-select list. The fixture records OnStateChange
 * indices and counts OnClickCheck calls, which separates programmatic changes (state event only)
 * from user toggles (both events). States are compared as whole vectors read through GetState,
 * using the short constants CbU, CbC and CbG. The persistence tests write a TIniFile in a
 * temporary program folder, either directly or through TFormPlacement.
 */
#include "controls/RxCheckListBox.h"

#include "controls/LibraryErrors.h"
#include "controls/Placemnt.h"
#include "platform/IniFile.h"
#include "support/Screenshot.h"
#include "support/TempProgramDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <vector>

namespace {

// A shown list of five rows with its events counted, as the settings window's preset lists are set up.
struct CheckList {
    QWidget form;
    // The list is created with the form as its parent, so destroying the form deletes it and the
    // fixture never deletes it itself.
    TRxCheckListBox *list = new TRxCheckListBox(&form);
    // Holds one entry per OnStateChange call, the row index, so both the order and any repeats of
    // events can be checked.
    std::vector<int> stateChanges;
    // Counts OnClickCheck calls; tests reset it to zero before each action they measure.
    int clickChecks = 0;

    CheckList() {
        form.resize(220, 160);
        // The object name is part of the ini section the persistence tests read,
        // QWidgetLB_ShopFreq; clearing it keeps the list out of the placement file.
        list->setObjectName(QStringLiteral("LB_ShopFreq"));
        list->setGeometry(0, 0, 200, 150);
        // Multi-select lets several rows be selected at once, as the selection and drawing tests
        // need.
        list->SetMultiSelect(true);
        for (const char *text : {"100", "200", "300", "400", "500"})
            list->addItem(QString::fromLatin1(text));
        list->OnStateChange = [this](TRxCheckListBox *, int index) { stateChanges.push_back(index); };
        list->OnClickCheck = [this](TRxCheckListBox *) { ++clickChecks; };
        // Showing the form and processing events lays out the rows, so ItemRect and mouse
        // positions are valid before any test body runs.
        form.show();
        QApplication::processEvents();
    }

    // Reads every row's state in order, so a test can compare the whole list in one expectation.
    std::vector<TCheckBoxState> States() const {
        std::vector<TCheckBoxState> states;
        for (int i = 0; i < list->count(); ++i)
            states.push_back(list->GetState(i));
        return states;
    }
    // Clicks x pixels right of the row's left edge at its vertical middle; an x below the 18 pixel
    // check strip toggles, larger values only select.
    void Press(int row, int x, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        const QRect rect = list->ItemRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, QPoint(rect.left() + x, rect.center().y()));
    }
    // Maps ' ' to Space, '+' to Plus and any other character to Minus.
    void Key(char character) {
        QTest::keyClick(list, character == ' ' ? Qt::Key_Space : character == '+' ? Qt::Key_Plus : Qt::Key_Minus,
                        Qt::NoModifier);
    }
};

constexpr TCheckBoxState CbU = cbUnchecked;
constexpr TCheckBoxState CbC = cbChecked;
constexpr TCheckBoxState CbG = cbGrayed;

// Setting a row to the state it already has fires no event, so two identical SetChecked calls give
// one entry, and a value outside the three states changes nothing and fires nothing. Programmatic
// changes never count as clicks on a check.
TEST(RxCheckListBox, ARowWithoutStateReadsUncheckedAndEnabledAndAChangeFiresOnce) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    EXPECT_FALSE(list.GetChecked(0));
    EXPECT_TRUE(list.GetItemEnabled(0));
    EXPECT_EQ(list.GetState(0), cbUnchecked);
    // -1 means no row is checked, which is how a fresh checkbox list starts.
    EXPECT_EQ(list.CheckedIndex(), -1);

    list.SetChecked(1, true);
    list.SetChecked(1, true);
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({1}));
    list.SetState(2, cbGrayed);
    list.SetState(2, TCheckBoxState(7)); // no state: ignored
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbU, CbC, CbG, CbU, CbU}));
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({1, 2}));
    EXPECT_EQ(fixture.clickChecks, 0);
}

// Each accessor checks the index against the row count: 5 is one past the last of five rows and -1
// is below the first, and the message names the bad index in brackets.
TEST(RxCheckListBox, AnIndexOutsideTheListRaisesTheListIndexError) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    try {
        list.GetChecked(5);
        ADD_FAILURE() << "no error";
    } catch (const EStringListError &error) {
        EXPECT_EQ(error.Message(), "List index out of bounds (5)");
    }
    EXPECT_THROW(list.SetChecked(-1, true), EStringListError);
    EXPECT_THROW(list.SetItemEnabled(5, false), EStringListError);
    EXPECT_THROW(list.GetSelected(5), EStringListError);
    EXPECT_THROW(list.SetSelected(-1, true), EStringListError);
    // None of the failed setters fired a state event.
    EXPECT_TRUE(fixture.stateChanges.empty());
    list.ToggleClickCheck(5); // the user's toggle ignores it
    EXPECT_EQ(fixture.clickChecks, 0);
}

// Switching to radio buttons clears AllowGrayed and keeps only the first checked row; grayed row 3
// and checked row 4 are reset silently, with no event of their own.
TEST(RxCheckListBox, TheRadioKindKeepsOneRowCheckedWithoutEventsForTheOthers) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    list.SetChecked(2, true);
    list.SetChecked(4, true);
    list.SetState(3, cbGrayed);
    // Cleared so only events from the switch onward are counted.
    fixture.stateChanges.clear();

    list.SetAllowGrayed(true);
    list.SetCheckKind(ckRadioButtons);
    EXPECT_FALSE(list.AllowGrayed());
    // Switching keeps the first checked row; its event fires although it was checked before.
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbU, CbU, CbC, CbU, CbU}));
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({2}));
    EXPECT_EQ(list.CheckedIndex(), 2);

    // Checking row 3 unchecks row 2 without an event for row 2, so the recorded changes grow by 3
    // only.
    list.SetChecked(3, true);
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbU, CbU, CbU, CbC, CbU}));
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({2, 3}));
    list.SetChecked(3, false); // the checked row cannot be unchecked directly
    EXPECT_EQ(list.CheckedIndex(), 3);
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({2, 3}));
    list.UpdateCheckStates(); // fires for the checked row even though nothing changes
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({2, 3, 3}));

    // A negative index ends at row 0 here: -4 gives CheckedIndex 0.
    list.SetCheckedIndex(-4);
    EXPECT_EQ(list.CheckedIndex(), 0);
    list.ApplyState(cbChecked, false); // not for radio buttons
    EXPECT_EQ(list.CheckedIndex(), 0);
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbC, CbU, CbU, CbU, CbU}));

    // A click on the checked row changes nothing but is still a click on a check.
    fixture.clickChecks = 0;
    // x = 5 lies inside the check strip of row 0.
    fixture.Press(0, 5);
    EXPECT_EQ(list.CheckedIndex(), 0);
    EXPECT_EQ(fixture.clickChecks, 1);
    // A press in the strip of another row moves the single check to it.
    fixture.Press(4, 5);
    EXPECT_EQ(list.CheckedIndex(), 4);
}

// With AllowGrayed, each Space on the current row steps Unchecked, Grayed, Checked and back to
// Unchecked, each press giving one click and one state event for row 1.
TEST(RxCheckListBox, SpaceCyclesThroughGrayedWhenAllowed) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    list.SetAllowGrayed(true);
    // Key presses go to the focused list and act on its current row, set here to row 1.
    list.setFocus();
    list.SetItemIndex(1);
    std::vector<TCheckBoxState> seen;
    for (int press = 0; press < 3; ++press) {
        fixture.Key(' ');
        seen.push_back(list.GetState(1));
    }
    EXPECT_EQ(seen, std::vector<TCheckBoxState>({CbG, CbC, CbU}));
    EXPECT_EQ(fixture.clickChecks, 3);
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({1, 1, 1}));
    EXPECT_EQ(list.GetItemIndex(), 1); // space moved nothing

    // Without AllowGrayed the cycle skips Grayed, so from Unchecked the next press checks.
    list.SetAllowGrayed(false);
    fixture.Key(' ');
    EXPECT_EQ(list.GetState(1), cbChecked);
}

// Disabling blocks only the check: a press in the strip still selects row 2 and makes it current,
// while neither that press nor Space changes its state or fires an event.
TEST(RxCheckListBox, ADisabledRowIsSelectableButNeverToggles) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    list.SetItemEnabled(2, false);
    list.setFocus();

    fixture.Press(2, 5); // in the check strip
    EXPECT_TRUE(list.GetSelected(2));
    EXPECT_EQ(list.GetItemIndex(), 2);
    EXPECT_EQ(list.GetState(2), cbUnchecked);
    fixture.Key(' ');
    EXPECT_EQ(list.GetState(2), cbUnchecked);
    EXPECT_EQ(fixture.clickChecks, 0);
    EXPECT_TRUE(fixture.stateChanges.empty());

    // '+' and '-' act on the enabled rows only, with one click event each.
    fixture.Key('+');
    // Rows 0, 1, 3 and 4 become checked while disabled row 2 stays unchecked, and one click event
    // covers the whole key press.
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbC, CbC, CbU, CbC, CbC}));
    EXPECT_EQ(fixture.clickChecks, 1);
    list.SetItemEnabled(2, true);
    list.SetChecked(2, true);
    // Row 0 is checked and now disabled, so Minus leaves it checked while unchecking rows 1 to 4,
    // including row 2, which was just enabled and checked.
    list.SetItemEnabled(0, false);
    fixture.Key('-');
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbC, CbU, CbU, CbU, CbU}));
    EXPECT_EQ(fixture.clickChecks, 2);
}

// The strip is the first 18 pixels of a row: presses at x 5 and 17 toggle, presses at 18 and 30
// only select.
TEST(RxCheckListBox, OnlyAPressInTheCheckStripToggles) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    struct Case {
        int x;
        bool toggles;
    };
    for (const Case &press : {Case{5, true}, Case{17, true}, Case{18, false}, Case{30, false}}) {
        // Each case starts from row 3 unchecked, no selection and zero clicks, so earlier cases
        // cannot carry over.
        list.SetChecked(3, false);
        list.clearSelection();
        fixture.clickChecks = 0;
        fixture.Press(3, press.x);
        EXPECT_EQ(list.GetChecked(3), press.toggles) << press.x;
        EXPECT_EQ(fixture.clickChecks, press.toggles ? 1 : 0) << press.x;
        EXPECT_TRUE(list.GetSelected(3)) << press.x; // a press selects as in any list box
    }
    // The right button neither toggles nor counts as a click on a check.
    fixture.clickChecks = 0;
    // The point 5, 3 from row 1's top-left is inside its strip, so only the button decides.
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, list.ItemRect(1).topLeft() + QPoint(5, 3));
    EXPECT_FALSE(list.GetChecked(1));
    EXPECT_EQ(fixture.clickChecks, 0);
    // A press below the rows toggles nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.ItemRect(5).topLeft() + QPoint(5, 3));
    EXPECT_EQ(fixture.clickChecks, 0);
}

// In a right-to-left layout the strip sits at the row's right end, starting at the row's right
// edge minus GetCheckWidth; a press 5 pixels into the row's left end leaves row 1 unchecked.
TEST(RxCheckListBox, ARightToLeftListTogglesInTheStripAtTheRight) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    list.setLayoutDirection(Qt::RightToLeft);
    // Lets the list lay its rows out again in the new direction before ItemRect is read.
    QApplication::processEvents();
    const QRect rect = list.ItemRect(1);
    const int stripLeft = rect.left() + rect.width() - list.GetCheckWidth();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 5, rect.center().y()));
    EXPECT_FALSE(list.GetChecked(1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(stripLeft + 5, rect.center().y()));
    EXPECT_TRUE(list.GetChecked(1));
}

// Exchange, Move and sorting carry each row's check state, enabled flag and other item data along
// with its text.
TEST(RxCheckListBox, MovedRowsKeepTheirStatesAndEnabledFlags) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    list.SetChecked(0, true);
    list.SetItemEnabled(1, false);
    list.item(0)->setData(Qt::UserRole, 42);
    // After the exchange the order is 200, 100, 300, 400, 500.
    list.Exchange(0, 1);
    EXPECT_EQ(list.item(0)->text(), "200");
    EXPECT_FALSE(list.GetItemEnabled(0));
    EXPECT_FALSE(list.GetChecked(0));
    EXPECT_EQ(list.item(1)->text(), "100");
    EXPECT_TRUE(list.GetChecked(1));
    EXPECT_TRUE(list.GetItemEnabled(1));
    EXPECT_EQ(list.item(1)->data(Qt::UserRole).toInt(), 42);

    // Moving row 1 to index 3 shifts 300 and 400 up one place, giving 200, 300, 400, 100, 500.
    list.Move(1, 3);
    EXPECT_EQ(list.item(3)->text(), "100");
    EXPECT_TRUE(list.GetChecked(3));
    EXPECT_EQ(list.item(1)->text(), "300");
    EXPECT_FALSE(list.GetChecked(1));

    // Sorting and switching the selection kind keep every row's state with its text.
    list.SetSorted(true);
    // The sorted order is 100, 200, 300, 400, 500, so the disabled row 200 now sits at index 1.
    EXPECT_EQ(list.item(0)->text(), "100");
    EXPECT_TRUE(list.GetChecked(0));
    EXPECT_FALSE(list.GetItemEnabled(1));
    list.SetMultiSelect(false);
    EXPECT_TRUE(list.GetChecked(0));
    // Only the SetChecked(0) call fired; exchanging, moving, sorting and the selection switch
    // fired nothing.
    EXPECT_EQ(fixture.stateChanges.size(), 1u);
}

// In multi-select mode the selection and the current row are separate, so moving the current row
// keeps both selected rows. In single-select mode, selecting a row makes it current. Deselecting
// acts only on the current row and leaves no current row (-1).
TEST(RxCheckListBox, SelectionOfASingleAndAMultiSelectList) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    list.SetSelected(1, true);
    list.SetSelected(3, true);
    EXPECT_EQ(list.GetSelCount(), 2);
    list.SetItemIndex(4); // the current row moves, the selection stays
    EXPECT_EQ(list.GetItemIndex(), 4);
    EXPECT_EQ(list.GetSelCount(), 2);
    list.SetSelected(1, false);
    EXPECT_FALSE(list.GetSelected(1));
    EXPECT_TRUE(list.GetSelected(3));

    list.SetMultiSelect(false);
    list.SetSelected(2, true);
    EXPECT_EQ(list.GetItemIndex(), 2);
    list.SetSelected(1, false); // not the current row: nothing
    EXPECT_EQ(list.GetItemIndex(), 2);
    list.SetSelected(2, false);
    EXPECT_EQ(list.GetItemIndex(), -1);
}

// ItemRect accepts the row count itself and gives the empty slot just below the last row; further
// out, and below zero, it returns an empty rectangle at the origin. ItemAtPos with true finds only
// existing rows, while with false a point in that slot yields the count, 5.
TEST(RxCheckListBox, RowRectanglesAndHitsBelowTheRows) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    const QRect last = list.ItemRect(4);
    EXPECT_EQ(list.ItemRect(5), last.translated(0, last.height()));
    EXPECT_EQ(list.ItemRect(6), QRect(0, 0, 0, 0));
    EXPECT_EQ(list.ItemRect(-1), QRect(0, 0, 0, 0));
    const QPoint below = list.ItemRect(5).center();
    EXPECT_EQ(list.ItemAtPos(below, true), -1);
    EXPECT_EQ(list.ItemAtPos(below, false), 5);
    EXPECT_EQ(list.ItemAtPos(last.center(), true), 4);
    EXPECT_EQ(list.ItemAtPos(QPoint(-1, 2), false), -1);
    EXPECT_EQ(list.ItemRect(0).height(), list.GetItemHeight());

    // An empty list still reports row 0 as a full-width row of item height at the top.
    list.clear();
    EXPECT_EQ(list.ItemRect(0), QRect(0, 0, list.viewport()->width(), list.GetItemHeight()));
}

// For lbStandard a row is the height of "Wg" in the font but at least 13; for lbOwnerDrawFixed the
// floor is the item height set to 16. With the 6 pixel font the floor wins and with 24 pixels the
// text does. Rows stack with no gap, so the step from row 0 to row 1 equals the height.
TEST(RxCheckListBox, StandardRowsFollowTheFontButAreAtLeastACheckCellHigh) {
    struct Case {
        TListBoxStyle style;
        int pixelSize;
    };
    for (const Case &row : {Case{lbStandard, 6}, Case{lbStandard, 24}, Case{lbOwnerDrawFixed, 6},
                            Case{lbOwnerDrawFixed, 24}}) {
        CheckList fixture;
        TRxCheckListBox &list = *fixture.list;
        list.SetItemHeight(16);
        list.SetStyle(row.style);
        QFont font = list.font();
        font.setPixelSize(row.pixelSize);
        list.setFont(font);
        // Lets the list lay its rows out again after the font change before ItemRect is read.
        QApplication::processEvents();
        const int textHeight = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("Wg")).height();
        const int least = row.style == lbStandard ? 13 : 16;
        const int expected = std::max(textHeight, least);
        EXPECT_EQ(list.ItemRect(1).height(), expected) << row.style << ' ' << row.pixelSize;
        EXPECT_EQ(list.ItemRect(1).top() - list.ItemRect(0).top(), expected);
        EXPECT_EQ(list.GetItemHeight(), expected);
    }
    // Five small rows fit the list: no vertical scroll bar.
    CheckList fixture;
    EXPECT_FALSE(fixture.list->verticalScrollBar()->isVisible());
}

// The extent is the text width plus one 'x', plus 18 for the check strip. The scroll bar maximum
// is the extent minus the viewport width. Clearing the list drops the extent to 0.
TEST(RxCheckListBox, TheExtentIncludesTheCheckStrip) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    EXPECT_TRUE(list.AutoScroll());
    const QString text = QStringLiteral("a row far too long for the list to show it whole at once");
    list.addItem(text);
    EXPECT_EQ(list.HorizontalExtent(), QFontMetrics(list.font()).horizontalAdvance(text + u'x') + 18);
    // The scroll bar range is only updated once events are processed.
    QApplication::processEvents();
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), list.HorizontalExtent() - list.viewport()->width());
    list.clear();
    EXPECT_EQ(list.HorizontalExtent(), 0);
}

// Saving rewrites the list's whole section: the Stale key is gone, leaving Count and one ItemN per
// row, with 0, 1 and 2 for unchecked, checked and grayed.
TEST(RxCheckListBox, StatesSaveToAndRestoreFromTheListsSection) {
    TempProgramDir dir;
    TIniFile ini(dir.path(QStringLiteral("R9.ini")));
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    // Trims the list to three rows so the saved section stays short.
    while (list.count() > 3)
        delete list.takeItem(list.count() - 1);
    list.SetChecked(1, true);
    list.SetState(2, cbGrayed);
    const QString section = QStringLiteral("QWidgetLB_ShopFreq");
    ini.WriteString(section, QStringLiteral("Stale"), QStringLiteral("1"));
    list.SaveStates(&ini);
    EXPECT_EQ(ini.ReadSectionPairs(section),
              (QList<std::pair<QString, QString>>{{"Count", "3"}, {"Item0", "0"}, {"Item1", "1"}, {"Item2", "2"}}));

    // More stored rows than the list has: only the list's rows are read.
    ini.WriteInteger(section, QStringLiteral("Count"), 5);
    ini.WriteInteger(section, QStringLiteral("Item3"), 1);
    // Leaves rows 100 and 200 with the opposite of their stored states, so the restore changes
    // both rows and fires for 0 then 1; Count 5 and Item3 are never applied.
    delete list.takeItem(2);
    list.SetChecked(1, false);
    list.SetChecked(0, true);
    fixture.stateChanges.clear();
    list.RestoreStates(&ini);
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbU, CbC}));
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({0, 1}));
}

// Stored values outside 0 to 2 leave a row as it is: Item0 3 keeps row 0 checked, Item1 -1 keeps
// row 1 grayed and Item3 255 keeps row 3 unchecked. Only Item2 = 1 changes a row, firing once for
// row 2. Row 4 keeps its state, since Count is 4 and no Item4 exists.
TEST(RxCheckListBox, StoredStatesThatAreNoStatesAreIgnored) {
    TempProgramDir dir;
    TIniFile ini(dir.path(QStringLiteral("R9.ini")));
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    list.SetChecked(0, true);
    list.SetState(1, cbGrayed);
    const QString section = QStringLiteral("QWidgetLB_ShopFreq");
    for (const auto &[key, value] : std::vector<std::pair<const char *, const char *>>{
             {"Count", "4"}, {"Item0", "3"}, {"Item1", "-1"}, {"Item2", "1"}, {"Item3", "255"}})
        ini.WriteString(section, QString::fromLatin1(key), QString::fromLatin1(value));
    fixture.stateChanges.clear();
    list.RestoreStates(&ini);
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbC, CbG, CbC, CbU, CbU}));
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({2}));
}

// Row 0, checked by the switch to radio buttons, must not end the restore before the stored choice.
TEST(RxCheckListBox, ARadioListRestoresUpToItsFirstStoredCheckedRow) {
    TempProgramDir dir;
    TIniFile ini(dir.path(QStringLiteral("R9.ini")));
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    list.SetCheckKind(ckRadioButtons);
    const QString section = QStringLiteral("QWidgetLB_ShopFreq");
    for (const auto &[key, value] : std::vector<std::pair<const char *, int>>{
             {"Count", 5}, {"Item0", 0}, {"Item1", 2}, {"Item2", 1}, {"Item3", 1}, {"Item4", 0}})
        ini.WriteInteger(section, QString::fromLatin1(key), value);
    fixture.stateChanges.clear();
    // Reading stops at row 2, the first row stored as checked (1): row 0, stored unchecked, fires
    // nothing, row 1 fires once and row 2 takes the single check.
    list.RestoreStates(&ini);
    EXPECT_EQ(fixture.stateChanges, std::vector<int>({1, 2})); // rows 3 and 4 are not read
    EXPECT_EQ(list.CheckedIndex(), 2);
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbU, CbU, CbC, CbU, CbU}));
}

// TFormPlacement saves each named list's states in a section of its own, joined to the store's
// section by a backslash, and restoring reads them back.
TEST(RxCheckListBox, ThePlacementStoreSavesAndRestoresTheStatesOfANamedList) {
    TempProgramDir dir;
    const QString fileName = dir.path(QStringLiteral("R9.ini"));
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    TFormPlacement store(&fixture.form);
    store.SetActive(false);
    store.SetIniFileName(fileName);
    store.SetIniSection(QStringLiteral("Настройки прибора"));
    list.SetIniStorage(&store);
    list.SetChecked(3, true);
    // Saving writes row 3 as 1, checked.
    store.SaveFormPlacement();
    const QString section = QStringLiteral("Настройки прибора\\QWidgetLB_ShopFreq");
    EXPECT_EQ(TIniFile(fileName).ReadInteger(section, QStringLiteral("Item3"), -1), 1);

    list.SetChecked(3, false);
    store.RestoreFormPlacement();
    EXPECT_TRUE(list.GetChecked(3));

    // Without a name the list has no section of its own and stays out of the file.
    list.setObjectName(QString());
    // With the name cleared, the restore finds no section for the list and row 3 stays unchecked.
    list.SetChecked(3, false);
    store.RestoreFormPlacement();
    EXPECT_FALSE(list.GetChecked(3));
}

// An owner-draw handler receives the row rectangle minus the 18 pixel check strip at its left,
// while the list paints the strip itself. So the pixel at x 20 is the handler's red and the pixel
// at x 1 is not.
TEST(RxCheckListBox, AnOwnerDrawsOnlyTheTextBesideTheCheckStrip) {
    CheckList fixture;
    TRxCheckListBox &list = *fixture.list;
    list.SetChecked(0, true);
    std::vector<QRect> drawn;
    list.SetOnDrawItem([&drawn](TRxCustomListBox *, int, QPainter *painter, const QRect &rect) {
        drawn.push_back(rect);
        painter->fillRect(rect, Qt::red);
    });
    // lbStandard sets the handler aside.
    list.viewport()->grab();
    EXPECT_TRUE(drawn.empty());

    list.SetStyle(lbOwnerDrawFixed);
    const QImage image = list.viewport()->grab().toImage();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().left(), list.ItemRect(0).left() + 18);
    EXPECT_EQ(drawn.front().right(), list.ItemRect(0).right());
    EXPECT_EQ(image.pixelColor(list.ItemRect(0).topLeft() + QPoint(20, 1)), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(list.ItemRect(0).topLeft() + QPoint(1, 1)), QColor(Qt::red));
    // A drawn row is as high as ItemHeight, since the owner may need the room.
    EXPECT_EQ(list.ItemRect(0).height(), list.ItemHeight());
}

// SetItems copies the rows together with each row's check state and enabled flag.
TEST(RxCheckListBox, RowsTakenFromAnotherCheckListBoxKeepTheirStates) {
    CheckList source;
    source.list->SetChecked(1, true);
    source.list->SetState(2, cbGrayed);
    source.list->SetItemEnabled(3, false);
    CheckList fixture;
    fixture.list->SetItems(*source.list);
    EXPECT_EQ(fixture.States(), std::vector<TCheckBoxState>({CbU, CbC, CbG, CbU, CbU}));
    EXPECT_FALSE(fixture.list->GetItemEnabled(3));
}

// The three kinds side by side, with checked, grayed, disabled and selected rows; the last in the button
// face colour of the settings window's preset lists, the first with the focus on its row 4
// (R9_SCREENSHOTS=<folder> keeps the picture).
TEST(RxCheckListBox, EveryKindDrawsItsCellsInTheListsOwnColour) {
    // Each of the three kinds gets its own list, placed 155 pixels apart by the kind's integer
    // value.
    QWidget window;
    window.resize(480, 130);
    std::vector<TRxCheckListBox *> lists;
    for (TCheckKind kind : {ckCheckBoxes, ckRadioButtons, ckCheckMarks}) {
        auto *list = new TRxCheckListBox(&window);
        list->setGeometry(10 + 155 * int(kind), 10, 145, 110);
        list->SetMultiSelect(true);
        list->SetAllowGrayed(true);
        for (const char *text : {"1000.000", "2000.000", "3000.000", "4000.000", "5000.000"})
            list->addItem(QString::fromLatin1(text));
        // States are set before SetCheckKind, so the radio list keeps row 1 checked and drops row
        // 2's grayed state.
        list->SetState(1, cbChecked);
        list->SetState(2, cbGrayed);
        list->SetItemEnabled(3, false);
        list->SetCheckKind(kind);
        list->SetSelected(1, true);
        list->SetSelected(3, true);
        lists.push_back(list);
    }
    // The last list's Base colour becomes its Button colour, so the checks below show that cells
    // follow each list's own palette.
    QPalette buttonFace = lists.back()->palette();
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    lists.back()->setPalette(buttonFace);
    window.show();
    // Focus and current row 4 go to the first list, so its focus mark appears in the picture.
    lists.front()->setFocus();
    lists.front()->SetItemIndex(4);
    QApplication::processEvents();
    SaveScreenshot(window, QStringLiteral("check_list_box"));

    // In every list row 1 is checked and selected, while row 4 is unchecked.
    for (TRxCheckListBox *list : lists) {
        const QImage image = list->viewport()->grab().toImage();
        const QColor base = list->palette().color(QPalette::Base);
        const QRect selected = list->ItemRect(1);
        // The strip keeps the list's colour on a selected row; the text side has the highlight.
        EXPECT_EQ(image.pixelColor(selected.left() + 1, selected.top() + 1), base) << list->CheckKind();
        EXPECT_EQ(image.pixelColor(selected.left() + 30, selected.top() + 1),
                  list->palette().color(QPalette::Highlight))
            << list->CheckKind();
        // A checked cell differs from an unchecked one.
        EXPECT_NE(image.copy(list->ItemRect(1).adjusted(0, 0, 18 - list->ItemRect(1).width(), 0)),
                  image.copy(list->ItemRect(4).adjusted(0, 0, 18 - list->ItemRect(4).width(), 0)))
            << list->CheckKind();
    }
}

} // namespace
