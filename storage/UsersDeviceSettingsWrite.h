#pragma once

#include "state/DeviceSettings.h"

// The writing side of the user's settings record: the live one while no layer lays it, else the copy the layer
// keeps and puts back at its end. The layers check lists the units that may include this header.
TDeviceSettings &WritableUsersDeviceSettings();
