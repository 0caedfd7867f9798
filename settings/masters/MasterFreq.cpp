/*
 * Plugs the frequency master into the shared master run code through MasterFreqKind: the generic
 * start, step, finish and stop functions read its block, run state, holder and generator callback
 * from it. The callback fits each plan frequency to one the synthesis can produce and plays it as
 * SIN. UpdateMasterFreqParam feeds each measured frame into the characteristic holder and marks
 * its curve points.
 */
#include "settings/masters/MasterFreq.h"

#include "chartlib/Chartlib.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/MasterParam.h"
#include "engine/evaluation/CurveMarking.h"
#include "engine/evaluation/MasterCurves.h"
#include "settings/GeneratorCommands.h"
#include "settings/masters/MasterPageView.h"
#include "settings/masters/MasterSinRows.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"

// Shared with the generic code, which reaches it through MasterFreqKind.
TMasterRun MasterFreqRun;

namespace {

constexpr int32_t FreqVerdictSlot = 20;

// The plan frequency fitted to one the generator can produce, at the master's SIN level.
void SetFreqGenerator(TDeviceSettings &laid, float planValue) {
    float actual = 0;
    uint32_t phaseStep = 0;
    FitGeneratorFrequency(int16_t(SynthesisTableLength()), planValue, laid.SampleRate, actual, phaseStep);
    // GenValue keeps the fitted, rounded frequency, not the plan value, so the run reports what
    // the generator plays.
    MasterFreqRun.GenValue = float(RoundFrequency(actual));
    laid.Sin.F1 = MasterFreqRun.GenValue;
    // The level comes from the block and stays the same at every step of the run.
    laid.Sin.Level = laid.MasterF.SinValue;
    StartSin();
}

} // namespace

// Not a level master, so the generic code uses the frequency-master loan and tunes the band per
// meter step when BandType is 0; 18 is the graph kind whose row the run lends.
const TMasterKind MasterFreqKind = {
    MasterFreqIndex,  false, &TDeviceSettings::MasterF, &MasterFreqRun, &FreqMasterParam, CreateMasterFreqParam,
    SetFreqGenerator, 18};

void StartMasterFreq() {
    StartMaster(MasterFreqKind);
}

void MasterFreqStep(QObject *sender) {
    MasterStep(MasterFreqKind, sender);
}

bool NextMasterFreqGenerator() {
    return NextMasterGenerator(MasterFreqKind);
}

bool NextMasterFreqMeter() {
    return NextMasterMeter(MasterFreqKind);
}

void EndMasterFreqGenerator() {
    EndMasterGenerator(MasterFreqKind);
}

void FinishMasterFreq() {
    FinishMaster(MasterFreqKind);
}

void StopMasterFreqIfRunning() {
    StopMasterIfRunning(MasterFreqKind);
}

void StopMasterFreq() {
    StopMaster(MasterFreqKind);
}

void ResetMasterFreqRun() {
    ResetMasterRun(MasterFreqKind);
}

// Passing true means the frequency run arms its meter without the tone check, which
// MasterFrameHook applies only to level masters.
void MasterFreqFrameHook() {
    MasterFrameHook(MasterFreqKind, true);
}

void UpdateMasterFreqParam() {
    TMaster_Param *holder = FreqMasterParam;
    // Before a holder exists, or after it is deleted, nothing is added or marked.
    if (!holder)
        return;
    const TDeviceSettings &s = *DeviceSettings;
    const MasterBlock &m = s.MasterF;
    const bool wide = m.BandType == 1;
    // In playback the plan frequency is the centre of the recorded band.
    float x = 0;
    // A wide band keeps x at 0; narrow, in playback with BandF0 1000 and SpectrumStep 50, x is
    // 1025.
    if (!wide)
        x = PlaybackOn ? s.BandF0 + s.SpectrumStep / 2 : MasterFreqRun.MeterValue;
    // Only state 2 adds a point; in any other state the current values are still set and the curve
    // re-marked.
    if (m.State == 2)
        holder->AddCurrentPoint(s.AfcRef, wide, x);
    holder->SetCurrent(SinRowValue(SinFrequencyRow), SinRowValue(SinAttenuationRow));
    MarkCurvePoints(holder->XValues(), holder->YValues(), holder->ArrayCount, FreqVerdictSlot);
}
