/*
 * Builds the meter page of the settings window, fills it from DeviceSettings in Refresh, tracks
 * whether the page differs from the settings in force, and writes it back in Apply. Refresh sets
 * refreshing_ so that the CheckSetMeter calls made by the change handlers do nothing while fields
 * are filled, then paints both apply buttons as agreeing. Almost every edit handler ends in
 * CheckSetMeter, which compares each field with its rounded setting and colours Button_SetParam
 * for the page's own fields and Button_M9_SetParam for the meter group. ApplyClick confirms, then
 * runs Apply with SettingsLoadState at 2 and the emulator paused. Afterwards it recomputes for a
 * playback, sends a command to an unconnected analyser, or sends a remote message to a connected
 * one. Mirrors copies chosen texts into other pages' read-only edits.
 */
#include "settings/window/MeterPage.h"

#include "chartlib/Chartlib.h"
#include "controls/EntryLimit.h"
#include "controls/FileDialogs.h"
#include "controls/Zeltcspinedit.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "engine/masks/WeightingFile.h"
#include "link/Emulator.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "platform/NumberFormat.h"
#include "platform/StringTable.h"
#include "settings/ImpedanceRules.h"
#include "settings/MeterSettings.h"
#include "settings/SettingsInterlocks.h"
#include "settings/SettingsRecompute.h"
#include "settings/WriteLeave.h"
#include "settings/window/ImpedanceEntry.h"
#include "settings/window/SpinEditSnap.h"
#include "settings/window/TypedEntries.h"
#include "state/AveragingInterval.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "state/SettingsBounds.h"
#include "state/SettingsLoadState.h"
#include "storage/FoldersLeftOut.h"
#include "storage/SettingsLayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr QRgb ApplyPendingColour = 0xFFFF00; // yellow: the page differs from the settings
constexpr QRgb ApplyDoneColour = 0x32CD32;    // lime green: they agree
// Indices into ValueQuantizers, whose Min, Max and Step bound the matching edits through
// SetQuantizerRange and snap them through the SnapSpinEdit calls.
constexpr int MeterReferenceQuantizer = 3;
constexpr int MeterImpedanceQuantizer = 4;
constexpr int LminQuantizer = 5;
constexpr int SnrQuantizer = 6;
constexpr int MergeIntervalQuantizer = 8;

// The mirrors are QPointers, so a mirror edit that has been destroyed reads as null and is skipped
// instead of being written through.
void ShowMirrors(const std::vector<QPointer<QLineEdit>> &mirrors, const QString &text) {
    for (QLineEdit *edit : mirrors)
        if (edit)
            edit->setText(text);
}

// The callers pass only the named quantizer constants above as the index.
const ValueQuantizer &Quantizer(int index) {
    return ValueQuantizers[index];
}

// The spin edit is owned by parent, and the object name gives it the design's name, which the
// enabling table goes by.
TZeltCSpinEdit *SpinEdit(QWidget *parent, const char *name) {
    auto *edit = new TZeltCSpinEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Sets the limits and the arrow step only; the callers set the value afterwards.
void SetRange(TZeltCSpinEdit &edit, double min, double max, double increment) {
    edit.SetMaxValue(max);
    edit.SetMinValue(min);
    edit.SetIncrement(increment);
}

void SetQuantizerRange(TZeltCSpinEdit &edit, int quantizer) {
    const ValueQuantizer &q = Quantizer(quantizer);
    SetRange(edit, q.Min, q.Max, q.Step);
}

// Only the button text colour changes and the rest of the palette is kept, so RestartClick can
// undo it by assigning the page's palette.
void ColourButtonText(QPushButton &button, QColor colour) {
    QPalette p = button.palette();
    p.setColor(QPalette::ButtonText, colour);
    button.setPalette(p);
}

// An apply button first shows that it works, lets waiting messages run and pauses 200 ms.
void ShowWorking(QPushButton &button) {
    ColourButtonText(button, QColor(ApplyPendingColour));
    // Lets the new colour paint before the work that follows; user input is not handled during
    // this pump.
    PumpMessagesExceptInput();
    QThread::msleep(200);
}

// Gives the mm:ss text that the averaging edit shows and that CheckSetMeter compares with the
// stored interval.
QString ClockText(int seconds) {
    return SecondsToClock(seconds, false);
}

QString SixDecimals(double value) {
    return FormatPicture(value, u"0.######");
}

// The phasogram reference as the page holds it: through six decimals.
double PhasingValue(double value) {
    // The value is sent through text so that a stored float compares equal to what the edit holds:
    // a float 0.2 stored as 0.200000003 comes back as 0.2.
    return TextToDouble(SixDecimals(value), 0);
}

// A label and its field in one row; the label takes the design's name where the enabling table uses it.
QLabel *AddRow(QGridLayout &grid, int row, const QString &text, QWidget *field, const char *labelName = nullptr) {
    auto *label = new QLabel(text);
    if (labelName)
        label->setObjectName(QLatin1String(labelName));
    grid.addWidget(label, row, 0);
    grid.addWidget(field, row, 1);
    return label;
}

} // namespace

// Connect runs after both builds because it wires the controls they create, and the impedance
// entry binds to Edit_M9_Z and CB_M9_Z_Hi, which only BuildMeterGroup creates.
TMeterPage::TMeterPage(TMeterPageHost host, QWidget *parent) : QWidget(parent), host_(std::move(host)) {
    setObjectName(QStringLiteral("TabSheet_Meter"));
    BuildPage();
    BuildMeterGroup();
    impedance_ = new TImpedanceEntry(*Edit_M9_Z, *CB_M9_Z_Hi, false);
    Connect();
}

// impedance_ is held as a raw pointer and is deleted only here.
TMeterPage::~TMeterPage() {
    delete impedance_;
}

void TMeterPage::BuildPage() {
    // The grid places the band at the left over two rows, the AFC and group-delay groups at the
    // right, weighting and phasogram in row 2, recognition and averaging in row 3, and velocity
    // and the buttons across row 4.
    auto *layout = new QGridLayout(this);

    auto *band = new QGroupBox(QStringLiteral("Полоса анализа, кГц"), this);
    band->setObjectName(QStringLiteral("GroupBox2"));
    auto *bandGrid = new QGridLayout(band);
    Edit_M9_F0 = SpinEdit(band, "Edit_M9_F0");
    Edit_M9_F1 = SpinEdit(band, "Edit_M9_F1");
    Edit_M9_Fc = SpinEdit(band, "Edit_M9_Fc");
    Edit_M9_B = SpinEdit(band, "Edit_M9_B");
    AddRow(*bandGrid, 0, QStringLiteral("F0"), Edit_M9_F0, "Label29");
    AddRow(*bandGrid, 1, QStringLiteral("F1"), Edit_M9_F1, "Label30");
    AddRow(*bandGrid, 2, QStringLiteral("Fc"), Edit_M9_Fc, "Label12");
    AddRow(*bandGrid, 3, QStringLiteral("B"), Edit_M9_B, "Label17");
    for (TZeltCSpinEdit *e : {Edit_M9_F0, Edit_M9_F1, Edit_M9_Fc, Edit_M9_B})
        e->setToolTip(QStringLiteral("Полоса анализа задается границами F0, F1 или центром Fc и шириной B"));
    layout->addWidget(band, 0, 0, 2, 1);

    auto *afc = new QGroupBox(QStringLiteral("АЧХ относительно"), this);
    afc->setObjectName(QStringLiteral("GroupBox1"));
    auto *afcGrid = new QGridLayout(afc);
    CB_M9_AFC = new QComboBox(afc);
    CB_M9_AFC->setObjectName(QStringLiteral("CB_M9_AFC"));
    // The item positions carry meaning: Refresh maps an AfcRef of 0 to item 0 and a negative one
    // to item 1. A positive AfcRef maps to item 2, the only item that enables the reference edit.
    CB_M9_AFC->addItems({QStringLiteral("Минимального затухания"), QStringLiteral("Опорного уровня"),
                         QStringLiteral("Затухания на опорной частоте")});
    afcGrid->addWidget(CB_M9_AFC, 0, 0, 1, 2);
    Edit_M9_A0 = SpinEdit(afc, "Edit_M9_A0");
    Label20 = AddRow(*afcGrid, 1, QStringLiteral("Fоп, кГц"), Edit_M9_A0);
    layout->addWidget(afc, 0, 1);
    auto *gvp = new QGroupBox(QStringLiteral("ГВП относительно"), this);
    gvp->setObjectName(QStringLiteral("GroupBox3"));
    auto *gvpGrid = new QGridLayout(gvp);
    CB_M9_GrDel = new QComboBox(gvp);
    CB_M9_GrDel->setObjectName(QStringLiteral("CB_M9_GrDel"));
    // Item 0 stands for a GvpRef of 0 and item 1 for any other value; only item 1 enables
    // Edit_M9_GrDel0.
    CB_M9_GrDel->addItems({QStringLiteral("Миним. времени прохождения"), QStringLiteral("Времени на опорной частоте")});
    gvpGrid->addWidget(CB_M9_GrDel, 0, 0, 1, 2);
    Edit_M9_GrDel0 = SpinEdit(gvp, "Edit_M9_GrDel0");
    Label21 = AddRow(*gvpGrid, 1, QStringLiteral("Fоп, кГц"), Edit_M9_GrDel0);
    layout->addWidget(gvp, 1, 1);

    auto *weighting = new QGroupBox(QStringLiteral("Взвешивающая характеристика"), this);
    weighting->setObjectName(QStringLiteral("GroupBox4"));
    auto *weightingGrid = new QGridLayout(weighting);
    Edit_FileName = new QLineEdit(weighting);
    Edit_FileName->setObjectName(QStringLiteral("Edit_FileName"));
    // Read-only: the name changes only through OpenFileClick, ClearFileClick and Refresh, and its
    // textChanged feeds the weighting mirrors.
    Edit_FileName->setReadOnly(true);
    Button_OpenFile = new QPushButton(QStringLiteral("Файл..."), weighting);
    Button_OpenFile->setObjectName(QStringLiteral("Button_OpenFile"));
    Button_ClearFile = new QPushButton(QStringLiteral("Очистить"), weighting);
    Button_ClearFile->setObjectName(QStringLiteral("Button_ClearFile"));
    weightingGrid->addWidget(Edit_FileName, 0, 0, 1, 2);
    weightingGrid->addWidget(Button_OpenFile, 1, 0);
    weightingGrid->addWidget(Button_ClearFile, 1, 1);
    layout->addWidget(weighting, 2, 0);

    auto *phasing = new QGroupBox(QStringLiteral("Фазограмма"), this);
    auto *phasingGrid = new QGridLayout(phasing);
    CB_M9_PhasingOn = new QCheckBox(QStringLiteral("Включить"), phasing);
    CB_M9_PhasingOn->setObjectName(QStringLiteral("CB_M9_PhasingOn"));
    Edit_M9_Phasing = SpinEdit(phasing, "Edit_M9_Phasing");
    phasingGrid->addWidget(CB_M9_PhasingOn, 0, 0, 1, 2);
    AddRow(*phasingGrid, 1, QStringLiteral("Fоп, кГц"), Edit_M9_Phasing);
    layout->addWidget(phasing, 2, 1);

    auto *recognition = new QGroupBox(QStringLiteral("Распознавание сигнала"), this);
    auto *recognitionGrid = new QGridLayout(recognition);
    Edit_M9_Lmin = SpinEdit(recognition, "Edit_M9_Lmin");
    Edit_M9_SNR = SpinEdit(recognition, "Edit_M9_SNR");
    AddRow(*recognitionGrid, 0, QStringLiteral("Lmin, дБм0"), Edit_M9_Lmin, "Label31");
    AddRow(*recognitionGrid, 1, QStringLiteral("Сигн/шум мин., дБ"), Edit_M9_SNR, "Label32");
    layout->addWidget(recognition, 3, 0);

    auto *averaging = new QGroupBox(QStringLiteral("Усреднение"), this);
    auto *averagingGrid = new QGridLayout(averaging);
    Edit_M9_SpectrStep = SpinEdit(averaging, "Edit_M9_SpectrStep");
    AddRow(*averagingGrid, 0, QStringLiteral("Шаг спектра, кГц"), Edit_M9_SpectrStep, "Label28");
    Edit_M9_Tavr = new QLineEdit(averaging);
    Edit_M9_Tavr->setObjectName(QStringLiteral("Edit_M9_Tavr"));
    // The mask fixes the shape mm:ss; AveragingTextChanged turns the spaces of unfilled positions
    // into zeros.
    Edit_M9_Tavr->setInputMask(QStringLiteral("00:00;_"));
    LimitMaskedEntry(*Edit_M9_Tavr, QStringLiteral("Время усреднения"), QStringLiteral("мм:сс"));
    // The pair of arrows is one control, CSpinButton1, which the enabling table locks with the edit.
    auto *arrows = new QWidget(averaging);
    arrows->setObjectName(QStringLiteral("CSpinButton1"));
    auto *arrowRow = new QHBoxLayout(arrows);
    arrowRow->setContentsMargins(0, 0, 0, 0);
    CSpinButton1Up = new QToolButton(arrows);
    CSpinButton1Up->setArrowType(Qt::UpArrow);
    CSpinButton1Down = new QToolButton(arrows);
    CSpinButton1Down->setArrowType(Qt::DownArrow);
    arrowRow->addWidget(CSpinButton1Down);
    arrowRow->addWidget(CSpinButton1Up);
    // Holds the clock edit and its arrows in one row so that both sit in the grid's field column.
    auto *clock = new QWidget(averaging);
    auto *clockRow = new QHBoxLayout(clock);
    clockRow->setContentsMargins(0, 0, 0, 0);
    clockRow->addWidget(Edit_M9_Tavr);
    clockRow->addWidget(arrows);
    AddRow(*averagingGrid, 1, QStringLiteral("Время, мм:сс"), clock, "Label33");
    Edit_M9_Tunit = SpinEdit(averaging, "Edit_M9_Tunit");
    AddRow(*averagingGrid, 2, QStringLiteral("Объединение, с"), Edit_M9_Tunit, "Label35");
    Edit_M9_Tunit->setToolTip(QStringLiteral("Интервал объединения случайных событий"));
    layout->addWidget(averaging, 3, 1);

    auto *bottom = new QWidget(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    auto *velocity = new QGroupBox(bottom);
    velocity->setObjectName(QStringLiteral("GroupBox5"));
    auto *velocityRow = new QHBoxLayout(velocity);
    auto *velocityLabel = new QLabel(QStringLiteral("Скорость в кабеле, м/мкс"), velocity);
    velocityLabel->setObjectName(QStringLiteral("Label36"));
    velocityRow->addWidget(velocityLabel);
    Edit_M9_VCable = new QLineEdit(velocity);
    Edit_M9_VCable->setObjectName(QStringLiteral("Edit_M9_VCable"));
    velocityRow->addWidget(Edit_M9_VCable);
    bottomRow->addWidget(velocity);
    bottomRow->addStretch();
    Button_Restart = new QPushButton(QStringLiteral("Рестарт"), bottom);
    Button_Restart->setObjectName(QStringLiteral("Button_Restart"));
    Button_SetParam = new QPushButton(QStringLiteral("Установить"), bottom);
    Button_SetParam->setObjectName(QStringLiteral("Button_SetParam"));
    bottomRow->addWidget(Button_Restart);
    bottomRow->addWidget(Button_SetParam);
    layout->addWidget(bottom, 4, 0, 1, 2);
}

void TMeterPage::BuildMeterGroup() {
    // A child of this page but placed in no layout here; its six fields are what
    // Button_M9_SetParam's colour tracks in CheckSetMeter.
    meterGroup_ = new QGroupBox(QStringLiteral("Измеритель"), this);
    meterGroup_->setObjectName(QStringLiteral("GroupBox_Meter"));
    auto *grid = new QGridLayout(meterGroup_);
    CB_M9_ref = new QComboBox(meterGroup_);
    CB_M9_ref->setObjectName(QStringLiteral("CB_M9_ref"));
    // MeterRefPresetChanged acts on these positions: item 0 leaves the reference typed by hand,
    // items 1 and 4 set fixed values, and item 5 measures.
    CB_M9_ref->addItems({QStringLiteral("=Прямое задание"), QStringLiteral("=0 дБмо (дБм0=дБм)"),
                         QStringLiteral("=0.775 В (дБм0=дБ)"), QStringLiteral("=1.0 В      (дБм0=дБВ)"),
                         QStringLiteral("=+4 дБмо"), QStringLiteral("= Измеренному")});
    Edit_M9_Ref = SpinEdit(meterGroup_, "Edit_M9_Ref");
    AddRow(*grid, 0, QStringLiteral("Уровень отсчета, дБм"), Edit_M9_Ref, "Label26");
    grid->addWidget(CB_M9_ref, 1, 0, 1, 2);
    Edit_M9_Z = SpinEdit(meterGroup_, "Edit_M9_Z");
    AddRow(*grid, 2, QStringLiteral("Сопротивление, Ом"), Edit_M9_Z, "Label24");
    CB_M9_Z_Hi = new QCheckBox(QStringLiteral("высокоомно"), meterGroup_);
    CB_M9_Z_Hi->setObjectName(QStringLiteral("CB_M9_Z_Hi"));
    CB_M9_Z_Hi->setToolTip(QStringLiteral("Входное сопротивление измерителя не менее 10 кОм"));
    grid->addWidget(CB_M9_Z_Hi, 3, 1);
    CB_Lmax_dBm = new QComboBox(meterGroup_);
    CB_Lmax_dBm->setObjectName(QStringLiteral("CB_Lmax_dBm"));
    AddRow(*grid, 4, QStringLiteral("Макс. уровень, дБм0"), CB_Lmax_dBm, "Label27");
    CB_M9_Lmax_Auto = new QCheckBox(QStringLiteral("авто"), meterGroup_);
    CB_M9_Lmax_Auto->setObjectName(QStringLiteral("CB_M9_Lmax_Auto"));
    grid->addWidget(CB_M9_Lmax_Auto, 5, 1);
    Button_M9_SetParam = new QPushButton(QStringLiteral("Установить"), meterGroup_);
    Button_M9_SetParam->setObjectName(QStringLiteral("Button_M9_SetParam"));
    grid->addWidget(Button_M9_SetParam, 6, 1);

    // Shown by the window on its Common page; hidden until it takes it.
    meterGroup_->hide();
}

void TMeterPage::Connect() {
    // Most handlers end in CheckSetMeter so that the apply buttons' colours follow each edit; the
    // band, averaging, phasogram and meter-group fields take extra steps below.
    const auto check = [this] { CheckSetMeter(); };
    for (TZeltCSpinEdit *e : {Edit_M9_A0, Edit_M9_GrDel0, Edit_M9_Lmin, Edit_M9_SNR})
        connect(e, &TZeltCSpinEdit::Change, this, check);
    connect(Edit_FileName, &QLineEdit::textChanged, this, [this](const QString &text) {
        ShowMirrors(Mirrors.Weighting, text);
        CheckSetMeter();
    });
    connect(Edit_M9_Tavr, &QLineEdit::textChanged, this,
            [this](const QString &text) { ShowMirrors(Mirrors.Averaging, text); });
    connect(Edit_M9_VCable, &QLineEdit::textChanged, this, check);
    connect(CB_M9_Lmax_Auto, &QCheckBox::clicked, this, check);

    // Band: each edge bounds the other; leaving any of the four recomputes the others.
    connect(Edit_M9_F0, &TZeltCSpinEdit::Change, this, [this] {
        // F1 must stay at least one spectrum step above F0: with F0 at 10 and a step of 0.5, F1's
        // minimum becomes 10.5.
        Edit_M9_F1->SetMinValue(Edit_M9_F0->GetValue() + RoundFrequency(DeviceSettings->SpectrumStep));
        CheckSetMeter();
    });
    connect(Edit_M9_F1, &TZeltCSpinEdit::Change, this, [this] {
        // This is the mirror rule: F0's maximum stays one spectrum step below F1.
        Edit_M9_F0->SetMaxValue(Edit_M9_F1->GetValue() - RoundFrequency(DeviceSettings->SpectrumStep));
        CheckSetMeter();
    });
    connect(Edit_M9_Fc, &TZeltCSpinEdit::Change, this, check);
    connect(Edit_M9_B, &TZeltCSpinEdit::Change, this, check);
    for (TZeltCSpinEdit *e : {Edit_M9_F0, Edit_M9_F1, Edit_M9_Fc, Edit_M9_B}) {
        // Focus entering an edit marks which pair is in use, through eventFilter and BandEntered,
        // and editingFinished recomputes the band from that pair in BandLeft.
        const bool centre = e == Edit_M9_Fc || e == Edit_M9_B;
        e->installEventFilter(this);
        connect(e, &QAbstractSpinBox::editingFinished, this, [this, centre] { BandLeft(centre); });
    }

    // activated fires only on a user choice, not on setCurrentIndex in Refresh; NoValue lets
    // ReferenceEdit place a newly enabled reference at mid-range.
    connect(CB_M9_AFC, &QComboBox::activated, this, [this](int item) { ShowAfcKind(item, NoValue); });
    connect(CB_M9_GrDel, &QComboBox::activated, this, [this](int item) { ShowGvpKind(item, NoValue); });
    connect(Button_OpenFile, &QPushButton::clicked, this, &TMeterPage::OpenFileClick);
    connect(Button_ClearFile, &QPushButton::clicked, this, &TMeterPage::ClearFileClick);
    // textEdited rather than textChanged: the setText inside AveragingTextChanged does not emit
    // textEdited, so the handler does not re-enter itself.
    connect(Edit_M9_Tavr, &QLineEdit::textEdited, this, &TMeterPage::AveragingTextChanged);
    connect(CSpinButton1Up, &QToolButton::clicked, this, [this] { StepAveraging(1); });
    connect(CSpinButton1Down, &QToolButton::clicked, this, [this] { StepAveraging(-1); });
    connect(Edit_M9_Tunit, &TZeltCSpinEdit::Change, this, check);
    // The merge interval is snapped to its quantizer grid both when the field is entered and when
    // it is left.
    OnEnterAndExit(Edit_M9_Tunit, [this] { SnapSpinEdit8(*Edit_M9_Tunit, MergeIntervalQuantizer); });
    OnEnterAndExit(Edit_M9_Lmin, [this] {
        SnapSpinEdit8(*Edit_M9_Lmin, LminQuantizer);
        // The mirrors are updated after the snap, so the copies show the snapped Lmin.
        ShowLminMirrors();
    });
    OnEnterAndExit(Edit_M9_SNR, [this] { SnapSpinEdit8(*Edit_M9_SNR, SnrQuantizer); });
    connect(Edit_M9_SpectrStep, &TZeltCSpinEdit::Change, this, &TMeterPage::SpectrumStepChanged);
    OnEnterAndExit(Edit_M9_SpectrStep, [this] { SpectrumStepEntered(); });
    // Only Enter parses here; Apply calls VelocityEntered as well, so a velocity left without
    // Enter is still read.
    connect(Edit_M9_VCable, &QLineEdit::returnPressed, this, &TMeterPage::VelocityEntered);
    // A reference being typed is checked once it is the value (Enter or leaving the field): "0" on the way
    // to "0.2" is no reference. A written or stepped value is checked at once.
    connect(Edit_M9_Phasing, &TZeltCSpinEdit::Change, this, [this] {
        if (Edit_M9_Phasing->Typing())
            CheckSetMeter();
        else
            CheckPhasingReference();
    });
    connect(Edit_M9_Phasing, &TZeltCSpinEdit::Typed, this, &TMeterPage::CheckPhasingReference);
    connect(CB_M9_PhasingOn, &QCheckBox::clicked, this, &TMeterPage::CheckPhasingReference);
    connect(Button_SetParam, &QPushButton::clicked, this, &TMeterPage::SetParamClick);
    connect(Button_M9_SetParam, &QPushButton::clicked, this, &TMeterPage::M9SetParamClick);
    connect(Button_Restart, &QPushButton::clicked, this, &TMeterPage::RestartClick);

    // The Common page's meter group.
    connect(Edit_M9_Ref, &TZeltCSpinEdit::Change, this, &TMeterPage::MeterRefChanged);
    OnEnterAndExit(Edit_M9_Ref, [this] { SnapSpinEdit(*Edit_M9_Ref, MeterReferenceQuantizer); });
    // A user choice of the measured item takes a measurement now; Refresh calls with false and
    // never measures.
    connect(CB_M9_ref, &QComboBox::activated, this, [this] { MeterRefPresetChanged(true); });
    connect(Edit_M9_Z, &TZeltCSpinEdit::Change, this, &TMeterPage::ImpedanceChanged);
    connect(Edit_M9_Z, &QAbstractSpinBox::editingFinished, this, &TMeterPage::ImpedanceLeft);
    connect(CB_M9_Z_Hi, &QCheckBox::clicked, this, [this] {
        // The entry applies the tick's effect on the impedance edit before the comparison reads
        // that edit.
        impedance_->FlagClicked();
        CheckSetMeter();
    });
    connect(CB_Lmax_dBm, &QComboBox::activated, this, [this] {
        CheckSetMeter();
        // The mirrors take the visible text of the chosen maximum level rather than its index.
        ShowMirrors(Mirrors.Lmax, CB_Lmax_dBm->currentText());
    });
}

// Watches only the focus-in of the four band edits that Connect installed it on; the base result
// is returned, so the event still reaches the edit.
bool TMeterPage::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == Edit_M9_F0 || watched == Edit_M9_F1)
            BandEntered(false);
        else if (watched == Edit_M9_Fc || watched == Edit_M9_B)
            BandEntered(true);
    }
    return QWidget::eventFilter(watched, event);
}

void TMeterPage::ShowBand() {
    // The limits are set first, then the values: F0 from the low-frequency floor to one step below
    // F1, and F1 from one step above F0 to MaxFrequency.
    const TDeviceSettings &s = *DeviceSettings;
    const double step = RoundFrequency(s.SpectrumStep);
    const double M = RoundFrequency(s.MaxFrequency);
    const double lowest = LimitLowFrequency(float(step));
    SetRange(*Edit_M9_F0, lowest, RoundFrequency(s.BandF1) - step, step);
    Edit_M9_F0->SetValue(RoundFrequency(s.BandF0));
    SetRange(*Edit_M9_F1, RoundFrequency(s.BandF0) + step, M, step);
    Edit_M9_F1->SetValue(RoundFrequency(s.BandF1));
    SetRange(*Edit_M9_Fc, lowest, M, step);
    // Fc and B are derived from the edges, since the settings keep only F0 and F1: F0 0.3 and F1
    // 3.4 give Fc 1.85 and B 3.1. Both are remembered for CheckSetMeter.
    bandFcEntry_ = RoundFrequency((Edit_M9_F1->GetValue() + Edit_M9_F0->GetValue()) * 0.5);
    Edit_M9_Fc->SetValue(bandFcEntry_);
    SetRange(*Edit_M9_B, step, M - step, step);
    bandBEntry_ = RoundFrequency(Edit_M9_F1->GetValue() - Edit_M9_F0->GetValue());
    Edit_M9_B->SetValue(bandBEntry_);
    CheckSetMeter();
}

void TMeterPage::ShowAveraging() {
    Edit_M9_Tavr->setText(ClockText(DeviceSettings->AveragingInterval));
    CheckSetMeter();
}

void TMeterPage::Refresh() {
    // refreshing_ holds off CheckSetMeter and CheckPhasingReference until every field is filled.
    // Refresh also writes to the settings: the block-size fields, and AfcRef and GvpRef raised to
    // the low-frequency floor.
    refreshing_ = true;
    TDeviceSettings &s = WritableDeviceSettings();
    // 2: the block size fields (the spectrum sizes themselves are the Common page's).
    RecomputeBlockSizeFields(s);
    const double step = RoundFrequency(s.SpectrumStep);

    // 3: the impedance.
    CB_M9_Z_Hi->setChecked(s.MeterHighImpedance != 0);
    // Memory takes the stored impedance, rounded to three decimals, before the edit shows it.
    impedance_->Memory = RoundTo3Decimals(s.MeterImpedance);
    SetQuantizerRange(*Edit_M9_Z, MeterImpedanceQuantizer);
    Edit_M9_Z->SetValue(impedance_->Memory);
    // Runs the same step as a click on the tick, so the impedance edit agrees with the tick just
    // loaded.
    impedance_->FlagClicked();

    // 4: the reference and the maximum level.
    SetQuantizerRange(*Edit_M9_Ref, MeterReferenceQuantizer);
    Edit_M9_Ref->SetValue(RoundTo3Decimals(s.MeterRef));
    // Only the low byte of RefPresets is the preset item; Apply writes it back and keeps the high
    // byte.
    CB_M9_ref->setCurrentIndex(s.RefPresets & 0xFF);
    MeterRefPresetChanged(false);
    // The maximum-level choices depend on the impedance and the reference, so they are built only
    // after both are shown.
    ApplyMaxLevelChoices(s.MaxLevelIndex);
    CB_M9_Lmax_Auto->setChecked(s.AutoMaxLevel != 0);

    // 5: the band.
    ShowBand();

    // 6: the recognition thresholds.
    SetQuantizerRange(*Edit_M9_Lmin, LminQuantizer);
    Edit_M9_Lmin->SetValue(RoundTo3Decimals(s.Lmin));
    ShowLminMirrors();
    SetQuantizerRange(*Edit_M9_SNR, SnrQuantizer);
    Edit_M9_SNR->SetValue(RoundTo3Decimals(s.MinSnr));

    // 7-8: the references; a stored one below the coaxial floor moves up to it.
    if (s.AfcRef > 0)
        s.AfcRef = LimitLowFrequency(s.AfcRef);
    ShowAfcKind(s.AfcRef < 0 ? 1 : s.AfcRef == 0 ? 0 : 2, s.AfcRef);
    if (s.GvpRef != 0)
        s.GvpRef = LimitLowFrequency(s.GvpRef);
    ShowGvpKind(s.GvpRef == 0 ? 0 : 1, s.GvpRef);

    // 9: the weighting characteristic in force; a file the user chose and has not applied yet stays chosen
    // (a pairing's end, a playback's, puts other settings in force under it).
    if (!weightingChosen_) {
        weightingPath_ = WeightingPathOf(s);
        // Takes copies of the curve in force, so the page's pending curve and the global
        // WeightingCurve stay apart until Apply.
        if (WeightingCurve.Count > 0) {
            weightingFreqs_.assign(WeightingCurve.Frequencies, WeightingCurve.Frequencies + WeightingCurve.Count);
            weightingValues_.assign(WeightingCurve.Attenuations, WeightingCurve.Attenuations + WeightingCurve.Count);
        } else {
            weightingFreqs_.clear();
            weightingValues_.clear();
        }
    }
    // A curve that was chosen and then cleared shows no name; otherwise the file name of the path
    // is shown.
    ShowFileName(weightingFreqs_.empty() && weightingChosen_ ? QString() : weightingPath_);

    // 10-12: presentation step, velocity, averaging.
    SetRange(*Edit_M9_SpectrStep, step, s.AdcSize * s.SpectrumStep / SpectrumSizePerStepIndex, s.SpectrumStep);
    Edit_M9_SpectrStep->SetValue(RoundFrequency(s.PresentationStep));
    Edit_M9_VCable->setText(VelocityText(s.CableVelocity));
    // velocityEntry_ starts as the stored velocity, so an Apply without a new entry writes the
    // same value back.
    velocityEntry_ = s.CableVelocity;
    ShowAveraging();
    SetQuantizerRange(*Edit_M9_Tunit, MergeIntervalQuantizer);
    Edit_M9_Tunit->SetValue(RoundTo3Decimals(s.EventMergeInterval));

    // 14: the phasogram (a coaxial meter alone on the line only).
    const bool phasing = s.ConnectionType == 7;
    Edit_M9_Phasing->setEnabled(phasing);
    CB_M9_PhasingOn->setEnabled(phasing);
    // The reference moves in steps of 0.01, between PhasogramLowestRef and a fixed share of
    // MaxFrequency.
    SetRange(*Edit_M9_Phasing, PhasogramLowestRef, s.MaxFrequency * PhasogramRefPerMaxFrequency, 0.01);
    Edit_M9_Phasing->SetValue(PhasingValue(s.PhasogramRef));
    CB_M9_PhasingOn->setChecked(s.Phasogram != 0);

    // 15: the reflectometer pulse and the least phasogram reference, shown among the Common page's
    // derived values.
    if (Edit_RND_pulse && s.SampleRate > 0)
        Edit_RND_pulse->setText(FormatPicture(1000.0 / s.SampleRate, u"0.#"));
    if (Edit_Phasing_minF)
        Edit_Phasing_minF->setText(SixDecimals(s.SampleRate / s.AdcSize));

    // The fields now equal the settings, so both buttons show that they agree without a
    // comparison.
    refreshing_ = false;
    for (QPushButton *b : {Button_SetParam, Button_M9_SetParam})
        ColourButtonText(*b, QColor(ApplyDoneColour));
}

void TMeterPage::ApplyMaxLevelChoices(int index) {
    const TDeviceSettings &s = *DeviceSettings;
    // A negative index falls back to the stored MaxLevelIndex, raised to 0 when that is negative
    // too.
    if (index < 0)
        index = std::max<int>(s.MaxLevelIndex, 0);
    // The choices depend on the impedance, the connection type and the reference. When
    // MaxLevelChoices gives none, the list keeps its old items.
    if (const auto choices = MaxLevelChoices(Edit_M9_Z->GetValue(), s.ConnectionType, Edit_M9_Ref->GetValue())) {
        const QSignalBlocker quiet(CB_Lmax_dBm);
        // Items are rewritten in place when the count matches and rebuilt when it differs; the
        // blocker silences the combo's signals meanwhile.
        if (CB_Lmax_dBm->count() != int(choices->size()))
            CB_Lmax_dBm->clear();
        for (int i = 0; i < int(choices->size()); ++i) {
            const QString text = QString::number((*choices)[std::size_t(i)]);
            if (i < CB_Lmax_dBm->count())
                CB_Lmax_dBm->setItemText(i, text);
            else
                CB_Lmax_dBm->addItem(text);
        }
    }
    // An index of 4 or above shows item 2: a stored index of 5 selects the third choice.
    CB_Lmax_dBm->setCurrentIndex(index >= 4 ? 2 : index);
    ShowMirrors(Mirrors.Lmax, CB_Lmax_dBm->currentText());
}

void TMeterPage::MeterRefPresetChanged(bool measure) {
    const int item = CB_M9_ref->currentIndex();
    // Only item 0, or no selection at all, leaves the reference editable; every other item derives
    // it.
    Edit_M9_Ref->setEnabled(item <= 0);
    const double Z = Edit_M9_Z->GetValue();
    if (item == 1 || item == 4) {
        Edit_M9_Ref->SetValue(item == 1 ? 0 : 4);
    } else if (const auto reference = PresetReference(item, Z)) {
        Edit_M9_Ref->SetValue(*reference);
        SnapSpinEdit(*Edit_M9_Ref, MeterReferenceQuantizer);
    } else if (item == 5 && measure) {
        const float level = MeasuredSignalLevel(SignalKind);
        if (level != NoValue) {
            // The measured level is relative to the reference in force: a measured 2.5 over a
            // MeterRef of -10 gives -7.5. A NoValue measurement leaves the edit unchanged.
            Edit_M9_Ref->SetValue(level + DeviceSettings->MeterRef);
            SnapSpinEdit(*Edit_M9_Ref, MeterReferenceQuantizer);
        }
    }
    // The maximum-level texts depend on the reference just set, so they are rebuilt with the
    // current choice kept.
    ApplyMaxLevelChoices(CB_Lmax_dBm->currentIndex());
    CheckSetMeter();
}

void TMeterPage::ReferenceEdit(TZeltCSpinEdit &edit, QLabel &label, bool enabled, double value) {
    const TDeviceSettings &s = *DeviceSettings;
    edit.setEnabled(enabled);
    label.setEnabled(enabled);
    if (!enabled) {
        // A disabled edit gets the range -1 to 0 so that it can hold the kind's marker value, -1
        // or 0. Apply stores that marker and Refresh maps it back to the same item.
        SetRange(edit, -1, 0, 1);
        edit.SetValue(value);
        return;
    }
    const double min = LimitLowFrequency(s.SpectrumStep);
    SetRange(edit, min, s.MaxFrequency, s.SpectrumStep);
    // An enabled edit spans the low-frequency floor to MaxFrequency in spectrum steps. NoValue
    // puts it at mid-range: a floor of 0.3 and a top of 4 give 2.15.
    edit.SetValue(value == NoValue ? min + (s.MaxFrequency - min) * 0.5 : RoundFrequency(value));
}

void TMeterPage::ShowAfcKind(int item, double value) {
    CB_M9_AFC->setCurrentIndex(item);
    ShowMirrors(Mirrors.Afc, CB_M9_AFC->currentText());
    // Item 1 writes -1 and item 0 writes 0, so an AfcRef of -1 stored by Apply comes back through
    // Refresh as item 1.
    ReferenceEdit(*Edit_M9_A0, *Label20, item == 2, item == 1 ? -1 : item == 0 ? 0 : value);
    CheckSetMeter();
}

void TMeterPage::ShowGvpKind(int item, double value) {
    CB_M9_GrDel->setCurrentIndex(item);
    ReferenceEdit(*Edit_M9_GrDel0, *Label21, item == 1, item == 0 ? 0 : value);
    CheckSetMeter();
}

// Colour only: entering F0 or F1 greys Fc and B, and entering Fc or B greys F0 and F1, marking
// which pair defines the band.
void TMeterPage::BandEntered(bool centre) {
    const QColor edges = centre ? Qt::lightGray : Qt::white;
    const QColor middle = centre ? Qt::white : Qt::lightGray;
    for (TZeltCSpinEdit *e : {Edit_M9_F0, Edit_M9_F1, Edit_M9_Fc, Edit_M9_B}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, e == Edit_M9_Fc || e == Edit_M9_B ? middle : edges);
        e->setPalette(p);
    }
}

void TMeterPage::BandLeft(bool centre) {
    const TDeviceSettings &s = *DeviceSettings;
    // ChangeBand computes all four values from the pair that was edited, bounded by the spectrum
    // step and MaxFrequency.
    const TBandEntry band =
        ChangeBand({Edit_M9_F0->GetValue(), Edit_M9_F1->GetValue(), Edit_M9_Fc->GetValue(), Edit_M9_B->GetValue()},
                   centre, s.SpectrumStep, s.MaxFrequency);
    const double step = RoundFrequency(s.SpectrumStep);
    // After a centre edit the edges' limits move first, each one step from the other edge. After
    // an edge edit only Fc and B are rewritten, since F0 and F1 are what the user left.
    if (centre) {
        Edit_M9_F0->SetMaxValue(RoundFrequency(band.F1 - step));
        Edit_M9_F0->SetValue(band.F0);
        Edit_M9_F1->SetMinValue(RoundFrequency(band.F0 + step));
        Edit_M9_F1->SetValue(band.F1);
    }
    Edit_M9_Fc->SetValue(band.Fc);
    Edit_M9_B->SetValue(band.B);
}

void TMeterPage::AveragingTextChanged() {
    QString text = Edit_M9_Tavr->text();
    // The five mm:ss positions have their spaces turned into zeros, so a partly typed "1 :3 "
    // reads as "10:30".
    for (int i = 0; i < std::min<int>(5, int(text.size())); ++i)
        if (text[i] == QLatin1Char(' '))
            text[i] = QLatin1Char('0');
    // setText moves the caret to the end, so its place is saved and put back to keep typing where
    // it was.
    const int caret = Edit_M9_Tavr->cursorPosition();
    Edit_M9_Tavr->setText(text);
    Edit_M9_Tavr->setCursorPosition(caret);
    CheckSetMeter();
}

void TMeterPage::StepAveraging(int delta) {
    // Adds one second either way, widened to 64 bits first, and BoundedAveragingInterval keeps the
    // result in range: 01:59 stepped up gives 02:00.
    const int seconds = BoundedAveragingInterval(int64_t(ParseMinSec(Edit_M9_Tavr->text())) + delta);
    Edit_M9_Tavr->setText(ClockText(seconds));
    CheckSetMeter();
}

void TMeterPage::SpectrumStepChanged() {
    const double step = DeviceSettings->SpectrumStep;
    const double increment = Edit_M9_SpectrStep->Increment();
    // The arrow increment is kept a whole multiple of the spectrum step and at least one step.
    // With a step of 0.5 an increment of 1.2 gives trunc(2.4 + 0.5) = 2, so 1.0.
    Edit_M9_SpectrStep->SetIncrement(increment >= step ? std::trunc(increment / step + 0.5) * step : step);
    CheckSetMeter();
}

void TMeterPage::SpectrumStepEntered() {
    const double step = DeviceSettings->SpectrumStep;
    // Rounds the typed value to the nearest whole step: 1.3 with a step of 0.5 gives trunc(2.6 +
    // 0.5) = 3, so 1.5.
    Edit_M9_SpectrStep->SetValue(RoundFrequency(std::trunc(Edit_M9_SpectrStep->GetValue() / step + 0.5) * step));
}

void TMeterPage::VelocityEntered() {
    const TVelocityEntry v = ParseCableVelocity(Edit_M9_VCable->text());
    // The warning shows, but the parsed value is taken and the edit is rewritten in the parser's
    // form either way.
    if (!v.Ok)
        ShowMessage({LoadStr(421), Edit_M9_VCable->text(), MsgIcon::Warning, MsgButtons::Ok});
    velocityEntry_ = v.Value;
    Edit_M9_VCable->setText(VelocityText(v.Value));
}

void TMeterPage::CheckPhasingReference() {
    if (refreshing_)
        return;
    const TDeviceSettings &s = *DeviceSettings;
    // The resolution uses the size chosen on the Common page when the host gives it, clamped into
    // SpectrumSizes, else the stored AdcSizeIndex. A rate of 48 over a size of 4096 gives about
    // 0.0117, so a ticked reference of 0.01 is refused.
    const int chosen = host_.SpectrumSizeChoice ? host_.SpectrumSizeChoice() : s.AdcSizeIndex;
    const int index = std::clamp(chosen, 0, int(SpectrumSizes.size()) - 1);
    const double resolution = s.SampleRate / SpectrumSizes[std::size_t(index)];
    if (CB_M9_PhasingOn->isChecked() && Edit_M9_Phasing->GetValue() < resolution) {
        // Unticked before the box shows: the box takes the focus, the field's leaving takes its text, and
        // that check must find the refusal done rather than raise a second box.
        CB_M9_PhasingOn->setChecked(false);
        // The message shows the reference with four decimals and the resolution with six.
        ShowMessage({QStringLiteral("Заданное значение опорной частоты фазограммы [") +
                         DoubleToText(Edit_M9_Phasing->GetValue(), 4) + QStringLiteral(" кГц] ") +
                         QStringLiteral("\r\nдолжно превышать значение разрешения спектра [") +
                         DoubleToText(resolution, 6) + QStringLiteral(" кГц]") +
                         QStringLiteral("\r\nНеобходимо уменьшить разрешение спектра."),
                     LoadStr(7), MsgIcon::Warning, MsgButtons::Ok});
        return;
    }
    CheckSetMeter();
}

void TMeterPage::MeterRefChanged() {
    // The maximum-level choices depend on the reference, so they are rebuilt with the current
    // choice kept.
    ApplyMaxLevelChoices(CB_Lmax_dBm->currentIndex());
    CheckSetMeter();
}

void TMeterPage::ImpedanceChanged() {
    // Does nothing unless the impedance entry reports a change. A preset reference that depends on
    // the impedance is then recomputed and locked.
    if (!impedance_->Changed())
        return;
    if (const auto reference = PresetReference(CB_M9_ref->currentIndex(), Edit_M9_Z->GetValue())) {
        Edit_M9_Ref->setEnabled(false);
        Edit_M9_Ref->SetValue(*reference);
        SnapSpinEdit(*Edit_M9_Ref, MeterReferenceQuantizer);
    }
    ApplyMaxLevelChoices(CB_Lmax_dBm->currentIndex());
    CheckSetMeter();
}

void TMeterPage::ImpedanceLeft() {
    // The entry's own leaving step runs first, then the maximum-level choices are rebuilt for the
    // impedance it settled on.
    impedance_->Left();
    ApplyMaxLevelChoices(CB_Lmax_dBm->currentIndex());
}

void TMeterPage::ShowFileName(const QString &path) {
    // Only the file name is shown; the full path stays in weightingPath_.
    Edit_FileName->setText(path.isEmpty() ? QString() : QFileInfo(path).fileName());
}

void TMeterPage::ShowLminMirrors() {
    ShowMirrors(Mirrors.Lmin, DoubleToText(Edit_M9_Lmin->GetValue()));
}

void TMeterPage::CheckSetMeter() {
    if (refreshing_)
        return;
    const TDeviceSettings &s = *DeviceSettings;
    const auto rl = [](double v) { return RoundTo3Decimals(v); };
    const auto rf = [](double v) { return RoundFrequency(v); };
    // group covers the six meter-group fields; every other field goes into page.
    const bool group =
        CB_M9_Z_Hi->isChecked() != (s.MeterHighImpedance != 0) || Edit_M9_Z->GetValue() != rl(s.MeterImpedance) ||
        CB_Lmax_dBm->currentIndex() != s.MaxLevelIndex || CB_M9_Lmax_Auto->isChecked() != (s.AutoMaxLevel != 0) ||
        Edit_M9_Ref->GetValue() != rl(s.MeterRef) || CB_M9_ref->currentIndex() != (s.RefPresets & 0xFF);
    const bool page = Edit_M9_SNR->GetValue() != rl(s.MinSnr) || Edit_M9_Lmin->GetValue() != rl(s.Lmin) ||
                      Edit_M9_F0->GetValue() != rf(s.BandF0) || Edit_M9_F1->GetValue() != rf(s.BandF1) ||
                      Edit_M9_Fc->GetValue() != bandFcEntry_ || Edit_M9_B->GetValue() != bandBEntry_ ||
                      Edit_M9_A0->GetValue() != rf(s.AfcRef) || Edit_M9_GrDel0->GetValue() != rf(s.GvpRef) ||
                      WeightingCurve.Count != int32_t(weightingFreqs_.size()) ||
                      Edit_FileName->text() != QFileInfo(WeightingPathOf(s)).fileName() ||
                      Edit_M9_Tavr->text() != ClockText(s.AveragingInterval) ||
                      Edit_M9_Tunit->GetValue() != rl(s.EventMergeInterval) ||
                      Edit_M9_SpectrStep->GetValue() != rf(s.PresentationStep) ||
                      Edit_M9_VCable->text() != VelocityText(s.CableVelocity) ||
                      CB_M9_PhasingOn->isChecked() != (s.Phasogram != 0) ||
                      Edit_M9_Phasing->GetValue() != PhasingValue(s.PhasogramRef);
    ColourButtonText(*Button_M9_SetParam, QColor(group ? ApplyPendingColour : ApplyDoneColour));
    ColourButtonText(*Button_SetParam, QColor(page ? ApplyPendingColour : ApplyDoneColour));
}

void TMeterPage::Apply() {
    // Runs only while SettingsLoadState is 1 and holds it at 2 during the write, so a nested call
    // returns at once; the emulator stays paused over the same span.
    if (SettingsLoadState != 1)
        return;
    SettingsLoadState = 2;
    if (Emulator)
        Emulator->Pause();
    TDeviceSettings &s = WritableDeviceSettings();
    // What the user edits is the user's, also where a playback lays its record over it.
    const TDeviceSettings before = s;
    bool changed = false;
    s.MeterHighImpedance = CB_M9_Z_Hi->isChecked() ? 1 : 0;
    s.MeterImpedance = float(RoundTo3Decimals(Edit_M9_Z->GetValue()));
    s.MaxLevelIndex = int8_t(CB_Lmax_dBm->currentIndex());
    // While the run state is positive, automatic maximum level is unticked before it is stored.
    if (s.Mirvak.RunState > 0)
        CB_M9_Lmax_Auto->setChecked(false);
    s.AutoMaxLevel = CB_M9_Lmax_Auto->isChecked() ? 1 : 0;
    s.MeterRef = float(Edit_M9_Ref->GetValue());
    s.MinSnr = float(Edit_M9_SNR->GetValue());
    s.Lmin = float(Edit_M9_Lmin->GetValue());
    s.RefPresets = int16_t((s.RefPresets & 0xFF00) | (CB_M9_ref->currentIndex() & 0xFF));

    // changed gathers what calls for the host's block-size step: the band edges, the presentation
    // step and the velocity text.
    changed = Edit_M9_F0->GetValue() != RoundFrequency(s.BandF0) || Edit_M9_F1->GetValue() != RoundFrequency(s.BandF1);
    s.BandF0 = float(RoundFrequency(Edit_M9_F0->GetValue()));
    s.BandF1 = float(RoundFrequency(Edit_M9_F1->GetValue()));
    // Fc and B are remembered as entered, so CheckSetMeter agrees with the page once it is
    // applied.
    bandBEntry_ = Edit_M9_B->GetValue();
    bandFcEntry_ = Edit_M9_Fc->GetValue();
    s.AfcRef = float(Edit_M9_A0->GetValue());
    s.GvpRef = float(Edit_M9_GrDel0->GetValue());

    // The weighting is the parameter tables': while a recording lays them its own stands, and a file the user chose
    // stays chosen for an apply after the playback, told once.
    if (UserWriteOf(LaysTables) != UserWrite::Refused) {
        ApplyWeighting(s, weightingFreqs_, weightingValues_, weightingPath_);
        weightingChosen_ = false;
    } else if (weightingChosen_) {
        weightingLeave_.Ask();
    }

    // An interval typed during a master run is the user's: the run's end leaves it (UserEditedSettings).
    const int seconds = BoundedAveragingInterval(ParseMinSec(Edit_M9_Tavr->text()));
    s.AveragingInterval = seconds;
    // The edit is rewritten in the bounded form, so an out-of-range entry shows what was stored.
    Edit_M9_Tavr->setText(ClockText(seconds));
    s.EventMergeInterval = float(Edit_M9_Tunit->GetValue());

    if (Edit_M9_SpectrStep->GetValue() != RoundFrequency(s.PresentationStep)) {
        // The step is stored as a whole index: 1.5 over a spectrum step of 0.5 gives index 3 and a
        // PresentationStep of 1.5.
        s.SpectrumStepIndex = int32_t(std::trunc(Edit_M9_SpectrStep->GetValue() / s.SpectrumStep + 0.5));
        s.PresentationStep = s.SpectrumStepIndex * s.SpectrumStep;
        changed = true;
    }
    changed = changed || Edit_M9_VCable->text() != VelocityText(s.CableVelocity);
    // Parses the velocity even when Enter was never pressed; its value becomes the stored
    // velocity.
    VelocityEntered();
    s.CableVelocity = velocityEntry_;
    s.PhasogramRef = float(Edit_M9_Phasing->GetValue());
    s.Phasogram = CB_M9_PhasingOn->isChecked() ? 1 : 0;
    // The host recomputes block sizes only when changed is set, and only when it provides
    // ApplyBlockSize.
    if (changed && host_.ApplyBlockSize)
        host_.ApplyBlockSize(false, true);
    UserEditedSettings(before);
    if (RecordingOn)
        RecordChangeMask |= 0x01;
    if (Emulator)
        Emulator->Resume();
    // Back to 1 so that the next Apply can run; the buttons go green because the page now matches.
    SettingsLoadState = 1;
    for (QPushButton *b : {Button_SetParam, Button_M9_SetParam})
        ColourButtonText(*b, QColor(ApplyDoneColour));
}

void TMeterPage::ApplyClick(QPushButton *button, bool measureReference) {
    // The working colour stays on if the confirmation refuses, and nothing is applied then; the
    // callback given to it refreshes the page.
    ShowWorking(*button);
    if (!ConfirmBreakKeepingTyped(*this, [this] { Refresh(); }))
        return;
    // Only the meter group's button takes a new measurement, and only when the measured item is
    // chosen.
    if (measureReference && CB_M9_ref->currentIndex() == 5)
        MeterRefPresetChanged(true);
    Apply();
    UpdateMttsLoopMode();
    if (host_.ShowMirvakCalibration)
        host_.ShowMirvakCalibration();
    TDeviceSettings &s = WritableDeviceSettings();
    // A playback recomputes from the new settings, an unconnected analyser gets mode bits and
    // SendCommand, and a connected one gets a remote message when the host provides the sender.
    if (PlaybackOn) {
        RecomputeAfterSettings(0);
    } else if (s.ConnectState <= 0) {
        s.Mode |= 0x101;
        SendCommand();
    } else if (host_.SendRemoteMessage) {
        host_.SendRemoteMessage({22, 23});
    }
}

void TMeterPage::SetParamClick() {
    ApplyClick(Button_SetParam, false);
}

void TMeterPage::M9SetParamClick() {
    ApplyClick(Button_M9_SetParam, true);
}

void TMeterPage::RestartClick() {
    // Takes the same three routes as an apply but writes no settings. After a 300 ms pause the
    // button takes the page's palette back, which clears the working colour.
    ShowWorking(*Button_Restart);
    TDeviceSettings &s = WritableDeviceSettings();
    if (PlaybackOn) {
        RecomputeAfterSettings(0);
    } else if (s.ConnectState <= 0) {
        s.Mode |= 0x100;
        SendCommand();
    } else if (host_.SendRemoteMessage) {
        // The remote codes come from RestartCodes for the current settings, copied into the
        // message.
        const auto codes = RestartCodes(s);
        host_.SendRemoteMessage({codes.begin(), codes.end()});
    }
    QThread::msleep(300);
    Button_Restart->setPalette(palette());
}

void TMeterPage::OpenFileClick() {
    // The host may choose the file; otherwise an open dialog filtered to .9wf files starts in the
    // host's mask folder, or in none.
    const QString folder = host_.DirMaskFile ? host_.DirMaskFile() : QString();
    const QString path =
        host_.ChooseWeightingFile
            ? host_.ChooseWeightingFile(folder)
            : ChooseOpenFile(this, QString(), folder, QStringLiteral("Взвешивающая характеристика (*.9wf)"));
    if (!path.isEmpty()) {
        const auto points = TakeWeightingFile(path);
        if (points) { // a file refused leaves the one chosen before
            if (host_.DirMaskFile) {
                // DirMaskFile returns a reference, so the chosen file's folder is stored in it
                // with a trailing slash for the next dialog.
                host_.DirMaskFile() = QFileInfo(path).absolutePath() + QLatin1Char('/');
                TellFoldersLeftOut();
            }
            weightingPath_ = path;
            weightingFreqs_ = points->X;
            weightingValues_ = points->Y;
            // Marks the curve as the user's, so Refresh keeps it until Apply writes it.
            weightingChosen_ = true;
            ShowFileName(path);
        }
    }
    CheckSetMeter();
}

void TMeterPage::ClearFileClick() {
    // An empty curve marked as chosen: Refresh keeps showing no name, and the next Apply writes
    // the empty curve.
    weightingFreqs_.clear();
    weightingValues_.clear();
    weightingChosen_ = true;
    Edit_FileName->clear();
    CheckSetMeter();
}
