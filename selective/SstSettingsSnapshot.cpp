/*
 * Records the settings a selective calibration was made under and compares the current settings
 * against that record, to tell which calibration or line measurement a run would repeat.
 * SnapshotMirvakSettings is called when a calibration becomes valid. MirvakChanges sorts the
 * differences into common settings, the AFC calibration value and the load, plus the sub-mode
 * whose own result still holds. The two public functions read that grouping, one with a priority
 * and one per code.
 */
#include "selective/SstSettingsSnapshot.h"

#include "selective/MirvakWork.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <cstring>

TMirvakSnapshot MirvakSnapshot;

namespace {

bool PlanDiffers(const MirvakBlock &m) {
    const TMirvakSnapshot &z = MirvakSnapshot;
    // With flag bit 1 the plan is a range, compared by count, start and step; otherwise the set
    // rows are compared entry by entry.
    if (m.Flags & 1)
        return m.RangeN != z.RangeN || m.RangeStart != z.RangeStart || m.RangeStep != z.RangeStep;
    const int32_t n = SetRowCount(m);
    if (n != z.SetCount)
        return true;
    for (int32_t i = 0; i < n; ++i)
        if (m.Set[i].Value != z.Set[i].Value || m.Set[i].Checked != z.Set[i].Checked)
            return true;
    return false;
}

} // namespace

void SnapshotMirvakSettings() {
    const TDeviceSettings &s = *DeviceSettings;
    const MirvakBlock &m = s.Mirvak;
    TMirvakSnapshot &z = MirvakSnapshot;
    z.SampleRate = s.SampleRate;
    z.GenRef = s.GenRef;
    z.SinLevel = m.SinLevel;
    z.GenImpedance = s.GenImpedance;
    z.Flags = m.Flags;
    z.AfcCalDb = m.AfcCalDb;
    z.LoadOhm = m.LoadOhm;
    z.SetCount = SetRowCount(m);
    // Only the first SetCount rows are copied; rows past that keep older values, and PlanDiffers
    // never reads them.
    std::copy_n(m.Set, z.SetCount, z.Set);
    z.RangeN = m.RangeN;
    z.RangeStart = m.RangeStart;
    z.RangeStep = m.RangeStep;
    z.B = m.B;
    z.MaxLevelIndex = s.MaxLevelIndex;
}

namespace {

// What the current settings differ in from the snapshot, and the calibration of the chosen sub-mode that a
// run would make again.
struct TMirvakChanges {
    bool Common = false; // settings every calibration depends on
    bool AfcCal = false;
    bool Load = false;
    int32_t Repeat = 0;
};

TMirvakChanges MirvakChanges() {
    const TDeviceSettings &s = *DeviceSettings;
    const MirvakBlock &m = s.Mirvak;
    const TMirvakSnapshot &z = MirvakSnapshot;
    TMirvakChanges changes;
    changes.Common = s.SampleRate != z.SampleRate || s.GenRef != z.GenRef || m.SinLevel != z.SinLevel ||
                     s.GenImpedance != z.GenImpedance || m.Flags != z.Flags || PlanDiffers(m) || m.B != z.B ||
                     int32_t(s.MaxLevelIndex) != z.MaxLevelIndex;
    changes.AfcCal = m.AfcCalDb != z.AfcCalDb;
    changes.Load = m.LoadOhm != z.LoadOhm;
    // From run state 3 on, no sub-mode repeat is reported, only setting changes.
    if (m.RunState >= 3)
        return changes;
    struct TRepeat {
        int32_t SubMode;
        const int32_t *Flag;
        int32_t Code;
    };
    const TRepeat repeats[] = {{4, &MirvakCalOpenValid, 3}, {5, &MirvakCalShortValid, 4}, {6, &MirvakCalLoadValid, 5},
                               {7, &MirvakZOpenValid, 6},   {8, &MirvakZShortValid, 7},   {-1, &MirvakCalAfcValid, 2}};
    // The sub-modes are distinct, so at most one entry matches, and it needs its validity flag at
    // exactly 1.
    for (const TRepeat &r : repeats)
        if (m.SubMode == r.SubMode && *r.Flag == 1)
            changes.Repeat = r.Code;
    return changes;
}

} // namespace

int32_t MirvakSettingsChanged() {
    const TMirvakChanges changes = MirvakChanges();
    // The order sets the priority: a common change returns 1 and hides the AFC, load and repeat
    // codes.
    if (changes.Common)
        return 1;
    if (changes.AfcCal)
        return 2;
    if (changes.Load)
        return 5;
    return changes.Repeat;
}

bool MirvakCalibrationAsked(int32_t code) {
    const TMirvakChanges changes = MirvakChanges();
    return changes.Common || (code == 2 && changes.AfcCal) || (code == 5 && changes.Load) || changes.Repeat == code;
}
