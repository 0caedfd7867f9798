#pragma once

#include "engine/SstResultItem.h"

#include <cstdint>
#include <span>
#include <vector>

// The holder between the selective mode's result items and their processing: the spectrum bins the
// plan covers, the items of the current measuring point in fixed slots, put into a fixed order when the
// point's group is finished, and the bin of the group's frequency. Main thread only.
class TSST_Param2 {
public:
    TSST_Param2() = default;
    ~TSST_Param2() { Clear(); }
    TSST_Param2(const TSST_Param2 &) = delete;
    TSST_Param2 &operator=(const TSST_Param2 &) = delete;

    void Clear();
    // Rebuilds the bins and the slots for the sub-mode and plan of the settings.
    void BuildBins();
    // Index in Bins of a frequency (kHz): its exact bin, 0 at or below the first bin, the last index at
    // or above the last, -1 between two bins, on an empty list or on bins that are not ascending.
    int32_t FindBin(float frequency) const;
    // Stores an item in the next slot while a run is active; false only for an item without a frequency.
    // When the slots are full the oldest item goes, so that they hold the newest SlotCount items.
    bool StoreItem(const TSstResultItem &item);
    // Orders the slots of a finished group and finds its bin. A group is measured only from one point's
    // own items: fewer than SlotCount, or items whose frequencies are not one point's (SstItemsOfOnePoint)
    // drop it instead, with CurrentBin -1.
    void FinishGroup(int32_t sstNotScan);
    // Items of the current point were lost on their way: the ones stored so far are dropped, and the group
    // that the next closing item ends is measured only when it is whole.
    void DropGroup();

    std::vector<int32_t> Bins; // ascending bin numbers; BinCount entries
    std::vector<double> ReSlots;
    std::vector<double> ImSlots;
    std::vector<uint32_t> FreqSlots;
    int32_t SlotCount = 0;
    int32_t BinCount = 0;
    int32_t LastSlot = -1;  // -1 until a group has been finished, then SlotCount - 1
    int32_t WriteSlot = -1; // slot of the last stored item of the current group
    int32_t Divider = 1;    // bins count in steps of Resolution / Divider
    int32_t CurrentBin = -1;
    double Resolution = 0; // kHz
    // Items that came before the newest SlotCount items of a group: the rest of a point that lost its tail.
    int32_t DroppedItems = 0;
    // Points that were not measured because they lost items: a closing item without a whole point before
    // it, and the items a whole point's own pushed out.
    int32_t DroppedGroups = 0;

private:
    bool overflow_ = false;      // items came before the newest SlotCount of the current group
    bool binsAscending_ = false; // found once per BuildBins: a scan item looks its bin up 16,428 times
    void BuildScanBins();
    void BuildPlanBins(int32_t subMode);
    void AllocateSlots();
    double SlotFrequency(int32_t slot) const;
};

// Whether the frequency codes of a group, in the order they came, are one measuring point's own: the
// instrument measures a point on equal steps around the point's frequency, which its first item carries.
// Items of two points meet that only where the other point's item lies on the same frequency as the one
// it stands in for. A code 0 (no frequency) is no point's.
bool SstItemsOfOnePoint(std::span<const uint32_t> codes);

// An item without a frequency that closes nothing: the mark of items lost between the instrument and the
// holder.
TSstResultItem SstLostItemsMark();
bool IsSstLostItemsMark(const TSstResultItem &item);

// Stores the item and, when it closes a group (or stands alone in the one-slot sub-modes), finishes it; a
// lost-items mark drops the group under way.
void AddSstResult(TSST_Param2 *holder, const TSstResultItem &item);

// The holder of the selective run: created by the run preparation, deleted at the measurement stop;
// null while it does not exist.
extern TSST_Param2 *SstParam;
void DeleteSstParam();
