// A planted case for the test of the case runner (check-case-runs.py), never registered as a test of its own:
// it looks at a window on a screen of its own, in a child run of itself (support/ScreenOfSize.h), and must pass
// whatever gtest's display settings in the runner's caller's environment.
#include "support/ScreenOfSize.h"

#include <QWidget>

TEST(CaseRunScreenPlants, PassesOnAScreenOfItsOwn) {
    if (!OnScreenOfSize(QSize(800, 600)))
        return;
    QWidget window;
    window.show();
    EXPECT_EQ(window.screen()->geometry().size(), QSize(800, 600));
}
