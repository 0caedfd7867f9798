/*
 * Builds and runs the SYNC page: four edge radios, each with its own delay edit, a readout of the
 * least pulse interval, the choice between a pulse count and continuous monitoring, and Start/Stop
 * buttons. RefreshSyncPage copies the device settings into the widgets, and ApplySyncPage writes
 * them back. Editing the checked edge's delay updates the interval readout at once, and leaving a
 * delay or count edit snaps its value. Start checks permission and the sample rate, stores the
 * page, marks the sync state as 1 and starts the run. While that state is nonzero the setup panel
 * is locked.
 */
#include "settings/window/SyncPage.h"

#include "controls/Zeltcspinedit.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "settings/GeneratorCommands.h"
#include "settings/SettingsInterlocks.h"
#include "settings/SyncRun.h"
#include "settings/window/Form_SetDev.h"
#include "settings/window/SetDevWidgets.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "state/SettingsBounds.h"
#include "storage/SettingsLayer.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Step of the four delay edits, in the microseconds their labels show.
constexpr double SyncDelayIncrement = 25;

// The object name is what findChild looks the radio up by.
QRadioButton *NewNamedRadio(QWidget *parent, const char *name, const QString &text) {
    auto *radio = new QRadioButton(text, parent);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

// Shown as a plain integer, without grouping or unit.
QString WholeMicroseconds(int64_t value) {
    return QString::number(value);
}

} // namespace

// BuildPage must run before Connect, which wires up the widgets it creates.
TSyncPage::TSyncPage(TSyncPageHost host, QWidget *parent) : QWidget(parent), host_(std::move(host)) {
    setObjectName(QStringLiteral("SyncPage"));
    BuildPage();
    Connect();
}

void TSyncPage::BuildPage() {
    auto *page = new QVBoxLayout(this);
    page->addWidget(new QLabel(
        QStringLiteral("Измерение длительности импульса на разъеме SYNC\nи регистрация сигнала на разъеме RTx по SYNC"),
        this));

    Panel14 = new QGroupBox(this);
    Panel14->setObjectName(QStringLiteral("Panel14"));
    auto *setup = new QGridLayout(Panel14);
    RB_Sync_11 = NewNamedRadio(Panel14, "RB_Sync_11", QStringLiteral("Начать по положительному фронту на SYNC"));
    RB_Sync_12 = NewNamedRadio(Panel14, "RB_Sync_12", QStringLiteral("Начать по отрицательному фронту на SYNC"));
    RB_Sync_13 = NewNamedRadio(Panel14, "RB_Sync_13", QStringLiteral("Завершить по положительному фронту на SYNC"));
    RB_Sync_14 = NewNamedRadio(Panel14, "RB_Sync_14", QStringLiteral("Завершить по отрицательному фронту на SYNC"));
    Edit_Sync_Delay_1 = NewNamedSpin(Panel14, "Edit_Sync_Delay_1");
    Edit_Sync_Delay_2 = NewNamedSpin(Panel14, "Edit_Sync_Delay_2");
    Edit_Sync_Delay_3 = NewNamedSpin(Panel14, "Edit_Sync_Delay_3");
    Edit_Sync_Delay_4 = NewNamedSpin(Panel14, "Edit_Sync_Delay_4");
    // Row mode holds radio, caption, delay edit and unit label; every delay edit runs from 0 to
    // SyncDelayMax in steps of 25.
    for (int mode = 0; mode < 4; ++mode) {
        SetSpinRange(DelayEdit(mode), 0, SyncDelayMax, SyncDelayIncrement);
        setup->addWidget(EdgeRadio(mode), mode, 0);
        setup->addWidget(new QLabel(QStringLiteral("с задержкой"), Panel14), mode, 1);
        setup->addWidget(DelayEdit(mode), mode, 2);
        setup->addWidget(new QLabel(QStringLiteral("мкс"), Panel14), mode, 3);
    }
    Edit_OSC1 = NewNamedReadOnly(Panel14, "Edit_OSC1");
    Edit_SYNC_dtmPulse = NewNamedReadOnly(Panel14, "Edit_SYNC_dtmPulse");
    setup->addWidget(new QLabel(QStringLiteral("Осциллограмма: развертка"), Panel14), 4, 0, 1, 2);
    setup->addWidget(Edit_OSC1, 4, 2);
    setup->addWidget(new QLabel(QStringLiteral("мкс"), Panel14), 4, 3);
    setup->addWidget(new QLabel(QStringLiteral("Интервал следования импульсов не менее"), Panel14), 5, 0, 1, 2);
    setup->addWidget(Edit_SYNC_dtmPulse, 5, 2);
    setup->addWidget(new QLabel(QStringLiteral("мкс"), Panel14), 5, 3);
    setup->setColumnStretch(4, 1);
    page->addWidget(Panel14);

    auto *count = new QGroupBox(this);
    auto *countGrid = new QGridLayout(count);
    RB_End = NewNamedRadio(count, "RB_End", QStringLiteral("Завершить после регистрации"));
    Edit_Sync_CountPulse = NewNamedSpin(count, "Edit_Sync_CountPulse");
    // At least one pulse, at most SyncCountMax.
    SetSpinRange(Edit_Sync_CountPulse, 1, SyncCountMax, 1);
    RB_SYNC_Monitor = NewNamedRadio(count, "RB_SYNC_Monitor", QStringLiteral("Непрерывный мониторинг импульсов"));
    countGrid->addWidget(RB_End, 0, 0);
    countGrid->addWidget(Edit_Sync_CountPulse, 0, 1);
    countGrid->addWidget(new QLabel(QStringLiteral("импульса(ов)"), count), 0, 2);
    countGrid->addWidget(RB_SYNC_Monitor, 1, 0, 1, 3);
    countGrid->setColumnStretch(3, 1);
    page->addWidget(count);

    auto *run = new QHBoxLayout;
    Btn_SYNC_Start = NewNamedButton(this, "Btn_SYNC_Start", QStringLiteral("Старт"));
    Btn_SYNC_Stop = NewNamedButton(this, "Btn_SYNC_Stop", QStringLiteral("Стоп"));
    run->addWidget(Btn_SYNC_Start);
    run->addWidget(Btn_SYNC_Stop);
    run->addStretch();
    page->addLayout(run);
    page->addStretch();
}

void TSyncPage::Connect() {
    // Both a radio click and a delay change recompute the readout for that mode; the filter
    // catches focus loss to snap the value.
    for (int mode = 0; mode < 4; ++mode) {
        connect(EdgeRadio(mode), &QRadioButton::clicked, this, [this, mode] { Edit_Sync_DelayChange(mode); });
        connect(DelayEdit(mode), &TZeltCSpinEdit::Change, this, [this, mode] { Edit_Sync_DelayChange(mode); });
        DelayEdit(mode)->installEventFilter(this);
    }
    Edit_Sync_CountPulse->installEventFilter(this);
    connect(Btn_SYNC_Start, &QPushButton::clicked, this, [this] { Btn_SYNC_StartClick(); });
    connect(Btn_SYNC_Stop, &QPushButton::clicked, this, [this] { Btn_SYNC_StopClick(); });
}

// The base filter's result is returned, so the focus event still reaches the edit.
bool TSyncPage::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == Edit_Sync_CountPulse)
            Edit_Sync_CountPulseExit();
        // Only the edit that lost focus is snapped.
        for (int mode = 0; mode < 4; ++mode)
            if (watched == DelayEdit(mode))
                Edit_Sync_Delay_1Exit(DelayEdit(mode));
    }
    return QWidget::eventFilter(watched, event);
}

// The table order ties mode 0 to 3 to the four edges; callers pass only 0 to 3.
QRadioButton *TSyncPage::EdgeRadio(int mode) const {
    QRadioButton *const radios[] = {RB_Sync_11, RB_Sync_12, RB_Sync_13, RB_Sync_14};
    return radios[mode];
}

TZeltCSpinEdit *TSyncPage::DelayEdit(int mode) const {
    TZeltCSpinEdit *const edits[] = {Edit_Sync_Delay_1, Edit_Sync_Delay_2, Edit_Sync_Delay_3, Edit_Sync_Delay_4};
    return edits[mode];
}

int TSyncPage::SpectrumSizeChoice() const {
    // The host's callback is optional; without it the stored AdcSizeIndex decides.
    return host_.SpectrumSizeChoice ? host_.SpectrumSizeChoice() : DeviceSettings->AdcSizeIndex;
}

void TSyncPage::RefreshSyncPage() {
    TDeviceSettings &s = WritableDeviceSettings();
    // A stored mode outside 0 to 3 falls back to 0, so exactly one radio ends up checked.
    if (s.SyncEdgeMode < 0 || s.SyncEdgeMode > 3)
        s.SyncEdgeMode = 0;
    for (int mode = 0; mode < 4; ++mode) {
        // Auto-exclusion is switched off for the moment so that setChecked(false) can uncheck the
        // formerly checked radio.
        EdgeRadio(mode)->setAutoExclusive(false);
        EdgeRadio(mode)->setChecked(mode == s.SyncEdgeMode);
        EdgeRadio(mode)->setAutoExclusive(true);
        DelayEdit(mode)->SetValue(s.SyncDelay[mode]);
    }
    RB_SYNC_Monitor->setChecked(s.SyncMonitoring != 0);
    RB_End->setChecked(s.SyncMonitoring == 0);
    Edit_Sync_CountPulse->SetValue(s.SyncCountPulse);
    // The readout shows the interval as recomputed from the stored settings.
    RecomputeSyncMinInterval(s);
    Edit_SYNC_dtmPulse->setText(WholeMicroseconds(s.SyncMinInterval));
}

void TSyncPage::ApplySyncPage() {
    TDeviceSettings &s = WritableDeviceSettings();
    // With no radio checked, SyncEdgeMode keeps its earlier value.
    for (int mode = 0; mode < 4; ++mode)
        if (EdgeRadio(mode)->isChecked())
            s.SyncEdgeMode = int8_t(mode);
    for (int mode = 0; mode < 4; ++mode)
        s.SyncDelay[mode] = float(DelayEdit(mode)->GetValue());
    s.SyncMonitoring = RB_SYNC_Monitor->isChecked() ? 1 : 0;
    // The fraction is dropped here, while leaving the edit rounds half up first.
    s.SyncCountPulse = int32_t(std::trunc(Edit_Sync_CountPulse->GetValue()));
    // Worked out for the spectrum size chosen on the page, not the stored one.
    s.SyncMinInterval = SyncMinIntervalFor(s, SpectrumSizeChoice());
    Edit_SYNC_dtmPulse->setText(WholeMicroseconds(s.SyncMinInterval));
}

void TSyncPage::ShowSyncState() {
    // Uses the form's state colours; Stop always shows the default colour.
    TForm_SetDev::SetButtonStateColor(Btn_SYNC_Start, DeviceSettings->SyncGenState);
    TForm_SetDev::SetButtonStateColor(Btn_SYNC_Stop, 0);
}

void TSyncPage::ShowSyncControls() {
    const int32_t state = DeviceSettings->SyncGenState;
    // While a sync run is active the setup panel is locked and only Stop is enabled.
    Panel14->setEnabled(state == 0);
    Btn_SYNC_Stop->setEnabled(state != 0);
    ShowSyncState();
}

void TSyncPage::Edit_Sync_DelayChange(int mode) {
    // An unchecked edge's delay does not affect the readout.
    if (!EdgeRadio(mode)->isChecked())
        return;
    const double delay = std::clamp(DelayEdit(mode)->GetValue(), 0.0, SyncDelayMax);
    // A size choice outside the table uses its nearest end entry.
    const int32_t size = std::clamp(SpectrumSizeChoice(), 0, int(SyncMinPulseInterval.size()) - 1);
    // The delay is rounded half up: with a table entry T and a delay of 37.4, trunc(37.9) gives T
    // + 37, and 37.5 gives T + 38.
    const int64_t interval = int64_t(SyncMinPulseInterval[std::size_t(size)]) + int64_t(std::trunc(delay + 0.5));
    Edit_SYNC_dtmPulse->setText(WholeMicroseconds(interval));
}

void TSyncPage::Edit_Sync_Delay_1Exit(TZeltCSpinEdit *edit) {
    // The value is written back only when snapping changed it.
    const double snapped = SnapSyncDelay(edit->GetValue());
    if (snapped != edit->GetValue())
        edit->SetValue(snapped);
}

void TSyncPage::Edit_Sync_CountPulseExit() {
    // Rounds half up: 2.5 becomes 3 and 2.4 becomes 2.
    const double rounded = std::trunc(Edit_Sync_CountPulse->GetValue() + 0.5);
    if (rounded != Edit_Sync_CountPulse->GetValue())
        Edit_Sync_CountPulse->SetValue(rounded);
}

void TSyncPage::Btn_SYNC_StartClick() {
    // Without write permission for LaysRecord nothing is stored or started.
    if (!UserMayWrite(LaysRecord))
        return;
    TDeviceSettings &s = WritableDeviceSettings();
    // Refused with a warning when the sample rate lies outside the range SYNC supports.
    if (!SyncAllowedAtSampleRate(s.SampleRate)) {
        ShowMessage(
            {QStringLiteral("Режим \"SYNC\" доступен для значений максимальной частоты в диапазоне 128-4096 кГц!"),
             LoadStr(7), MsgIcon::Warning, MsgButtons::Ok});
        return;
    }
    ReopenIfSstRunning();
    // The page is stored first so that StartSync runs on the values shown.
    ApplySyncPage();
    s.SyncGenState = 1;
    ShowSyncControls();
    // The locked panel is repainted before StartSync runs, and user input is held off meanwhile.
    PumpMessagesExceptInput();
    StartSync();
    // While recording, bit 0x01 of RecordChangeMask is set.
    if (RecordingOn)
        RecordChangeMask |= 0x01;
}

void TSyncPage::Btn_SYNC_StopClick() {
    StopSync();
    // Only the button colours are redrawn here; the panel and Stop keep their enabled state until
    // ShowSyncControls runs.
    ShowSyncState();
}
