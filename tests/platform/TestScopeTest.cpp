// The test main's scope for calls that helpers post for the running test.
#include "support/TestScope.h"
#include "support/WaitUntil.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

int LeftBehindRuns = 0;

// The first of two tests that run in this order: it posts calls for itself and ends before they run.
TEST(TestScope, ACallNotRunByItsTestsEnd) {
    LeftBehindRuns = 0;
    QTimer::singleShot(0, &TestScope(), [] { ++LeftBehindRuns; });
    QTimer::singleShot(10, &TestScope(), [] { ++LeftBehindRuns; });
    QMetaObject::invokeMethod(
        &TestScope(), [] { ++LeftBehindRuns; }, Qt::QueuedConnection);
}

// ... was dropped with it: the next test never runs it, neither as a posted call nor as a timer.
TEST(TestScope, IsNotRunInTheNextTest) {
    bool later = false;
    QObject scope;
    QTimer::singleShot(20, &scope, [&] { later = true; });
    ASSERT_TRUE(WaitUntil([&] { return later; }));
    EXPECT_EQ(LeftBehindRuns, 0);
}

} // namespace
