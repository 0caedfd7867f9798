/*
 * Drives the graph window's cursors through key presses and cursor menus. Enter cycles through
 * cursor one, both and none; arrows move the selected cursor by steps chosen by the held
 * modifiers; menu actions bind a cursor to the curve or to cursor one; and the whole state comes
 * back when the window is reopened. The GraphCursors fixture supplies the cursor tool bar the
 * window writes into, so its button images, menus and labels can be checked. Separate cases check
 * the readout text for date-time and plain X, and the re-measuring of the SYNC fragment.
 */
#include "GraphWindowFixture.h"

#include "chart/Chart.h"
#include "chartlib/Chartlib.h"
#include "engine/SyncMeasurement.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "platform/DateTime.h"
#include "state/DeviceSettingsWrite.h"
#include "state/SettingsLoadState.h"
#include "support/Screenshot.h"
#include "views/CursorOnGraph.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace {

// The numbers FormKeyDown takes for Enter and the arrows, the Windows virtual-key codes, passed as
// plain ints.
constexpr int Enter = 13, Left = 37, Up = 38, Right = 39;

// A graph window with the main window's cursor tool bar stood in by buttons and labels of its own.
class GraphCursors : public GraphWindow {
protected:
    void SetUp() override {
        GraphWindow::SetUp();
        // The buttons and labels placed in CursorBar are children of bar, so destroying bar
        // deletes all of them at once.
        bar = std::make_unique<QWidget>();
        CursorBar.Button_Curs1 = new QToolButton(bar.get());
        CursorBar.Button_Curs2 = new QToolButton(bar.get());
        CursorBar.Label_Curs1 = new QLabel(bar.get());
        CursorBar.Label_Curs2 = new QLabel(bar.get());
        CursorBar.Label_DelCurs = new QLabel(bar.get());
    }
    void TearDown() override {
        // The window goes before bar, so the bar's widgets exist for as long as the window does;
        // CursorBar is then emptied so it keeps no pointers to deleted widgets.
        window.reset();
        bar.reset();
        CursorBar = {};
        GraphWindow::TearDown();
    }

    TForm_Graphic &OpenSpectrum() {
        // SignalKind 1 with 1024 points filled is the spectrum setup; the zoom case relies on it
        // giving XMax 1280. The redraw puts the series on the chart before any key is pressed.
        SignalKind = 1;
        FillSpectrum(1024);
        TForm_Graphic &w = Open(1);
        w.RedrawGraph();
        return w;
    }

    // The window records in the ImageIndex property which image a button shows, selected or plain.
    static int Image(const QToolButton *button) { return button->property("ImageIndex").toInt(); }

    std::unique_ptr<QWidget> bar;
};

TEST_F(GraphCursors, EnterCyclesCursorOneThenBothThenNone) {
    TForm_Graphic &w = OpenSpectrum();
    TCursorSet &set = w.CursorSet;
    // A cursor adds one series to the chart, so after the third Enter the count must be back to
    // this value.
    const int series = w.Chart1->SeriesCount();
    w.FormKeyDown(Enter, Qt::NoModifier);
    ASSERT_NE(set.Cursors[0], nullptr);
    EXPECT_EQ(set.Cursors[1], nullptr);
    EXPECT_EQ(set.Cursors[0]->Line->Color(), QColor(255, 0, 0));
    EXPECT_EQ(w.Chart1->SeriesCount(), series + 1);
    EXPECT_TRUE(CursorBar.Button_Curs1->isEnabled());
    EXPECT_EQ(Image(CursorBar.Button_Curs1), CursorImage1Selected);
    EXPECT_EQ(CursorBar.Button_Curs1->menu(), set.CursorMenus[0]);

    // Second Enter: cursor two appears in blue, becomes the active one and takes the selected
    // image, and the difference label starts showing DX.
    w.FormKeyDown(Enter, Qt::NoModifier);
    ASSERT_NE(set.Cursors[1], nullptr);
    EXPECT_EQ(set.Cursors[1]->Line->Color(), QColor(0, 0, 255));
    EXPECT_TRUE(set.Cursors[1]->ActiveCursor);
    EXPECT_FALSE(set.Cursors[0]->ActiveCursor);
    EXPECT_EQ(Image(CursorBar.Button_Curs2), CursorImage2Selected);
    EXPECT_EQ(Image(CursorBar.Button_Curs1), CursorImage1);
    EXPECT_TRUE(CursorBar.Label_DelCurs->text().startsWith(QStringLiteral("DX = ")));

    // Third Enter removes both cursors and cursor one's menu, disables both buttons, restores
    // their plain images and clears the label.
    w.FormKeyDown(Enter, Qt::NoModifier);
    EXPECT_EQ(set.Cursors[0], nullptr);
    EXPECT_EQ(set.Cursors[1], nullptr);
    EXPECT_EQ(set.CursorMenus[0], nullptr);
    EXPECT_EQ(w.Chart1->SeriesCount(), series);
    EXPECT_FALSE(CursorBar.Button_Curs1->isEnabled());
    EXPECT_FALSE(CursorBar.Button_Curs2->isEnabled());
    EXPECT_EQ(Image(CursorBar.Button_Curs1), CursorImage1);
    EXPECT_EQ(Image(CursorBar.Button_Curs2), CursorImage2);
    EXPECT_TRUE(CursorBar.Label_Curs1->text().isEmpty());

    // A new cursor takes its line colour from CursorColours when it is made, so after this change
    // cursor one comes back green rather than red.
    w.CursorColours[0] = 0x00FF00;
    w.FormKeyDown(Enter, Qt::NoModifier);
    ASSERT_NE(set.Cursors[0], nullptr);
    EXPECT_EQ(set.Cursors[1], nullptr);
    EXPECT_EQ(set.Cursors[0]->Line->Color(), QColor(0, 255, 0));
}

// An arrow moves the selected cursor 1 pixel, 30 with Ctrl and 10 with Shift (also with Ctrl held).
TEST_F(GraphCursors, ArrowStepsDependOnTheHeldKeys) {
    TForm_Graphic &w = OpenSpectrum();
    w.FormKeyDown(Enter, Qt::NoModifier);
    TCursorOnGraph &cursor = *w.CursorSet.Cursors[0];
    // Start well inside the plot.
    cursor.Ps_x = 500;
    cursor.Ps_y = -50;
    // UpdateCursorFromValues turns the axis values Ps_x and Ps_y into the pixel positions Pxs_x
    // and Pxs_y.
    cursor.UpdateCursorFromValues();
    struct Case {
        int key;
        Qt::KeyboardModifiers held;
        int dx, dy;
    };
    const Case cases[] = {
        {Right, Qt::NoModifier, 1, 0},     {Right, Qt::ControlModifier, 30, 0},
        {Right, Qt::ShiftModifier, 10, 0}, {Left, Qt::ShiftModifier | Qt::ControlModifier, -10, 0},
        {Up, Qt::ControlModifier, 0, -30},
    };
    for (const Case &c : cases) {
        // Each step is measured from the pixel the current value maps to. Up with Ctrl gives -30
        // because screen y grows downward. Left with Shift and Ctrl gives -10, so Shift decides
        // the step whenever it is held.
        const int x = w.Chart1->BottomAxis().CalcPosValue(cursor.Ps_x);
        const int y = w.Chart1->LeftAxis().CalcPosValue(cursor.Ps_y);
        w.FormKeyDown(c.key, c.held);
        EXPECT_EQ(cursor.Pxs_x - x, c.dx) << c.key << " " << int(c.held);
        EXPECT_EQ(cursor.Pxs_y - y, c.dy) << c.key << " " << int(c.held);
        // After a move the value is recomputed from the new pixel, so Ps_x always matches Pxs_x
        // exactly.
        EXPECT_DOUBLE_EQ(cursor.Ps_x, w.Chart1->BottomAxis().CalcPosPoint(cursor.Pxs_x));
    }
    // The first label shows X and Y, each formatted by FormatValue, on two lines.
    EXPECT_EQ(CursorBar.Label_Curs1->text(),
              QStringLiteral("X = ") + FormatValue(cursor.Ps_x) + QStringLiteral("\nY = ") + FormatValue(cursor.Ps_y));
}

// Zoomed out beyond the kind's range, a cursor still stops at the kind's X maximum.
TEST_F(GraphCursors, ACursorStopsAtTheKindsMaximumWhenZoomedOut) {
    TForm_Graphic &w = OpenSpectrum();
    ASSERT_DOUBLE_EQ(w.XMax, 1280);
    // The axis is zoomed out to -1000..4000, which puts room on screen beyond the kind's limit of
    // 1280 on the right and below 0 on the left.
    w.Chart1->BottomAxis().SetMinMax(-1000, 4000);
    w.Chart1->Repaint();
    w.FormKeyDown(Enter, Qt::NoModifier);
    TCursorOnGraph &cursor = *w.CursorSet.Cursors[0];
    // Twenty Ctrl steps of 30 pixels, 600 in all, are expected to run past 1280; the cursor must
    // stop there instead of going on toward 4000.
    for (int i = 0; i < 20; ++i)
        w.FormKeyDown(Right, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(cursor.Ps_x, 1280);
    EXPECT_NEAR(cursor.Pxs_x, w.Chart1->BottomAxis().CalcPosValue(1280), 1);
    // Forty steps back, 1200 pixels, must stop at 0, not at the axis minimum of -1000.
    for (int i = 0; i < 40; ++i)
        w.FormKeyDown(Left, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(cursor.Ps_x, 0);
}

// Bound to the curve through its menu, the cursor takes the Y of the nearer point, the left one at the
// midpoint, and keeps its X when the data changes.
TEST_F(GraphCursors, ACursorOnTheCurveTakesTheNearerPoint) {
    TForm_Graphic &w = OpenSpectrum();
    w.FormKeyDown(Enter, Qt::NoModifier);
    TCursorSet &set = w.CursorSet;
    QAction *curve = nullptr;
    // The item tagged 4 in cursor one's menu binds the cursor to the curve; its text is the series
    // title.
    for (QAction *item : set.CursorMenus[0]->actions())
        if (item->property("Tag").toInt() == 4)
            curve = item;
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->text(), w.Series()->Title());
    curve->trigger();
    TCursorOnGraph &cursor = *set.Cursors[0];
    EXPECT_TRUE(cursor.BindToSeries);
    EXPECT_EQ(cursor.BindSeries, w.Series());
    const TChartSeries &s = *w.Series();
    // Starting at index 1, skip runs of equal Y so the two neighbours i and i+1 differ and the
    // test can tell which one the cursor took.
    int i = 1;
    while (i + 1 < s.Count() && s.YValue(i) == s.YValue(i + 1))
        ++i;
    ASSERT_LT(i + 1, s.Count());
    // Exactly at the midpoint the left point wins. For points at X 10 and 12, X 11 takes the Y at
    // 10, while 11.02, a hundredth of the spacing further right, takes the Y at 12.
    const double middle = (s.XValue(i) + s.XValue(i + 1)) / 2;
    cursor.Ps_x = middle;
    w.RedrawGraph();
    // The redraw snaps Y to the curve but leaves X where it was set.
    EXPECT_DOUBLE_EQ(cursor.Ps_x, middle);
    EXPECT_DOUBLE_EQ(cursor.Ps_y, s.YValue(i));
    cursor.Ps_x = middle + (s.XValue(i + 1) - s.XValue(i)) / 100;
    cursor.UpdateCursorFromValues();
    EXPECT_DOUBLE_EQ(cursor.Ps_y, s.YValue(i + 1));
}

TEST_F(GraphCursors, WindowXFollowsCursorOneAndNeedsIt) {
    TForm_Graphic &w = OpenSpectrum();
    w.FormKeyDown(Enter, Qt::NoModifier);
    w.FormKeyDown(Enter, Qt::NoModifier);
    TCursorSet &set = w.CursorSet;
    // Cursor one at 400 and cursor two at 300 are 100 apart, so the binding must store a delta
    // within 5 of 100.
    set.Cursors[0]->Ps_x = 400;
    set.Cursors[0]->UpdateCursorFromValues();
    set.Cursors[1]->Ps_x = 300;
    set.Cursors[1]->UpdateCursorFromValues();
    QAction *windowX = set.CursorMenus[1]->actions().last();
    // The last item of cursor two's menu is the X binding to cursor one, checked by its exact
    // text.
    ASSERT_EQ(windowX->text(), QStringLiteral("Окно Х"));
    windowX->trigger();
    EXPECT_TRUE(set.Cursors[1]->BindToCursor1);
    EXPECT_NEAR(set.Cursors[1]->BindCursor_delta, 100, 5);
    // Cursor 1 selected: an arrow moves both by the same step.
    CursorBar.Button_Curs1->setProperty("ImageIndex", CursorImage1Selected);
    CursorBar.Button_Curs2->setProperty("ImageIndex", CursorImage2);
    const int first = set.Cursors[0]->Pxs_x, second = set.Cursors[1]->Pxs_x;
    w.FormKeyDown(Right, Qt::ShiftModifier);
    EXPECT_EQ(set.Cursors[0]->Pxs_x - first, 10);
    EXPECT_EQ(set.Cursors[1]->Pxs_x - second, 10);
    // Once cursor two is bound, the last item of cursor one's menu carries this text instead.
    EXPECT_EQ(set.CursorMenus[0]->actions().last()->text(), QStringLiteral("Отсчет Х"));
}

TEST(CursorReadouts, DateTimesShowAsTimesOfDay) {
    TChart chart;
    chart.resize(400, 300);
    chart.show();
    chart.Repaint();
    // Two free cursors on a bare chart; the final true leaves DateTimeX on, which the case turns
    // off further down.
    TCursorOnGraph first(chart, 255, QPoint(), true);
    TCursorOnGraph second(chart, 0xFF0000, QPoint(), true);
    TDateTime start = 0, later = 0;
    ASSERT_TRUE(TryEncodeTime(12, 34, 56, 789, start));
    ASSERT_TRUE(TryEncodeTime(12, 36, 27, 289, later));
    // X is a date plus a time of day, and the readout shows only the time with milliseconds.
    first.Ps_x = EncodeDate(2026, 12, 11) + start;
    first.Ps_y = 1.5;
    second.Ps_x = EncodeDate(2026, 12, 11) + later;
    second.Ps_y = 2;
    EXPECT_EQ(CursorReadout(first), QStringLiteral("X = 12:34:56.789\nY = ") + FormatValue(1.5));
    // 12:36:27.289 minus 12:34:56.789 is 1:30.500, and DY is 2 - 1.5.
    EXPECT_EQ(CursorDifference(first, second), QStringLiteral("DX = 00:01:30.500\nDY = ") + FormatValue(0.5));
    // The difference keeps its sign and does not wrap at a day.
    EXPECT_EQ(CursorDifference(second, first), QStringLiteral("DX = -00:01:30.500\nDY = ") + FormatValue(-0.5));
    // One day, two hours and a quarter second apart must read 26:00:00.250: the hours go past 24
    // instead of wrapping to 02.
    second.Ps_x = first.Ps_x + 1 + 2.0 / 24 + 0.25 / 86400;
    EXPECT_TRUE(CursorDifference(first, second).startsWith(QStringLiteral("DX = 26:00:00.250\n")))
        << CursorDifference(first, second).toStdString();
    // With DateTimeX off, DX is the plain number 12.5 - 10 = 2.5.
    first.DateTimeX = second.DateTimeX = false;
    first.Ps_x = 10;
    second.Ps_x = 12.5;
    EXPECT_EQ(CursorDifference(first, second),
              QStringLiteral("DX = ") + FormatValue(2.5) + QStringLiteral("\nDY = ") + FormatValue(0.5));
}

// In the oscillogram of a SYNC run the fragment between the cursors is measured anew as an arrow moves
// them, unless settings are being loaded.
TEST_F(GraphCursors, ArrowsInTheSyncOscillogramMeasureTheFragmentAnew) {
    SignalKind = 7;
    // SignalKind 7 with SyncGenState 2 gives the oscillogram of a SYNC run, opened as window 0.
    WritableDeviceSettings().SyncGenState = 2;
    SettingsLoadState = 1;
    TForm_Graphic &w = Open(0);
    w.FormKeyDown(Enter, Qt::NoModifier);
    w.FormKeyDown(Enter, Qt::NoModifier);
    ASSERT_TRUE(w.CursorSet.Both());
    w.CursorSet.Cursors[0]->Ps_x = 100;
    w.CursorSet.Cursors[1]->Ps_x = 400;
    // Both fragment bounds at -1 mean nothing has been measured, so any other value afterwards
    // shows that a measurement ran.
    const auto reset = [] { SyncState.FragmentFirst = SyncState.FragmentEnd = -1; };

    reset();
    // While SettingsLoadState is 2, an arrow measures nothing and must leave that state unchanged.
    SettingsLoadState = 2;
    w.FormKeyDown(Right, Qt::NoModifier);
    EXPECT_EQ(SyncState.FragmentFirst, -1);
    EXPECT_EQ(SettingsLoadState, 2);

    SettingsLoadState = 1;
    w.FormKeyDown(Enter, Qt::NoModifier); // no cursor left: Enter moves nothing
    EXPECT_EQ(SyncState.FragmentFirst, -1);
    // One Enter brings back cursor one alone, and the arrow must not measure with a single cursor.
    w.FormKeyDown(Enter, Qt::NoModifier);
    w.FormKeyDown(Right, Qt::NoModifier);
    EXPECT_EQ(SyncState.FragmentFirst, -1) << "one cursor is not a fragment";
    w.FormKeyDown(Enter, Qt::NoModifier);
    w.FormKeyDown(Right, Qt::NoModifier);
    // With both cursors an arrow measures. The fragment must be at least 32 samples long and a
    // power of two, since n & (n - 1) is 0 only for powers of two when n is positive.
    EXPECT_GE(SyncState.FragmentFirst, 0);
    const int32_t n = SyncState.FragmentEnd - SyncState.FragmentFirst;
    EXPECT_GE(n, 32);
    EXPECT_EQ(n & (n - 1), 0);
    EXPECT_EQ(SettingsLoadState, 1);

    reset();
    // With the generator state at 0 the run is no longer SYNC, and arrows measure nothing.
    WritableDeviceSettings().SyncGenState = 0;
    w.FormKeyDown(Right, Qt::NoModifier);
    EXPECT_EQ(SyncState.FragmentFirst, -1);
    // OscillogramCursors is set back to null before the fixture destroys the window.
    OscillogramCursors = nullptr;
}

// The cursors, their bindings and the selection come back with the window.
TEST_F(GraphCursors, ReopeningTheWindowRestoresItsCursors) {
    // stored carries cursor one's X out of the block in which the window is destroyed. Binding to
    // the curve may move it from 400.125, hence the tolerance of 5 below.
    double stored = 0;
    {
        TForm_Graphic &w = OpenSpectrum();
        w.FormKeyDown(Enter, Qt::NoModifier);
        w.FormKeyDown(Enter, Qt::NoModifier);
        TCursorSet &set = w.CursorSet;
        set.Cursors[0]->Ps_x = 400.125;
        set.Cursors[0]->UpdateCursorFromValues();
        for (QAction *item : set.CursorMenus[0]->actions())
            if (item->property("Tag").toInt() == 4)
                item->trigger();
        set.CursorMenus[1]->actions().last()->trigger(); // "Окно Х"
        // Cursor two's colour is changed after it exists, to check that the colour is kept with
        // the window.
        w.CursorColours[1] = 0x00FF00;
        stored = set.Cursors[0]->Ps_x;
        // The window is destroyed here, and the next OpenSpectrum must bring back its cursors,
        // bindings, selection and colour.
        window.reset();
    }
    TForm_Graphic &w = OpenSpectrum();
    const TCursorSet &set = w.CursorSet;
    ASSERT_TRUE(set.Both());
    EXPECT_DOUBLE_EQ(set.Cursors[0]->Ps_x, stored);
    EXPECT_NEAR(stored, 400.125, 5);
    EXPECT_TRUE(set.Cursors[0]->BindToSeries);
    EXPECT_EQ(set.Cursors[0]->BindSeries, w.Series());
    EXPECT_TRUE(set.Cursors[1]->BindToCursor1);
    EXPECT_TRUE(set.Cursors[1]->ActiveCursor);
    EXPECT_FALSE(set.Cursors[0]->ActiveCursor);
    EXPECT_EQ(Image(CursorBar.Button_Curs2), CursorImage2Selected);
    EXPECT_EQ(w.CursorColours[1], 0x00FF00);
    // Whether the item with that tag is checked; false when the menu has no such item.
    const auto checked = [](const QMenu *menu, int tag) {
        for (const QAction *item : menu->actions())
            if (item->property("Tag").toInt() == tag)
                return item->isChecked();
        return false;
    };
    // The restored menus carry their checks: tag 4 on and tag 2 off in cursor one's menu, tag 100
    // on in cursor two's.
    EXPECT_TRUE(checked(set.CursorMenus[0], 4));
    EXPECT_FALSE(checked(set.CursorMenus[0], 2));
    EXPECT_TRUE(checked(set.CursorMenus[1], 100));
    // Saves an image of the restored window under the name graph_cursors.
    SaveScreenshot(w, QStringLiteral("graph_cursors"));
}

} // namespace
