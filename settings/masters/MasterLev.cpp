#include "settings/masters/MasterLev.h"

#include "chartlib/Chartlib.h"
#include "engine/EngineBuffers.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/MasterParam.h"
#include "engine/evaluation/CurveMarking.h"
#include "engine/evaluation/MasterCurves.h"
#include "platform/NoValue.h"
#include "settings/GeneratorCommands.h"
#include "settings/masters/MasterPageView.h"
#include "settings/masters/MasterSinRows.h"
#include "settings/masters/MasterTiming.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"

TMasterRun MasterLevRun;

namespace {

constexpr int32_t LevVerdictSlot = 21;
constexpr double MillisecondsPerDay = SecondsPerDay * 1000;

// The SIN frequency is fitted afresh at every step, so it may move slightly; the master keeps the
// fitted value.
void SetLevGenerator(TDeviceSettings &laid, float planValue) {
    float actual = 0;
    uint32_t phaseStep = 0;
    FitGeneratorFrequency(int16_t(SynthesisTableLength()), laid.MasterL.SinValue, laid.SampleRate, actual, phaseStep);
    laid.MasterL.SinValue = float(RoundFrequency(actual));
    laid.Sin.F1 = laid.MasterL.SinValue;
    laid.Sin.Level = planValue;
    MasterLevRun.GenValue = planValue;
    StartSin();
}

bool ToneAtSinFrequency() {
    return IsToneAtFrequency(SinRowValue(SinFrequencyRow), DeviceSettings->MasterL.SinValue);
}

// Milliseconds since the current meter step began, on the frames' own times: a step begins with the first frame
// measured after it, or at the armed meter's origin, which a playback finds from the frames it reads alike.
double SinceMeterStep(TMaster_Param &holder) {
    if (holder.StepTime == 0)
        holder.StepTime = NowStamp;
    return (NowStamp - holder.StepTime) * MillisecondsPerDay;
}

} // namespace

const TMasterKind MasterLevKind = {
    MasterLevIndex,  true, &TDeviceSettings::MasterL, &MasterLevRun, &LevelMasterParam, CreateMasterLevParam,
    SetLevGenerator, 19};

void StartMasterLev() {
    StartMaster(MasterLevKind);
}

void MasterLevStep(QObject *sender) {
    MasterStep(MasterLevKind, sender);
}

bool NextMasterLevGenerator() {
    return NextMasterGenerator(MasterLevKind);
}

bool NextMasterLevMeterValue() {
    return NextMasterMeterValue(MasterLevKind);
}

bool NextMasterLevMeter() {
    return NextMasterMeter(MasterLevKind);
}

void EndMasterLevGenerator() {
    EndMasterGenerator(MasterLevKind);
}

void FinishMasterLev() {
    FinishMaster(MasterLevKind);
}

void StopMasterLevIfRunning() {
    StopMasterIfRunning(MasterLevKind);
}

void StopMasterLev() {
    StopMaster(MasterLevKind);
}

void ResetMasterLevRun() {
    ResetMasterRun(MasterLevKind);
}

void MasterLevFrameHook() {
    MasterFrameHook(MasterLevKind, ToneAtSinFrequency());
}

void UpdateMasterLevParam() {
    TMaster_Param *holder = LevelMasterParam;
    if (!holder)
        return;
    const MasterBlock &m = DeviceSettings->MasterL;
    const double sinceStep = SinceMeterStep(*holder);
    const bool counts = !m.AutoByTime || InSettledPart(sinceStep, m.Interval, CurrentStepTime());
    if (counts && m.State == 2)
        holder->AddLevelPoint(SinRowValue(SinFrequencyRow), m.SinValue, MasterLevRun.MeterValue,
                              SinRowValue(SinLevelRow));
    MarkCurvePoints(holder->XValues(), holder->YValues(), holder->ArrayCount, LevVerdictSlot);
}

float LevelMasterStepLevel() {
    return MasterLevRun.MeterValue;
}

// A settings record is not always a step: the recording also writes one for other changes and, inside a
// recording window, at every tick. Restarting the step at each of them would restart the settling time of
// the step and drop every frame of a timed run, so only a new step (a new level, or the recording gone back
// to its start) does. Live, the record of a step is written with the first block after it: the step begins,
// as live, with the first frame measured from there on.
void RestoreLevelMasterStep(float level, double time) {
    TMaster_Param *holder = LevelMasterParam;
    const bool newStep = level != MasterLevRun.MeterValue || (holder && time < holder->StepTime);
    MasterLevRun.MeterValue = level;
    if (holder && level != NoValue && newStep)
        holder->StepTime = 0;
}
