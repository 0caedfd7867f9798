#include "platform/Clock.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Counts the events delivered to it, so that a test can see whether pumping reached them.
class EventCounter : public QObject {
public:
    int delivered = 0;
    bool event(QEvent *event) override {
        if (event->type() == QEvent::User) {
            ++delivered;
            return true;
        }
        return QObject::event(event);
    }
};

// The loop the program's bounded waits are written as; returns the number of pumps it took.
int WaitPumping(uint32_t bound) {
    const uint32_t start = GetTickCount();
    int pumps = 0;
    while (TicksSince(start) < bound) {
        PumpMessages();
        ++pumps;
    }
    return pumps;
}

TEST(Clock, ABoundedWaitAcrossTheWrapRunsInVirtualTimeAndServesEvents) {
    struct Case {
        uint32_t start;
        uint32_t bound;
        uint32_t step;
    };
    const Case cases[] = {
        {0xFFFFFFFFu - 4095, 5000, 10}, // wraps 4096 ms into the wait
        {0xFFFFFFFFu - 9, 45000, 50},   // wraps at once
        {1000, 45000, 45},
    };
    for (const Case &c : cases) {
        VirtualClock clock(c.start, c.step);
        EventCounter counter;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        EXPECT_EQ(WaitPumping(c.bound), int(c.bound / c.step)) << c.start;
        EXPECT_EQ(GetTickCount(), uint32_t(c.start + c.bound)) << c.start;
        EXPECT_EQ(counter.delivered, 1) << "pumping must deliver the main thread's events";
    }
}

TEST(Clock, SleepAndAdvanceMoveTheVirtualClockAndItIsRestoredWhenItEnds) {
    VirtualClock outer(100);
    {
        VirtualClock inner(0xFFFFFFF0u);
        Sleep(0x20);
        EXPECT_EQ(GetTickCount(), 0x10u);
        inner.Advance(5);
        EXPECT_EQ(TicksSince(0xFFFFFFF0u), 0x25u);
    }
    EXPECT_EQ(GetTickCount(), 100u);
    outer.SetPumpStep(7);
    PumpMessages();
    EXPECT_EQ(GetTickCount(), 107u);
}

// A clock that ends while another thread (a link's) is inside it: it stays until that call has left it,
// while calls that begin meanwhile go to the clock put back.
TEST(Clock, AClockEndsOnlyOnceNoOtherThreadIsInsideIt) {
    // Its sleep holds the thread inside until released, and then uses the clock's own member.
    class HoldingClock final : public VirtualClock {
    public:
        HoldingClock() : VirtualClock(0, 1, Later::InForce) { PutInForce(); }
        ~HoldingClock() override { Retire(); }
        void Sleep(uint32_t ms) override {
            inside = true;
            while (!released)
                std::this_thread::yield();
            slept += ms;
        }
        std::atomic<bool> inside{false}, released{false};
        std::atomic<uint32_t> slept{0};
    };
    VirtualClock outer(500);
    auto holding = std::make_unique<HoldingClock>();
    HoldingClock *clock = holding.get();
    std::thread worker([] { Sleep(7); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!clock->inside && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(clock->inside);

    std::atomic<bool> ended{false};
    std::atomic<uint32_t> seenMeanwhile{0};
    std::thread ender([&] {
        holding.reset();
        ended = true;
    });
    // Once the holding clock is out of force, new calls find the outer clock, and the end still waits.
    while (GetTickCount() != 500u && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    seenMeanwhile = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ended) << "the clock ended while a thread was inside it";
    clock->released = true;
    worker.join();
    ender.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(seenMeanwhile, 500u);
}

// A derived clock goes in force only once it is whole: a thread sleeping through the clock in force
// meanwhile never calls into one still being built (it would reach the base clock's Sleep, which moves
// the clock, where the derived one's does not). Under the thread sanitizer the half-built clock is a race.
TEST(Clock, AThreadNeverCallsIntoADerivedClockStillBeingBuilt) {
    class StandingClock final : public VirtualClock {
    public:
        StandingClock() : VirtualClock(1000, 0, Later::InForce) { PutInForce(); }
        ~StandingClock() override { Retire(); }
        void Sleep(uint32_t) override {}
    };
    VirtualClock outer(0, 0);
    std::atomic<bool> stop{false};
    std::thread sleeper([&stop] {
        while (!stop)
            Sleep(1);
    });
    int moved = 0;
    for (int built = 0; built < 500; ++built) {
        const StandingClock clock;
        moved += GetTickCount() != 1000u;
    }
    stop = true;
    sleeper.join();
    EXPECT_EQ(moved, 0);
}

// Read against the standard library's steady clock around it, so that however long the machine takes the
// two clocks agree on the milliseconds that passed.
TEST(Clock, TheRealClockCountsMilliseconds) {
    using Ms = std::chrono::milliseconds;
    const auto outerStart = std::chrono::steady_clock::now();
    const uint32_t start = GetTickCount();
    const auto innerStart = std::chrono::steady_clock::now();
    Sleep(30);
    const auto innerEnd = std::chrono::steady_clock::now();
    const uint32_t elapsed = TicksSince(start);
    const auto outerEnd = std::chrono::steady_clock::now();
    EXPECT_GE(elapsed, 30u);
    // One millisecond either way for the readings' rounding to whole milliseconds.
    EXPECT_GE(elapsed + 1, uint32_t(std::chrono::duration_cast<Ms>(innerEnd - innerStart).count()));
    EXPECT_LE(elapsed, uint32_t(std::chrono::duration_cast<Ms>(outerEnd - outerStart).count()) + 1);
}

TEST(Clock, PumpingInAWorkerThreadLeavesTheMainThreadsEventsAlone) {
    EventCounter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    std::thread([] { PumpMessages(); }).join();
    EXPECT_EQ(counter.delivered, 0);
    PumpMessages();
    EXPECT_EQ(counter.delivered, 1);
}

} // namespace
