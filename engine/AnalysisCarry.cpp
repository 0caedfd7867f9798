/*
 * Snapshots and restores the state that one analysed block hands to the next, as a TAnalysisCarry.
 * Take copies the global scalars and records, plus the used part of each engine heap array, into
 * the carry's vectors. RestoreAnalysisCarry writes them back, cutting each vector to the engine
 * array's capacity and clamping stored counts. NoteAnalysisCarryAtBlockStart overwrites one
 * file-level snapshot, which AnalysisCarryAtBlockStart hands out by reference, so a caller holding
 * that reference sees it change at the next note.
 */
#include "engine/AnalysisCarry.h"

#include "engine/ResultArrays.h"

#include <algorithm>
#include <iterator>

namespace {

// The phasogram's curves of levels; the volts and the phase axis follow from them in every block.
constexpr int32_t BandLevelCurve = 0;
constexpr int32_t WeightedLevelCurve = 1;

// Holds TAnalysisCarry's defaults until the first note; each NoteAnalysisCarryAtBlockStart then
// overwrites it in place.
TAnalysisCarry BlockStartCarry;

// A missing array gives an empty vector, and a negative count is taken as 0, so assign never gets
// a reversed range.
void CopyOut(const float *from, int32_t count, std::vector<float> &to) {
    if (!from)
        count = 0;
    to.assign(from, from + std::max(count, 0));
}

// At most capacity elements are copied; a shorter vector leaves the rest of the array as it was,
// and a missing array is skipped.
void CopyIn(const std::vector<float> &from, float *to, int32_t capacity) {
    if (to)
        std::copy_n(from.begin(), std::min<std::size_t>(from.size(), std::size_t(capacity)), to);
}

void Take(TAnalysisCarry &c) {
    const TEngineBuffers &b = EngineBuffers;
    c.SignalKind = SignalKind;
    c.LastRecognition = b.LastRecognition;
    c.SinLevelStats = b.SinLevelStats;
    c.AveragingContinues = b.AveragingContinues;
    c.Clock = AveragingClock();
    // The spectra of a block have the bins of its size; a size the engine does not take has none.
    CopyOut(b.AveragedPower, SpectrumBinCount(), c.AveragedPower);
    std::copy(std::begin(ResultArrays.Phase), std::end(ResultArrays.Phase), c.LinePhase);
    CopyOut(b.Reflectograms[ReflectogramAverage], ReflectogramLength, c.Reflectogram);
    c.PrbsTail = PrbsTailModel;
    c.Phasogram = PhasogramState;
    // A length outside 0..MaxBlockSize is cut to that range, so the copy stays within the curves'
    // MaxBlockSize arrays.
    const int32_t points = std::clamp(b.NoiseCurveLength, 0, MaxBlockSize);
    CopyOut(b.NoiseCurves[BandLevelCurve], points, c.BandNoiseCurve);
    CopyOut(b.NoiseCurves[WeightedLevelCurve], points, c.WeightedNoiseCurve);
    c.NoiseRun = NoiseRunMemory;
    c.NoiseReference = b.NoiseReference;
    c.LineAfc = LineAfc;
    c.CableLengthKm = CableLengthKm;
    c.CableModelIndex = CableModelIndex;
    c.LoopResistance = LastLoopResistance;
    c.Capacitance102 = LastCapacitance102;
    c.Freshness = ReferenceFreshness;
}

} // namespace

TAnalysisCarry AnalysisCarryInForce() {
    TAnalysisCarry carry;
    Take(carry);
    return carry;
}

const TAnalysisCarry &AnalysisCarryAtBlockStart() {
    return BlockStartCarry;
}

void NoteAnalysisCarryAtBlockStart() {
    Take(BlockStartCarry);
}

void RestoreAnalysisCarry(const TAnalysisCarry &c) {
    TEngineBuffers &b = EngineBuffers;
    SignalKind = c.SignalKind;
    b.LastRecognition = c.LastRecognition;
    b.SinLevelStats = c.SinLevelStats;
    b.AveragingContinues = c.AveragingContinues;
    SetAveragingClock(c.Clock);
    // Restoring takes up to the full MaxSpectrumBins, whatever block size the carry was taken at.
    CopyIn(c.AveragedPower, b.AveragedPower, MaxSpectrumBins);
    std::copy(std::begin(c.LinePhase), std::end(c.LinePhase), ResultArrays.Phase);
    CopyIn(c.Reflectogram, b.Reflectograms[ReflectogramAverage], ReflectogramLength);
    PrbsTailModel = c.PrbsTail;
    PhasogramState = c.Phasogram;
    CopyIn(c.BandNoiseCurve, b.NoiseCurves[BandLevelCurve], MaxBlockSize);
    CopyIn(c.WeightedNoiseCurve, b.NoiseCurves[WeightedLevelCurve], MaxBlockSize);
    // The length comes from the band curve's size, capped at MaxBlockSize: a 40000-point vector
    // gives 32768, an empty one 0.
    b.NoiseCurveLength = int32_t(std::min<std::size_t>(c.BandNoiseCurve.size(), MaxBlockSize));
    NoiseRunMemory = c.NoiseRun;
    b.NoiseReference = c.NoiseReference;
    // Counts are held to the arrays' capacity, so a carried count cannot make readers index past
    // Frequencies or Levels.
    b.NoiseReference.Count = std::clamp(b.NoiseReference.Count, 0, NoiseReferenceCapacity);
    LineAfc = c.LineAfc;
    LineAfc.Count = std::clamp(LineAfc.Count, 0, LineAfcCapacity);
    CableLengthKm = c.CableLengthKm;
    CableModelIndex = c.CableModelIndex;
    LastLoopResistance = c.LoopResistance;
    LastCapacitance102 = c.Capacitance102;
    ReferenceFreshness = c.Freshness;
}

void ResetAnalysisCarry() {
    TAnalysisCarry start;
    // Nothing averaged yet reads as not measured, as the engine's arrays start.
    start.Reflectogram.assign(ReflectogramLength, NoValue);
    RestoreAnalysisCarry(start);
}
