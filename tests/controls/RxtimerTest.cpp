#include "controls/LibraryErrors.h"
#include "controls/Rxtimer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Serves the main thread's events for `ms`: only for checks that nothing happens in that time.
void Serve(int ms) {
    WaitUntil([] { return false; }, ms / 1000.0);
}

// Counts ticks and notes the thread and the moments they began and ended. Declared before the timer that calls
// it (as is all a tick touches), so that the timer's thread has ended before the log goes.
struct TickLog {
    std::mutex mutex;
    std::vector<Clock::time_point> starts;
    std::vector<Clock::time_point> ends;
    std::atomic<int> count{0};
    std::atomic<bool> offMainThread{false};
    int busyMs = 0;

    TNotifyEvent Handler() {
        return [this](QObject *) {
            const auto start = Clock::now();
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offMainThread = true;
            if (busyMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
            std::lock_guard lock(mutex);
            starts.push_back(start);
            ends.push_back(Clock::now());
            ++count;
        };
    }
};

TEST(RxtimerTest, NoHandlerNoTicksThenTicksOnTheMainThread) {
    TickLog log;
    TRxTimer timer;
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_TRUE(timer.Threaded());
    EXPECT_TRUE(timer.SyncEvent());
    EXPECT_FALSE(timer.ThreadTicking());

    timer.SetInterval(40);
    Serve(150);
    timer.SetOnTimer(log.Handler());
    EXPECT_TRUE(timer.ThreadTicking());
    EXPECT_TRUE(WaitUntil([&] { return log.count >= 3; }));
    EXPECT_FALSE(log.offMainThread);
}

TEST(RxtimerTest, IntervalZeroStopsAndANewIntervalRestarts) {
    TickLog log;
    TRxTimer timer;
    timer.SetInterval(30);
    timer.SetOnTimer(log.Handler());
    ASSERT_TRUE(WaitUntil([&] { return log.count >= 1; }));

    timer.SetInterval(0);
    EXPECT_FALSE(timer.ThreadTicking());
    Serve(50); // a tick handed over before the change may still arrive
    const int stopped = log.count;
    Serve(200);
    EXPECT_EQ(log.count, stopped);

    timer.SetInterval(60);
    EXPECT_TRUE(WaitUntil([&] { return log.count >= stopped + 2; }));
}

TEST(RxtimerTest, WindowModeTicksByTheMainThreadsTimerAndBack) {
    TickLog log;
    TRxTimer timer;
    timer.SetInterval(20);
    timer.SetOnTimer(log.Handler());
    timer.SetThreaded(false);
    EXPECT_FALSE(timer.ThreadTicking());
    EXPECT_TRUE(timer.WindowTimerActive());
    EXPECT_TRUE(WaitUntil([&] { return log.count >= 2; }));
    EXPECT_FALSE(log.offMainThread);

    timer.SetThreadPriority(tpLower); // only stored in window mode
    EXPECT_EQ(timer.ThreadPriority(), tpLower);
    EXPECT_TRUE(timer.WindowTimerActive());

    timer.SetThreaded(true);
    EXPECT_FALSE(timer.WindowTimerActive());
    EXPECT_TRUE(timer.ThreadTicking());
    const int before = log.count;
    EXPECT_TRUE(WaitUntil([&] { return log.count >= before + 2; }));
}

// A timer disabled while its worker sleeps out the interval delivers no tick, not even once the interval
// is over. On a busy machine the disabling may come only after the interval; such a try shows nothing and
// is taken again, for as long as a busy machine may need.
TEST(RxtimerTest, DisablingDuringTheSleepDeliversNoTick) {
    constexpr int IntervalMs = 1000;
    bool disabledInTime = false;
    const auto tries = Clock::now() + std::chrono::duration<double>(GenerousSeconds);
    while (!disabledInTime && Clock::now() < tries) {
        TickLog log;
        TRxTimer timer;
        timer.SetSyncEvent(false);
        timer.SetInterval(IntervalMs);
        const auto start = Clock::now();
        timer.SetOnTimer(log.Handler());
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        timer.SetEnabled(false);
        disabledInTime = Clock::now() - start < std::chrono::milliseconds(IntervalMs);
        if (!disabledInTime)
            continue;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(IntervalMs + 400));
        EXPECT_EQ(log.count, 0);
    }
    EXPECT_TRUE(disabledInTime) << "the timer was never disabled within its interval";
}

// A 30 ms tick with a 100 ms interval: ticks begin 130 ms apart, and no tick begins less than a whole
// interval after the previous one ended, even while the main thread is flooded with queued calls.
TEST(RxtimerTest, IntervalCountsFromTheEndOfThePreviousTick) {
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "synchronised" : "on the worker");
        TickLog log;
        TRxTimer timer;
        log.busyMs = 30;
        timer.SetSyncEvent(sync);
        timer.SetInterval(100);
        timer.SetOnTimer(log.Handler());
        QObject flood;
        WaitUntil([&] {
            QMetaObject::invokeMethod(&flood, [] {}, Qt::QueuedConnection);
            return log.count >= 5;
        });
        timer.SetEnabled(false);
        std::lock_guard lock(log.mutex);
        ASSERT_GE(log.starts.size(), 5u);
        for (size_t i = 1; i < log.starts.size(); ++i) {
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(log.starts[i] - log.ends[i - 1]);
            const auto period =
                std::chrono::duration_cast<std::chrono::milliseconds>(log.starts[i] - log.starts[i - 1]);
            EXPECT_GE(gap.count(), 100);
            EXPECT_GE(period.count(), 130);
        }
    }
}

TEST(RxtimerTest, FailuresOfTicksAreReportedAndTickingGoesOn) {
    struct Case {
        bool sync;
        bool abort;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << " abort " << c.abort);
        std::atomic<int> ticks{0};
        std::vector<QString> reports;
        TRxTimer timer;
        bool reportedOnMain = true;
        timer.SetOnException([&](TRxTimer *, const std::exception &error) {
            reportedOnMain = reportedOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
            reports.push_back(QString::fromUtf8(error.what()));
        });
        timer.SetSyncEvent(c.sync);
        timer.SetInterval(20);
        timer.SetOnTimer([&](QObject *) {
            ++ticks;
            if (c.abort)
                throw EAbort();
            throw EConvertError(QStringLiteral("tick failed"));
        });
        EXPECT_TRUE(WaitUntil([&] { return ticks >= 3 && (c.abort || reports.size() >= 2); }));
        timer.SetEnabled(false);
        Serve(50);
        if (c.abort) {
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.front(), QStringLiteral("tick failed"));
            EXPECT_TRUE(reportedOnMain);
        }
    }
}

// The main thread does not serve events while the worker waits to hand a tick over; destroying the timer
// then must neither hang nor let that tick arrive later.
TEST(RxtimerTest, DestructionWhileATickWaitsForTheMainThread) {
    std::atomic<int> ticks{0};
    {
        TRxTimer timer;
        timer.SetInterval(5);
        timer.SetOnTimer([&](QObject *) { ++ticks; });
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    Serve(50);
    EXPECT_EQ(ticks, 0);
}

TEST(RxtimerTest, DestructionWaitsForATickRunningOnTheWorker) {
    std::atomic<int> ticks{0};
    std::atomic<bool> inside{false};
    auto timer = std::make_unique<TRxTimer>();
    timer->SetSyncEvent(false);
    timer->SetInterval(5);
    timer->SetOnTimer([&](QObject *sender) {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        EXPECT_EQ(static_cast<TRxTimer *>(sender)->Interval(), 5u); // the timer still lives
        ++ticks;
        inside = false;
    });
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    timer.reset();
    EXPECT_FALSE(inside);
    const int after = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(ticks, after);
}

TEST(RxtimerTest, ATickMayDestroyItsTimer) {
    auto *timer = new TRxTimer;
    QPointer<TRxTimer> watch(timer);
    timer->SetInterval(10);
    timer->SetOnTimer([](QObject *sender) { delete sender; });
    EXPECT_TRUE(WaitUntil([&] { return watch.isNull(); }));
}

TEST(RxtimerTest, SynchronizeFromAWorkerTickRunsOnTheMainThread) {
    std::atomic<int> onMain{0};
    std::atomic<int> elsewhere{0};
    TRxTimer timer;
    timer.SetSyncEvent(false);
    timer.SetInterval(10);
    timer.SetOnTimer([&](QObject *) {
        timer.Synchronize([&] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++onMain;
            else
                ++elsewhere;
        });
    });
    EXPECT_TRUE(WaitUntil([&] { return onMain >= 2; }));
    timer.SetEnabled(false);
    EXPECT_EQ(elsewhere, 0);
    // Called from the main thread it runs at once.
    int direct = 0;
    timer.Synchronize([&] { ++direct; });
    EXPECT_EQ(direct, 1);
}

} // namespace
