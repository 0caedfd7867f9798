#include "platform/Clock.h"

#include "platform/HeldDeletions.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

bool InMainThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

class SteadyTicks : public TickSource {
public:
    uint32_t Ticks() override {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void AfterPump() override {}
    void WaitForEvents(uint32_t ms) override;
};

SteadyTicks steadyTicks;
std::atomic<TickSource *> currentSource{&steadyTicks};

// A test clock goes out of force while other threads (a link's) may be inside it. Every call through the
// source in force is counted under the phase it began in. A clock going out of force flips the phase
// twice and each time waits until the calls counted under the phase before have ended, so that it is
// destroyed only once no call that could have found it is still inside it; calls that begin after a flip
// count under the other phase, so a busy link's endless calls never hold the wait up.
std::atomic<unsigned> callPhase{0};
std::atomic<int> callsUnderWay[2] = {0, 0};

template <typename Call> auto ThroughSource(Call call) {
    const unsigned phase = callPhase.load() & 1u;
    callsUnderWay[phase].fetch_add(1);
    const struct Ended {
        unsigned phase;
        ~Ended() { callsUnderWay[phase].fetch_sub(1); }
    } ended{phase};
    return call(*currentSource.load());
}

void WaitForCallsUnderWay() {
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    for (int flip = 0; flip < 2; ++flip) {
        const unsigned before = callPhase.fetch_add(1) & 1u;
        while (callsUnderWay[before].load() != 0)
            std::this_thread::yield();
    }
}

} // namespace

bool RealClockInForce() {
    return currentSource.load() == &steadyTicks;
}

uint32_t GetTickCount() {
    return ThroughSource([](TickSource &source) { return source.Ticks(); });
}

uint32_t TicksSince(uint32_t start) {
    return GetTickCount() - start;
}

uint64_t GetTickCount64() {
    static std::mutex guard;
    static bool started = false;
    static uint32_t lastTicks = 0;
    static uint64_t extended = 0;
    const std::lock_guard<std::mutex> lock(guard);
    const uint32_t now = GetTickCount();
    extended = started ? extended + uint32_t(now - lastTicks) : now;
    started = true;
    lastTicks = now;
    return extended;
}

void Sleep(uint32_t ms) {
    ThroughSource([ms](TickSource &source) { source.Sleep(ms); });
}

namespace {

void ProcessMainThreadEvents(QEventLoop::ProcessEventsFlags flags) {
    ProcessEventsHoldingDeletions(flags);
    ThroughSource([](TickSource &source) { source.AfterPump(); });
}

} // namespace

void PumpMessages() {
    ProcessMainThreadEvents(QEventLoop::AllEvents);
}

void PumpMessagesExceptInput() {
    ProcessMainThreadEvents(QEventLoop::ExcludeUserInputEvents);
}

void WaitForMessagesExceptInput(uint32_t ms) {
    // The main thread handles events in this call, a test's among them, which may end a clock: it is not
    // counted as inside the clock. Clocks are made and ended in the main thread, so it never needs to be.
    if (InMainThread())
        currentSource.load()->WaitForEvents(ms);
    else
        ThroughSource([ms](TickSource &source) { source.WaitForEvents(ms); });
}

void SteadyTicks::WaitForEvents(uint32_t ms) {
    if (!InMainThread()) {
        Sleep(ms);
        return;
    }
    // The timer only wakes the event dispatcher at the deadline when nothing else comes first.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(int(std::min<uint32_t>(ms, uint32_t(std::numeric_limits<int>::max()))));
    ProcessEventsHoldingDeletions(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

void VirtualClock::WaitForEvents(uint32_t ms) {
    ProcessEventsHoldingDeletions(QEventLoop::ExcludeUserInputEvents);
    Advance(ms);
}

VirtualClock::VirtualClock(uint32_t start, uint32_t pumpStep)
    : ticks_(start), pumpStep_(pumpStep), previous_(currentSource.exchange(this)) {}

VirtualClock::VirtualClock(uint32_t start, uint32_t pumpStep, Later)
    : ticks_(start), pumpStep_(pumpStep), previous_(nullptr) {}

void VirtualClock::PutInForce() {
    previous_ = currentSource.exchange(this);
}

VirtualClock::~VirtualClock() {
    Retire();
}

void VirtualClock::Retire() {
    if (!previous_)
        return;
    currentSource.store(previous_);
    previous_ = nullptr;
    WaitForCallsUnderWay();
}
