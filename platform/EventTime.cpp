#include "platform/EventTime.h"

#include <utility>

namespace {

// Each thread does its own events: a worker's stamp is never the main thread's held moment.
thread_local std::optional<TDateTime> eventCame;

} // namespace

TDateTime EventTime() {
    return eventCame ? *eventCame : Now();
}

TEventCame::TEventCame(std::optional<TDateTime> came) : previous_(std::exchange(eventCame, came)) {}

TEventCame::~TEventCame() {
    eventCame = previous_;
}
