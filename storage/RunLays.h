#pragma once

#include "state/DeviceSettings.h"

#include <functional>

// What a run lays on the user's settings for as long as it runs (a selective scan's tone on the SIN generator) is no
// setting of the user's: every save writes the user's values in its place. The run registers at start how they are
// put back into a record that still holds what it laid; an empty entry is a run not built into this program.
struct TRunLays {
    std::function<void(TDeviceSettings &record)> PutUsersBack;
};
TRunLays &RunLays();
