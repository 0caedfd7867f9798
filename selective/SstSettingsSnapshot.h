#pragma once

#include <cstdint>

// The settings a selective calibration was made under, taken when it became valid.
void SnapshotMirvakSettings();

// What the current settings ask to repeat, compared with the snapshot (floats compared exactly):
// 0 nothing; 1 settings every calibration depends on changed; 2 the AFC calibration; 3 the open-leads
// calibration; 4 the shorted-leads calibration; 5 the known-load calibration; 6 the open-line
// measurement; 7 the shorted-line measurement.
int32_t MirvakSettingsChanged();
// Whether the current settings ask to repeat the calibration or line measurement of `code` (2 to 7, as
// above): the settings every one depends on, its own settings, or its sub-mode chosen while it holds. Unlike
// the single code above, a change of another one's settings hides nothing.
bool MirvakCalibrationAsked(int32_t code);
