#pragma once

#include "platform/DateTime.h"

#include <optional>

// The moment what the program does now came: the present moment (Now), or, while it does what an event brought
// that had to wait for the user's answer (ModalQuestion's AfterQuestions), the moment that event came. What is
// stamped for the user as it comes (a peer's message in its window, a line of the batch log) takes this, so that
// what came under a question keeps the time it came.
TDateTime EventTime();

// Held while what came at `came` is done; without a moment, what is done came now (the events a pass of ours
// handles inside it). Nested holds give back the moment they found.
class TEventCame {
public:
    explicit TEventCame(std::optional<TDateTime> came);
    ~TEventCame();
    TEventCame(const TEventCame &) = delete;
    TEventCame &operator=(const TEventCame &) = delete;

private:
    std::optional<TDateTime> previous_;
};
