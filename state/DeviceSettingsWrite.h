#pragma once

#include "state/DeviceSettings.h"

// The writing side of the settings record in force. A playback with its recording's settings and a peer that
// holds this analyser lay their record over the user's, so a user's field is written through the owner
// (storage/SettingsLayer) or by a unit whose rule the layers check names; the run's own state (its modes,
// the link's and the generators' states) is written by the units that run it. The check lists every unit that
// may include this header.

// The record in force, to write.
TDeviceSettings &WritableDeviceSettings();
