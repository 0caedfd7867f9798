// The selective page's enabling and colours: which controls the plan kind, the run, playback, the
// connection type and the sample rate allow, the calibrations still due, the tone a scan plays.

#include "selective/MirvakPage.h"

#include "chartlib/Chartlib.h"
#include "controls/RxCheckListBox.h"
#include "controls/Zeltcspinedit.h"
#include "selective/MirvakCalibrationLook.h"
#include "selective/MirvakPageRules.h"
#include "selective/MirvakPlan.h"
#include "selective/MirvakWork.h"
#include "settings/window/PresetLists.h"
#include "settings/window/SetDevWidgets.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <initializer_list>
#include <utility>

namespace {

// MirvakLime marks the tone entry a scan plays and a calibration look. MirvakYellow marks the
// other calibration look and the Stop button's text while a stop is under way. MirvakWhite is the
// usual background of the range edits.
const QColor MirvakLime(0, 255, 0);
const QColor MirvakYellow(255, 255, 0);
const QColor MirvakWhite(255, 255, 255);

// The background of a control; an invalid colour gives it back the colour of the window around it.
void SetBackColor(QWidget *widget, const QColor &colour) {
    // Window, Base and Button are all set, so one call covers labels, edits and buttons alike.
    // With an invalid colour the roles are copied from the parent (or a default palette) and
    // auto-fill goes off, so the widget blends into its surroundings.
    QPalette palette = widget->palette();
    const QPalette around = widget->parentWidget() ? widget->parentWidget()->palette() : QPalette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, colour.isValid() ? colour : around.color(role));
    widget->setPalette(palette);
    widget->setAutoFillBackground(colour.isValid());
}

// Any look besides Lime and Yellow gives an invalid colour, which SetBackColor treats as a return
// to the surrounding window's colour.
QColor ColourOf(TMirvakLook look) {
    switch (look) {
    case TMirvakLook::Lime:
        return MirvakLime;
    case TMirvakLook::Yellow:
        return MirvakYellow;
    default:
        return QColor();
    }
}

void EnableAll(std::initializer_list<QWidget *> widgets, bool enabled) {
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}

} // namespace

void TMirvakPage::ShowShopPlanState(bool enabled) {
    ShopList->SetControlsEnabled(enabled, PageActive());
    Label_ShopSel->setEnabled(enabled);
}

// Runs after RefreshMirvakState's own enabling. The set lambda hands each widget's current enabled
// state to MirvakGroupEnabled, so a rule chosen by connection type can keep or narrow that earlier
// choice.
void TMirvakPage::ApplySubModeRule() {
    const TDeviceSettings &s = *DeviceSettings;
    const TMirvakSubModeRule &rule = MirvakSubModeRule(s.ConnectionType);
    const double fs = s.SampleRate;
    const auto set = [fs](TMirvakEnable how, std::initializer_list<QWidget *> widgets) {
        for (QWidget *w : widgets)
            w->setEnabled(MirvakGroupEnabled(how, fs, w->isEnabled()));
    };
    set(rule.Fc, {RB_FC});
    set(rule.ScanMonitor, {RB_Scan, RB_Monitor});
    // The impedance group is switched off except the line-measurement buttons and the cable
    // length, which keep whatever state they already had.
    if (rule.ImpedancePartly)
        EnableAll({RB_Z, RB_Z_HH, RB_Z_KZ, RB_Z_Ohm, Label_Z_Cal, Label_Z_OhmUnit, Edit_Mirvak_Z_Ohm}, false);
    else
        set(rule.Impedance, {RB_Z, RB_Z_HH, RB_Z_KZ, RB_Z_HH_M, RB_Z_KZ_M, RB_Z_Ohm, Label_Z_Cal, Label_Z_OhmUnit,
                             Edit_Mirvak_Z_Ohm, Label_Lcable, Label_LcableUnit, Edit_Mirvak_Lcable});
    set(rule.AfcCal, {RB_FC_L, Label_FC_L, Label_FC_LUnit});
    set(rule.FcLEdit, {Edit_Mirvak_FC_L});
    // Keep leaves everything untouched. On enables only the label and checkbox, so the edit and
    // radio buttons still follow the checkbox as set in RefreshMirvakState. Off disables the whole
    // row.
    const auto shift = [](TMirvakEnable how, QLabel *label, QCheckBox *box, std::initializer_list<QWidget *> rest) {
        if (how == TMirvakEnable::Keep)
            return;
        const bool on = how == TMirvakEnable::On;
        EnableAll({label, box}, on);
        if (!on)
            EnableAll(rest, false);
    };
    shift(rule.GenShift, Label_ShiftG, CB_ShiftSpectrG, {Edit_ShiftSpectr_FcG, RB1_ShiftSpectrG, RB2_ShiftSpectrG});
    shift(rule.MeterShift, Label_ShiftM, CB_ShiftSpectrM, {Edit_ShiftSpectr_FcM, RB1_ShiftSpectrM, RB2_ShiftSpectrM});
    // On connection types 3 and 8 this overrides the earlier generator enabling while any
    // impedance sub-mode is checked.
    if (s.ConnectionType == 3 || s.ConnectionType == 8)
        CB_SIN_Mirvak->setEnabled(!AnyImpedanceChecked());
}

// The order matters. Enabling taken from the checked controls comes first, then the run lock, the
// options, the connection rule, and last the monitor and impedance overrides, so those overrides
// win.
void TMirvakPage::RefreshMirvakState() {
    const TDeviceSettings &s = *DeviceSettings;
    const int32_t runState = s.Mirvak.RunState;

    ShowShopPlanState(RB_ShopSel->isChecked());
    const bool range = RB_RangeSel->isChecked();
    // Every child of the range panel follows the range button except that button itself, so the
    // user can always pick the range plan again.
    for (QWidget *w : Panel_RangeSel->findChildren<QWidget *>())
        if (w != RB_RangeSel)
            w->setEnabled(range);

    CB_SIN_Mirvak->setEnabled(s.ConnectionType != 2 && s.ConnectionType != 7);

    EnableAll({Edit_ShiftSpectr_FcM, RB1_ShiftSpectrM, RB2_ShiftSpectrM}, CB_ShiftSpectrM->isChecked());
    EnableAll({Edit_ShiftSpectr_FcG, RB1_ShiftSpectrG, RB2_ShiftSpectrG}, CB_ShiftSpectrG->isChecked());
    EnableAll({Label_Fc1, Label_FcN, Label_FcUnit, Edit_Mirvak_Fc1, Edit_Mirvak_FcN}, RB_Scan->isChecked());

    // Disabling a group box disables all its children, so during a run or playback the whole plan
    // and sub-mode area is locked.
    const bool idle = runState == 0 && !PlaybackOn;
    EnableAll({Panel_ShopSel, Panel_RangeSel, GB_Gen_Mirvak, GB_Met_Mirvak, GB_ShiftSpectr, RB_Mirvak, Panel_SubMode},
              idle);

    const bool afcOrZ = RB_FC->isChecked() || RB_Z->isChecked();
    // Cycling is offered for AFC, impedance, the line measurements, scan and monitor. It is not
    // offered for AFC calibration or the three impedance calibrations.
    const bool withMaskDn = afcOrZ || RB_Z_HH_M->isChecked() || RB_Z_KZ_M->isChecked();
    CB_CycleMirvak->setEnabled(runState == 0 && (withMaskDn || RB_Scan->isChecked() || RB_Monitor->isChecked()));
    Btn_Mirvak_Stop->setEnabled(runState != 0 && !PlaybackOn);

    const bool cycle = CB_CycleMirvak->isChecked();
    const bool up = CB_MaskUp_Mirvak->isChecked();
    const bool down = CB_MaskDn_Mirvak->isChecked();
    // Example: cycle on in AFC with no mask gives both step buttons. With both masks checked, both
    // step buttons are disabled. In scan, checking the upper mask alone disables one-step.
    RB_TwoStep_Mirvak->setEnabled(!up && !down && cycle && afcOrZ);
    RB_OneStep_Mirvak->setEnabled(cycle && (withMaskDn ? !(up && down) : !up));
    CB_MaskUp_Mirvak->setEnabled(cycle);
    CB_MaskDn_Mirvak->setEnabled(cycle && withMaskDn);

    ApplySubModeRule();

    // Monitoring never runs the generator, so its checkbox is forced off and unchecked.
    if (RB_Monitor->isChecked()) {
        CB_SIN_Mirvak->setEnabled(false);
        CB_SIN_Mirvak->setChecked(false);
    }
    if (AnyImpedanceChecked())
        for (QCheckBox *box : {CB_ShiftSpectrM, CB_ShiftSpectrG}) {
            box->setEnabled(false);
            box->setChecked(false);
        }
    ShowMirvakStartButton();
    ShowMirvakCalibration();
}

void TMirvakPage::ShowMirvakStartButton() {
    TForm_SetDev::SetButtonStateColor(Btn_Mirvak_Start, DeviceSettings->Mirvak.RunState);
}

void TMirvakPage::ShowMirvakStopButton(bool stopping) {
    SetTextColor(Btn_Mirvak_Stop, stopping ? MirvakYellow : QColor());
}

// While MirvakSelectionFreq holds this marker value, the edit keeps its current text.
void TMirvakPage::ShowMirvakSelectionFreq() {
    if (MirvakSelectionFreq != -9999999.0f)
        Edit_Mirvak_F->setText(FormatValueDigits(RoundTo3Decimals(MirvakSelectionFreq), 3));
}

void TMirvakPage::ShowMirvakCalibration() {
    const TMirvakCalibrationLooks looks = MirvakCalibrationLooks();
    // The AFC calibration look colours both its label and its edit.
    const std::pair<QWidget *, TMirvakLook> shown[] = {
        {RB_Z_HH, looks.Open},        {RB_Z_KZ, looks.Short},         {Edit_Mirvak_Z_Ohm, looks.Load},
        {RB_Z_HH_M, looks.LineOpen},  {RB_Z_KZ_M, looks.LineShort},   {Label_FC_L, looks.Afc},
        {Edit_Mirvak_FC_L, looks.Afc},
    };
    for (const auto &[widget, look] : shown)
        SetBackColor(widget, ColourOf(look));
}

// All marks are cleared first. A new mark is drawn only during a run of a scan with the generator
// on.
void TMirvakPage::ShowMirvakToneEntry() {
    const MirvakBlock &m = DeviceSettings->Mirvak;
    for (QWidget *label : std::initializer_list<QWidget *>{Label_RangeF1, Label_RangeF1Unit, Label_RangeFN,
                                                           Label_RangeFNUnit})
        SetBackColor(label, QColor());
    for (QWidget *edit : std::initializer_list<QWidget *>{Edit_RangeSel_F1, Edit_RangeSel_FN})
        SetBackColor(edit, MirvakWhite);
    if (m.RunState <= 0 || m.SubMode != MirvakSubModeScan || !m.SinOn)
        return;
    const bool reverse = (m.Flags & 2) != 0;
    // Flag bit 1 means a range plan. The lime marks F1, or FN when bit 2 is set.
    if (m.Flags & 1) {
        const std::initializer_list<QWidget *> first{Label_RangeF1, Label_RangeF1Unit, Edit_RangeSel_F1};
        const std::initializer_list<QWidget *> last{Label_RangeFN, Label_RangeFNUnit, Edit_RangeSel_FN};
        for (QWidget *w : reverse ? last : first)
            SetBackColor(w, MirvakLime);
        return;
    }
    TRxCheckListBox *list = ShopList->List;
    ClearListSelection(list);
    // In reverse the list row counts from the end. For example, with 10 rows and tone index 2, row
    // 7 is selected. An index outside the list leaves nothing selected.
    const int row = reverse ? SetRowCount(m) - 1 - MirvakToneIndex : MirvakToneIndex;
    if (MirvakToneIndex >= 0 && row >= 0 && row < list->count()) {
        list->SetItemIndex(row);
        list->SetSelected(row, true);
    }
}

// Clears the shown selection frequency and puts the window on its first spectrum choice before
// ApplyCommonParams runs.
void TMirvakPage::PlanBuilt() {
    Edit_Mirvak_F->clear();
    window_.RB_Spectr->setChecked(true);
    window_.CBox_Spectr->setEnabled(true);
    window_.CBox_Spectr->setCurrentIndex(0);
    window_.ApplyCommonParams();
}
