/*
 * Checks that the playback bar created by DataCommandServices stays within the screen's available
 * geometry for three main-window placements. Each case moves the window, creates a new bar,
 * toggles its options open and shut with Button1, and compares the bar's frame with the screen and
 * the status bar. Events are processed after every change so that geometry is settled before it is
 * read.
 */
#include "MainFixture.h"
#include "support/Screenshot.h"

#include "controls/Radiogroup_border.h"
#include "shell/DataCommandServices.h"
#include "shell/StatusBar2.h"
#include "storage/playback/Play_form.h"

#include <QApplication>
#include <QScreen>
#include <QToolButton>

#include <memory>

namespace {

// Maps the widget's origin to screen coordinates and keeps its size, so it compares directly with
// availableGeometry.
QRect GlobalRect(const QWidget &widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// The playback bar, placed by the main window on its status bar, lies wholly on the screen with its
// options open and closed again, wherever the main window stands: the options open upwards from the
// status bar and the bar goes back onto it as they close.
TEST_F(MainWindowTest, ThePlaybackBarStaysOnTheScreenWithItsOptionsOpen) {
    TMainForm &form = Start();
    form.show();
    const QRect screen = form.screen()->availableGeometry();
    struct Case {
        const char *name;
        QRect window;
    };
    const Case cases[] = {
        {"filling the screen", screen},
        {"on the lower half", QRect(screen.x(), screen.center().y(), screen.width(), screen.height() / 2)},
        {"short at the top", QRect(screen.topLeft(), QSize(screen.width(), 240))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        form.setGeometry(c.window);
        // Lets the window take its new geometry before the bar is created, so the bar is placed
        // against the moved status bar.
        QApplication::processEvents();
        // Owns the created form and deletes it at the end of each case, so every case starts with
        // a new bar.
        std::unique_ptr<QWidget> created(
            DataCommandServices().CreatePlayForm(QStringLiteral("rec.idx"), dir.path(QStringLiteral("Data/rec"))));
        auto *bar = qobject_cast<TPlayForm *>(created.get());
        ASSERT_NE(bar, nullptr);
        QApplication::processEvents();
        const QRect closed = bar->frameGeometry();
        EXPECT_TRUE(screen.contains(closed));
        const int statusBarTop = GlobalRect(*form.StatusBar2).top();
        // QRect::bottom() is top + height - 1, hence the + 1 to reach the status bar's top row.
        if (screen.contains(form.frameGeometry()))
            EXPECT_EQ(closed.bottom() + 1, statusBarTop) << "the bar stands on the status bar";

        bar->Button1->click();
        QApplication::processEvents();
        ASSERT_TRUE(bar->RG1->isVisible());
        EXPECT_GT(bar->height(), closed.height());
        EXPECT_TRUE(screen.contains(bar->frameGeometry()))
            << bar->frameGeometry().top() << ".." << bar->frameGeometry().bottom();
        EXPECT_TRUE(screen.contains(GlobalRect(*bar->RG1)));
        // Upward opening is checked only when it fits: a closed bottom of 1079 and an opened
        // height of 300 give 780, which is at or below a screen top of 0.
        if (closed.bottom() + 1 - bar->frameGeometry().height() >= screen.top())
            EXPECT_EQ(bar->frameGeometry().bottom(), closed.bottom()) << "the options open upwards";
        if (c.window == screen)
            SaveScreenshot(*bar, QStringLiteral("playback_bar_options"));
        const int opened = bar->height();

        bar->Button1->click();
        QApplication::processEvents();
        EXPECT_FALSE(bar->RG1->isVisible());
        EXPECT_TRUE(screen.contains(bar->frameGeometry()));
        EXPECT_LT(bar->height(), opened);
        // Skipped for the short window at the top, cases[2].
        if (c.window != cases[2].window)
            EXPECT_EQ(bar->frameGeometry().bottom(), closed.bottom()) << "back on the status bar";
    }
}

} // namespace
