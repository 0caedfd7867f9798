#pragma once

#include <functional>

// The selective work in force, whole: the six calibration flags with the leads' values and the calibration
// arrays, the settings the calibrations were made under, the work record's curves, the result holder with its
// frequency grid and band, the pass under way and what it told, the AFC's kept reference and the selection
// frequency. A playback puts the recording's in force (its restart and its records), and the user's live
// calibration must find its own again once the playback ends: this sets the work in force aside and returns how to
// put it back. The holder goes aside with it, so that the playback measures into a holder of its own.
std::function<void()> SetAsideMirvakWork();
