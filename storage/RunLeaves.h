#pragma once

#include "state/DeviceSettings.h"
#include "storage/RunLoan.h"

#include <cstddef>

// Whether `run`, laying the field at `offset` of `record` (the record in force as the run left it), leaves it behind
// once it ends: such a field is the run's lasting effect by its own rule, no loan, and no give-back touches it.
bool RunLeaves(LoanRun run, const TDeviceSettings &record, std::size_t offset);
