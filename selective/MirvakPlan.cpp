/*
 * Turns the selective settings into the run-order plan the instrument measures. MirvakPlanPointAt
 * walks either an evenly stepped range (RangeStart plus index times RangeStep) or the checked
 * preset rows, from the end when reversed. BuildMirvakPlan turns those points into phase words in
 * MirvakPlanSteps. A scan keeps only its two widened ends. StartMirvakTone puts the generator on
 * the first measured point and keeps that point in MirvakToneIndex and MirvakToneFreq.
 */
#include "selective/MirvakPlan.h"

#include "selective/MirvakRun.h"

#include "engine/SstParam2.h"
#include "link/Library.h"
#include "link/LibraryPackets.h"
#include "settings/GeneratorCommands.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/MirvakGrid.h"
#include "storage/RunLoan.h"

#include <algorithm>
#include <cmath>

int32_t MirvakToneIndex = -1;
float MirvakToneFreq = 0;

namespace {

// Example: Fc1 = 100, B = 0.5 gives a first word at 92 kHz, unless that lies below
// MirvakLowestFreq.
constexpr double PlanBandMargin = 16.0; // scan ends are widened by this many bands

// A stored range count from a damaged file could address past the plan words.
int RangeCount(const MirvakBlock &m) {
    // A stored count of 0 still yields one plan index.
    return std::clamp(int(m.RangeN), 1, MirvakSetCapacity);
}

bool Reverse(const MirvakBlock &m) {
    return m.Flags & 2;
}

bool RangePlan(const MirvakBlock &m) {
    return m.Flags & 1;
}

std::uint32_t PlanWord(double frequency) {
    return PhaseStepOf(frequency, DeviceSettings->SampleRate);
}

} // namespace

double SnapMirvakFreq(double v) {
    if (!(MirvakQuantum > 0))
        return v;
    return std::trunc(v / MirvakQuantum + 0.5) * MirvakQuantum;
}

int MirvakPlanIndexCount(const MirvakBlock &m) {
    return RangePlan(m) ? RangeCount(m) : SetRowCount(m);
}

bool MirvakPlanPointAt(const MirvakBlock &m, int index, double &frequency) {
    const int count = MirvakPlanIndexCount(m);
    if (index < 0 || index >= count)
        return false;
    // With count 5, run index 0 reads slot 4.
    const int at = Reverse(m) ? count - 1 - index : index;
    if (RangePlan(m)) {
        frequency = at * double(m.RangeStep) + double(m.RangeStart);
        return true;
    }
    // The frequency is left untouched here, and callers skip the index.
    if (!m.Set[at].Checked)
        return false;
    frequency = m.Set[at].Value;
    return true;
}

bool MirvakFirstPlanFreq(const MirvakBlock &m, double &frequency) {
    const int count = MirvakPlanIndexCount(m);
    for (int k = 0; k < count; ++k)
        if (MirvakPlanPointAt(m, k, frequency)) {
            // Only this first frequency is snapped; range points are used as computed.
            frequency = SnapMirvakFreq(frequency);
            return true;
        }
    return false;
}

double LimitMirvakScanEnd(double fc1, double fcN, double band) {
    // A band that is not positive would divide by zero, so the end is returned as given.
    if (!(band > 0))
        return fcN;
    // The point count is the rounded span in bands plus one: fc1 = 0, band = 1, fcN = 20000 gives
    // 20001 points, so fcN becomes 16394.
    if (std::trunc((fcN - fc1) / band + 0.5) + 1 >= MirvakMaxScanPoints)
        fcN = fc1 + (MirvakMaxScanPoints - 1) * band;
    return std::round(std::trunc(fcN / band + 0.5) * band * 1000.0) / 1000.0;
}

void BuildMirvakPlan() {
    const TDeviceSettings &s = *DeviceSettings;
    const MirvakBlock &m = s.Mirvak;
    int count = 0;
    if (m.SubMode == MirvakSubModeScan) {
        // Both ends are clamped between the words of the lowest frequency and the device's
        // maximum.
        const std::uint32_t top = PlanWord(s.MaxFrequency);
        const std::uint32_t low = PlanWord(MirvakLowestFreq);
        const double first = std::max(double(m.Fc1) - PlanBandMargin * m.B, MirvakLowestFreq);
        const double last = std::min(double(m.FcN) + PlanBandMargin * m.B, double(s.MaxFrequency));
        for (double f : {first, last})
            MirvakPlanSteps[count++] = std::clamp(PlanWord(f), low, top);
    } else if (m.SubMode >= -1 && m.SubMode <= 8) {
        const int indexes = MirvakPlanIndexCount(m);
        double f = 0;
        for (int k = 0; k < indexes; ++k)
            if (MirvakPlanPointAt(m, k, f))
                MirvakPlanSteps[count++] = PlanWord(f);
    }
    MirvakPlanCount = count;
    // The hook runs only after MirvakPlanCount holds the new count.
    MirvakPlanHooks().PlanBuiltNow();
}

void SetMirvakDeviceMode() {
    MirvakBlock &m = WritableDeviceSettings().Mirvak;
    // The AFC sub-modes 0 and -1 map to 3, 2 maps to 5, and the scan and 3..8 map to 1.
    if (m.SubMode == 0 || m.SubMode == -1)
        m.DeviceSubMode = 3;
    else if (m.SubMode == 2)
        m.DeviceSubMode = 5;
    else if (m.SubMode == 1 || (m.SubMode >= 3 && m.SubMode <= 8))
        m.DeviceSubMode = 1;
}

void PrepareMirvakHolder() {
    SetMirvakGrid(DeviceSettings->SampleRate);
    // The holder is created once and then cleared on each later call.
    if (!SstParam)
        SstParam = new TSST_Param2;
    SstParam->Clear();
    SstParam->BuildBins();
    MirvakPlanHooks().Call(MirvakPlanHooks().DiscardSstItems);
    ResetMirvakGraphs();
}

bool StartMirvakTone() {
    MirvakToneFreq = 0;
    MirvakToneIndex = -1;
    const MirvakBlock &m = DeviceSettings->Mirvak;
    if (!m.SinOn)
        return false;
    const int count = MirvakPlanIndexCount(m);
    double f = 0;
    // The first index with a measured point wins; with reverse order set, that index reads the
    // plan's last slot.
    for (int index = 0; index < count; ++index) {
        if (!MirvakPlanPointAt(m, index, f))
            continue;
        MirvakToneIndex = index;
        MirvakToneFreq = float(f);
        // The tone is the run's, laid over the user's SIN generator, which its end gives back.
        LayForRun(LoanRun::Selective, [f](TDeviceSettings &laid) {
            laid.Sin.F1 = float(f);
            laid.Sin.Level = laid.Mirvak.SinLevel;
            laid.Mode |= 0x1101;
            StartSin();
        });
        return true;
    }
    return false;
}
