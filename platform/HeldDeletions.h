#pragma once

#include "platform/EventTime.h"

#include <QEventLoop>

// A wait or a question of ours handles events inside a handler whose object is still on the stack. A window
// closed meanwhile (WA_DeleteOnClose) or any other deleteLater that falls due there would free that object
// under its own handler: Qt delivers a deferred deletion posted by an event of the nested pass in the next
// nested pass. While one of these lives, such deletions are held; the outermost one hands each object that
// still exists back to deleteLater, so it goes once control is back in the event loop that ran the handler.
// The events handled meanwhile came now, whenever the handler's own event came (EventTime).
class HeldDeletions {
public:
    HeldDeletions();
    ~HeldDeletions();
    HeldDeletions(const HeldDeletions &) = delete;
    HeldDeletions &operator=(const HeldDeletions &) = delete;

private:
    TEventCame comingNow_{std::nullopt};
};

// The main thread's pending events handled, deferred deletions held: every pass of ours over the events
// inside a handler goes through here.
void ProcessEventsHoldingDeletions(QEventLoop::ProcessEventsFlags flags);
