#pragma once

#include "state/DeviceSettings.h"

// Which record is in force. The program keeps one for its whole life; a test or a benchmark puts a record of its
// own in its place and puts the program's back. No other unit of the program includes this (the layers check
// fails on one that does).
TDeviceSettings *&DeviceSettingsInForce();
