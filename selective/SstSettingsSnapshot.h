#pragma once

#include "state/MirvakBlock.h"

#include <cstdint>

// The settings a selective calibration was made under, as MirvakSettingsChanged compares them.
struct TMirvakSnapshot {
    float SampleRate = 0;
    float GenRef = 0;
    float SinLevel = 0;
    float GenImpedance = 0;
    uint8_t Flags = 0;
    float AfcCalDb = 0;
    float LoadOhm = 0;
    int32_t SetCount = 0;
    SetEntry Set[MirvakSetCapacity] = {};
    int32_t RangeN = 0;
    float RangeStart = 0;
    float RangeStep = 0;
    float B = 0;
    int32_t MaxLevelIndex = 0;
};
// The snapshot in force, which a playback's own calibrations replace while it plays.
extern TMirvakSnapshot MirvakSnapshot;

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
