#include "selective/MirvakRun.h"

#include "selective/MirvakGraphSources.h"
#include "selective/MirvakImpedance.h"
#include "selective/MirvakImpedanceState.h"
#include "selective/MirvakPassNote.h"
#include "selective/MirvakPlan.h"
#include "selective/MirvakPlanValidation.h"
#include "selective/MirvakWork.h"

#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ResultGraphReset.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/MessageService.h"
#include "platform/RunTime.h"
#include "settings/GeneratorCommands.h"
#include "settings/RunLoanEnd.h"
#include "settings/SettingsHost.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

struct TGraphParamPair {
    int GraphKind;
    int Parameter;
};
// The selective graphs and the result parameter each of them draws.
constexpr TGraphParamPair MirvakGraphParams[] = {{21, 25}, {22, 26}, {23, 27}, {24, 28}, {25, 29}, {26, 30},
                                                 {27, 31}, {28, 32}, {29, 33}, {30, 34}, {31, 35}, {32, 37},
                                                 {33, 38}, {34, 39}, {35, 40}, {36, 41}};

void MarkSettingsRecord() {
    if (RecordingOn)
        RecordChangeMask |= 0x01;
}

// The pass that ended stays shown until the next one brings its first item; no pass is under way meanwhile,
// nor after the run stopped.
bool PassEnded = false;

// When the run last heard from the instrument: its start, its stop sent, an item, or the tick its watch began at.
// Run time (RunTime.h): a pass that ends under a question waits for the answer to begin the next, and the silence
// that follows is no fault of the instrument's.
uint32_t LastItemTick = 0;
// The instrument owes the run items: the watch counts from the tick that found it so (a run a configuration
// stored waits for the measurement's Start and its selective program, whenever the user starts them).
bool Watching = false;

bool AfcSubMode(int subMode) {
    return subMode == 0 || subMode == -1;
}

// What the run's end tells, into the measurement's record.
void TellRunEnd(const TMirvakPlanHooks &hooks) {
    const QStringList told = EndMirvakRunFaults();
    if (!told.isEmpty() && hooks.TellRunEnd)
        hooks.TellRunEnd(told);
}

} // namespace

TMirvakPlanHooks &MirvakPlanHooks() {
    static TMirvakPlanHooks hooks;
    return hooks;
}

void StartMirvak() {
    TDeviceSettings &s = WritableDeviceSettings();
    MirvakBlock &m = s.Mirvak;
    m.RunState = 1;
    PassEnded = false;
    NoteMirvakItem();
    MirvakCalibrationRefusal.clear();
    MirvakItemClipped = MirvakPassClipped = MirvakOverload = false;
    MirvakWorkArrays.Told = {};
    BuildMirvakPlan();
    s.Mode |= 0x1101;
    if (m.SubMode == MirvakSubModeScan) {
        if (!m.SinOn || !StartMirvakTone()) {
            // A scan whose plan has no point to play runs with the generator off.
            LayForRun(LoanRun::Selective, [](TDeviceSettings &laid) {
                laid.Mirvak.SinOn = 0;
                BlockGenerator();
            });
        }
    } else if (m.SubMode >= -1 && m.SubMode <= 8) {
        LayForRun(LoanRun::Selective, BlockGenerator);
    }
    const TMirvakPlanHooks &hooks = MirvakPlanHooks();
    hooks.Call(hooks.RefreshMirvakState);
    hooks.Call(hooks.UpdateControlStates);
    hooks.Call(hooks.ShowMirvakToneEntry);
}

namespace {

// What a pass that ended met: points a clipped tone left unmeasured are told as the overload, which ends
// with the first pass that clips nothing; else what it could not measure. What it met lasts while it comes
// back (TMirvakLastingFaults): a line that loses a point in every pass, or now and then, tells it once, and
// once more with its count when it has been gone a while, so that it does not fill the protocol.
QStringList TellPassEnd() {
    TMirvakPassTold &told = MirvakWorkArrays.Told;
    told.Overload = MirvakPassClipped;
    told.Note.clear();
    if (!MirvakPassClipped) {
        MirvakOverload = false;
        told.Note = MirvakPassNote();
    }
    return told.Lasting.PassEnded(told.Overload ? InputOverloadText() : told.Note);
}

} // namespace

QStringList OnMirvakPassEnd() {
    const MirvakBlock &m = DeviceSettings->Mirvak;
    QStringList told = TellPassEnd();
    // A calibration that did not measure its end is told once its pass is over, the earlier one kept.
    QString refusal = std::exchange(MirvakCalibrationRefusal, QString());
    if (MirvakPassClipped && MirvakImpedanceCalState() > -2)
        refusal = InputOverloadText() + QStringLiteral(": на части частот плана импеданс не измерен, калибровка по "
                                                       "такому проходу не выполняется.\nУменьшите уровень генератора "
                                                       "или выберите больший Макс.уровень,дБм и повторите измерение.");
    EndMirvakPass();
    // A continuous run goes on in the instrument without a new set-up, which would stop its converter and
    // lose the results of the pass it already measures. A run that stops after this pass ends with it.
    if (!m.RunActive || !MirvakRunsContinuously(m)) {
        RequestMirvakStop();
        told += EndMirvakRunFaults();
    }
    // A continuous run tells in the status bar alone: a box would hold it at every pass.
    if (!refusal.isEmpty() && !MirvakRunsContinuously(m))
        ShowMessage({refusal, QStringLiteral("Внимание!"), MsgIcon::Warning, MsgButtons::Ok});
    return told;
}

QStringList OnMirvakSweepEnd() {
    const QStringList told = TellPassEnd();
    EndMirvakPass();
    return told;
}

QStringList EndMirvakRunFaults() {
    if (PlaybackOn)
        return {};
    return MirvakWorkArrays.Told.Lasting.RunEnded();
}

bool EndMirvakPass() {
    return !std::exchange(PassEnded, true);
}

bool MirvakPassUnderWay() {
    return !PassEnded;
}

void RestoreMirvakPassUnderWay(bool underWay) {
    PassEnded = !underWay;
}

void BeginDueMirvakPass() {
    if (!std::exchange(PassEnded, false))
        return;
    MirvakPassClipped = false;
    ClearMirvakPass();
}

uint32_t MirvakItemDeadlineMs() {
    const float band = DeviceSettings->Mirvak.B;
    const double windowMs = band > 0 ? 1 / double(band) : 1000;
    return uint32_t(std::min(std::ceil(MirvakItemFloorMs + 200 * windowMs), double(INT32_MAX)));
}

void NoteMirvakItem() {
    LastItemTick = RunTicks();
}

QStringList EndOverdueMirvakRun() {
    const MirvakBlock &m = DeviceSettings->Mirvak;
    // Owed: the items of a run under way, or the stop report of one whose stop was sent. A run of one pass that
    // ended (3, still active) is owed nothing. The demonstration emulator has no selective program, and a
    // playback's run is the recording's.
    const bool owed = m.RunState == 1 || m.RunState == 2 || (m.RunState == 3 && m.RunActive == 0);
    if (!owed || !MeasurementRunning || Emulator || PlaybackOn || MirvakFirmware != 1) {
        Watching = false;
        return {};
    }
    if (!std::exchange(Watching, true))
        NoteMirvakItem();
    const uint32_t deadline = MirvakItemDeadlineMs();
    if (RunTicksSince(LastItemTick) <= deadline)
        return {};
    TDeviceSettings &s = WritableDeviceSettings();
    s.Mirvak.RunActive = 0;
    s.Mode |= 0x1000;
    SendCommand();
    // The faults that lasted into the run's end are told after what ended it, which is no pass of theirs.
    const QStringList ended = EndMirvakRunFaults();
    QStringList told = MirvakWorkArrays.Told.Lasting.PassEnded(
        QStringLiteral("Нет результатов селективного измерения %1 с: прогон остановлен").arg((deadline + 999) / 1000));
    FinishMirvakRun();
    return told + ended;
}

void RequestMirvakStop() {
    TDeviceSettings &s = WritableDeviceSettings();
    if (s.Mirvak.RunState <= 0)
        return;
    s.Mirvak.RunState = 3;
    EndRunLoan(LoanRun::Selective);
    if (AfcSubMode(s.Mirvak.SubMode)) {
        s.Mode |= 0x004;
        SendCommand();
    }
    const TMirvakPlanHooks &hooks = MirvakPlanHooks();
    hooks.Call(hooks.ShowMirvakStartButton);
    hooks.Call(hooks.ShowMirvakCalibration);
    MarkSettingsRecord();
}

void MarkMirvakStopped() {
    WritableDeviceSettings().Mirvak.RunState = 0;
    PassEnded = true;
    EndRunLoan(LoanRun::Selective);
    const TMirvakPlanHooks &hooks = MirvakPlanHooks();
    TellRunEnd(hooks);
    hooks.Call(hooks.RefreshMirvakState);
    if (hooks.ShowMirvakStopButton)
        hooks.ShowMirvakStopButton(false);
    hooks.Call(hooks.UpdateControlStates);
    hooks.Call(hooks.ShowMirvakToneEntry);
}

void EndMirvakRunWithMeasurement() {
    TDeviceSettings &s = WritableDeviceSettings();
    if (s.Mirvak.RunState <= 0)
        return;
    // The instrument is told to end its run, whether or not a holder took its results: a run resumed without
    // one measures as well.
    s.Mirvak.RunActive = 0;
    s.Mode |= 0x1000;
    SendCommand();
    // No stop report is waited for: the link goes with the measurement, and the run ends here.
    MarkMirvakStopped();
}

void FinishMirvakRun() {
    if (DeviceSettings->Mirvak.RunActive == 0) {
        RequestMirvakStop();
        MarkMirvakStopped();
    }
    MarkSettingsRecord();
}

void StopMirvakRun() {
    TDeviceSettings &s = WritableDeviceSettings();
    // The stop report is due from now on.
    NoteMirvakItem();
    s.Mirvak.RunActive = 0;
    s.Mode |= 0x1000;
    SendCommand();
    MarkSettingsRecord();
    const TMirvakPlanHooks &hooks = MirvakPlanHooks();
    if (hooks.ShowMirvakStopButton)
        hooks.ShowMirvakStopButton(true);
    // No stop report will come without a measurement, nor from the demonstration emulator, which has no
    // selective program: the run would stay "stopping" and keep the page locked.
    if (!MeasurementRunning || Emulator)
        FinishMirvakRun();
}

void ResetMirvakResults() {
    // The work starts again from nothing: no pass ended in it.
    PassEnded = false;
    SetMirvakDeviceMode();
    PrepareMirvakHolder();
    PublishMirvakCurves();
    ResetMirvakWork();
    RecordChangeMask |= 0x40;
}

void ResumeMirvakRun() {
    // As the page's Start: the results from nothing, in a holder of their own, which the run's items fill, and the
    // instrument asked to run it, whatever the stored record said of that.
    ResetMirvakResults();
    WritableDeviceSettings().Mirvak.RunActive = 1;
    StartMirvak();
}

void ResetMirvakOnRangeChange(float, float) {
    ResetMirvakResults();
}

// The pairs name parameters past the end of the selective table too; those have no mask slot.
void ResetMirvakGraphs() {
    for (const TGraphParamPair &pair : MirvakGraphParams) {
        const bool inTable = pair.Parameter >= 0 && pair.Parameter < ParamTableRowCounts[6];
        ResetResultGraph(pair.GraphKind, inTable ? ParamTableMirvak[pair.Parameter].MaskSlot : -1);
    }
}

QString MirvakStartRefusal(const QString &maxLevelText) {
    const TDeviceSettings &s = *DeviceSettings;
    const int subMode = s.Mirvak.SubMode;
    QString message;
    if (s.MaxLevelIndex == 3 && subMode >= 3 && subMode <= 8)
        message = QStringLiteral("Калибровка и измерения импеданса в режиме \"Мирвак\"\nпри Макс.уровень,дБм = ") +
                  maxLevelText + QStringLiteral(" - невозможны.");
    if (s.SampleRate < 2400)
        message = QStringLiteral("Режим \"Мирвак\" для АЧХ,Скан, Мониторинг доступен при максимальной частоте "
                                 "1024 кГц\nи для измерения импеданса доступен при максимальной частоте 1024, "
                                 "2048,4096 кГц !");
    else if (s.SampleRate > 2600 && subMode >= -1 && subMode <= 2)
        message = QStringLiteral("Режим \"Мирвак\" для измерения АЧХ, Скан, Мониторинг\nдоступен только при "
                                 "максимальной частоте 1024 кГц!");
    return message;
}

QString BeginMirvakRun(const TMirvakStartPage &page) {
    TDeviceSettings &s = WritableDeviceSettings();
    const TMirvakPlanHooks &hooks = MirvakPlanHooks();
    if (s.Mirvak.RunState >= 2) {
        s.Mirvak.RunActive = 0;
        s.Mode |= 0x1000;
        SendCommand();
        // The run the new one replaces ends here, its results with it.
        TellRunEnd(hooks);
    }
    hooks.Call(page.SetMirvak);
    ResetMirvakResults();
    QString message;
    if (!ValidateMirvakPlan(message))
        return message;
    s.Mirvak.RunActive = 1;
    s.Mirvak.RunState = 1;
    hooks.Call(page.RefreshMirvakState);
    LayForRun(LoanRun::Selective, [](TDeviceSettings &laid) { laid.AutoMaxLevel = 0; });
    hooks.Call(page.SwitchOffAutoMaxLevel);
    // The selective firmware is loaded by an opening of the link while the run state is set, which blocks every
    // generator: the run's too.
    if (MirvakFirmware == 0 && MeasurementRunning && SettingsHost().ReopenInstrument)
        LayForRun(LoanRun::Selective, SettingsHost().ReopenInstrument);
    StartMirvak();
    MarkSettingsRecord();
    return {};
}
