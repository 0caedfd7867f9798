#pragma once

#include "storage/RunLoan.h"

// A run ended by whatever road: what it laid on what is in force goes back (storage/RunLoan), the instrument plays
// the generator the user's record names again (not while the measurement is being ended, which blocks every
// generator), and the settings window shows it.
void EndRunLoan(LoanRun run);
