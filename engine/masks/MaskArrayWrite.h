#pragma once

#include "engine/masks/MaskArray.h"

#include <memory>

// The writing side of the masks. A playback's settings and a peer lay their masks over the user's, so a write goes
// through their owner (storage/SettingsLayer), which decides by its rule whose it is; the layers check lists the
// few units that may include this header.

// The masks of every mask slot, [slot][side]; an empty entry means no mask. The arrays own their masks,
// so replacing an entry frees the old one.
extern std::unique_ptr<TMASK> MaskArray[MaskSlotCount][2];
// Masks from a configuration or from the remote analyser, waiting to be swapped into MaskArray.
extern std::unique_ptr<TMASK> PendingMaskArray[MaskSlotCount][2];

// MaskArray[slot][side] to write, or null for none and for a slot or side out of range.
TMASK *WritableSlotMask(int32_t slot, int32_t side);

// Frees the masks of both arrays (program close).
void FreeAllMasks();
