/*
 * Drives the real Qt colour and print dialogs through AskColor and AskPrinter. A ModalUser for
 * each dialog type acts on the dialog once it opens, and the test then checks what the call
 * returned. The fixture calls SetChartDialogs({}) before and after each test, so no dialogs of a
 * test's own stay installed. It also shows a sized owner widget that parents the dialogs.
 */
#include "chart/ChartlibChart.h"
#include "chart/ChartlibChartDialogs.h"
#include "support/ModalUser.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

class ChartDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        SetChartDialogs({});
        owner.resize(400, 300);
        owner.show();
    }
    void TearDown() override { SetChartDialogs({}); }

    // Parent handed to AskColor and AskPrinter; it is shown so the dialogs open over a visible
    // window.
    QWidget owner;
};

// The real colour dialog opens on the colour in use and gives what the user picked; a cancel gives no colour.
TEST_F(ChartDialogs, TheColourDialogOffersTheColourInUseAndGivesThePickedOne) {
    // One run accepts a picked colour and one cancels; SCOPED_TRACE tags any failure with the run
    // it came from.
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick);
        QColor offered;
        // The handler runs while the dialog is modal inside AskColor, and it reads the colour the
        // dialog opened on before changing it.
        ModalUser<QColorDialog> user([&](QColorDialog &dialog) {
            offered = dialog.currentColor();
            SaveScreenshot(dialog, QStringLiteral("chart_colour_dialog"));
            if (pick) {
                dialog.setCurrentColor(QColor(Qt::darkCyan));
                ClickButtonOfRole(dialog, QDialogButtonBox::AcceptRole);
            } else {
                ClickButtonOfRole(dialog, QDialogButtonBox::RejectRole);
            }
        });
        const QColor chosen = AskColor(&owner, QColor(Qt::red));
        EXPECT_EQ(user.seen, 1);
        EXPECT_EQ(offered, QColor(Qt::red));
        // A rejected dialog yields an invalid default QColor, not the red it was offered.
        EXPECT_EQ(chosen, pick ? QColor(Qt::darkCyan) : QColor());
    }
}

// The real print dialog: printing to a file writes the page there; a cancel prints nothing.
TEST_F(ChartDialogs, ThePrintDialogPrintsToTheFileChosenAndACancelPrintsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file name in non-Latin letters checks that the path passes intact through the dialog's
    // line edit and the printer.
    const QString file = dir.filePath(QStringLiteral("график.pdf"));
    // The cancel run comes first, so the file cannot exist yet when it is checked; the printing
    // run creates it afterwards.
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print);
        ModalUser<QPrintDialog> user([&](QPrintDialog &dialog) {
            if (!print) {
                ClickButtonOfRole(dialog, QDialogButtonBox::RejectRole);
                return;
            }
            // The printer list and the file name field are found by object name; if either is
            // missing, the check below records a failure and cancels.
            auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
            const int toFile = printers ? printers->findText(QStringLiteral("PDF"), Qt::MatchContains) : -1;
            if (toFile < 0 || !name) {
                ADD_FAILURE() << "the dialog offers no printing to a PDF file";
                ClickButtonOfRole(dialog, QDialogButtonBox::RejectRole);
                return;
            }
            printers->setCurrentIndex(toFile);
            name->setText(file);
            SaveScreenshot(dialog, QStringLiteral("chart_print_dialog"));
            ClickButtonOfRole(dialog, QDialogButtonBox::AcceptRole);
        });
        QPrinter printer(QPrinter::HighResolution);
        const bool chosen = AskPrinter(&owner, printer);
        EXPECT_EQ(user.seen, 1);
        ASSERT_EQ(chosen, print);
        if (!print) {
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        EXPECT_EQ(printer.outputFileName(), file);
        // Painting one line of text makes the printer write the PDF; ending the painter finishes
        // the file so its header can be read.
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        painter.drawText(100, 100, QStringLiteral("Сел.уровни"));
        painter.end();
        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    }
}

} // namespace
