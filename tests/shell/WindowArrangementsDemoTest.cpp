/*
 * Each test runs once per screen size, skipping its checks where no screen of that size can be
 * had, and starts the program in demonstration mode with child windows in its MDI area. The first
 * test opens a maximised graph window and eight value windows, triggers the Окна menu's
 * arrangement actions by object name, and after each one collects faults with Faults and, for
 * tilings, Overlaps. The second opens each grid window in turn, scrolls its grids to their last
 * columns, then maximises, restores and tiles it, and checks BlankBesideHiddenColumns after each
 * step. Settle runs between steps so that geometry is read only after queued layout work and
 * deferred deletions are done. An empty fault list is a pass, and each fault names the window and
 * its measured sizes.
 */
#include "DemoFixture.h"
#include "support/QStringPrinting.h"
#include "support/ScreenOfSize.h"
#include "support/Screenshot.h"

#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "views/Form_parambase.h"
#include "views/Form_parammeter.h"
#include "views/Scalelabel.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

// The value windows among other child windows as the Окна menu arranges them, on a small and a large
// screen: each child's caption, and with it its title buttons, inside the client area and the screen, and
// each value window's name and value whole, whatever size the arrangement gives it.

namespace {

// A screen size in pixels. The suite is instantiated with 1024x768 and 1600x1000.
struct ArrangementScreen {
    int width, height;
};

class WindowArrangementsTest : public DemoWindowTest, public ::testing::WithParamInterface<ArrangementScreen> {
protected:
    // The base teardown runs first. Only then are the device settings reset to their defaults and
    // the parameter catalogue built again, so the next test starts from the defaults.
    void TearDown() override {
        DemoWindowTest::TearDown();
        WritableDeviceSettings() = DefaultDeviceSettings();
        BuildParamCatalogue();
    }

    // Runs three rounds, so events posted while one round is handled are handled in the next.
    // Sending DeferredDelete destroys objects queued by deleteLater, which processEvents alone
    // leaves in place when no event loop is running.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // What the user cannot reach or read on one child: its caption outside the client area or the screen,
    // a value window's text cut.
    static QStringList Faults(TMainForm &form, QMdiSubWindow &frame) {
        QStringList faults;
        const QString name = frame.windowTitle();
        // The caption ends where the inner widget begins in frame coordinates. A frame whose
        // widget starts at y=30 has a caption 30 high, while a minimised frame is all caption and
        // so counts its full height.
        const int caption = frame.widget() && !frame.isMinimized() ? frame.widget()->geometry().top() : frame.height();
        const QRect captionRect(frame.pos(), QSize(frame.width(), caption));
        // Sub-windows are children of the viewport, so frame.pos() and this rectangle share the
        // viewport's coordinates.
        const QRect area = form.MdiArea->viewport()->rect();
        if (!area.contains(captionRect))
            faults << QStringLiteral("%1: caption %2,%3 %4x%5 outside the area %6x%7")
                          .arg(name)
                          .arg(captionRect.x())
                          .arg(captionRect.y())
                          .arg(captionRect.width())
                          .arg(captionRect.height())
                          .arg(area.width())
                          .arg(area.height());
        // The same caption rectangle, moved to global coordinates, must also lie within the screen
        // that shows the main window.
        const QRect onScreen(frame.mapToGlobal(QPoint(0, 0)), captionRect.size());
        if (!form.screen()->geometry().contains(onScreen))
            faults << name + QStringLiteral(": caption off the screen");
        auto *value = qobject_cast<TFormScaleLabel *>(frame.widget());
        // Only a value window that is not minimised has labels whose size is checked.
        if (!value || frame.isMinimized())
            return faults;
        // A label is cut when it is smaller than its size hint in either direction or reaches
        // outside the value window. For example, a label 80 px wide whose hint asks for 95 px is
        // reported.
        for (const QLabel *label : {value->Label1, value->Label2}) {
            const QSize needed = label->sizeHint();
            if (label->width() < needed.width() || label->height() < needed.height() ||
                !value->rect().contains(label->geometry()))
                faults << QStringLiteral("%1: \"%2\" %3x%4 at %5,%6, needs %7x%8 in %9x%10")
                              .arg(name, label->text())
                              .arg(label->width())
                              .arg(label->height())
                              .arg(label->x())
                              .arg(label->y())
                              .arg(needed.width())
                              .arg(needed.height())
                              .arg(value->width())
                              .arg(value->height());
        }
        return faults;
    }
    // The faults of every sub-window, joined in the area's list order.
    static QStringList Faults(TMainForm &form) {
        QStringList faults;
        for (QMdiSubWindow *frame : form.MdiArea->subWindowList())
            faults << Faults(form, *frame);
        return faults;
    }
    // Tiles that a window has grown over: the size a tiling gives each window is its own.
    static QStringList Overlaps(TMainForm &form) {
        QStringList overlaps;
        const QList<QMdiSubWindow *> frames = form.MdiArea->subWindowList();
        // Each unordered pair is compared once, since j starts past i, so nine windows give 36
        // pairs. QRect::intersects is false for frames that only meet edge to edge.
        for (qsizetype i = 0; i < frames.size(); ++i)
            for (qsizetype j = i + 1; j < frames.size(); ++j)
                if (frames[i]->geometry().intersects(frames[j]->geometry()))
                    overlaps << frames[i]->windowTitle() + QStringLiteral(" / ") + frames[j]->windowTitle();
        return overlaps;
    }

    // The screen size as used in screenshot names, such as "1024x768".
    QString Size() const { return QStringLiteral("%1x%2").arg(GetParam().width).arg(GetParam().height); }
};

TEST_P(WindowArrangementsTest, EveryChildKeepsItsTitleButtonsInReachAndValueWindowsTheirTextsWhole) {
    // The test ends without any checks when OnScreenOfSize returns false.
    if (!OnScreenOfSize(QSize(GetParam().width, GetParam().height)))
        return;
    FreeAnalysisBuffers();
    TMainForm &form = Start({QStringLiteral("/demo")});
    form.show();
    Settle();
    // A graph window maximised, then a value window of a long name opened beside it.
    form.CurrentIndex = 1;
    QMdiSubWindow *graph = form.SubWindowOf(form.ShowGraphWindow());
    ASSERT_NE(graph, nullptr);
    graph->showMaximized();
    Settle();
    // A negative value with decimals gives the value label a seven-character text to fit.
    ParameterTableOf(1).Rows[3].Result.Value = -123.45f;
    ASSERT_TRUE(
        ShowParamScaleLabel(QStringLiteral("SIN:") + QString::fromUtf8(ParameterTableOf(1).Rows[3].Caption), 1, 3));
    Settle();
    QMdiSubWindow *value = form.SubWindowOf(ScaleLabelWindows[9]);
    ASSERT_NE(value, nullptr);
    SaveScreenshot(form, Size() + QStringLiteral("_value_window_opened_beside_a_maximised_one"));
    EXPECT_EQ(Faults(form), QStringList()) << "opened beside a maximised window";
    value->showMaximized();
    Settle();
    SaveScreenshot(form, Size() + QStringLiteral("_value_window_maximised"));
    EXPECT_EQ(Faults(form), QStringList()) << "maximised";

    // Nine windows: the graph and eight value windows.
    for (int32_t row = 4; row < 11; ++row)
        ASSERT_TRUE(ShowParamScaleLabel(
            QStringLiteral("SIN:") + QString::fromUtf8(ParameterTableOf(1).Rows[row].Caption), 1, row));
    UpdateScaleLabels();
    Settle();
    // Row 3 plus rows 4 through 10 give eight value windows, and the graph window makes nine.
    ASSERT_EQ(form.MdiArea->subWindowList().size(), 9);
    // Cascade, vertical tiling and arrange each come twice, once after a different arrangement has
    // reshaped the windows, so each is checked from more than one starting layout.
    for (const char *arrangement : {"NCascade", "N_TileVert", "N_TileHorz", "NArrange", "NRollDn", "NArrange",
                                    "NRollUp", "N_TileVert", "NCascade"}) {
        form.findChild<QAction *>(QLatin1String(arrangement))->trigger();
        Settle();
        // A new value after the arrangement lets each value window fit its width again.
        UpdateScaleLabels();
        Settle();
        SaveScreenshot(form, Size() + QStringLiteral("_arranged_") + QLatin1String(arrangement));
        EXPECT_EQ(Faults(form), QStringList()) << arrangement;
        // Only the tilings are checked for overlaps, because only they give every window a place
        // of its own.
        if (QByteArray(arrangement).startsWith("N_Tile")) {
            EXPECT_EQ(Overlaps(form), QStringList()) << arrangement;
        }
    }
    // The value window that was maximised at the start is maximised again, now among nine windows.
    value->showMaximized();
    Settle();
    EXPECT_EQ(Faults(form), QStringList()) << "maximised after the arrangements";
}

// Columns scrolled away on the left while blank space stands right of the last one: what a grid of the
// window shows.
QStringList BlankBesideHiddenColumns(QWidget &window) {
    QStringList faults;
    for (const QTableView *grid : window.findChildren<QTableView *>()) {
        const QHeaderView *header = grid->horizontalHeader();
        // The pixels left empty right of the last column: the viewport width minus the column
        // length still ahead of the offset. For example, a 600 px viewport with 900 px of columns
        // scrolled by 400 leaves 600 − 500 = 100 px blank.
        const int blank = grid->viewport()->width() - (header->length() - header->offset());
        // With an offset of 0, nothing is hidden, so blank space only means the columns are short
        // and is not a fault.
        if (grid->isVisible() && header->offset() > 0 && blank > 0)
            faults << QStringLiteral("%1: %2 px of columns scrolled away, %3 px blank right of the last one")
                          .arg(window.windowTitle())
                          .arg(header->offset())
                          .arg(blank);
    }
    return faults;
}

// Every grid scrolled to its last columns in a narrow window.
void ScrollGridsToTheirEnd(QMdiSubWindow &frame) {
    // The frame is restored first so that the new geometry takes effect on a maximised frame. At
    // 360 px wide, most grids overflow and their scroll bars get a range.
    frame.showNormal();
    frame.setGeometry(20, 20, 360, 300);
    // Events are processed so the narrower viewport updates the scroll bar's maximum before it is
    // read.
    QCoreApplication::processEvents();
    for (QTableView *grid : frame.findChildren<QTableView *>())
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
}

TEST_P(WindowArrangementsTest, AGridThatGrowsShowsNoBlankBesideColumnsScrolledAway) {
    if (!OnScreenOfSize(QSize(GetParam().width, GetParam().height)))
        return;
    FreeAnalysisBuffers();
    WindowFactories = installed;
    TMainForm &form = Start({QStringLiteral("/demo")});
    form.show();
    Settle();
    // Every grid window: the parameter windows, the result tables, the mask editor, a graph window's value
    // table, the power window and the scenario window.
    std::vector<std::function<QWidget *()>> openers;
    // Each opener sets CurrentIndex and then shows the window. The openers run one by one in the
    // loop below.
    for (int index = 0; index < MeasParWindowCount; ++index)
        openers.push_back([&form, index] {
            form.CurrentIndex = index;
            return form.ShowMeasParWindow();
        });
    for (int index = 0; index < BaseParWindowCount; ++index)
        openers.push_back([&form, index] {
            form.CurrentIndex = index;
            return form.ShowBaseParWindow();
        });
    openers.push_back([&form] {
        form.N_MasksClick(nullptr);
        return Form_MaskEdit.data();
    });
    openers.push_back([&form] {
        form.CurrentIndex = 18;
        return form.ShowGraphWindow();
    });
    openers.push_back([&form] {
        form.Button_PowerClick();
        return Form_Power.data();
    });
    openers.push_back([&form] {
        form.N_ScenarClick();
        return Form_Scenario.data();
    });
    for (const auto &open : openers) {
        QWidget *window = open();
        // The opener's position in the list identifies which window failed to open.
        ASSERT_NE(window, nullptr) << "window " << &open - openers.data();
        QMdiSubWindow *frame = form.SubWindowOf(window);
        ASSERT_NE(frame, nullptr) << window->windowTitle().toStdString();
        Settle();
        // A window opens with its first columns in sight.
        for (const QTableView *grid : window->findChildren<QTableView *>())
            EXPECT_EQ(grid->horizontalHeader()->offset(), 0) << window->windowTitle().toStdString() << " opened";
        const QString name = window->windowTitle();
        // The grids are scrolled to their end before the frame grows, so the check shows whether
        // the offset is kept while room appears beside the columns.
        ScrollGridsToTheirEnd(*frame);
        frame->showMaximized();
        Settle();
        if (window->objectName() == QLatin1String("Form_MeasPar") && name.startsWith(QLatin1String("SIN -")))
            SaveScreenshot(form, Size() + QStringLiteral("_parameter_window_maximised_after_scrolling"));
        EXPECT_EQ(BlankBesideHiddenColumns(*window), QStringList()) << "maximised";
        frame->showNormal();
        Settle();
        EXPECT_EQ(BlankBesideHiddenColumns(*window), QStringList()) << "restored";
        // Each tiling is preceded by a fresh scroll, because the step before may have moved the
        // offset back.
        for (const char *tiling : {"N_TileVert", "N_TileHorz"}) {
            ScrollGridsToTheirEnd(*frame);
            form.findChild<QAction *>(QLatin1String(tiling))->trigger();
            Settle();
            EXPECT_EQ(BlankBesideHiddenColumns(*window), QStringList()) << tiling;
        }
        if (window->objectName() == QLatin1String("Form_MeasPar") && name.startsWith(QLatin1String("SIN -")))
            SaveScreenshot(form, Size() + QStringLiteral("_parameter_window_tiled_after_scrolling"));
        // The window is closed before the next opener runs, so the next window is arranged without
        // the ones before it.
        frame->close();
        Settle();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowArrangementsTest,
                         ::testing::Values(ArrangementScreen{1024, 768}, ArrangementScreen{1600, 1000}),
                         [](const ::testing::TestParamInfo<ArrangementScreen> &info) {
                             // Gives parameter names such as "1600x1000", which gtest appends to
                             // the test names.
                             return std::to_string(info.param.width) + 'x' + std::to_string(info.param.height);
                         });

} // namespace
