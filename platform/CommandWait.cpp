/*
 * Keeps a main-thread count of live HeldLinkMessages scopes. While it is above zero, link messages
 * stay held and AfterLinkCommand queues its actions. The outermost scope's end releases the
 * messages and posts the queued actions. ServeWindows and WaitServingWindows each open a scope of
 * their own, so link messages their passes meet wait until they return.
 */
#include "platform/CommandWait.h"

#include "platform/Clock.h"
#include "platform/HeldDeletions.h"
#include "platform/HiddenWindow.h"

#include <QCoreApplication>

#include <utility>
#include <vector>

namespace {

int heldDepth = 0;                               // main thread only
std::vector<std::function<void()>> afterCommand; // main thread only

} // namespace

HeldLinkMessages::HeldLinkMessages() {
    if (InMainThread())
        ++heldDepth;
}

HeldLinkMessages::~HeldLinkMessages() {
    if (!InMainThread())
        return;
    // Inner scopes only decrement; release and posting happen once, when the outermost ends.
    if (--heldDepth != 0)
        return;
    ReleaseHeldLinkMessages();
    std::vector<std::function<void()>> due;
    // Swapped out before posting, so the list is empty again. Each action is posted queued, so it
    // runs after the current event returns, in the order it was queued.
    due.swap(afterCommand);
    for (std::function<void()> &action : due)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

bool LinkMessagesHeld() {
    return heldDepth > 0;
}

void AfterLinkCommand(std::function<void()> action) {
    if (heldDepth > 0)
        afterCommand.push_back(std::move(action));
    else
        action();
}

void ServeWindows() {
    if (!InMainThread())
        return;
    const HeldLinkMessages held;
    // Timers are left for later by name: X11ExcludeTimers is honoured by every Unix event dispatcher.
    ProcessEventsHoldingDeletions(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
}

void WaitServingWindows(std::uint32_t ms) {
    // One scope spans the whole wait, so held messages are released once at the end rather than
    // after each pass.
    const HeldLinkMessages held;
    const std::uint32_t start = GetTickCount();
    while (TicksSince(start) < ms) {
        ServeWindows();
        Sleep(1);
    }
}
