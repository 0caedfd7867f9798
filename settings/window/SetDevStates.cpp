/*
 * Colours the generator, connect and SYNC buttons by their run states, and enables the window's
 * controls from the settings. StateColours maps each state to a text colour. Marking a local or
 * remote generator clears the nonzero state of every other kind on that side, so one button per
 * side stays marked. RefreshGenButtons paints all the states first and then marks.
 * ShowGeneratorStates flips the colour of started buttons on each call.
 */
#include "settings/window/Form_SetDev.h"

#include "controls/Zeltcspinedit.h"
#include "settings/GeneratorStates.h"
#include "settings/masters/MasterPageView.h"
#include "settings/window/SetDevControlStates.h"
#include "settings/window/SetDevGeneratorTable.h"
#include "settings/window/ImpedanceEntry.h"
#include "settings/window/MasterFreqPage.h"
#include "settings/window/MasterLevPage.h"
#include "settings/window/SetDevWidgets.h"
#include "settings/window/SyncPage.h"
#include "state/DeviceSettings.h"
#include "state/GeneratorKind.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

struct StateColour {
    int state;
    QColor colour;
};

// Only states 1, 2, 3 and -1 have colours; 0 and any other value fall to the default QColor() in
// SetButtonStateColor.
const StateColour StateColours[] = {
    {1, QColor(255, 255, 0)}, {2, QColor(50, 205, 50)}, {3, QColor(128, 0, 0)}, {-1, QColor(255, 0, 0)}};

// Matches the state-1 colour, so ShowGeneratorStates can tell whether a started button is
// currently lit.
const QColor StartedColour(255, 255, 0);

// The peer's buttons in the order that their marking walks them.
constexpr int RemoteOrder[] = {GenKindSin, GenKindSin2, GenKindMtts, GenKindRnd, GenKindBlock, GenKindNoise};

} // namespace

void TForm_SetDev::SetButtonStateColor(QPushButton *button, int state) {
    QColor colour;
    for (const StateColour &c : StateColours)
        if (c.state == state)
            colour = c.colour;
    SetTextColor(button, colour);
}

// Every other kind with a nonzero state, a failed -1 included, is set to 0 before painting, so
// only kind keeps a mark; kind's own state is left as it is.
void TForm_SetDev::MarkLocalGenButton(int kind) {
    for (const TGeneratorPageKind &k : GeneratorPageKinds()) {
        if (k.Kind != kind && LocalGenState(k.Kind) != 0)
            SetLocalGenState(k.Kind, 0);
        SetButtonStateColor(this->*k.Local, LocalGenState(k.Kind));
    }
}

// Walks RemoteOrder rather than GeneratorPageKinds and reaches each button through
// GeneratorPageKind(k).
void TForm_SetDev::MarkRemoteGenButton(int kind) {
    for (int k : RemoteOrder) {
        if (k != kind && RemoteGenStateOf(k) != 0)
            SetRemoteGenState(k, 0);
        SetButtonStateColor(this->*GeneratorPageKind(k)->Remote, RemoteGenStateOf(k));
    }
}

void TForm_SetDev::RefreshGenButtons() {
    // Every button first shows its own state, a failed start (-1) included.
    for (const TGeneratorPageKind &k : GeneratorPageKinds()) {
        SetButtonStateColor(this->*k.Local, LocalGenState(k.Kind));
        SetButtonStateColor(this->*k.Remote, RemoteGenStateOf(k.Kind));
    }
    // Marking runs in GeneratorPageKinds order and clears the others. If two kinds both hold 1,
    // marking the first zeroes the second, whose turn then finds 0, so the first wins.
    for (const TGeneratorPageKind &k : GeneratorPageKinds())
        if (LocalGenState(k.Kind) > 0)
            MarkLocalGenButton(k.Kind);
    for (const TGeneratorPageKind &k : GeneratorPageKinds())
        if (RemoteGenStateOf(k.Kind) > 0)
            MarkRemoteGenButton(k.Kind);
    ShowConnectState();
    UpdateRemoteButtons();
}

void TForm_SetDev::ShowConnectState() {
    SetButtonStateColor(Button_CONNECT, DeviceSettings->ConnectState);
}

void TForm_SetDev::ShowGeneratorStates() {
    struct Shown {
        QPushButton *button;
        int state;
    };
    std::vector<Shown> buttons;
    for (const TGeneratorPageKind &k : GeneratorPageKinds())
        buttons.push_back({this->*k.Local, LocalGenState(k.Kind)});
    for (const TGeneratorPageKind &k : GeneratorPageKinds())
        buttons.push_back({this->*k.Remote, RemoteGenStateOf(k.Kind)});
    buttons.push_back({Button_CONNECT, DeviceSettings->ConnectState});
    // State 1 swaps between StartedColour and the default on each call, so repeated calls blink
    // started buttons. State 0 clears the colour, and 2, 3 and -1 keep their colour.
    for (const Shown &b : buttons) {
        if (b.state == 0)
            SetTextColor(b.button, QColor());
        else if (b.state == 1)
            SetTextColor(b.button, TextColor(b.button) == StartedColour ? QColor() : StartedColour);
    }
}

void TForm_SetDev::UpdateControlStates() {
    TControlStateInputs in = CurrentControlStateInputs();
    in.GenRefItem = CB_G9_ref->currentIndex();
    // The meter's reference combo may be absent; then MeterRefItem keeps what
    // CurrentControlStateInputs gave.
    if (auto *meterRef = findChild<QComboBox *>(QStringLiteral("CB_M9_ref")))
        in.MeterRefItem = meterRef->currentIndex();
    ForEachControlState(in, [this](const char *name, bool enabled) {
        QWidget *w = findChild<QWidget *>(QLatin1String(name));
        // Every name of the table is a control of this window: a missing one is a fault of the window.
        Q_ASSERT_X(w, "UpdateControlStates", name);
        if (w)
            w->setEnabled(enabled);
    });
    // Blocked so that setting the radios from EventCounting does not run their handlers.
    const QSignalBlocker rand(RB_Rand);
    const QSignalBlocker spectr(RB_Spectr);
    RB_Rand->setChecked(DeviceSettings->EventCounting != 0);
    RB_Spectr->setChecked(DeviceSettings->EventCounting == 0);
    // The connection type fixes some impedances; the meter's controls are on the meter page's unit.
    QWidget noMeterBox;
    QWidget noMeterEdit;
    QWidget *meterBox = findChild<QWidget *>(QStringLiteral("CB_M9_Z_Hi"));
    QWidget *meterEdit = findChild<QWidget *>(QStringLiteral("Edit_M9_Z"));
    DisableImpedanceControls(*CB_G9_Z_Low, meterBox ? *meterBox : noMeterBox, *Edit_G9_Z,
                             meterEdit ? *meterEdit : noMeterEdit);
    MasterFreqPage->ShowTimingChoice();
    MasterLevPage->ShowTimingChoice();
    RefreshMasterFreqState();
    RefreshMasterLevState();
    RefreshMirvakState();
    SyncPage->ShowSyncControls();
}
