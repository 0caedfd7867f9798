/*
 * Keeps one process-wide pair of master timers, and wraps each timer call so that a timer that was
 * never registered (null) is skipped.
 */
#include "settings/masters/MasterTimers.h"

#include "platform/RunTimer.h"
#include "settings/masters/MasterTiming.h"

#include <algorithm>

TMasterTimers &MasterTimers() {
    static TMasterTimers timers;
    return timers;
}

bool MasterTimerActive(const TRunTimer *timer) {
    return timer && timer->isActive();
}

// An interval at or below 0 is raised to MinTimerIntervalMs; for example, 0 becomes 1 ms.
void SetMasterTimerInterval(TRunTimer *timer, int interval) {
    if (timer)
        timer->setInterval(std::max<int>(interval, int(MinTimerIntervalMs)));
}

void StartMasterTimer(TRunTimer *timer) {
    if (timer)
        timer->start();
}

void StopMasterTimer(TRunTimer *timer) {
    if (timer)
        timer->stop();
}

void StopMasterTimers() {
    StopMasterTimer(MasterTimers().Timer_G9master);
    StopMasterTimer(MasterTimers().Timer_M9master);
}
