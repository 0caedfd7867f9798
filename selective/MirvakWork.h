#pragma once

#include "selective/MirvakLastingFault.h"
#include "selective/SstScanLeakage.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// What the selective processing derives from the result holder: per-bin levels (graph kinds 21, 22) and
// per-point curves (kinds 23 to 36) with the calibration arrays. Rebuilt at every run start; the
// calibration arrays outlive a rebuild while their calibration is valid. Bin arrays have BinCount
// entries, point arrays PointCount entries; NoValue marks a point without a value, SelectiveGap a bin
// that was not measured.
// What the pass that ended last met: the overload of a pass the tone clipped, or what it could not measure
// (MirvakPassNote); and the faults of the run that last, each told once while it keeps coming back.
struct TMirvakPassTold {
    bool Overload = false;
    QString Note;
    TMirvakLastingFaults Lasting;
};

struct TMirvakWorkArrays {
    int32_t BinCount = 0;
    std::vector<float> BinFreq;    // kHz
    std::vector<float> BinPower;   // smoothed power, linear
    std::vector<float> BinPhase;   // phase of the latest item, rad
    std::vector<double> BinTime;   // s of the latest update, 0 = never
    std::vector<float> BinLevel;   // dBm0
    std::vector<float> BinWeighted; // dBm0

    int32_t PointCount = 0;
    int32_t PlanPoints = 0; // points of a full pass
    int32_t HighestBin = 0; // highest bin reached in the current scan
    std::vector<float> PointFreq; // kHz
    // Per point its place in the plan: the calibration arrays are kept by plan place (PlanPoints
    // entries), so that a point the pass did not measure shifts no other point's calibration.
    std::vector<int32_t> PointPlace;
    std::vector<int32_t> PlanBins; // the bin of each plan place, ascending
    std::vector<float> Afc;        // dB
    std::vector<float> AfcCal;     // dB, calibration correction, by plan place

    std::vector<float> TransferRe, TransferIm;
    std::vector<float> R, X, ZMod, ZPhase;    // Ohm, Ohm, Ohm, degrees
    std::vector<float> MismatchA, MismatchK; // dB, %
    std::vector<float> C, L;                 // nF, uH
    std::vector<float> LineAtt, LinePhase, LineVelocity; // dB/km, rad/km, m/us
    std::vector<float> LineZMod, LineZPhase;              // Ohm, degrees
    // By plan place: the impedance calibrations and the two line traces (Zхх, Zкз).
    std::vector<float> CalOpenRe, CalOpenIm, CalLoadRe, CalLoadIm;
    std::vector<float> ZOpenRe, ZOpenIm, ZShortRe, ZShortIm;

    // The scan's leakage removal, and per bin the power its level was last taken from.
    TScanLeakage ScanLeakage;
    std::vector<float> ScanLevelSource;
    // Per bin 1 once the scan's sweep under way measured it: the removal of a peak's leakage reaches bins
    // this sweep has not measured yet, which keep reading not measured until it does.
    std::vector<uint8_t> ScanBinSwept;
    // The pass under way began in this work (ClearMirvakPass): a bin it has not measured is not measured in it.
    bool PassBegun = false;
    // What the last pass that ended met, and what lasts of what the passes met: it goes with the work.
    TMirvakPassTold Told;
};
extern TMirvakWorkArrays MirvakWorkArrays;

// The not-measured level of a selective bin.
inline constexpr float SelectiveGap = -300.0f;

// The calibration flags of the selective mode, 1 = valid.
extern int32_t MirvakCalOpenValid, MirvakCalShortValid, MirvakCalLoadValid, MirvakCalAfcValid;
extern int32_t MirvakZOpenValid, MirvakZShortValid;
// The six flags in the order the recorder's ".ast" record holds them: open, short, known load, AFC, open line,
// shorted line.
inline std::array<int32_t *, 6> MirvakCalibrationFlags() {
    return {&MirvakCalOpenValid, &MirvakCalShortValid, &MirvakCalLoadValid,
            &MirvakCalAfcValid,  &MirvakZOpenValid,    &MirvakZShortValid};
}
// Selection frequency of the latest selective result, kHz; NoValue while unset.
extern float MirvakSelectionFreq;

// Points of a full pass of the plan: range N, or the checked preset rows whose value differs from every
// earlier checked row.
int32_t MirvakPlanPoints();

// The plan place of a bin, -1 for a bin of no plan point.
int32_t MirvakPlanPlace(int32_t bin);
// The plan place of point j of the curves; a record without places is one of a whole pass.
inline std::size_t MirvakPointPlace(int32_t j) {
    const std::vector<int32_t> &places = MirvakWorkArrays.PointPlace;
    return std::size_t(std::size_t(j) < places.size() ? places[std::size_t(j)] : j);
}
// The measured plan bins in ascending order become the points of the curves: PointFreq, PointPlace and
// PointCount are set, and take(point, bin) fills the rest of each point.
template <typename F> int32_t CollectMeasuredPoints(F &&take) {
    TMirvakWorkArrays &w = MirvakWorkArrays;
    const std::size_t capacity = std::min(w.PointFreq.size(), w.PointPlace.size());
    std::size_t count = 0;
    for (int32_t b = 0; b < w.BinCount && count < capacity; ++b) {
        const int32_t place = MirvakPlanPlace(b);
        if (place < 0 || w.BinLevel[std::size_t(b)] == SelectiveGap)
            continue;
        w.PointFreq[count] = w.BinFreq[std::size_t(b)];
        w.PointPlace[count] = place;
        take(count++, std::size_t(b));
    }
    w.PointCount = int32_t(count);
    return w.PointCount;
}

// A new pass of a continuous run (a scan's new sweep): what the last pass measured is no longer current,
// so every bin and point reads not measured until this pass measures it; averages and calibrations stay.
void ClearMirvakPass();
// Rebuilds the record for the holder and the settings (a settings change of code 1 clears the
// calibrations first); without a holder only the scalars are reset.
void ResetMirvakWork();
// Frees the bin and point arrays; calibration arrays stay.
void FreeMirvakWork();
// The calibration flags changed (a calibration made, the calibrations cleared, a recording's put in force):
// the page that shows them paints them again from the state.
void NoteMirvakCalibrationChanged();
// Clears the six calibration flags and frees every array: the measurement stopped or playback met
// other selective settings.
void ResetMirvakCalibration();
