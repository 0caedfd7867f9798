#pragma once

#include "engine/catalogue/MaskCodeRange.h"
#include "engine/masks/TMASK.h"

#include <cstdint>

inline constexpr int32_t MaskUpperSide = 0;
inline constexpr int32_t MaskLowerSide = 1;

// The masks in force, read-only: a playback's settings and a peer lay theirs over the user's, so a write goes
// through their owner (storage/SettingsLayer); only the units the layers check lists include the writing side,
// engine/masks/MaskArrayWrite.h. Nothing keeps a mask across a change of them: keep the slot and read again.

// The mask of the slot's side (0 upper, 1 lower), or null for none and for a slot or side out of range.
const TMASK *SlotMask(int32_t slot, int32_t side);

// The slot's side when it exists, has points and is active: the mask in force for the engine and the
// evaluation. Null otherwise, also for a slot or side out of range.
const TMASK *GetActiveMask(int32_t slot, int32_t which);
