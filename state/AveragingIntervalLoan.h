#pragma once

#include <cstdint>

// A master run measures without averaging: it lends the averaging interval for its own time (0 in force)
// and gives the user's interval back however it ends. While lent, the user's interval is read through
// UsersAveragingInterval, so that a configuration saved during the run holds the user's interval, not the
// run's 0. Only one master runs at a time, so there is one loan.

// Puts 0 in force and keeps the user's interval; lent already, the interval kept first stays the user's.
void LendAveragingInterval();
// Puts the user's interval back in force; false (nothing done) when it is not lent.
bool GiveBackAveragingInterval();
int32_t UsersAveragingInterval();
// The user has set the interval (by hand or by loading a configuration): that setting is theirs, and no
// later give-back changes it.
void EndAveragingIntervalLoan();
