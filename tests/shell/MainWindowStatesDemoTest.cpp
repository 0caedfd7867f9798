#include "DemoFixture.h"
#include "support/Screenshot.h"

#include "shell/WindowRegistries.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>
#include <vector>

namespace {

// The child windows a start opens again from R9.ini, each by the command that opens it. The power window
// keeps no placement: it opens as a normal window whatever it was.
struct ReopenedKind {
    const char *name;
    void (*open)(TMainForm &);
    QWidget *(*window)();
    bool placementKept = true;
};

const ReopenedKind ReopenedKinds[] = {
    {"result table", [](TMainForm &form) { form.CurrentIndex = 0, form.ShowBaseParWindow(); },
     [] { return BaseParWindows[0].data(); }},
    {"parameter window", [](TMainForm &form) { form.CurrentIndex = 0, form.ShowMeasParWindow(); },
     [] { return MeasParWindows[0].data(); }},
    {"oscillogram", [](TMainForm &form) { form.CurrentIndex = 0, form.ShowGraphWindow(); },
     [] { return GraphWindows[0].data(); }},
    {"reflectogram", [](TMainForm &form) { form.CurrentIndex = 3, form.ShowGraphWindow(); },
     [] { return GraphWindows[3].data(); }},
    {"mask editor", [](TMainForm &form) { form.N_MasksClick(nullptr); }, [] { return Form_MaskEdit.data(); }},
    {"settings window", [](TMainForm &form) { form.N_GenClick(nullptr); }, [] { return Form_SetDev.data(); }},
    {"text messages", [](TMainForm &form) { form.ShowTextMessageWindow(); }, [] { return Form_Txt.data(); }},
    {"program settings", [](TMainForm &form) { form.N_Settings(nullptr); }, [] { return Form_Settings.data(); }},
    {"scenario", [](TMainForm &form) { form.N_ScenarClick(); }, [] { return Form_Scenario.data(); }},
    {"power", [](TMainForm &form) { form.Button_PowerClick(); }, [] { return Form_Power.data(); }, false},
};

// The main window in demonstration mode with the program's own child windows.
class WindowStatesDemoTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories = installed;
    }

    TMainForm &StartShown() {
        TMainForm &form = Start({QStringLiteral("/demo")});
        form.resize(1280, 800);
        form.show();
        QApplication::processEvents();
        return form;
    }

    // Opens a window of every kind, lets `leave` put them in their states, closes the program and starts
    // it again, which opens them again.
    TMainForm &Restart(const std::function<void(TMainForm &)> &leave) {
        QFile::remove(dir.path(QStringLiteral("R9.ini")));
        {
            TMainForm &form = StartShown();
            for (const ReopenedKind &kind : ReopenedKinds) {
                kind.open(form);
                EXPECT_NE(kind.window(), nullptr) << kind.name;
            }
            leave(form);
            QApplication::processEvents();
            form.close();
            window.reset();
        }
        return StartShown();
    }

    // The frame of a kind's window opened again, or none.
    static QMdiSubWindow *FrameOf(TMainForm &form, const ReopenedKind &kind) {
        QWidget *child = kind.window();
        return child ? form.SubWindowOf(child) : nullptr;
    }
};

// "Свернуть все", then the program closed: the next start shows every window as an icon the user can see
// and open, none covering another; the window inside an icon is hidden until the icon is opened.
TEST_F(WindowStatesDemoTest, WindowsClosedMinimisedComeBackAsIcons) {
    TMainForm &form = Restart([](TMainForm &form) { form.NRollDnClick(); });
    SaveScreenshot(form, QStringLiteral("icons_after_restart"));
    const QRect area = form.MdiArea->viewport()->rect();
    std::vector<QRect> icons;
    for (const ReopenedKind &kind : ReopenedKinds) {
        SCOPED_TRACE(kind.name);
        QMdiSubWindow *sub = FrameOf(form, kind);
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->isVisible());
        if (!kind.placementKept) {
            EXPECT_FALSE(sub->isMinimized());
            EXPECT_TRUE(kind.window()->isVisible());
            continue;
        }
        EXPECT_TRUE(sub->isMinimized());
        EXPECT_FALSE(kind.window()->isVisible());
        EXPECT_TRUE(area.contains(sub->geometry())) << sub->x() << ',' << sub->y();
        for (const QRect &other : icons)
            EXPECT_FALSE(other.intersects(sub->geometry()));
        icons.push_back(sub->geometry());
    }
    // An icon opened is the window again, inside the area.
    for (const ReopenedKind &kind : ReopenedKinds) {
        SCOPED_TRACE(kind.name);
        QMdiSubWindow *sub = FrameOf(form, kind);
        sub->showNormal();
        EXPECT_TRUE(kind.window()->isVisible());
        EXPECT_TRUE(area.contains(sub->geometry())) << sub->x() << ',' << sub->y();
        EXPECT_GT(sub->height(), icons.front().height());
    }
}

// Windows left normal come back where they were; a window left maximised (which fills the area right of
// the splitter) comes back filling it, and the window that was active is active again.
TEST_F(WindowStatesDemoTest, WindowsClosedNormalOrMaximisedComeBackWhereTheyWere) {
    struct Case {
        const char *name;
        const char *maximised; // the kind maximised and active, or none: the windows tiled
    };
    for (const Case &c : {Case{"tiled", nullptr}, Case{"oscillogram maximised", "oscillogram"},
                          Case{"result table maximised", "result table"}}) {
        SCOPED_TRACE(c.name);
        std::vector<QRect> left;
        std::size_t active = std::size(ReopenedKinds);
        TMainForm &form = Restart([&](TMainForm &form) {
            form.N_TileVertClick();
            for (const ReopenedKind &kind : ReopenedKinds)
                if (c.maximised && qstrcmp(kind.name, c.maximised) == 0) {
                    form.MdiArea->setActiveSubWindow(FrameOf(form, kind));
                    FrameOf(form, kind)->showMaximized();
                }
            QApplication::processEvents();
            for (std::size_t i = 0; i < std::size(ReopenedKinds); ++i) {
                left.push_back(FrameOf(form, ReopenedKinds[i])->geometry());
                if (form.MdiArea->activeSubWindow() == FrameOf(form, ReopenedKinds[i]))
                    active = i;
            }
        });
        QApplication::processEvents();
        for (std::size_t i = 0; i < std::size(ReopenedKinds); ++i) {
            const ReopenedKind &kind = ReopenedKinds[i];
            SCOPED_TRACE(kind.name);
            QMdiSubWindow *sub = FrameOf(form, kind);
            ASSERT_NE(sub, nullptr);
            EXPECT_TRUE(sub->isVisible());
            EXPECT_TRUE(kind.window()->isVisible());
            EXPECT_FALSE(sub->isMinimized());
            if (kind.placementKept) {
                // Where it was left; only a window left smaller than it needs (a tile narrower than its tool bars)
                // may come back elsewhere, then as large as it needs and inside the area.
                const QSize least = kind.window()->minimumSizeHint().expandedTo(kind.window()->minimumSize());
                const QSize frame = sub->size() - kind.window()->size();
                if (sub->geometry() != left[i]) {
                    EXPECT_NE(least.boundedTo(left[i].size() - frame), least) << "moved, though left large enough";
                    EXPECT_EQ(kind.window()->size().expandedTo(least), kind.window()->size());
                    EXPECT_TRUE(form.MdiArea->viewport()->rect().contains(sub->geometry()));
                }
            }
            if (c.maximised && qstrcmp(kind.name, c.maximised) == 0)
                EXPECT_EQ(sub->geometry(), form.MdiArea->viewport()->rect());
        }
        ASSERT_LT(active, std::size(ReopenedKinds));
        EXPECT_EQ(form.MdiArea->activeSubWindow(), FrameOf(form, ReopenedKinds[active]));
    }
}

} // namespace
