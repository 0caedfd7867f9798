/*
 * Exercises the date pickers under a fixed locale and a fixed "now". The fixture installs English
 * day and month names, a '.' separator and 10 December 2014 as today, and its destructor restores
 * the saved locale. Tests read the calendar's week grid through DayCellText, where row 0 holds the
 * day names. They drive it with synthetic keys and mouse events and check that month and year
 * steps clamp the day to the target month's length. The popup calendar and the select-date dialog
 * are checked for values, titles, keys and button hints. A modal run is driven by zero-delay
 * timers acting on the active modal widget.
 */
#include "controls/LibraryErrors.h"
#include "controls/PickDate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// English day names and a date fixed at 10 December 2014 (a Wednesday).
class PickDateTest : public testing::Test {
protected:
    // saved_ is declared before today_, so it copies the locale before the body below changes it.
    // The added 0.4 of a day gives "now" a time of day, yet the tests expect today as a plain
    // date.
    PickDateTest() : saved_(DateLocale()), today_(EncodeDate(2014, 12, 10) + 0.4) {
        DateLocale().shortDayNames = QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        DateLocale().longMonthNames = QStringList{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
        DateLocale().dateSeparator = QLatin1Char('.');
    }
    ~PickDateTest() override { DateLocale() = saved_; }
    static TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
    // Delivers the key straight to the widget with sendEvent, so no real focus or event loop is
    // needed.
    static void Key(QWidget *target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &event);
    }

private:
    TDateLocale saved_;
    FixedNow today_;
};

// The week rows as text: one line per row, cells separated by '|'.
QString Grid(const TRxCalendar &calendar) {
    QStringList rows;
    for (int row = 0; row < 7; ++row) {
        QStringList cells;
        for (int column = 0; column < 7; ++column)
            cells << calendar.DayCellText(column, row);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// The cases fit day = (row - 1) * 7 + column + MonthOffset. For June 2014 with Monday first: row
// 1, column 6 gives 0 + 6 - 5 = 1, and row 6, column 0 gives 35 - 5 = 30.
TEST_F(PickDateTest, MonthLayout) {
    TRxCalendar calendar;
    // June 2014 begins on a Sunday: with Monday first, day 1 sits in column 6 of week row 1.
    calendar.SetCalendarDate(D(2014, 6, 1));
    EXPECT_EQ(calendar.MonthOffset(), -5);
    EXPECT_EQ(calendar.DayCellText(6, 1), QStringLiteral("1"));
    EXPECT_EQ(calendar.DayCellText(5, 1), QString());
    // The current cell follows the selected day, here 1 June.
    EXPECT_EQ(calendar.currentRow(), 1);
    EXPECT_EQ(calendar.currentColumn(), 6);
    EXPECT_EQ(calendar.DayCellText(0, 0), QStringLiteral("Mon"));
    EXPECT_EQ(calendar.DayCellText(0, 6), QStringLiteral("30"));
    EXPECT_EQ(calendar.DayCellText(1, 6), QString());
    // September 2014 begins on a Monday: column 0.
    calendar.SetCalendarDate(D(2014, 9, 1));
    EXPECT_EQ(calendar.MonthOffset(), 1);
    EXPECT_EQ(calendar.DayCellText(0, 1), QStringLiteral("1"));
    // February 2015 begins on a Sunday; with Sunday first its 28 days fill rows 1 to 4 exactly.
    calendar.SetStartOfWeek(Sun);
    calendar.SetCalendarDate(D(2015, 2, 14));
    EXPECT_EQ(Grid(calendar), QStringLiteral("Sun|Mon|Tue|Wed|Thu|Fri|Sat\n"
                                             "1|2|3|4|5|6|7\n8|9|10|11|12|13|14\n15|16|17|18|19|20|21\n"
                                             "22|23|24|25|26|27|28\n||||||\n||||||"));
    // Sunday first puts 1 February at column 0, which gives an offset of 1. The 14th is then at
    // row 2, column 6: 7 + 6 + 1 = 14.
    EXPECT_EQ(calendar.currentRow(), 2);
    EXPECT_EQ(calendar.currentColumn(), 6);
    // With Sunday first, column 0 is a weekend column and column 6 (Saturday) is not.
    EXPECT_TRUE(calendar.IsWeekendColumn(0));
    EXPECT_FALSE(calendar.IsWeekendColumn(6));
    EXPECT_EQ(calendar.item(0, 0)->foreground().color(), QColor(255, 0, 0)); // the header of a weekend too
}

TEST_F(PickDateTest, StepsKeepTheDayValid) {
    TRxCalendar calendar;
    int changes = 0;
    calendar.SetOnChange([&](QObject *) { ++changes; });
    calendar.SetCalendarDate(D(2015, 1, 31));
    // Resets the counter so that only the key steps below are counted.
    changes = 0;
    calendar.setFocus();
    // One step right from 31 January crosses into February and fires one change.
    Key(&calendar, Qt::Key_Right);
    EXPECT_EQ(calendar.CalendarDate(), D(2015, 2, 1));
    EXPECT_EQ(changes, 1);
    Key(&calendar, Qt::Key_Left);
    EXPECT_EQ(calendar.CalendarDate(), D(2015, 1, 31));
    // A month step from 31 January clamps the day to 28 in 2015, and in leap year 2016 to 29.
    calendar.GoNextMonth();
    EXPECT_EQ(calendar.CalendarDate(), D(2015, 2, 28));
    calendar.SetCalendarDate(D(2016, 3, 31));
    calendar.GoPrevMonth();
    EXPECT_EQ(calendar.CalendarDate(), D(2016, 2, 29));
    calendar.GoNextYear();
    EXPECT_EQ(calendar.CalendarDate(), D(2017, 2, 28));
    calendar.SetCalendarDate(D(2016, 2, 29));
    // Unlike GoNextYear, setting year 2015 on 29 February throws EConvertError and leaves the date
    // as it was.
    EXPECT_THROW(calendar.SetYear(2015), EConvertError);
    EXPECT_EQ(calendar.CalendarDate(), D(2016, 2, 29));
    // Month 13, day 0 and day 30 in February change nothing and do not throw.
    calendar.SetMonth(13);
    calendar.SetDay(0);
    calendar.SetDay(30);
    EXPECT_EQ(calendar.CalendarDate(), D(2016, 2, 29));
    calendar.SetMonth(4);
    EXPECT_EQ(calendar.CalendarDate(), D(2016, 4, 29));
    EXPECT_FALSE(calendar.UseCurrentDate());
    // T jumps to the fixture's today even while UseCurrentDate is false.
    Key(&calendar, Qt::Key_T);
    EXPECT_EQ(calendar.CalendarDate(), D(2014, 12, 10));
}

TEST_F(PickDateTest, ClicksChooseDaysButNotBlanks) {
    TRxCalendar calendar;
    calendar.resize(220, 140);
    calendar.show();
    calendar.SetCalendarDate(D(2014, 6, 15));
    // Row 1, column 0 is the Monday before 1 June 2014, a blank cell.
    const QRect blank = calendar.visualRect(calendar.model()->index(1, 0));
    QTest::mouseClick(calendar.viewport(), Qt::LeftButton, Qt::NoModifier, blank.center());
    EXPECT_EQ(calendar.CalendarDate(), D(2014, 6, 15));
    // Row 2, column 1 gives 7 + 1 - 5 = 3.
    const QRect day3 = calendar.visualRect(calendar.model()->index(2, 1)); // Tuesday 3 June
    QTest::mouseClick(calendar.viewport(), Qt::LeftButton, Qt::NoModifier, day3.center());
    EXPECT_EQ(calendar.CalendarDate(), D(2014, 6, 3));
    // Read-only: the user cannot choose, code still moves it.
    calendar.SetReadOnly(true);
    const QRect day10 = calendar.visualRect(calendar.model()->index(3, 1));
    QTest::mouseClick(calendar.viewport(), Qt::LeftButton, Qt::NoModifier, day10.center());
    EXPECT_EQ(calendar.CalendarDate(), D(2014, 6, 3));
    // Code can still move the date; 1 July 2014 is a Tuesday, which is column 1.
    calendar.SetCalendarDate(D(2014, 7, 1));
    EXPECT_EQ(calendar.currentColumn(), 1);
}

TEST_F(PickDateTest, PopupCalendarValuesKeysAndSize) {
    QWidget editor;
    TPopupCalendar popup(&editor);
    // The expected 187 by 124 size scales with the logical DPI relative to 96.
    const double scale = editor.logicalDpiX() / 96.0;
    EXPECT_EQ(popup.size(), QSize(static_cast<int>(187 * scale), static_cast<int>(124 * scale)));
    // An empty value falls back to today, taken as a date without the fixture's 0.4 day.
    popup.SetValue(QVariant());
    EXPECT_EQ(popup.GetValue().toDouble(), D(2014, 12, 10));
    popup.SetValue(D(2016, 2, 29));
    EXPECT_EQ(popup.TitleLabel()->text(), QStringLiteral("February, 2016"));
    QKeyEvent ctrlPageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier);
    // Ctrl+PageUp goes back a year, and 29 February 2016 clamps to 28 February 2015. PageDown then
    // moves a month and keeps the 28th.
    popup.PopupKeyDown(&ctrlPageUp);
    EXPECT_EQ(popup.GetValue().toDouble(), D(2015, 2, 28));
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    popup.PopupKeyDown(&pageDown);
    EXPECT_EQ(popup.GetValue().toDouble(), D(2015, 3, 28));
    EXPECT_EQ(popup.TitleLabel()->text(), QStringLiteral("March, 2015"));
    popup.PopupKeyPress(QLatin1Char('t'));
    EXPECT_EQ(popup.GetValue().toDouble(), D(2014, 12, 10));
    // The value afterwards is still 10 December 2014, the same date the 't' key had set.
    popup.SetValue(QStringLiteral("no date"));
    EXPECT_EQ(popup.GetValue().toDouble(), D(2014, 12, 10));

    // Two hint lines change only the first two buttons; an empty one keeps its default.
    SetupPopupCalendar(&popup, Sun, DayBit(Sat), clBlue, {QStringLiteral("Back a year"), QString()}, true);
    EXPECT_EQ(popup.Button(PrevYear)->toolTip(), QStringLiteral("Back a year"));
    EXPECT_EQ(popup.Button(PrevMonth)->toolTip(), QStringLiteral("Previous Month"));
    EXPECT_EQ(popup.Button(NextYear)->toolTip(), QStringLiteral("Next Year"));
    EXPECT_EQ(popup.Calendar()->StartOfWeek(), Sun);

    // A release on a day closes it accepting; on a blank cell nothing.
    bool closed = false, accepted = false;
    popup.SetOnCloseUp([&](QObject *, bool accept) {
        closed = true;
        accepted = accept;
    });
    popup.Show(QPoint(0, 0));
    TLocCalendar *calendar = popup.Calendar();
    calendar->SetCalendarDate(D(2014, 6, 15));
    // Sends the release straight to the viewport at a cell's centre, with the matching global
    // position.
    const auto release = [&](int row, int column) {
        const QPointF at = calendar->visualRect(calendar->model()->index(row, column)).center();
        QMouseEvent event(QEvent::MouseButtonRelease, at, calendar->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(calendar->viewport(), &event);
    };
    // Sunday first puts 1 June at column 0, an offset of 1. Row 5, column 3 gives 28 + 3 + 1 = 32,
    // past 30, so the cell is blank. Row 3, column 3 gives 18.
    release(5, 3); // after 30 June, Sunday first
    EXPECT_FALSE(closed);
    release(3, 3);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(accepted);
}

TEST_F(PickDateTest, DateDialog) {
    const auto dialog = CreateDateDialog(QString());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a Date"));
    // The pixel size is checked only at 96 DPI, where no scaling applies.
    if (dialog->logicalDpiX() == 96) {
        EXPECT_EQ(dialog->size(), QSize(222, 154));
    }
    // A null date falls back to today.
    SetDialogDate(*dialog, NullDate);
    EXPECT_EQ(DialogDate(*dialog), D(2014, 12, 10));
    SetDialogDate(*dialog, D(2015, 1, 31));
    EXPECT_EQ(dialog->TitleLabel->text(), QStringLiteral("January, 2015"));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Tab moves a month ahead, clamping 31 January to 28 February. Backtab returns to January but
    // keeps the 28th.
    dialog->FormKeyDown(&tab);
    EXPECT_EQ(DialogDate(*dialog), D(2015, 2, 28));
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    dialog->FormKeyDown(&backtab);
    EXPECT_EQ(DialogDate(*dialog), D(2015, 1, 28));
    EXPECT_EQ(CreateDateDialog(QStringLiteral("When?"))->windowTitle(), QStringLiteral("When?"));

    // A whole modal run: double-clicking a blank cell still closes with OK and the calendar's date.
    TDateTime chosen = D(2014, 6, 15);
    // The answers end with the test: a dialog that never came leaves none behind for a later test.
    QObject scope;
    // A zero-delay timer runs once the modal loop of SelectDate has started. The ASSERT inside the
    // lambda returns only from the lambda.
    QTimer::singleShot(0, &scope, [] {
        auto *running = qobject_cast<TSelectDateDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(running, nullptr);
        // With Monday first, row 1, column 0 is blank for June 2014, yet the double-click still
        // accepts, so SelectDate returns true with 15 June unchanged.
        const QRect blank = running->Calendar->visualRect(running->Calendar->model()->index(1, 0));
        QTest::mouseDClick(running->Calendar->viewport(), Qt::LeftButton, Qt::NoModifier, blank.center());
    });
    EXPECT_TRUE(SelectDate(chosen, QString(), Mon, DayBit(Sun), clRed, {}));
    EXPECT_EQ(chosen, D(2014, 6, 15));
    // Closing the dialog instead makes SelectDate return false.
    QTimer::singleShot(0, &scope, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(SelectDate(chosen, QString(), Mon, DayBit(Sun), clRed, {}));
}

TEST_F(PickDateTest, PopupDateOpensAboveAnEditAtTheBottom) {
    const QSize screen(1024, 768);
    const QSize dialog(222, 154);
    // The expected points fit right edges aligned and a popup placed just below: 300 + 120 - 222 =
    // 198 and 100 + 21 - 1 = 120. At y 740 there is no room below within 768, so the popup sits
    // above: 740 - 154 + 1 = 587. At x 10 the aligned left edge would be -92, so the expected x is
    // the edit's own 10.
    EXPECT_EQ(PopupDatePosition(QPoint(300, 100), QSize(120, 21), dialog, screen), QPoint(198, 120));
    EXPECT_EQ(PopupDatePosition(QPoint(300, 740), QSize(120, 21), dialog, screen), QPoint(198, 587));
    EXPECT_EQ(PopupDatePosition(QPoint(10, 100), QSize(120, 21), dialog, screen), QPoint(10, 120));
}

} // namespace
