/*
 * Judges each point of a slot's curve against the slot's masks and stores the verdicts in that
 * slot's PointVerdicts array, doing nothing for a slot without one; the selective slots store
 * their verdicts packed, one entry per non-gap point.
 */
#include "engine/evaluation/CurveMarking.h"

#include "engine/evaluation/PointVerdicts.h"
#include "engine/masks/MaskArray.h"
#include "engine/masks/MaskCheck.h"
#include "platform/NoValue.h"
#include "state/DeviceSettings.h"

namespace {

bool SelectiveCurve(int32_t slot) {
    return slot >= 25 && slot <= 41;
}

} // namespace

float CurveGapValue(int32_t slot) {
    return slot == 25 || slot == 26 ? -300.0f : NoValue;
}

bool JudgedInBandOnly(int32_t slot) {
    // Slots 0, 3, 4, 20, 21 and the selective range are judged over their whole curve; every other
    // slot only between BandF0 and BandF1.
    return !(slot == 0 || slot == 3 || slot == 4 || slot == 20 || slot == 21 || SelectiveCurve(slot));
}

void MarkCurvePoints(const float *x, const float *y, int32_t n, int32_t slot) {
    if (slot < 0 || slot >= MaskSlotCount || !PointVerdicts[slot] || !x || !y)
        return;
    uint8_t *verdicts = PointVerdicts[slot].get();
    const int32_t size = PointVerdictSize(slot);
    for (const int32_t side : {MaskUpperSide, MaskLowerSide})
        if (const TMASK *mask = SlotMask(slot, side); mask && mask->Active)
            mask->Passed = 3;
    const float gap = CurveGapValue(slot);
    const bool packed = SelectiveCurve(slot);
    const bool bandOnly = JudgedInBandOnly(slot);
    const float f0 = DeviceSettings->BandF0;
    const float f1 = DeviceSettings->BandF1;
    int32_t c = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (y[i] == gap) {
            if (i < size)
                verdicts[i] = PointWithinMasks;
            continue;
        }
        // Packed slots index by the count of non-gap points seen so far rather than by the point's
        // position.
        const int32_t index = packed ? c : i;
        const bool outsideBand = bandOnly && (x[i] < f0 || x[i] > f1);
        const uint8_t verdict = outsideBand ? PointWithinMasks : CheckPointAgainstMasks(slot, y[i], x[i]);
        // Indices past the slot's array size are dropped rather than written.
        if (index < size)
            verdicts[index] = verdict;
        ++c;
    }
}
