/*
 * Specializes the shared master page for stepping the generator frequency through a plan. The
 * range and list hooks supply frequency limits, rounding and formatting. The page's SIN edit
 * carries the level and takes its limits from the Generator page's level edit. The wide measuring
 * band is not typed here: GetMasterFreqPageBand derives it from the plan, and
 * UpdateMasterFreqWideBand writes it to the record and shows it in the read-only band edits each
 * time the plan changes or the page is stored. Start and stop drive the frequency master locally,
 * or go out as the returned codes when connected, and a start first stops the level master.
 */
#include "settings/window/MasterFreqPage.h"

#include "chartlib/Chartlib.h"
#include "controls/RxCheckListBox.h"
#include "controls/Zeltcspinedit.h"
#include "settings/masters/MasterFreq.h"
#include "settings/masters/MasterLev.h"
#include "settings/window/ImpedanceEntry.h"
#include "settings/window/PresetLists.h"
#include "settings/window/SetDevWidgets.h"
#include "settings/window/SpinEditSnap.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/SettingsBounds.h"

#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace {

// Quantizer index passed to SnapSpinEdit for the level edit; the level page uses the same value
// for its own range limits.
constexpr int32_t FreqPageSinLevelQuantizer = 9;

// clang-format off
const TMasterPageNames FreqNames = {
    MasterFreqIndex, "Freq",
    {"Edit_RangeFreq_F1", "Edit_RangeFreq_N", "Edit_RangeFreq_dF", "Edit_RangeFreq_FN"},
    "RB_MasterF", "masterF", "Edit_SIN_masterF_L", "Edit_SIN_masterF_F", "L, дБм0", "F, кГц", "FreqOnTime",
    "CSpinButton2",
    "Порядок формирования частот", "Автомат изменения \r\nчастоты по времени ", "Следующая частота", "MasterF",
};
// clang-format on

// The lowest frequency of the generator's grid, at least 0.3 kHz on the coaxial and mixed connections.
double LowestFrequency() {
    const TDeviceSettings &s = *DeviceSettings;
    double f = s.SampleRate / 1024;
    // Only connection types above 5 raise the floor: a grid of 0.1 is lifted to 0.3, while a grid
    // of 0.5 is kept as it is.
    if (s.ConnectionType > 5 && f < 0.3)
        f = 0.3;
    return f;
}

} // namespace

TMasterFreqPage::TMasterFreqPage(TMasterPageHost host, QWidget *parent)
    : TMasterPage(FreqNames, std::move(host), parent) {
    // The band edges are derived from the plan by UpdateMasterFreqWideBand and only shown here, so
    // they are not open to typing.
    Edit_F0->setReadOnly(true);
    Edit_F1->setReadOnly(true);
    // The level is snapped and stored when the edit loses the focus; the focus check skips the
    // call made as the focus enters.
    OnEnterAndExit(Edit_SinValue, [this] {
        if (!Edit_SinValue->hasFocus())
            Edit_SIN_masterF_LEnter();
    });
    // Return applies the same snap and store without leaving the edit.
    OnReturnKey(Edit_SinValue, [this] { Edit_SIN_masterF_LEnter(); });
}

double TMasterFreqPage::RangeMax() const {
    return DeviceSettings->MaxFrequency;
}

double TMasterFreqPage::RoundRangeValue(double value) const {
    return RoundFrequency(value);
}

double TMasterFreqPage::MinRangeStep() const {
    return DeviceSettings->SampleRate / 1024;
}

QString TMasterFreqPage::FormatRow(double value) const {
    return FormatFrequency(value);
}

double TMasterFreqPage::RowLow() const {
    // The smallest list value accepted is 0.00001 of the top frequency: a maximum of 2000 gives
    // 0.02.
    return DeviceSettings->MaxFrequency * 0.00001;
}

double TMasterFreqPage::RowHigh() const {
    return DeviceSettings->MaxFrequency;
}

void TMasterFreqPage::LoadRangeLimits() {
    const TDeviceSettings &s = *DeviceSettings;
    const MasterBlock &m = s.MasterF;
    // The first value runs from the grid floor to the top frequency in grid-cell increments; the
    // step runs from 0.00001 of the top up to the top less one grid cell.
    SetSpinRange(Edit_RangeFirst, LowestFrequency(), s.MaxFrequency, s.SampleRate / 1024);
    Edit_RangeFirst->SetValue(RoundFrequency(m.RangeStart));
    SetSpinRange(Edit_RangeN, 1, MasterMaxRangePoints, 1);
    Edit_RangeN->SetValue(m.RangeN);
    SetSpinRange(Edit_RangeStep, s.MaxFrequency * 0.00001, s.MaxFrequency - s.SampleRate / 1024, 1);
    Edit_RangeStep->SetValue(RoundFrequency(m.RangeStep));
}

void TMasterFreqPage::LoadOwnFields() {
    const TDeviceSettings &s = *DeviceSettings;
    const MasterBlock &m = s.MasterF;
    // Without a Generator page level edit the level edit keeps its present limits; with one, it
    // shares that edit's range and increment.
    if (host_.Edit_SIN_L)
        SetSpinRange(Edit_SinValue, host_.Edit_SIN_L->MinValue(), host_.Edit_SIN_L->MaxValue(),
                     host_.Edit_SIN_L->Increment());
    Edit_SinValue->SetValue(RoundTo3Decimals(m.SinValue));
    SetSpinRange(Edit_F0, 0, s.MaxFrequency, 1);
    SetSpinRange(Edit_F1, 0, s.MaxFrequency, 1);
    Edit_F0->SetValue(m.BandF0);
    Edit_F1->SetValue(m.BandF1);
    // The current frequency is shown only while the master runs with the SIN on; otherwise the
    // text keeps whatever it held.
    if (m.State > 0 && m.SinOn)
        Edit_SinCurrent->setText(FormatFrequency(s.Sin.F1));
}

void TMasterFreqPage::StoreOwnFields() {
    WritableDeviceSettings().MasterF.SinValue = float(Edit_SinValue->GetValue());
    // The band is recomputed on every store, so a changed plan moves BandF0 and BandF1 with it.
    UpdateMasterFreqWideBand();
}

void TMasterFreqPage::Edit_SIN_masterF_LEnter() {
    // Snapping before Store makes the record take the quantized level rather than the typed one.
    SnapSpinEdit(*Edit_SinValue, FreqPageSinLevelQuantizer);
    Store();
}

void TMasterFreqPage::ApplySinLevelLimit(const LevelLimit &limit) {
    ApplyLevelLimit(*Edit_SinValue, limit);
    // The limit keeps the level in force in range: a fill of the window limits the levels before this page
    // shows the record's, and the edit's older value must not take its place.
    Edit_SinValue->SetValue(RoundTo3Decimals(DeviceSettings->MasterF.SinValue));
    // Snapped and written back, the record holds exactly the value the edit shows after the limit.
    SnapSpinEdit(*Edit_SinValue, FreqPageSinLevelQuantizer);
    WritableDeviceSettings().MasterF.SinValue = float(Edit_SinValue->GetValue());
}

void TMasterFreqPage::GetMasterFreqPageBand(double &lo, double &hi) {
    const TDeviceSettings &s = *DeviceSettings;
    const double grid = s.SampleRate / 1024;
    TRxCheckListBox *list = ShopList->List;
    // Range mode spans one step below the first value to one step beyond the last: first 10, step
    // 2 and N 5 give 8 to 20, the last point being 18.
    if (!RB_Shop->isChecked()) {
        lo = Edit_RangeFirst->GetValue() - Edit_RangeStep->GetValue();
        hi = Edit_RangeFirst->GetValue() + Edit_RangeN->GetValue() * Edit_RangeStep->GetValue();
    } else if (list->count() < 3) {
        lo = 0;
        hi = s.SampleRate / 2;
    } else {
        lo = hi = ShopList->RowValue(0);
        for (int row = 1; row < list->count(); ++row) {
            const double v = ShopList->RowValue(row);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        lo -= grid;
        hi += grid;
    }
    // Every case ends clipped to the rounded grid cell below and the rounded top frequency above.
    lo = std::max(lo, RoundFrequency(grid));
    hi = std::min(hi, RoundFrequency(s.MaxFrequency));
}

void TMasterFreqPage::UpdateMasterFreqWideBand() {
    double lo = 0, hi = 0;
    GetMasterFreqPageBand(lo, hi);
    MasterBlock &m = WritableDeviceSettings().MasterF;
    m.BandF0 = float(lo);
    m.BandF1 = float(hi);
    Edit_F0->SetValue(m.BandF0);
    Edit_F1->SetValue(m.BandF1);
}

void TMasterFreqPage::PlanChanged() {
    UpdateMasterFreqWideBand();
}

bool TMasterFreqPage::NextEnabled() const {
    const MasterBlock &m = DeviceSettings->MasterF;
    // Next is offered only while the master runs by hand, and only with the SIN on or the narrow
    // band chosen.
    return m.State > 0 && !m.AutoByTime && (m.SinOn || m.BandType == 0);
}

void TMasterFreqPage::StartRun() {
    StartMasterFreq();
}

void TMasterFreqPage::StopRunIfRunning() {
    StopMasterFreqIfRunning();
}

void TMasterFreqPage::StopOtherMaster() {
    // A start stops the level master first, so the two masters do not run together.
    StopMasterLevIfRunning();
}

void TMasterFreqPage::ShowGenValues() {
    Edit_SinCurrent->setText(FormatFrequency(DeviceSettings->Sin.F1));
}

std::vector<uint8_t> TMasterFreqPage::StartCodes() const {
    // Sent by StartClick through SendRemoteMessage in place of a local start when connected.
    return {8, 18};
}

std::vector<uint8_t> TMasterFreqPage::StopCodes() const {
    // Sent by StopClick when connected, after the local run is stopped.
    return {33};
}
