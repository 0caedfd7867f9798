#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

// The bound for a condition that a quiet machine meets within a second or two. Tests run on busy
// machines, so a test waits for what it checks up to this bound, never for a fixed time.
inline constexpr double GenerousSeconds = 60;

// Serves the main thread's events until done() holds; false once `seconds` of real time have passed.
inline bool WaitUntil(const std::function<bool()> &done, double seconds = GenerousSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return true;
}
