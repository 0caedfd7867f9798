/*
 * One program-wide watch times how long the instrument holds the outgoing remote message, and
 * calls a stored callback once when that time passes RemoteTransmissionLimitMs.
 * WatchRemoteTransmission makes the 200 ms timer on first use, stores the callback and restarts
 * the clock. Each timer tick runs Look, which moves the watch on. EndRemoteTransmissionWatch stops
 * the timer and clears both the clock and the callback.
 */
#include "settings/remote/RemoteTransmissionWatch.h"

#include "link/Dspio9.h"
#include "link/Library.h"
#include "platform/Clock.h"
#include "state/RemoteMessage.h"

#include <QTimer>

#include <optional>

namespace {

constexpr int LookIntervalMs = 200;

struct TWatch {
    // Lives as long as the program: the one watch serves every message.
    QTimer *timer = nullptr;
    std::optional<uint32_t> handedAt; // GetTickCount when the instrument was first seen holding the message
    std::function<void()> unanswered;
};

TWatch &Watch() {
    static TWatch watch;
    return watch;
}

bool InstrumentHoldsMessage() {
    return RemoteMessage.Size > 0 && DspIo && DspIo->MsgOutBusy();
}

void Look() {
    TWatch &w = Watch();
    if (RemoteMessage.Size <= 0) {
        EndRemoteTransmissionWatch();
        return;
    }
    if (!InstrumentHoldsMessage()) {
        w.handedAt.reset();
        return;
    }
    // The first look that sees the message held starts the clock, so the limit counts from up to
    // one interval after the hand-over.
    if (!w.handedAt) {
        w.handedAt = GetTickCount();
        return;
    }
    if (TicksSince(*w.handedAt) < RemoteTransmissionLimitMs)
        return;
    // Taken out before ending, since ending clears it; the callback runs once, and any new watch
    // it starts is left standing.
    const std::function<void()> unanswered = std::move(w.unanswered);
    EndRemoteTransmissionWatch();
    if (unanswered)
        unanswered();
}

} // namespace

void WatchRemoteTransmission(std::function<void()> unanswered) {
    TWatch &w = Watch();
    if (!w.timer) {
        w.timer = new QTimer;
        w.timer->setInterval(LookIntervalMs);
        QObject::connect(w.timer, &QTimer::timeout, w.timer, &Look);
    }
    w.unanswered = std::move(unanswered);
    w.handedAt.reset();
    if (InstrumentHoldsMessage())
        w.handedAt = GetTickCount();
    w.timer->start();
}

void EndRemoteTransmissionWatch() {
    TWatch &w = Watch();
    if (w.timer)
        w.timer->stop();
    w.handedAt.reset();
    w.unanswered = nullptr;
}

bool RemoteTransmissionWatched() {
    const TWatch &w = Watch();
    return w.timer && w.timer->isActive();
}
