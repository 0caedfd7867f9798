/*
 * Keeps the user's averaging interval in a function-local static while a run holds 0 in force, and
 * writes it back on give-back.
 */
#include "state/AveragingIntervalLoan.h"

#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

#include <optional>

namespace {

// The user's interval while a run has lent it.
std::optional<int32_t> &UsersSavedAveraging() {
    static std::optional<int32_t> saved;
    return saved;
}

} // namespace

void LendAveragingInterval() {
    // Only the first lend saves, so a second lend cannot save the run's own 0 as the user's
    // interval.
    if (!UsersSavedAveraging())
        UsersSavedAveraging() = int32_t(DeviceSettings->AveragingInterval);
    WritableDeviceSettings().AveragingInterval = 0;
}

bool GiveBackAveragingInterval() {
    if (!UsersSavedAveraging())
        return false;
    WritableDeviceSettings().AveragingInterval = *UsersSavedAveraging();
    UsersSavedAveraging().reset();
    return true;
}

int32_t UsersAveragingInterval() {
    const int32_t inForce = DeviceSettings->AveragingInterval;
    // Without a loan, the interval in force is the user's.
    return UsersSavedAveraging().value_or(inForce);
}

void EndAveragingIntervalLoan() {
    UsersSavedAveraging().reset();
}
