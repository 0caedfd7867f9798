/*
 * Owns every mask in two arrays indexed by slot and side, and serves MaskArray entries through one
 * range check: SlotMask is WritableSlotMask made const, and GetActiveMask narrows that to masks in
 * force.
 */
#include "engine/masks/MaskArrayWrite.h"

std::unique_ptr<TMASK> MaskArray[MaskSlotCount][2];
std::unique_ptr<TMASK> PendingMaskArray[MaskSlotCount][2];

TMASK *WritableSlotMask(int32_t slot, int32_t side) {
    if (slot < 0 || slot >= MaskSlotCount || side < 0 || side > 1)
        return nullptr;
    return MaskArray[slot][side].get();
}

const TMASK *SlotMask(int32_t slot, int32_t side) {
    return WritableSlotMask(slot, side);
}

void FreeAllMasks() {
    for (int32_t slot = 0; slot < MaskSlotCount; ++slot)
        for (int32_t side = 0; side < 2; ++side) {
            MaskArray[slot][side].reset();
            PendingMaskArray[slot][side].reset();
        }
}

const TMASK *GetActiveMask(int32_t slot, int32_t which) {
    const TMASK *mask = SlotMask(slot, which);
    // An empty mask counts as none even when Active is set.
    return mask && mask->Count() > 0 && mask->Active ? mask : nullptr;
}
