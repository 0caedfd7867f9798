#pragma once

#include <cstdint>
#include <functional>

// How long this side waits for its instrument to report the end of a transmission; only the end unlocks the
// settings, and one that has not come by then will not come (the line or the instrument is gone). What
// the program awaits across the line (the break at a Stop, a configuration load or a parameter change, the
// peer's results) is waited for at most 45 s, each wait holding a transmission; the limit leaves within
// those 45 s the 5 s that taking the message back may wait for the link, so that such a wait ends by the
// failed transmission, told, rather than by its own time with the transmission still shown under way.
inline constexpr uint32_t RemoteTransmissionLimitMs = 40000;

// Watches the message in the outgoing buffer: from the moment the instrument has it (its outgoing message
// busy) the limit runs on the program's clock, looked at a few times a second; when it passes before the
// end was reported, `unanswered` runs once. A message still waiting for SendCommand is not timed. Called
// for every message put into the outgoing buffer; the watch ends by itself once the buffer is empty.
void WatchRemoteTransmission(std::function<void()> unanswered);
// The end was reported, or the message dropped.
void EndRemoteTransmissionWatch();
// Whether a message is being watched (for tests).
bool RemoteTransmissionWatched();
