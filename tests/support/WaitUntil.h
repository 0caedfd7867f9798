#pragma once

#include "platform/Clock.h"
#include "platform/HeldDeletions.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

// The bound for a condition that a quiet machine meets within a second or two. Tests run on busy
// machines, so a test waits for what it checks up to this bound, never for a fixed time.
inline constexpr double GenerousSeconds = 60;

// How long a wait on the real clock sleeps at most before it looks again at a condition that no event
// announces (what another thread or process changed).
inline constexpr int WaitLookMs = 5;

// One turn of a test's wait on the main thread: the events there handled by `handle` (given the flags to
// handle them with) and, while they are none, a sleep until the next one comes or WaitLookMs pass. A wait
// that spun instead kept a core busy for its whole length, a core the code it waits for (another thread,
// another process, the next test) needed. Elsewhere than in the main thread there are no events of its own:
// it only sleeps a moment.
template <typename Handle> void WaitTurn(Handle handle) {
    if (!InMainThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    QTimer look;
    look.setSingleShot(true);
    look.start(WaitLookMs);
    handle(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Serves the main thread's events until done() holds; false once `seconds` of real time have passed.
inline bool WaitUntil(const std::function<bool()> &done, double seconds = GenerousSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        WaitTurn([](QEventLoop::ProcessEventsFlags flags) { QCoreApplication::processEvents(flags); });
    }
    return true;
}

// PumpMessages for a test's wait for what the program does in its own time (a measurement's blocks): on the
// real clock one turn of the wait, the events handled as PumpMessages handles them; on a test clock a pump as
// it is, since each pump moves that clock on.
inline void PumpWaiting() {
    if (!RealClockInForce()) {
        PumpMessages();
        return;
    }
    WaitTurn([](QEventLoop::ProcessEventsFlags flags) { ProcessEventsHoldingDeletions(flags); });
}
