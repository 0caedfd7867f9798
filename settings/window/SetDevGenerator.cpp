/*
 * Builds, wires and refreshes the Generator page of the device settings form. Both
 * RefreshGeneratorPage and the handlers use GenImpedanceInput, which ConnectGeneratorPage creates,
 * so BuildGeneratorPage must run first, then ConnectGeneratorPage, then RefreshGeneratorPage.
 * RefreshGeneratorPage loads the edits from DeviceSettings with their signals blocked. The Enter
 * handlers snap and fit the frequency edits, and the Store functions write the edits into the
 * writable settings record and clear their label highlights. Generator buttons start the local or
 * remote generator, or both. The apply button writes the load and reference, then sends a local
 * command or a remote message.
 */
#include "settings/window/Form_SetDev.h"

#include "chartlib/Chartlib.h"
#include "controls/Zeltcspinedit.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "settings/GeneratorCommands.h"
#include "settings/GeneratorLevelLimits.h"
#include "settings/GeneratorStates.h"
#include "settings/ImpedanceRules.h"
#include "settings/SettingsInterlocks.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/window/ImpedanceEntry.h"
#include "settings/window/MasterFreqPage.h"
#include "settings/window/SetDevGeneratorTable.h"
#include "settings/window/SetDevWidgets.h"
#include "settings/window/SpinEditSnap.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/GeneratorKind.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "state/SettingsBounds.h"
#include "storage/SettingsLayer.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Quantizer numbers passed to SetSpinRange and SnapSpinEdit for the reference and load edits.
constexpr int GenRefQuantizer = 1;
constexpr int GenImpedanceQuantizer = 2;
// Highlight colour for a label whose edit differs from the stored value while that generator runs.
const QColor GeneratorLabelChanged(255, 255, 0);

// The lowest generator frequency on the coaxial types is 0.3 kHz, on the grid.
double CoaxialMinimum(double minimum, double step) {
    // Only types above 5 are affected, and only when the minimum is below 0.3 and the step is
    // positive. With step 0.2, ceil(1.5) = 2 gives 0.4, the first grid point at or above 0.3.
    if (DeviceSettings->ConnectionType > 5 && minimum < 0.3 && step > 0)
        return std::ceil(0.3 / step) * step;
    return minimum;
}

// Marks bit 0x01 of RecordChangeMask, and only while a recording is on.
void Flag() {
    if (RecordingOn)
        RecordChangeMask |= 0x01;
}

// The high byte of RefPresets holds the generator reference preset item. For example RefPresets
// 0x0312 matches item 3.
bool HighByteItem(int item) {
    return (DeviceSettings->RefPresets >> 8 & 0xFF) == item;
}

} // namespace

// Each generator kind gets a row with the local button in column 0 and the remote button in column
// 1. Fields occupy columns 2 to 4, 5 to 7 and 8 to 10 as label, edit and unit. МЧС takes two rows,
// and the Block row has buttons only.
void TForm_SetDev::BuildGeneratorPage() {
    QWidget *p = PageBody(TabSheet_Gen);
    auto *grid = new QGridLayout(p);
    int row = 0;
    auto buttons = [&](QPushButton *&local, const char *localName, const QString &caption, QPushButton *&remote,
                       const char *remoteName) {
        local = NewNamedButton(p, localName, caption);
        // The remote button has the same caption with the "уд." prefix.
        remote = NewNamedButton(p, remoteName, QStringLiteral("уд.") + caption);
        grid->addWidget(local, row, 0);
        grid->addWidget(remote, row, 1);
    };
    // One labelled field in columns col, col + 1 and col + 2 of the current row.
    auto field = [&](QLabel *&label, const char *labelName, const QString &caption, QWidget *edit, int col,
                     const char *unitName, const QString &unit) {
        label = NewNamedLabel(p, labelName, caption);
        grid->addWidget(label, row, col);
        grid->addWidget(edit, row, col + 1);
        grid->addWidget(NewNamedLabel(p, unitName, unit), row, col + 2);
    };
    const QString dBm0 = QStringLiteral("дБм0");
    const QString kHz = QStringLiteral("кГц");

    buttons(Button_SIN, "Button_SIN", QStringLiteral("SIN"), Button_SIN_R, "Button_SIN_R");
    Edit_SIN_L = NewNamedSpin(p, "Edit_SIN_L");
    Edit_SIN_F = NewNamedSpin(p, "Edit_SIN_F");
    field(Label_SIN_L, "Label_SIN_L", QStringLiteral("L"), Edit_SIN_L, 2, "Label3", dBm0);
    field(Label_SIN_F, "Label_SIN_F", QStringLiteral("F"), Edit_SIN_F, 5, "Label4", kHz);
    ++row;
    buttons(Button_SIN2, "Button_SIN2", QStringLiteral("SIN2"), Button_SIN2_R, "Button_SIN2_R");
    Edit_SIN2_L = NewNamedSpin(p, "Edit_SIN2_L");
    Edit_SIN2_F1 = NewNamedSpin(p, "Edit_SIN2_F1");
    Edit_SIN2_F2 = NewNamedSpin(p, "Edit_SIN2_F2");
    field(Label_SIN2_L, "Label_SIN2_L", QStringLiteral("L"), Edit_SIN2_L, 2, "Label6", dBm0);
    field(Label_SIN2_F1, "Label_SIN2_F1", QStringLiteral("F1"), Edit_SIN2_F1, 5, "Label7", kHz);
    field(Label_SIN2_F2, "Label_SIN2_F2", QStringLiteral("F2"), Edit_SIN2_F2, 8, "Label13", kHz);
    ++row;
    buttons(Button_MTTS, "Button_MTTS", QStringLiteral("МЧС"), Button_MTTS_R, "Button_MTTS_R");
    Edit_MTTS_L = NewNamedSpin(p, "Edit_MTTS_L");
    Edit_MTTS_F1 = NewNamedSpin(p, "Edit_MTTS_F1");
    Edit_MTTS_N = NewNamedSpin(p, "Edit_MTTS_N");
    Edit_MTTS_dF = NewNamedSpin(p, "Edit_MTTS_dF");
    // FN is display-only text that ShowMttsLast fills. StoreMttsFields reads it back as the last
    // tone.
    Edit_MTTS_FN = new QLineEdit(p);
    Edit_MTTS_FN->setObjectName(QStringLiteral("Edit_MTTS_FN"));
    Edit_MTTS_FN->setReadOnly(true);
    field(Label_MTTS_L, "Label_MTTS_L", QStringLiteral("L"), Edit_MTTS_L, 2, "Label14", dBm0);
    field(Label_MTTS_F1, "Label_MTTS_F1", QStringLiteral("F1"), Edit_MTTS_F1, 5, "Label15", kHz);
    ++row;
    // Receives the FN caption label, which is not kept in a member.
    QLabel *unused = nullptr;
    field(Label_MTTS_N, "Label_MTTS_N", QStringLiteral("N"), Edit_MTTS_N, 2, "Label18", QString());
    field(Label_MTTS_dF, "Label_MTTS_dF", QStringLiteral("dF"), Edit_MTTS_dF, 5, "Label19", kHz);
    field(unused, "Label22", QStringLiteral("FN"), Edit_MTTS_FN, 8, "Label22_Unit", kHz);
    ++row;
    buttons(Button_RND, "Button_RND", QStringLiteral("ПСС"), Button_RND_R, "Button_RND_R");
    Edit_RND_L = NewNamedSpin(p, "Edit_RND_L");
    field(Label_RND_L, "Label_RND_L", QStringLiteral("L"), Edit_RND_L, 2, "Label23", dBm0);
    ++row;
    buttons(Button_NOISE, "Button_NOISE", QStringLiteral("ШУМ"), Button_NOISE_R, "Button_NOISE_R");
    Edit_NOISE_L = NewNamedSpin(p, "Edit_NOISE_L");
    field(Label_NOISE_L, "Label_NOISE_L", QStringLiteral("L"), Edit_NOISE_L, 2, "Label10", dBm0);
    ++row;
    buttons(Button_Block, "Button_Block", QStringLiteral("Блокировка"), Button_Block_R, "Button_Block_R");
    // Stretching the row after the last one and column 11, past the last used column, keeps the
    // grid packed at the top left.
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(11, 1);
    // The tone-count range is fixed here. The other ranges depend on the record and are set in
    // RefreshGeneratorPage.
    SetSpinRange(Edit_MTTS_N, MttsMinTones, MttsMaxTones, 1);
}

void TForm_SetDev::ConnectGeneratorPage() {
    for (const TGeneratorPageKind &k : GeneratorPageKinds()) {
        const int kind = k.Kind;
        // Block has no level edit wired here; its two buttons get their own handlers below.
        if (kind == GenKindBlock)
            continue;
        connect(this->*k.Local, &QPushButton::clicked, this, [this, kind] { GeneratorButtonClick(kind, false); });
        connect(this->*k.Remote, &QPushButton::clicked, this, [this, kind] { GeneratorButtonClick(kind, true); });
        TZeltCSpinEdit *level = this->*k.Level;
        const int q = k.LevelQuantizer;
        // Entering or leaving a level edit snaps it with the kind's own level quantizer.
        OnEnterAndExit(level, [level, q] { SnapSpinEdit(*level, q); });
        OnReturnKey(level, [this, kind, level] { GeneratorEditKeyDown(kind, level); });
        connect(level, &TZeltCSpinEdit::Change, this, [this, kind] { LevelChange(kind); });
    }
    connect(Button_Block, &QPushButton::clicked, this, [this] { Button_BlockClick(); });
    connect(Button_Block_R, &QPushButton::clicked, this, [this] { Button_Block_RClick(); });

    struct FrequencyEdit {
        TZeltCSpinEdit *edit;
        int kind;
        void (TForm_SetDev::*enter)();
    };
    const FrequencyEdit frequencies[] = {
        {Edit_SIN_F, GenKindSin, &TForm_SetDev::Edit_SIN_FEnter},
        {Edit_SIN2_F1, GenKindSin2, &TForm_SetDev::Edit_SIN2_F1Enter},
        {Edit_SIN2_F2, GenKindSin2, &TForm_SetDev::Edit_SIN2_F2Enter},
        {Edit_MTTS_F1, GenKindMtts, &TForm_SetDev::Edit_MTTS_F1Enter},
        {Edit_MTTS_N, GenKindMtts, &TForm_SetDev::Edit_MTTS_NEnter},
        {Edit_MTTS_dF, GenKindMtts, &TForm_SetDev::Edit_MTTS_dFEnter},
    };
    for (const FrequencyEdit &f : frequencies) {
        // Each frequency edit runs its Enter handler on both entering and leaving.
        OnEnterAndExit(f.edit, [this, enter = f.enter] { (this->*enter)(); });
        OnReturnKey(f.edit, [this, kind = f.kind, edit = f.edit] { GeneratorEditKeyDown(kind, edit); });
    }
    connect(Edit_SIN_F, &TZeltCSpinEdit::Change, this, [this] {
        // The stored SIN frequency is rounded to 3 decimals before the comparison, so a value that
        // rounds equal is not highlighted.
        MarkLabel(Label_SIN_F, GenKindSin, Edit_SIN_F->GetValue() != RoundTo3Decimals(DeviceSettings->Sin.F1));
    });
    connect(Edit_SIN2_F1, &TZeltCSpinEdit::Change, this, [this] { Edit_SIN2_F1Change(); });
    connect(Edit_SIN2_F2, &TZeltCSpinEdit::Change, this, [this] { Edit_SIN2_F2Change(); });
    // Any of the three МЧС edits refreshes FN and re-marks all three labels at once.
    for (TZeltCSpinEdit *edit : {Edit_MTTS_F1, Edit_MTTS_N, Edit_MTTS_dF})
        connect(edit, &TZeltCSpinEdit::Change, this, [this] {
            const TDeviceSettings &s = *DeviceSettings;
            ShowMttsLast();
            MarkLabel(Label_MTTS_F1, GenKindMtts, Edit_MTTS_F1->GetValue() != s.Mtts.F1);
            MarkLabel(Label_MTTS_N, GenKindMtts, int(Edit_MTTS_N->GetValue()) != s.Mtts.Count);
            MarkLabel(Label_MTTS_dF, GenKindMtts, Edit_MTTS_dF->GetValue() != s.Mtts.Step);
        });

    // Created here, so ConnectGeneratorPage must run before RefreshGeneratorPage, which writes
    // Memory.
    GenImpedanceInput = std::make_unique<TImpedanceEntry>(*Edit_G9_Z, *CB_G9_Z_Low, true);
    connect(Edit_G9_Ref, &TZeltCSpinEdit::Change, this, [this] { CheckSetGen(); });
    connect(Edit_G9_Z, &TZeltCSpinEdit::Change, this, [this] { Edit_G9_ZChange(); });
    OnEnterAndExit(Edit_G9_Ref, [this] { SnapSpinEdit(*Edit_G9_Ref, GenRefQuantizer); });
    connect(CB_G9_Z_Low, &QCheckBox::clicked, this, [this] { CB_G9_Z_LowClick(); });
    // Leaving the edit or its box snaps the load.
    OnEnterAndExit(Edit_G9_Z, [this] {
        // The handler fires on entry and on exit, and the focus test keeps only the exit.
        if (!Edit_G9_Z->hasFocus())
            Edit_G9_ZEnter();
    });
    OnEnterAndExit(CB_G9_Z_Low, [this] {
        if (!CB_G9_Z_Low->hasFocus())
            Edit_G9_ZEnter();
    });
    connect(CB_G9_ref, &QComboBox::currentIndexChanged, this, [this] { CB_G9_refChange(); });
    connect(Button_SetGen, &QPushButton::clicked, this, [this] { Button_SetGenClick(); });
}

void TForm_SetDev::RefreshGeneratorPage() {
    const TDeviceSettings &s = *DeviceSettings;
    // The blockers stay alive until the function returns. This keeps the Change handlers (label
    // marks, CheckSetGen, the SIN2 gap pushes) from firing while the stored values load.
    std::vector<QSignalBlocker> quiet;
    quiet.reserve(16);
    for (QObject *o : std::initializer_list<QObject *>{
             Edit_G9_Z, Edit_G9_Ref, CB_G9_ref, CB_G9_Z_Low, Edit_SIN_L, Edit_SIN_F, Edit_SIN2_L, Edit_SIN2_F1,
             Edit_SIN2_F2, Edit_MTTS_L, Edit_MTTS_F1, Edit_MTTS_N, Edit_MTTS_dF, Edit_RND_L, Edit_NOISE_L})
        quiet.emplace_back(o);

    CB_G9_Z_Low->setChecked(s.GenLowImpedance != 0);
    GenImpedanceInput->Memory = RoundTo3Decimals(s.GenImpedance);
    SetSpinRange(Edit_G9_Z, GenImpedanceQuantizer);
    Edit_G9_Z->SetValue(GenImpedanceInput->Memory);
    GenImpedanceInput->FlagClicked();
    SetSpinRange(Edit_G9_Ref, GenRefQuantizer);
    Edit_G9_Ref->SetValue(RoundTo3Decimals(s.GenRef));
    CB_G9_ref->setCurrentIndex(s.RefPresets >> 8 & 0xFF);
    // Manual reference entry is possible only with preset item 0.
    Edit_G9_Ref->setEnabled(CB_G9_ref->currentIndex() == 0);

    // The lowest tone frequency is a 1024th of the sample rate, raised to 0.3 on the grid for
    // coaxial types.
    const double lowest = s.SampleRate / 1024;
    const double sinStep = s.Sin.MinFreq;
    if (s.EventCounting) {
        // In event counting the top is cut down to a grid multiple. With MaxFrequency 20 and step
        // 0.3, trunc(66.67) = 66 gives 19.8.
        const double top = sinStep > 0 ? std::trunc(s.MaxFrequency / sinStep) * sinStep : s.MaxFrequency;
        SetSpinRange(Edit_SIN_F, CoaxialMinimum(lowest, sinStep), top, sinStep);
        Edit_SIN_F->SetValue(s.Sin.F1);
    } else {
        // Outside event counting the edit uses a 0.01 increment, and Edit_SIN_FEnter later fits
        // the value to the synthesis.
        SetSpinRange(Edit_SIN_F, CoaxialMinimum(lowest, sinStep), s.MaxFrequency, 0.01);
        Edit_SIN_F->SetValue(RoundFrequency(s.Sin.F1));
    }
    const double sin2Step = s.Sin2.MinFreq;
    // F1's top and F2's bottom are Sin2ToneGap steps apart, so the ranges alone leave room for the
    // gap that the Change handlers enforce.
    SetSpinRange(Edit_SIN2_F1, CoaxialMinimum(lowest, sin2Step), s.MaxFrequency - Sin2ToneGap * sin2Step, sin2Step);
    SetSpinRange(Edit_SIN2_F2, CoaxialMinimum(lowest + Sin2ToneGap * sin2Step, sin2Step), s.MaxFrequency, sin2Step);
    Edit_SIN2_F1->SetValue(s.Sin2.F1);
    Edit_SIN2_F2->SetValue(s.Sin2.F2);
    const double mttsStep = s.Mtts.MinFreq;
    // The first МЧС tone cannot be below one grid step.
    SetSpinRange(Edit_MTTS_F1, CoaxialMinimum(mttsStep, mttsStep), s.MaxFrequency, mttsStep);
    Edit_MTTS_F1->SetValue(s.Mtts.F1);
    Edit_MTTS_N->SetValue(s.Mtts.Count);
    SetSpinRange(Edit_MTTS_dF, mttsStep, MttsMaxSpacingSteps * mttsStep, mttsStep);
    Edit_MTTS_dF->SetValue(s.Mtts.Step);
    // Recomputes the last МЧС frequency in the record itself. ShowMttsLast then derives FN from
    // the edits.
    RecomputeMttsLastFrequency(WritableDeviceSettings());
    ShowMttsLast();

    // Only kinds that have a level edit get a level range and value.
    for (const TGeneratorPageKind &k : GeneratorPageKinds())
        if (k.Level) {
            SetSpinRange(this->*k.Level, GeneratorLevelRange.Min, GeneratorLevelRange.Max,
                         ValueQuantizers[k.LevelQuantizer].Step);
            (this->*k.Level)->SetValue(RoundTo3Decimals(GeneratorBlock(k.Kind)->Level));
        }
    // This runs after the reference edit is loaded because the limits use its value. It also calls
    // every Store function, so a refresh writes the clamped generator fields back into the record
    // and marks the recording.
    ApplyGeneratorLevelLimits();
    ShowApplyState(Button_SetGen, false);
}

void TForm_SetDev::ShowMttsLast() {
    const double step = DeviceSettings->Mtts.MinFreq;
    // F1 and dF are snapped to the МЧС grid first. With F1 0.3, dF 0.1 and N 4, FN shows 0.3 + 3 ×
    // 0.1 = 0.6.
    const double f1 = GridValue(Edit_MTTS_F1->GetValue(), step);
    const double df = GridValue(Edit_MTTS_dF->GetValue(), step);
    const int n = int(Edit_MTTS_N->GetValue());
    Edit_MTTS_FN->setText(QString::number(RoundFrequency(f1 + (n - 1) * df), 'g', 12));
}

void TForm_SetDev::MarkLabel(QLabel *label, int kind, bool differs) {
    // Highlighting applies only while the local or the remote generator of that kind is on.
    // Otherwise the label colour is left as it is.
    if (LocalGenState(kind) < 1 && RemoteGenStateOf(kind) < 1)
        return;
    SetTextColor(label, differs ? GeneratorLabelChanged : QColor());
}

void TForm_SetDev::LevelChange(int kind) {
    const TGeneratorPageKind *k = GeneratorPageKind(kind);
    MarkLabel(this->*k->LevelLabel, kind,
              (this->*k->Level)->GetValue() != RoundTo3Decimals(GeneratorBlock(kind)->Level));
}

void TForm_SetDev::SnapGridEdit(TZeltCSpinEdit *edit, float step) {
    const double read = edit->GetValue();
    edit->SetIncrement(GridIncrement(edit->Increment(), step));
    const double snapped = GridValue(read, step);
    // The value is written only when snapping moved it, so an on-grid value raises no extra
    // Change.
    if (snapped != read)
        edit->SetValue(snapped);
}

void TForm_SetDev::Edit_SIN_FEnter() {
    const TDeviceSettings &s = *DeviceSettings;
    // In event counting the SIN frequency is only snapped to the Sin grid.
    if (s.EventCounting) {
        SnapGridEdit(Edit_SIN_F, s.Sin.MinFreq);
        return;
    }
    float actual = 0;
    uint32_t phaseStep = 0;
    // Otherwise the typed frequency is replaced by the nearest one the synthesis table and sample
    // rate can produce. The phase step result is not used here.
    FitGeneratorFrequency(int16_t(SynthesisTableLength()), float(Edit_SIN_F->GetValue()), s.SampleRate, actual,
                          phaseStep);
    Edit_SIN_F->SetValue(RoundFrequency(actual));
    // Keeps the increment at 0.01 or more after the fit.
    if (Edit_SIN_F->Increment() < 0.01)
        Edit_SIN_F->SetIncrement(0.01);
}

void TForm_SetDev::Edit_SIN2_F1Enter() {
    SnapGridEdit(Edit_SIN2_F1, DeviceSettings->Sin2.MinFreq);
}

void TForm_SetDev::Edit_SIN2_F2Enter() {
    SnapGridEdit(Edit_SIN2_F2, DeviceSettings->Sin2.MinFreq);
}

void TForm_SetDev::Edit_SIN2_F1Change() {
    const double gap = Sin2ToneGap * DeviceSettings->Sin2.MinFreq;
    const double f1 = Edit_SIN2_F1->GetValue();
    MarkLabel(Label_SIN2_F1, GenKindSin2, f1 != DeviceSettings->Sin2.F1);
    // Pushes F2 up to keep the gap. With a gap of 0.2, typing F1 = 1.0 while F2 = 1.1 sets F2 to
    // 1.2. F2's own Change then sees F1 = 1.0, which is not above 1.2 − 0.2, so the two handlers
    // do not bounce.
    if (Edit_SIN2_F2->GetValue() < f1 + gap)
        Edit_SIN2_F2->SetValue(f1 + gap);
}

void TForm_SetDev::Edit_SIN2_F2Change() {
    const double gap = Sin2ToneGap * DeviceSettings->Sin2.MinFreq;
    const double f2 = Edit_SIN2_F2->GetValue();
    MarkLabel(Label_SIN2_F2, GenKindSin2, f2 != DeviceSettings->Sin2.F2);
    // The mirror rule pulls F1 down when F2 is moved within the gap.
    if (Edit_SIN2_F1->GetValue() > f2 - gap)
        Edit_SIN2_F1->SetValue(f2 - gap);
}

// F1 moves down so that the last tone stays within the maximum frequency.
void TForm_SetDev::FitMttsF1() {
    const TDeviceSettings &s = *DeviceSettings;
    const double step = s.Mtts.MinFreq;
    const int n = int(Edit_MTTS_N->GetValue());
    const double df = Edit_MTTS_dF->GetValue();
    const double f1 = Edit_MTTS_F1->GetValue();
    // Example: MaxFrequency 20, N 5, dF 1, F1 17.5, step 0.5. Since 21.5 > 20, F1 becomes trunc(16
    // / 0.5) × 0.5 = 16, and the last tone lands on 20.
    if (f1 + (n - 1) * df > s.MaxFrequency && step > 0)
        Edit_MTTS_F1->SetValue(std::trunc((s.MaxFrequency - (n - 1) * df) / step) * step);
    ShowMttsLast();
}

void TForm_SetDev::Edit_MTTS_F1Enter() {
    SnapGridEdit(Edit_MTTS_F1, DeviceSettings->Mtts.MinFreq);
    FitMttsF1();
}

void TForm_SetDev::Edit_MTTS_NEnter() {
    const TDeviceSettings &s = *DeviceSettings;
    int n = int(Edit_MTTS_N->GetValue());
    const double f1 = Edit_MTTS_F1->GetValue();
    const double df = Edit_MTTS_dF->GetValue();
    if (f1 + (n - 1) * df > s.MaxFrequency && df > 0)
        n = int(std::trunc((s.MaxFrequency - f1) / df)) + 1;
    const bool tooFew = n < MttsMinTones;
    if (tooFew)
        n = MttsMinTones;
    Edit_MTTS_N->SetValue(n);
    // If N had to be raised to the minimum, F1 is moved down so that the extra tones still fit.
    if (tooFew)
        FitMttsF1();
    ShowMttsLast();
}

void TForm_SetDev::Edit_MTTS_dFEnter() {
    const TDeviceSettings &s = *DeviceSettings;
    const double step = s.Mtts.MinFreq;
    SnapGridEdit(Edit_MTTS_dF, step);
    const int n = int(Edit_MTTS_N->GetValue());
    const double f1 = Edit_MTTS_F1->GetValue();
    double df = Edit_MTTS_dF->GetValue();
    if (f1 + (n - 1) * df > s.MaxFrequency && n > 1 && step > 0) {
        // Shrinks dF to fit on the grid. With MaxFrequency 20, F1 10, N 6, step 0.5 and dF 3, dF
        // becomes trunc(2 / 0.5) × 0.5 = 2.
        df = std::trunc(((s.MaxFrequency - f1) / (n - 1)) / step) * step;
        // dF never goes below a 512th of the sample rate. When it is raised to that floor, F1
        // moves down instead.
        const bool tooNarrow = df < s.SampleRate / 512;
        if (tooNarrow)
            df = s.SampleRate / 512;
        Edit_MTTS_dF->SetValue(df);
        if (tooNarrow)
            FitMttsF1();
    }
    ShowMttsLast();
}

void TForm_SetDev::StoreSinFields() {
    TDeviceSettings &s = WritableDeviceSettings();
    SnapSpinEdit(*Edit_SIN_L, 9);
    s.Sin.Level = float(Edit_SIN_L->GetValue());
    // Runs the fit first, so the record gets the frequency the synthesis can actually produce.
    Edit_SIN_FEnter();
    s.Sin.F1 = float(Edit_SIN_F->GetValue());
    for (QLabel *label : {Label_SIN_L, Label_SIN_F})
        SetTextColor(label, QColor());
    Flag();
}

void TForm_SetDev::StoreSin2Fields() {
    TDeviceSettings &s = WritableDeviceSettings();
    SnapSpinEdit(*Edit_SIN2_L, 10);
    s.Sin2.Level = float(Edit_SIN2_L->GetValue());
    Edit_SIN2_F1Enter();
    Edit_SIN2_F2Enter();
    s.Sin2.F1 = float(Edit_SIN2_F1->GetValue());
    s.Sin2.F2 = float(Edit_SIN2_F2->GetValue());
    for (QLabel *label : {Label_SIN2_L, Label_SIN2_F1, Label_SIN2_F2})
        SetTextColor(label, QColor());
    Flag();
}

void TForm_SetDev::StoreMttsFields() {
    TDeviceSettings &s = WritableDeviceSettings();
    SnapSpinEdit(*Edit_MTTS_L, 13);
    s.Mtts.Level = float(Edit_MTTS_L->GetValue());
    // Snaps F1 and fits it, then fits N, then fits dF. Each step reads the edits the previous step
    // may have changed.
    Edit_MTTS_F1Enter();
    Edit_MTTS_NEnter();
    Edit_MTTS_dFEnter();
    s.Mtts.F1 = float(Edit_MTTS_F1->GetValue());
    s.Mtts.Step = float(Edit_MTTS_dF->GetValue());
    // The last tone is taken from FN's displayed text, which the fits above have refreshed.
    s.Mtts.F2 = Edit_MTTS_FN->text().toFloat();
    s.Mtts.Count = int16_t(Edit_MTTS_N->GetValue());
    for (QLabel *label : {Label_MTTS_L, Label_MTTS_F1, Label_MTTS_N, Label_MTTS_dF})
        SetTextColor(label, QColor());
    Flag();
}

void TForm_SetDev::StoreRndFields() {
    SnapSpinEdit(*Edit_RND_L, 11);
    WritableDeviceSettings().Rnd.Level = float(Edit_RND_L->GetValue());
    SetTextColor(Label_RND_L, QColor());
    Flag();
}

void TForm_SetDev::StoreNoiseFields() {
    SnapSpinEdit(*Edit_NOISE_L, 12);
    WritableDeviceSettings().Noise.Level = float(Edit_NOISE_L->GetValue());
    SetTextColor(Label_NOISE_L, QColor());
    Flag();
}

// Any other kind, Block included, stores nothing.
void TForm_SetDev::StoreFields(int kind) {
    switch (kind) {
    case GenKindSin:
        StoreSinFields();
        break;
    case GenKindSin2:
        StoreSin2Fields();
        break;
    case GenKindMtts:
        StoreMttsFields();
        break;
    case GenKindRnd:
        StoreRndFields();
        break;
    case GenKindNoise:
        StoreNoiseFields();
        break;
    default:
        break;
    }
}

void TForm_SetDev::Button_Block_RClick() {
    ReopenIfSstRunning();
    // Only the remote state and peer message are handled here. The local Block handler is
    // Button_BlockClick.
    SetRemoteGenState(GenKindBlock, 1);
    SendRemoteMessage(GeneratorPageKind(GenKindBlock)->PeerCode);
}

void TForm_SetDev::GeneratorButtonClick(int kind, bool remote) {
    const TGeneratorPageKind *k = GeneratorPageKind(kind);
    ReopenIfSstRunning();
    // A refused write stops the click before any field is stored.
    if (!UserMayWrite(LaysRecord))
        return;
    StoreFields(kind);
    // If the other side's generator of this kind is already on, both are started and BothCodes is
    // sent in one message.
    const bool both = (remote && LocalGenState(kind) > 0) || (!remote && RemoteGenStateOf(kind) > 0);
    if (both) {
        SetRemoteGenState(kind, 1);
        SetLocalGenState(kind, 1);
        MarkLocalGenButton(kind);
        SendRemoteMessage(k->BothCodes);
    } else if (!remote) {
        // A local-only start is left to the kind's own Start function.
        k->Start();
    } else {
        SetRemoteGenState(kind, 1);
        SendRemoteMessage(k->PeerCode);
    }
}

void TForm_SetDev::Button_SINClick(QObject *sender) {
    // The sender tells the remote button apart from the local one.
    GeneratorButtonClick(GenKindSin, sender == Button_SIN_R);
}

void TForm_SetDev::Button_SIN2Click(QObject *sender) {
    GeneratorButtonClick(GenKindSin2, sender == Button_SIN2_R);
}

void TForm_SetDev::Button_MTTSClick(QObject *sender) {
    GeneratorButtonClick(GenKindMtts, sender == Button_MTTS_R);
}

void TForm_SetDev::Button_RNDClick(QObject *sender) {
    GeneratorButtonClick(GenKindRnd, sender == Button_RND_R);
}

void TForm_SetDev::Button_NOISEClick(QObject *sender) {
    GeneratorButtonClick(GenKindNoise, sender == Button_NOISE_R);
}

void TForm_SetDev::Button_BlockClick() {
    ReopenIfSstRunning();
    // The user must confirm breaking the connection before the block goes ahead.
    if (!ConfirmBreakConnection())
        return;
    // Sets mode bit 0x100 in the record before blocking.
    WritableDeviceSettings().Mode |= 0x100;
    BlockGenerator();
    Flag();
}

void TForm_SetDev::GeneratorEditKeyDown(int kind, TZeltCSpinEdit *edit) {
    const int local = LocalGenState(kind);
    const int remote = RemoteGenStateOf(kind);
    const bool mtts = edit == Edit_MTTS_F1 || edit == Edit_MTTS_N || edit == Edit_MTTS_dF;
    const bool tone = edit == Edit_SIN_F || edit == Edit_SIN2_F1 || edit == Edit_SIN2_F2;
    auto enter = [this, edit] {
        if (edit == Edit_SIN_F)
            Edit_SIN_FEnter();
        else if (edit == Edit_SIN2_F1)
            Edit_SIN2_F1Enter();
        else if (edit == Edit_SIN2_F2)
            Edit_SIN2_F2Enter();
        else if (edit == Edit_MTTS_F1)
            Edit_MTTS_F1Enter();
        else if (edit == Edit_MTTS_N)
            Edit_MTTS_NEnter();
        else if (edit == Edit_MTTS_dF)
            Edit_MTTS_dFEnter();
    };
    // МЧС edits are always fitted first because their three values constrain one another.
    if (mtts)
        enter();
    // A running generator of this kind is restarted with the new values: the remote one if only it
    // is on, otherwise the local one. With neither running, only tone frequency edits get fitted,
    // and level edits get nothing.
    if (local <= 0 && remote > 0)
        GeneratorButtonClick(kind, true);
    else if (local > 0)
        GeneratorButtonClick(kind, false);
    else if (tone)
        enter();
}

void TForm_SetDev::CheckSetGen() {
    const TDeviceSettings &s = *DeviceSettings;
    // The apply button shows a pending state when the load, its low-impedance box, the reference
    // or the preset item differs from the record.
    const bool differs = Edit_G9_Z->GetValue() != RoundTo3Decimals(s.GenImpedance) ||
                         CB_G9_Z_Low->isChecked() != (s.GenLowImpedance != 0) ||
                         Edit_G9_Ref->GetValue() != RoundTo3Decimals(s.GenRef) ||
                         !HighByteItem(CB_G9_ref->currentIndex());
    ShowApplyState(Button_SetGen, differs);
}

void TForm_SetDev::CB_G9_refChange() {
    const int item = CB_G9_ref->currentIndex();
    const double z = Edit_G9_Z->GetValue();
    Edit_G9_Ref->setEnabled(item == 0);
    // Item 1 sets the reference to 0. Items 2 and 3 take PresetReference for the current load and
    // keep the old value when it gives none. Item 4 sets −13. Item 0 leaves the value for manual
    // entry.
    switch (item) {
    case 1:
        Edit_G9_Ref->SetValue(0);
        break;
    case 2:
    case 3:
        if (const std::optional<double> reference = PresetReference(item, z)) {
            Edit_G9_Ref->SetValue(*reference);
            SnapSpinEdit(*Edit_G9_Ref, GenRefQuantizer);
        }
        break;
    case 4:
        Edit_G9_Ref->SetValue(-13);
        break;
    default:
        break;
    }
    CheckSetGen();
}

void TForm_SetDev::Button_SetGenClick() {
    ShowApplying(Button_SetGen);
    // A refused write returns before anything is stored.
    if (!UserMayWrite(LaysRecord))
        return;
    TDeviceSettings &s = WritableDeviceSettings();
    s.GenLowImpedance = CB_G9_Z_Low->isChecked() ? 1 : 0;
    s.GenImpedance = float(Edit_G9_Z->GetValue());
    // The limits are applied after the load is stored and use the reference edit's value, before
    // GenRef itself is written.
    ApplyGeneratorLevelLimits();
    s.GenRef = float(Edit_G9_Ref->GetValue());
    // Replaces only the high byte and keeps the low byte. For example 0x0207 with item 3 becomes
    // 0x0307.
    s.RefPresets = int16_t((s.RefPresets & 0x00FF) | (CB_G9_ref->currentIndex() & 0xFF) << 8);
    UpdateMttsLoopMode();
    ShowApplyState(Button_SetGen, false);
    if (MirvakPage)
        MirvakPage->ShowMirvakCalibration();
    // Without a peer link (ConnectState 0 or below) the command goes to the device with mode bits
    // 0x101 set. Otherwise the remote message {5, 15} is sent.
    if (s.ConnectState <= 0) {
        s.Mode |= 0x101;
        SendCommand();
    } else {
        SendRemoteMessage({5, 15});
    }
    Flag();
}

void TForm_SetDev::CB_G9_Z_LowClick() {
    // Lets the impedance entry know the box was clicked before the change is compared with the
    // record.
    GenImpedanceInput->FlagClicked();
    CheckSetGen();
}

void TForm_SetDev::Edit_G9_ZChange() {
    // Proceeds only when the impedance entry reports a real change of the load.
    if (!GenImpedanceInput->Changed())
        return;
    // A preset that derives the reference from the load follows the new load. For item 0 or 1 the
    // reference is left as it is when PresetReference gives no value.
    if (const std::optional<double> reference = PresetReference(CB_G9_ref->currentIndex(), Edit_G9_Z->GetValue()))
        Edit_G9_Ref->SetValue(*reference);
    CheckSetGen();
}

void TForm_SetDev::Edit_G9_ZEnter() {
    GenImpedanceInput->Left();
}

void TForm_SetDev::ApplyGeneratorLevelLimits() {
    const TDeviceSettings &s = *DeviceSettings;
    const std::array<LevelLimit, LevelEditCount> limits =
        GeneratorLevelLimits(GreatestGeneratorLevel(s), Edit_G9_Ref->GetValue(), s.MaxFrequency, s.ConnectionType);
    auto limit = [&limits](LevelEdit edit) { return limits[std::size_t(edit)]; };
    ApplyLevelLimit(*Edit_SIN_L, limit(LevelEdit::Sin));
    // Each level edit is clamped and then stored at once, so this writes every generator kind into
    // the record and marks the recording.
    StoreSinFields();
    ApplyLevelLimit(*Edit_SIN2_L, limit(LevelEdit::Sin2));
    StoreSin2Fields();
    ApplyLevelLimit(*Edit_RND_L, limit(LevelEdit::Rnd));
    StoreRndFields();
    ApplyLevelLimit(*Edit_MTTS_L, limit(LevelEdit::Mtts));
    StoreMttsFields();
    ApplyLevelLimit(*Edit_NOISE_L, limit(LevelEdit::Noise));
    StoreNoiseFields();
    ApplyLevelLimit(*Edit_CONNECT_L, limit(LevelEdit::Connect));
    SnapSpinEdit8(*Edit_CONNECT_L, 0);
    MasterFreqPage->ApplySinLevelLimit(limit(LevelEdit::MasterFreqSin));
    // The Mirvak page may be absent, and then its limit is skipped.
    if (MirvakPage)
        MirvakPage->ApplySinLevelLimit(limit(LevelEdit::MirvakSin));
}
