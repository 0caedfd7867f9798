/*
 * Builds and clears the selective work record from the result holder and the settings.
 * ResetMirvakWork sizes the bin arrays to the holder's bins and the point arrays to the sub-mode's
 * point count, maps plan points to holder bin indices, and keeps each calibration array only while
 * its flag is 1 and its size still fits. ClearMirvakPass starts a continuous run's next pass by
 * marking every bin and point unmeasured while averages and calibrations stay. FreeMirvakWork
 * empties the per-run arrays, and ResetMirvakCalibration also drops the calibrations and their
 * flags. Flag changes reach the page through NoteMirvakCalibrationChanged.
 */
#include "selective/MirvakWork.h"

#include "engine/EngineMath.h"
#include "engine/ResultSlots.h"
#include "engine/SstParam2.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/DispatchTargets.h"
#include "platform/NoValue.h"
#include "selective/MirvakPassNote.h"
#include "selective/MirvakPlan.h"
#include "selective/MirvakRun.h"
#include "selective/SstSettingsSnapshot.h"
#include "state/DeviceSettings.h"

#include <algorithm>
#include <array>
#include <numeric>

TMirvakWorkArrays MirvakWorkArrays;
// Each flag counts as valid only at exactly 1; any other value is treated as not valid.
int32_t MirvakCalOpenValid = 0, MirvakCalShortValid = 0, MirvakCalLoadValid = 0, MirvakCalAfcValid = 0;
int32_t MirvakZOpenValid = 0, MirvakZShortValid = 0;
float MirvakSelectionFreq = NoValue;

namespace {

// The values of MirvakBlock.SubMode: -1 AFC calibration, 0 AFC, 1 scan, 2 level monitoring, 3 to 8
// the impedance sub-modes.
enum : int32_t { SubAfcCal = -1, SubAfc = 0, SubScan = 1, SubMonitor = 2, SubFirstZ = 3, SubLastZ = 8 };

// The calibration arrays are left in place here, but the next ResetMirvakWork resets each of them
// because its flag is no longer 1.
void ClearFlags() {
    MirvakCalOpenValid = MirvakCalShortValid = MirvakCalLoadValid = MirvakCalAfcValid = 0;
    MirvakZOpenValid = MirvakZShortValid = 0;
    NoteMirvakCalibrationChanged();
}

// A calibration array keeps its values while its calibration is valid and fits the points; otherwise
// it starts again from its neutral value.
void Calibration(std::vector<float> &a, int32_t valid, std::size_t n, float neutral) {
    // With 5 points and a valid 5-entry array the values stay; with 6 points, or the flag at 0, it
    // becomes 6 neutral entries (0 for the AFC and imaginary parts, 1 for the open and load real
    // parts, NoValue for the line traces).
    if (valid != 1 || a.size() != n)
        a.assign(n, neutral);
}

// The bins of the plan's points, each once, ascending.
std::vector<int32_t> PlanBins(const TSST_Param2 &holder) {
    const MirvakBlock &m = DeviceSettings->Mirvak;
    // Bin spacing in kHz, since BinFreq is this step times the bin number; a Divider of 0 or less
    // gives a plan with no bins.
    const double step = holder.Divider > 0 ? holder.Resolution / holder.Divider : 0;
    std::vector<int32_t> bins;
    if (!(step > 0))
        return bins;
    const int count = MirvakPlanIndexCount(m);
    double f = 0;
    for (int k = 0; k < count; ++k) {
        if (!MirvakPlanPointAt(m, k, f))
            continue;
        // The point rounds to bin number f/step, and its index in holder.Bins is what the work
        // arrays use; a point whose bin the holder lacks is skipped. Step 0.5 and f 10.2 give 20,
        // kept as index 3 if holder.Bins[3] is 20.
        const auto at = std::find(holder.Bins.begin(), holder.Bins.end(), NearestInt(f / step));
        if (at != holder.Bins.end())
            bins.push_back(int32_t(at - holder.Bins.begin()));
    }
    // Sorted and deduplicated so that MirvakPlanPlace can binary-search it; two points rounding to
    // one bin share a place.
    std::sort(bins.begin(), bins.end());
    bins.erase(std::unique(bins.begin(), bins.end()), bins.end());
    return bins;
}

// The point arrays a pass fills.
std::array<std::vector<float> *, 17> PassPointArrays(TMirvakWorkArrays &w) {
    return {&w.PointFreq, &w.Afc,       &w.TransferRe,   &w.TransferIm, &w.R,         &w.X,
            &w.ZMod,      &w.ZPhase,    &w.MismatchA,    &w.MismatchK,  &w.C,         &w.L,
            &w.LineAtt,   &w.LinePhase, &w.LineVelocity, &w.LineZMod,   &w.LineZPhase};
}

// Every bin and point not measured, and no result of the selective mode.
void ClearPassValues() {
    TMirvakWorkArrays &w = MirvakWorkArrays;
    // BinPower, BinPhase and BinTime are not touched, so a bin's averaging carries on into the
    // next pass.
    std::fill(w.BinLevel.begin(), w.BinLevel.end(), SelectiveGap);
    std::fill(w.BinWeighted.begin(), w.BinWeighted.end(), SelectiveGap);
    std::fill(w.ScanLevelSource.begin(), w.ScanLevelSource.end(), 0.0f);
    std::fill(w.ScanBinSwept.begin(), w.ScanBinSwept.end(), uint8_t(0));
    for (std::vector<float> *a : PassPointArrays(w))
        std::fill(a->begin(), a->end(), NoValue);
    // Every row of the selective table, its quality and compliance too, which were judged from the values gone.
    for (ParamDescriptor &row : ParamTableMirvak)
        row.Result = UnmeasuredResult;
    MirvakSelectionFreq = NoValue;
    // No result may come to show it (a reset after the Stop).
    ShowResultsAnew();
}

} // namespace

int32_t MirvakPlanPlace(int32_t bin) {
    const std::vector<int32_t> &bins = MirvakWorkArrays.PlanBins;
    // PlanBins {2, 7, 9}: bin 7 gives place 1, bin 8 gives -1.
    const auto at = std::lower_bound(bins.begin(), bins.end(), bin);
    return at != bins.end() && *at == bin ? int32_t(at - bins.begin()) : -1;
}

int32_t MirvakPlanPoints() {
    const MirvakBlock &m = DeviceSettings->Mirvak;
    // Flag bit 1 selects the range plan, whose RangeN (clamped to 1..MirvakSetCapacity) is the
    // count; otherwise the preset rows count, and checked values 10, 20, 10 give 2.
    if (m.Flags & 1)
        return std::clamp(int32_t(m.RangeN), 1, int32_t(MirvakSetCapacity));
    int32_t points = 0;
    const int32_t n = SetRowCount(m);
    for (int32_t i = 0; i < n; ++i) {
        if (!m.Set[i].Checked)
            continue;
        bool repeated = false;
        for (int32_t k = 0; k < i && !repeated; ++k)
            repeated = m.Set[k].Checked && m.Set[k].Value == m.Set[i].Value;
        points += repeated ? 0 : 1;
    }
    return points;
}

void FreeMirvakWork() {
    TMirvakWorkArrays &w = MirvakWorkArrays;
    // Only bin and scan arrays and the pass point arrays lose their storage; the calibration
    // arrays are not in these lists.
    for (std::vector<float> *a :
         {&w.BinFreq, &w.BinPower, &w.BinPhase, &w.BinLevel, &w.BinWeighted, &w.ScanLevelSource})
        *a = {};
    for (std::vector<float> *a : PassPointArrays(w))
        *a = {};
    w.BinTime = {};
    w.ScanBinSwept = {};
    w.PointPlace = {};
    w.PlanBins = {};
    w.ScanLeakage.Reset(0);
    w.BinCount = w.PointCount = w.PlanPoints = w.HighestBin = 0;
    w.PassBegun = false;
    w.Told = {};
}

void NoteMirvakCalibrationChanged() {
    const TMirvakPlanHooks &hooks = MirvakPlanHooks();
    hooks.Call(hooks.ShowMirvakCalibration);
}

void ResetMirvakCalibration() {
    ClearFlags();
    ForgetMirvakAfcReference();
    FreeMirvakWork();
    TMirvakWorkArrays &w = MirvakWorkArrays;
    // With the flags already 0 these empty arrays are rebuilt from neutral values at the next
    // ResetMirvakWork.
    for (std::vector<float> *a : {&w.AfcCal, &w.CalOpenRe, &w.CalOpenIm, &w.CalLoadRe, &w.CalLoadIm, &w.ZOpenRe,
                                  &w.ZOpenIm, &w.ZShortRe, &w.ZShortIm})
        *a = {};
}

void ResetMirvakWork() {
    // Only a settings change of code 1 clears the flags; other results keep them.
    if (MirvakSettingsChanged() == 1)
        ClearFlags();
    FreeMirvakWork();
    TMirvakWorkArrays &w = MirvakWorkArrays;
    const int32_t sub = DeviceSettings->Mirvak.SubMode;
    if (const TSST_Param2 *holder = SstParam) {
        // A negative BinCount counts as no bins.
        const std::size_t bins = std::size_t(std::max(holder->BinCount, 0));
        w.BinCount = int32_t(bins);
        w.BinFreq.resize(bins);
        const double step = holder->Divider > 0 ? holder->Resolution / holder->Divider : 0;
        // BinFreq is filled only as far as holder.Bins reaches; later entries stay 0.
        for (std::size_t b = 0; b < bins && b < holder->Bins.size(); ++b)
            w.BinFreq[b] = float(step * holder->Bins[b]);
        w.BinPower.assign(bins, 0);
        w.BinPhase.assign(bins, 0);
        w.BinTime.assign(bins, 0);
        w.BinLevel.assign(bins, SelectiveGap);
        w.BinWeighted.assign(bins, SelectiveGap);
        w.PlanPoints = MirvakPlanPoints();
        // Scan takes one point per bin, monitoring a single point, AFC and impedance the plan's
        // points; any other sub-mode leaves PointCount at 0, so the point arrays are empty.
        if (sub == SubScan) {
            w.PointCount = w.BinCount;
            w.ScanLeakage.Reset(w.BinCount);
            w.ScanLevelSource.assign(bins, 0);
            w.ScanBinSwept.assign(bins, 0);
        } else if (sub == SubMonitor) {
            w.PointCount = 1;
        } else if (sub == SubAfcCal || sub == SubAfc || (sub >= SubFirstZ && sub <= SubLastZ)) {
            w.PointCount = w.PlanPoints;
        }
        const std::size_t points = std::size_t(std::max(w.PointCount, 0));
        for (std::vector<float> *a : PassPointArrays(w))
            a->assign(points, NoValue);
        w.PlanBins = PlanBins(*holder);
        w.PointPlace.resize(points);
        // Until CollectMeasuredPoints rewrites it, point j sits at plan place j.
        std::iota(w.PointPlace.begin(), w.PointPlace.end(), 0);
        // Sized by the point count just set, so a changed count resets a calibration even while
        // its flag is 1.
        Calibration(w.AfcCal, MirvakCalAfcValid, points, 0);
        Calibration(w.CalOpenRe, MirvakCalOpenValid, points, 1);
        Calibration(w.CalOpenIm, MirvakCalOpenValid, points, 0);
        Calibration(w.CalLoadRe, MirvakCalLoadValid, points, 1);
        Calibration(w.CalLoadIm, MirvakCalLoadValid, points, 0);
        Calibration(w.ZOpenRe, MirvakZOpenValid, points, NoValue);
        Calibration(w.ZOpenIm, MirvakZOpenValid, points, NoValue);
        Calibration(w.ZShortRe, MirvakZShortValid, points, NoValue);
        Calibration(w.ZShortIm, MirvakZShortValid, points, NoValue);
    }
    // Runs after the sizing so its fills reach every entry.
    ClearPassValues();
    w.HighestBin = 0;
}

void ClearMirvakPass() {
    TMirvakWorkArrays &w = MirvakWorkArrays;
    ClearPassValues();
    // With PassBegun set, NewestPointBin relies on the holder's current bin alone instead of
    // searching for the newest measured bin.
    w.PassBegun = true;
    std::iota(w.PointPlace.begin(), w.PointPlace.end(), 0);
    if (SstParam)
        SstParam->DropGroup();
}
