#pragma once

class TRunTimer;

// The main window's master timers, registered by it when it creates them: Timer_G9master steps the
// generator, Timer_M9master the meter, both for whichever master runs. Null while not registered (tests
// of the runs alone, the program before its main window exists); a run then takes its steps only by the
// Next button. Their intervals are run time: a question holds the steps, which go on after it at their pace.
struct TMasterTimers {
    TRunTimer *Timer_G9master = nullptr;
    TRunTimer *Timer_M9master = nullptr;
};

TMasterTimers &MasterTimers();

bool MasterTimerActive(const TRunTimer *timer);
// Sets the interval, which restarts a running timer; never below 1 ms.
void SetMasterTimerInterval(TRunTimer *timer, int interval);
void StartMasterTimer(TRunTimer *timer);
void StopMasterTimer(TRunTimer *timer);
void StopMasterTimers();
