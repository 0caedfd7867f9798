#pragma once

// A run's timed steps under a question, on the virtual clock: the run goes on in slices of the clock, its timers fire
// as Qt would fire them (each after its interval from its last start, which a new interval or a start shows), what
// else steps it (a main window's tick, a frame) runs every slice, and each step it takes is noted with its time. The
// user is asked for a while between two steps and answers; the steps must keep their pace across the question.

#include "platform/Clock.h"
#include "platform/ModalQuestion.h"

#include <QMetaObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

// How long the user is asked, in the run's intervals.
struct QuestionSpan {
    const char *name;
    double intervals;
};

// Shorter than one interval, about one, and several.
inline constexpr QuestionSpan QuestionSpans[] = {{"Short", 0.4}, {"AboutOne", 1.0}, {"Several", 3.6}};

inline std::ostream &operator<<(std::ostream &out, const QuestionSpan &span) {
    return out << span.name;
}

class HeldRun {
public:
    // `steps` counts the steps the run has taken; `timers` are the run's timers (a QTimer, or an object whose own
    // timer is a QTimer child of it).
    HeldRun(VirtualClock &clock, std::function<int()> steps, std::vector<QObject *> timers = {},
            std::function<void()> tick = {}, uint32_t slice = 10)
        : clock_(clock), steps_(std::move(steps)), tick_(std::move(tick)), slice_(slice) {
        for (QObject *timer : timers) {
            auto *qt = qobject_cast<QTimer *>(timer);
            timers_.push_back({qt ? qt : timer->findChild<QTimer *>()});
        }
        Observe();
        counted_ = steps_();
    }

    // The run goes on for `ms`.
    void For(uint32_t ms) {
        for (uint32_t passed = 0; passed < ms; passed += slice_)
            Slice();
    }
    // The run goes on until it has taken `count` more steps (at most `limit` ms).
    void ForSteps(int count, uint32_t limit) {
        const std::size_t until = times.size() + std::size_t(count);
        for (uint32_t passed = 0; times.size() < until && passed < limit; passed += slice_)
            Slice();
    }
    // The user is asked for `ms` and answers.
    void Ask(uint32_t ms) {
        askedAt = clock_.Ticks();
        {
            const TModalQuestion asking;
            For(ms);
        }
        answeredAt = clock_.Ticks();
    }

    // The time of each step the run took, one entry a step.
    std::vector<uint32_t> times;
    uint32_t askedAt = 0;
    uint32_t answeredAt = 0;

    // A question asked `into` after the last step, held for `span` intervals: no step under it, the first after it
    // once the rest of its interval has passed, then one an interval, `after` of them, none skipped.
    void ExpectHeldAtItsPace(uint32_t interval, uint32_t into, const QuestionSpan &span, int after = 3) {
        ASSERT_FALSE(times.empty()) << "the run took a step before the question";
        const uint32_t last = times.back();
        For(into - (clock_.Ticks() - last));
        Ask(uint32_t(span.intervals * interval));
        ForSteps(after, (after + 2) * interval);
        std::vector<uint32_t> since;
        for (uint32_t t : times)
            if (int32_t(t - last) > 0)
                since.push_back(t);
        ASSERT_GE(since.size(), std::size_t(after)) << "the run goes on after the answer";
        for (uint32_t t : since)
            EXPECT_FALSE(int32_t(t - askedAt) > 0 && int32_t(t - answeredAt) <= 0) << "a step under the question";
        const int64_t rest = int64_t(last) + interval - askedAt;
        const int64_t first = int64_t(since[0] - answeredAt);
        EXPECT_GE(first, rest - int64_t(slice_)) << "the first step after the answer comes after the rest of its interval";
        EXPECT_LE(first, rest + 2 * int64_t(slice_)) << "and no later";
        for (std::size_t i = 1; i < since.size(); ++i)
            EXPECT_GE(int64_t(since[i] - since[i - 1]), int64_t(interval) - int64_t(slice_))
                << "step " << i << " after the answer came sooner than its interval";
    }

private:
    struct Timer {
        QTimer *timer;
        bool active = false;
        int interval = -1;
        uint32_t startedAt = 0;
    };

    void Observe() {
        for (Timer &t : timers_) {
            if (!t.timer)
                continue;
            if (t.timer->isActive() != t.active || t.timer->interval() != t.interval) {
                t.active = t.timer->isActive();
                t.interval = t.timer->interval();
                t.startedAt = clock_.Ticks();
            }
        }
    }
    void Note() {
        Observe();
        for (int now = steps_(); counted_ < now; ++counted_)
            times.push_back(clock_.Ticks());
    }
    void Slice() {
        clock_.Advance(slice_);
        for (Timer &t : timers_) {
            if (!t.timer || !t.active || clock_.Ticks() - t.startedAt < uint32_t(t.interval))
                continue;
            t.startedAt = clock_.Ticks();
            QMetaObject::invokeMethod(t.timer, "timeout");
            Note();
        }
        if (tick_)
            tick_();
        Note();
    }

    VirtualClock &clock_;
    std::function<int()> steps_;
    std::function<void()> tick_;
    uint32_t slice_;
    std::vector<Timer> timers_;
    int counted_ = 0;
};
