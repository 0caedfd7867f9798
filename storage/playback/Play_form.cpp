/*
 * Builds and drives the playback bar: a stay-on-top tool window whose buttons start, pause and
 * step a TR9_PlayData that the first Start opens. The scroll bar and the date and time panels
 * follow each step. One QTimer does the stepping: TakeStep runs on its timeout, stops the timer
 * before a step is read and restarts it only while Start is checked or Step is held. The
 * stop-after choice and the recorded-settings switch are stored through UserSetOptions. The
 * recording's settings layer is begun in the constructor and ended in the destructor, so it lasts
 * as long as the bar does.
 */
#include "storage/playback/Play_form.h"

#include "controls/Radiogroup_border.h"
#include "controls/WindowPlacement.h"
#include "engine/EngineBuffers.h"
#include "engine/TimeSeries.h"
#include "link/connection/ConnectionServices.h"
#include "platform/DateTime.h"
#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/StringTable.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettings.h"
#include "storage/ServiceCall.h"
#include "storage/SettingsLayer.h"
#include "storage/playback/PlaybackServices.h"
#include "storage/playback/Tr9_playdata.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Repeat pace while Step is held; a refused close also resumes a held step at this pace.
constexpr int StepHeldIntervalMs = 100;
// Span given to DTIME_SIGNAL while the bar is open; FormClose puts DefaultTimeSpan back.
constexpr double OneDay = 1.0;

// Buttons and panels are parented to the toolbar, so Qt deletes them with it.
QToolButton *MakeButton(QToolBar *bar, const char *name, const QString &text, const QString &hint) {
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}

QLabel *MakePanel(QToolBar *bar, const char *name, const QString &hint) {
    auto *panel = new QLabel(bar);
    panel->setObjectName(QLatin1String(name));
    panel->setToolTip(hint);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(72);
    panel->setAlignment(Qt::AlignCenter);
    bar->addWidget(panel);
    return panel;
}

} // namespace

TPlayForm::TPlayForm(const QString &caption, const QString &baseName, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), BaseName(baseName) {
    setObjectName(QStringLiteral("PlayForm"));
    // An accepted close deletes the form, which runs the destructor and so ends the settings
    // layer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    TimePanel = MakePanel(ToolBar1, "TimePanel", QStringLiteral("Время"));
    DatePanel = MakePanel(ToolBar1, "DatePanel", QStringLiteral("Дата"));
    Button_Param = MakeButton(ToolBar1, "Button_Param", QStringLiteral("Настр."),
                              QStringLiteral("использовать настройки измерителя и\r\nустановки измеряемых "
                                             "параметров,\r\nсодержащиеся в просматриваемом файле"));
    Button_Param->setCheckable(true);
    Button_Start = MakeButton(ToolBar1, "Button_Start", QStringLiteral("▶"), QStringLiteral("Воспроизведение"));
    Button_Start->setCheckable(true);
    Button_Stop = MakeButton(ToolBar1, "Button_Stop", QStringLiteral("❚❚"), QStringLiteral("Пауза"));
    Button_Stop->setCheckable(true);
    Button_Step = MakeButton(ToolBar1, "Button_Step", QStringLiteral("▶❚"), QStringLiteral("Покадровый просмотр"));
    Button1 = MakeButton(ToolBar1, "Button1", QStringLiteral(">>"), QString());
    layout->addWidget(ToolBar1);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    Play_Bar = new QScrollBar(Qt::Horizontal, this);
    Play_Bar->setObjectName(QStringLiteral("Play_Bar"));
    Play_Bar->setEnabled(false);
    layout->addWidget(Play_Bar);
    RG1 = new TRadioGroup_Border(this);
    RG1->setObjectName(QStringLiteral("RG1"));
    RG1->setTitle(QStringLiteral("Воспроизведение"));
    RG1->SetItems({QStringLiteral("Непрерывно"), QStringLiteral("Стоп через 10 с"), QStringLiteral("Стоп через 60 с"),
                   QStringLiteral("Стоп через 5 мин"), QStringLiteral("Стоп через 15 мин")});
    layout->addWidget(RG1);
    // Hidden until Button1 expands the bar.
    RG1->hide();

    connect(Button_Start, &QToolButton::clicked, this, &TPlayForm::Button_StartClick);
    connect(Button_Stop, &QToolButton::clicked, this, &TPlayForm::Button_StopClick);
    // Press starts the held stepping, release stops it, and the click that follows only shows the
    // paused state.
    connect(Button_Step, &QToolButton::pressed, this, &TPlayForm::Button_StepMouseDown);
    connect(Button_Step, &QToolButton::released, this, &TPlayForm::Button_StepMouseUp);
    connect(Button_Step, &QToolButton::clicked, this, &TPlayForm::Button_StepClick);
    connect(Button_Param, &QToolButton::clicked, this, &TPlayForm::Button_ParamClick);
    connect(Button1, &QToolButton::clicked, this, &TPlayForm::Button1Click);
    connect(RG1, &TRadioGroup_Border::Click, this, &TPlayForm::RG1Click);
    connect(&stepTimer_, &QTimer::timeout, this, &TPlayForm::TakeStep);

    DTIME_SIGNAL = OneDay;
    // The recording lays its settings over the user's from its first settings record on.
    BeginSettingsLayer(SettingsLayerKind::Recording);
    ShowOptions();
    adjustSize();
    // The height is fixed to the content so that Button1Click can grow and shrink it by exactly
    // the options' height.
    setFixedHeight(sizeHint().height());
}

void TPlayForm::PlaceAbove(const QRect &area) {
    const QRect frame = frameGeometry();
    // Example: a 300-pixel-wide frame over an area at x 0 and 1920 wide goes to x = 1920 - 20 -
    // 300 = 1600, its bottom on the area's bottom.
    move(area.x() + area.width() - 20 - frame.width(), area.y() + area.height() - frame.height());
    KeepFormReachable(this);
}

// A bar destroyed with its owner ends the playback without the closing work, which needs the owner; what
// the recording laid goes all the same.
TPlayForm::~TPlayForm() {
    playData_.reset();
    PlaybackOn = false;
    EndSettingsLayer(SettingsLayerKind::Recording);
}

void TPlayForm::ShowOptions() {
    // A stored index out of range is pulled in: 9 with five items becomes 4, -1 becomes 0.
    const int index = std::clamp<int>(ProgramSettings.PlaybackPauseIndex, 0, RG1->Items().size() - 1);
    RG1->SetItemIndex(index);
    Label1->setText(RG1->Items().value(index));
    Button_Param->setChecked(ProgramSettings.UseRecordedSettings != 0);
}

int TPlayForm::StartPlayback() {
    playData_ = TR9_PlayData::Open(BaseName);
    if (!playData_)
        return 1;
    // QScrollBar takes int, so an index file larger than INT_MAX bytes shows as INT_MAX; TakeStep
    // clamps the position the same way.
    Play_Bar->setRange(0, int(std::min<int64_t>(playData_->IndexSize(), INT_MAX)));
    Play_Bar->setSingleStep(21);
    Play_Bar->setPageStep(21);
    Play_Bar->setValue(0);
    QApplication::beep();
    return 0;
}

void TPlayForm::Resume(int intervalMs) {
    // Clearing the saved pace keeps a pace stored during a question from overriding the interval
    // chosen here.
    paceBeforeQuestion_.reset();
    stepTimer_.start(intervalMs);
}

void TPlayForm::Suspend() {
    paceBeforeQuestion_.reset();
    stepTimer_.stop();
}

void TPlayForm::ShowPaused() {
    Button_Start->setChecked(false);
    Button_Stop->setChecked(true);
}

void TPlayForm::TakeStep() {
    if (!playData_) {
        Suspend();
        return;
    }
    // While the user is asked, the playback waits at its step: what it plays would reach the runs and the
    // protocol under the question, and a damaged record's box would open over it. Its timer, which steps at
    // every turn of the event loop, looks for the answer at a question's pace meanwhile.
    if (ModalQuestionOpen()) {
        // Only the first turn under a question saves the step's pace; later turns keep it and go
        // on looking at the slower pace.
        if (!paceBeforeQuestion_) {
            paceBeforeQuestion_ = stepTimer_.interval();
            stepTimer_.setInterval(QuestionLookMs);
        }
        return;
    }
    // A step may show a message (a damaged record): no second step may start inside its box.
    const int interval = std::exchange(paceBeforeQuestion_, std::nullopt).value_or(stepTimer_.interval());
    // Stopped before the step so the event loop of a box shown by Step cannot fire the timer into
    // a second step.
    stepTimer_.stop();
    const bool read = playData_->Step();
    // Rechecked because FormClose, reachable from inside a box Step shows, resets playData_.
    if (!playData_)
        return;
    Play_Bar->setValue(int(std::min<int64_t>(playData_->Position(), Play_Bar->maximum())));
    DatePanel->setText(DateTimeToQDateTime(NowStamp).toString(QStringLiteral("dd.MM.yyyy")));
    TimePanel->setText(DateTimeToQDateTime(NowStamp).toString(QStringLiteral("hh:mm:ss")));
    // A failed read or a reached stop-after limit leaves the timer stopped and shows the paused
    // state.
    if (!read || playData_->Paused) {
        ShowPaused();
        return;
    }
    // Restarted only while playing or while Step is held; a pause pressed meanwhile stays in
    // force.
    if (Button_Start->isChecked() || stepHeld_)
        Resume(interval);
}

void TPlayForm::Button_StartClick() {
    Button_Start->setChecked(true);
    Button_Stop->setChecked(false);
    stepHeld_ = false;
    // The playback is opened on the first Start only; if opening fails, Start is unchecked again.
    if (!playData_ && StartPlayback() != 0) {
        Button_Start->setChecked(false);
        return;
    }
    // The stop-after time counts from this Start; an interval of 0 steps at every turn of the
    // event loop.
    playData_->RestartClock = true;
    Resume(0);
}

void TPlayForm::Button_StopClick() {
    ShowPaused();
    Suspend();
}

void TPlayForm::Button_StepMouseDown() {
    // Playing means the timer is running, so Step is ignored during continuous playback.
    if (!playData_ || Playing())
        return;
    // The press itself shows the next frame, so that a short click always steps once; while the button
    // is held the timer repeats the step.
    stepHeld_ = true;
    stepTimer_.setInterval(StepHeldIntervalMs);
    TakeStep();
}

void TPlayForm::Button_StepMouseUp() {
    Suspend();
    stepHeld_ = false;
}

void TPlayForm::Button_StepClick() {
    ShowPaused();
}

void TPlayForm::Button_ParamClick() {
    TProgramSettings edited = ProgramSettings;
    edited.UseRecordedSettings = ProgramSettings.UseRecordedSettings ? 0 : 1;
    // The button is set from what was stored, not from the toggled value, so it shows the setting
    // actually in force.
    UserSetOptions(edited);
    Button_Param->setChecked(ProgramSettings.UseRecordedSettings != 0);
    // Only switching to the recorded settings makes the playback drop its settings record and has
    // the results recomputed.
    if (ProgramSettings.UseRecordedSettings) {
        if (playData_)
            playData_->ForgetSettingsRecord();
        if (const auto &recompute = ConnectionServices().RecomputeAfterSettings)
            recompute(0);
    }
    CallService(PlaybackServices().RefreshControlStates);
}

void TPlayForm::Button1Click() {
    const bool expand = Button1->text() == QStringLiteral(">>");
    RG1->setVisible(expand);
    Button1->setText(expand ? QStringLiteral("<<") : QStringLiteral(">>"));
    // The bar keeps its bottom edge, so that the options open upwards from the status bar and close
    // back onto it, and stays whole on the screen either way.
    const int grown = sizeHint().height() - height();
    setFixedHeight(sizeHint().height());
    move(pos() - QPoint(0, grown));
    KeepFormReachable(this);
}

void TPlayForm::RG1Click() {
    const int index = RG1->ItemIndex();
    Label1->setText(RG1->Items().value(index));
    TProgramSettings edited = ProgramSettings;
    edited.PlaybackPauseIndex = int8_t(index);
    UserSetOptions(edited);
    // A new stop-after choice counts from the next step's recorded time.
    if (playData_)
        playData_->RestartClock = true;
}

bool TPlayForm::FormCloseQuery() {
    // Taken before Suspend stops the timer; answering No resumes at 0 ms, or at the held pace if
    // Step is still down.
    const bool wasPlaying = Playing();
    Suspend();
    if (ShowMessage({LoadStr(153), LoadStr(7), MsgIcon::Warning, MsgButtons::YesNo}) == IdYes)
        return true;
    if (wasPlaying)
        Resume(stepHeld_ ? StepHeldIntervalMs : 0);
    return false;
}

void TPlayForm::closeEvent(QCloseEvent *event) {
    // A refused close keeps the bar, its playback and its timer state.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TPlayForm::FormClose() {
    // Stepping stops and the playback is dropped before the connection states are reset and the
    // services are told that playback ended.
    Suspend();
    playData_.reset();
    PlaybackOn = false;
    TPlaybackServices &services = PlaybackServices();
    DTIME_SIGNAL = DefaultTimeSpan;
    TDeviceSettings &s = WritableDeviceSettings();
    s.ConnectState = 0;
    s.PeerConnectState = 0;
    s.Block.State = 2;
    CallService(services.PlaybackClosed);
    QApplication::beep();
    // The sleep blocks the main thread so the two beeps sound apart.
    QThread::msleep(200);
    QApplication::beep();
}
