// A window with one of each of the edits, calendars and drawing helpers, for a look by eye:
//   R9_SCREENSHOTS=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a
//   build/test/tests/controls/r9_controls_tests --gtest_filter='GalleryEdits*'
#include "controls/PickDate.h"
#include "controls/Rxprgrss.h"
#include "controls/Rxtimer.h"
#include "controls/ToolEditDate.h"
#include "controls/ToolEditFile.h"
#include "controls/Vclutils.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace {

// The drawing helpers side by side: a gradient, a checkerboard brush, a glyph and its disabled look, and a
// caption shortened to fit.
QPixmap DrawingSamples() {
    // The samples sit in fixed bands of a 300-pixel strip: the gradient at 0 to 100, the brush at
    // 110 to 150, the glyph at 160, its disabled copy at 185 and the caption at 210 to 300.
    QImage image(300, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    GradientFillRect(painter, QRect(0, 0, 100, 60), clBlue, clWhite, fdTopToBottom, 16);
    painter.fillRect(QRect(110, 0, 40, 40), QBrush(QPixmap::fromImage(CreateTwoColorsBrushPattern(clWhite, clRed))));
    QImage glyph(16, 16, QImage::Format_RGB32);
    // The magenta fill is the same colour passed as 0xFF00FF to CreateDisabledBitmap below. Only
    // the green square sits inside it.
    glyph.fill(qRgb(255, 0, 255));
    QPainter glyphPainter(&glyph);
    glyphPainter.fillRect(3, 3, 10, 10, QColor(0, 128, 0));
    // Painting must end before the glyph image is used as a source in the other painter.
    glyphPainter.end();
    DrawBitmapTransparent(painter, 160, 10, glyph, clDefault);
    painter.drawImage(185, 10, CreateDisabledBitmap(glyph, 0xFF00FF));
    painter.setPen(Qt::black);
    // The 90-pixel width matches the caption cell below, so the shortened text fits its rectangle.
    const QString caption = MinimizeText(QStringLiteral("A caption far too long for its room"), painter.fontMetrics(), 90);
    DrawCellText(painter, QRect(210, 0, 90, 60), caption, taLeftJustify, vaCenterVert);
    // Ends painting before the image is turned into a pixmap.
    painter.end();
    return QPixmap::fromImage(image);
}

TEST(GalleryEditsTest, ShowsEachControl) {
    // The shared date locale is saved here and restored on the last line. EXPECT checks do not
    // abort, so the restore always runs. The '.' separator is what the date edit formats with.
    const TDateLocale savedLocale = DateLocale();
    DateLocale().dateSeparator = QLatin1Char('.');
    QWidget window;
    window.setWindowTitle(QStringLiteral("Edits, calendars and helpers"));
    // The layouts and every widget added to them end up owned by window and are destroyed with it.
    auto *columns = new QHBoxLayout(&window);
    auto *form = new QFormLayout;
    columns->addLayout(form);

    auto *combo = new TComboEdit;
    combo->SetGlyphKind(gkEllipsis);
    combo->setText(QStringLiteral("combo edit"));
    form->addRow(QStringLiteral("TComboEdit"), combo);
    auto *dropDown = new TComboEdit;
    dropDown->SetGlyphKind(gkDropDown);
    form->addRow(QStringLiteral("drop-down"), dropDown);
    auto *date = new TDateEdit;
    date->SetYearDigits(dyFour);
    date->SetDate(EncodeDate(2014, 3, 15));
    form->addRow(QStringLiteral("TDateEdit"), date);
    auto *file = new TFilenameEdit;
    file->SetFileName(QStringLiteral("/opt/Program Files/r9.cfg"));
    form->addRow(QStringLiteral("TFilenameEdit"), file);
    auto *directory = new TDirectoryEdit;
    directory->setText(QStringLiteral("/tmp"));
    form->addRow(QStringLiteral("TDirectoryEdit"), directory);
    auto *progress = new QProgressBar;
    // The maximum is set before the value, so 150 lies within the range when it is applied.
    SetProgressMax(progress, 200);
    SetProgressValue(progress, 150);
    form->addRow(QStringLiteral("progress"), progress);
    auto *ticks = new QLabel(QStringLiteral("no tick yet"));
    form->addRow(QStringLiteral("TRxTimer"), ticks);
    auto *samples = new QLabel;
    samples->setPixmap(DrawingSamples());
    form->addRow(QStringLiteral("Vclutils"), samples);

    auto *calendar = new TRxCalendar;
    calendar->SetCalendarDate(EncodeDate(2014, 6, 15));
    calendar->setFixedSize(220, 140);
    form->addRow(QStringLiteral("TRxCalendar"), calendar);

    // The drop-down and the dialog, shown inside the gallery instead of as windows of their own.
    auto *popup = new TPopupCalendar(date);
    popup->setWindowFlags(Qt::Widget);
    popup->SetValue(EncodeDate(2014, 3, 15));
    popup->show();
    columns->addWidget(popup, 0, Qt::AlignTop);
    auto *dialog = new TSelectDateDlg;
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedSize(222, 154);
    SetDialogDate(*dialog, EncodeDate(2016, 2, 29));
    columns->addWidget(dialog, 0, Qt::AlignTop);

    int tickCount = 0;
    TRxTimer timer;
    timer.SetInterval(20);
    // The callback writes through references to ticks and tickCount, so the timer is disabled
    // below before the test returns.
    timer.SetOnTimer([&](QObject *) { ticks->setText(QStringLiteral("%1 ticks").arg(++tickCount)); });

    window.show();
    // Three ticks after show prove the timer fires while the window is up.
    EXPECT_TRUE(WaitUntil([&] { return tickCount >= 3; }));
    timer.SetEnabled(false);
    // The value set above must survive the maximum and the event processing.
    EXPECT_EQ(progress->value(), 150);
    for (QWidget *control : std::initializer_list<QWidget *>{combo, dropDown, date, file, directory, calendar, popup, dialog}) {
        EXPECT_TRUE(control->isVisible());
        EXPECT_GT(control->width(), 0);
    }
    // The edit's text must be exactly the formatted date in its own format, with the '.' separator
    // set above.
    EXPECT_EQ(date->text(), FormatDateFmt(date->GetDateFormat(), EncodeDate(2014, 3, 15)));
    SaveScreenshot(window, QStringLiteral("GalleryEdits"));
    DateLocale() = savedLocale;
}

} // namespace
