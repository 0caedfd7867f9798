/*
 * Keeps the impedance runs' clipping and overload flags and the overload text, and turns the
 * selective block's sub-mode, run state and the two calibration validity flags into the status
 * bar's calibration state number.
 */
#include "selective/MirvakImpedanceState.h"

#include "selective/MirvakWork.h"
#include "selective/SstSettingsSnapshot.h"
#include "state/DeviceSettings.h"

bool MirvakItemClipped = false;
bool MirvakPassClipped = false;
bool MirvakOverload = false;

QString InputOverloadText() {
    return QStringLiteral("Перегрузка измерительного входа по уровню");
}

namespace {

// The impedance sub-modes, the open- and the shorted-ends calibrations among them.
enum : int32_t { FirstImpedanceSubMode = 3, OpenEndsSubMode = 4, ShortedEndsSubMode = 5, LastImpedanceSubMode = 8 };

} // namespace

int16_t MirvakImpedanceCalState() {
    const MirvakBlock &m = DeviceSettings->Mirvak;
    if (m.SubMode < FirstImpedanceSubMode || m.SubMode > LastImpedanceSubMode)
        return -2;
    const bool running = m.RunState == 1 || m.RunState == 2;
    if (running && m.SubMode == OpenEndsSubMode)
        return 2;
    if (running && m.SubMode == ShortedEndsSubMode)
        return 4;
    // When MirvakSettingsChanged reports 1, both calibrations count as not taken, so the state
    // falls to 1 even with both valid flags set.
    const bool kept = MirvakSettingsChanged() != 1;
    const bool open = kept && MirvakCalOpenValid == 1;
    const bool shorted = kept && MirvakCalShortValid == 1;
    if (open && shorted)
        return 0;
    if (open)
        return 3;
    return shorted ? 5 : 1;
}
