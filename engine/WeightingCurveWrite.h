#pragma once

#include <cstdint>

// The writing side of the weighting characteristic. A playback's settings and a peer lay theirs over the user's,
// so a write goes through its owner (storage/SettingsLayer), which decides by its rule whose it is; the layers
// check lists the few units that may include this header.

// Replaces the weighting characteristic by count points (none when count < 1). Points of equal frequency
// keep their order in the ascending copy. False, with no characteristic left, when memory ran out.
bool SetWeightingCurve(int32_t count, const float *frequencies, const float *attenuations);
