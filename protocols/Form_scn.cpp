/*
 * Builds and runs the scenario editor window: its constructor lays out four toolbars above the
 * grid SG and a status bar, resets the program-wide run state, opens the current scenario into the
 * grid and restores the saved placement and column widths. Edits from the repeat menu, the
 * interval and count fields and the comment field first pass Apply(ScenarioEvent::Edit), which may
 * refuse them in the run's present phase. Accepted edits are written into CurrentScenario, set
 * Modified and refresh the controls through UpdateButtons. closeEvent ends a run and asks for a
 * save, and it defers the window's deletion while a step is still executing. Two free helpers
 * correct a typed repeat interval and explain a row's duration.
 */
#include "protocols/Form_scn.h"

#include "chartlib/Chartlib.h"
#include "controls/EntryLimit.h"
#include "controls/GridColumnsInSight.h"
#include "controls/Placemnt.h"
#include "controls/WindowPlacement.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "protocols/Form_scncontinue.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioRowEstimate.h"
#include "protocols/ScenarioRunState.h"
#include "state/MainGlobals.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Serves as the window title and also as the ini section under which the placement and the
// "ColWidth[n]" entries are stored, so a changed caption reads none of the earlier stored layout.
const QString Caption = QStringLiteral("Сценарий");
// Pixel width of Panel_ViewRepeat while it shows only the repeat number; ShowRepeatPanel accepts
// any width for other texts.
constexpr int RepeatPanelWidth = 25;
// Wide enough for the repeat bar with a series' countdown beside the comment bar.
constexpr QSize DefaultSize(760, 300);

// Adds an icon-only action drawn from the style's standard pixmaps; the object name matches the
// field, and the hint appears only as the tooltip.
QAction *ToolAction(QToolBar *bar, const char *name, QStyle::StandardPixmap icon, const QString &hint) {
    QAction *action = bar->addAction(bar->style()->standardIcon(icon), QString());
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    return action;
}

// Whole seconds, truncated toward zero, followed by the clock form: 125.7 gives "125,с (" plus
// SecondsToClock(125) plus ")". NaN or infinity count as 0.
QString HintSeconds(double seconds) {
    const double whole = std::isfinite(seconds) ? std::trunc(seconds) : 0.0;
    // The clamp keeps the int32_t conversion in range; a negative value such as -3.5 prints "-3"
    // but passes 0 to the clock.
    return QString::number(whole, 'f', 0) + QStringLiteral(",с (") +
           SecondsToClock(int32_t(std::clamp(whole, 0.0, 2147483647.0)), true) + QStringLiteral(")");
}

// The estimate's floor, told where it raised the row's measuring time.
QString MinimumNote(double measured) {
    // Empty when the measured time reaches the floor, so the hint gains no extra line.
    return measured < ScenarioMinMeasureSeconds
               ? QStringLiteral("\n  - не менее ") + HintSeconds(ScenarioMinMeasureSeconds) +
                     QStringLiteral(" до первых результатов")
               : QString();
}

} // namespace

// One host for the whole program, built on the first call; its callbacks stay empty until the main
// window sets them.
TScenarioWindowHost &ScenarioWindowHost() {
    static TScenarioWindowHost host;
    return host;
}

TForm_Scenario::TForm_Scenario(const QString &iniFileName, QWidget *parent)
    : QWidget(parent), iniFileName_(iniFileName) {
    setObjectName(QStringLiteral("Form_Scenario"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    // The window starts idle whatever an earlier window left; the destructor resets the same two
    // values.
    ScenarioRunState() = {};
    ScenarioRunning = 0;

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    Tlb_New = ToolAction(ToolBar1, "Tlb_New", QStyle::SP_FileIcon, QStringLiteral("Новый сценарий"));
    Tlb_Open = ToolAction(ToolBar1, "Tlb_Open", QStyle::SP_DialogOpenButton, QStringLiteral("Открыть сценарий"));
    Tlb_Save = ToolAction(ToolBar1, "Tlb_Save", QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить сценарий"));
    Tlb_SaveAs = ToolAction(ToolBar1, "Tlb_SaveAs", QStyle::SP_DriveFDIcon, QStringLiteral("Сохранить сценарий как"));
    ToolBar1->addSeparator();
    Tlb_ImageOpen = ToolAction(ToolBar1, "Tlb_ImageOpen", QStyle::SP_FileDialogContentsView,
                               QStringLiteral("Загрузить результаты \nисполнения сценария из файла "));
    Tlb_ImageSave = ToolAction(ToolBar1, "Tlb_ImageSave", QStyle::SP_FileDialogDetailedView,
                               QStringLiteral("Сохранить результаты \nисполнения сценария в файле"));
    ToolBar1->addSeparator();
    Tlb_InsCfg = ToolAction(ToolBar1, "Tlb_InsCfg", QStyle::SP_ArrowUp,
                            QStringLiteral("Вставить конфигурацию \nперед выделенной"));
    Tlb_AddCfg =
        ToolAction(ToolBar1, "Tlb_AddCfg", QStyle::SP_ArrowDown, QStringLiteral("Добавить конфигурацию\nв конец"));
    Tlb_DelCfg =
        ToolAction(ToolBar1, "Tlb_DelCfg", QStyle::SP_DialogDiscardButton, QStringLiteral("Удалить конфигурацию"));

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    Tlb_Start = ToolAction(ToolBar2, "Tlb_Start", QStyle::SP_MediaPlay, QStringLiteral("Старт сценария"));
    Tlb_Pause = ToolAction(ToolBar2, "Tlb_Pause", QStyle::SP_MediaPause, QStringLiteral("Пауза"));
    Tlb_Continue = ToolAction(ToolBar2, "Tlb_Continue", QStyle::SP_MediaSeekForward,
                              QStringLiteral("Продолжить исполнение с \nвыбранной позиции"));

    ToolBar3 = new QToolBar(this);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    // The repeat choices N1 to N3 call their click slots directly from the menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("Однократное исполнение "), this, &TForm_Scenario::N1Click);
    N2 = PopupMenu1->addAction(QStringLiteral("Автоповтор относительно начала"), this, &TForm_Scenario::N2Click);
    N3 = PopupMenu1->addAction(QStringLiteral("Автоповтор по завершении"), this, &TForm_Scenario::N3Click);
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    Tlb_AutoRepeat = new QToolButton(ToolBar3);
    Tlb_AutoRepeat->setObjectName(QStringLiteral("Tlb_AutoRepeat"));
    Tlb_AutoRepeat->setMenu(PopupMenu1);
    // A press only opens the menu; the button's text is the chosen item's, set by
    // ShowRepeatChoice.
    Tlb_AutoRepeat->setPopupMode(QToolButton::InstantPopup);
    Tlb_AutoRepeat->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar3->addWidget(Tlb_AutoRepeat);
    MaskEdit1 = new QLineEdit(ToolBar3);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    // Qt mask: the first hour digit is required and the others are optional, and blanks show as
    // '_', which is why CorrectRepeatInterval turns non-digits into 0.
    MaskEdit1->setInputMask(QStringLiteral("90:00:00;_"));
    LimitMaskedEntry(*MaskEdit1, QStringLiteral("Интервал повтора сценария"), QStringLiteral("чч:мм:сс"));
    MaskEdit1->setText(QStringLiteral("00:00:00"));
    MaskEdit1->setToolTip(QStringLiteral("Интервал повтора сценария \nФормат: (часы:минуты:секунды)"));
    // Fits the widest clock text plus 16 pixels for the frame and margins.
    MaskEdit1->setFixedWidth(MaskEdit1->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 16);
    ToolBar3->addWidget(MaskEdit1);
    CSEdit_AutoRepeat = new QSpinBox(ToolBar3);
    CSEdit_AutoRepeat->setObjectName(QStringLiteral("CSEdit_AutoRepeat"));
    // A count below 1 cannot be entered.
    CSEdit_AutoRepeat->setRange(1, MaxRepeatCount);
    // Changed by its arrows only.
    CSEdit_AutoRepeat->findChild<QLineEdit *>()->setReadOnly(true);
    CSEdit_AutoRepeat->setToolTip(QStringLiteral("Количество исполнений сценария"));
    ToolBar3->addWidget(CSEdit_AutoRepeat);
    // Shows the number of the auto-repeat run under way, as its tooltip says; ShowRepeatPanel sets
    // its text and width.
    Panel_ViewRepeat = new QLabel(ToolBar3);
    Panel_ViewRepeat->setObjectName(QStringLiteral("Panel_ViewRepeat"));
    Panel_ViewRepeat->setFrameShape(QFrame::Panel);
    Panel_ViewRepeat->setFrameShadow(QFrame::Sunken);
    Panel_ViewRepeat->setAlignment(Qt::AlignCenter);
    Panel_ViewRepeat->setToolTip(QStringLiteral("Номер исполняемого \nавтоповтора сценария"));
    ToolBar3->addWidget(Panel_ViewRepeat);
    // The repeat bar shares its row with the comment bar, which would take the room the countdown's longer
    // text needs and hide the panel behind the bar's extension: the bar keeps the width its controls need.
    ToolBar3->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    ToolBar4 = new QToolBar(this);
    ToolBar4->setObjectName(QStringLiteral("ToolBar4"));
    Label1 = new QLabel(QStringLiteral("Комментарий:   "), ToolBar4);
    Label1->setObjectName(QStringLiteral("Label1"));
    ToolBar4->addWidget(Label1);
    Edit1 = new QLineEdit(ToolBar4);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The scenario file keeps its comment in windows-1251.
    LimitEntry(*Edit1, {QStringLiteral("Комментарий сценария"),
                        MaxTypedCommentLength,
                        {},
                        CharactersNotInLine1251,
                        QStringLiteral("в кодировке файла сценария их нет")});
    ToolBar4->addWidget(Edit1);

    SG = new QTableWidget(this);
    SG->setObjectName(QStringLiteral("SG"));
    KeepColumnsFilled(SG);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    // Two rows of bars, then the grid and the status bar, with no margins or spacing. In the first
    // row a stretch keeps the file and run bars at the left; in the second the comment bar takes
    // the spare width (stretch 1).
    auto *fileAndRunBars = new QHBoxLayout;
    fileAndRunBars->setSpacing(0);
    fileAndRunBars->addWidget(ToolBar1);
    fileAndRunBars->addWidget(ToolBar2);
    fileAndRunBars->addStretch();
    auto *repeatAndCommentBars = new QHBoxLayout;
    repeatAndCommentBars->setSpacing(0);
    repeatAndCommentBars->addWidget(ToolBar3);
    repeatAndCommentBars->addWidget(ToolBar4, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(fileAndRunBars);
    layout->addLayout(repeatAndCommentBars);
    layout->addWidget(SG);
    layout->addWidget(StatusBar1);

    connect(Tlb_New, &QAction::triggered, this, &TForm_Scenario::Tlb_NewClick);
    connect(Tlb_Open, &QAction::triggered, this, &TForm_Scenario::Tlb_OpenClick);
    connect(Tlb_Save, &QAction::triggered, this, &TForm_Scenario::Tlb_SaveClick);
    connect(Tlb_SaveAs, &QAction::triggered, this, &TForm_Scenario::Tlb_SaveAsClick);
    connect(Tlb_ImageOpen, &QAction::triggered, this, &TForm_Scenario::Tlb_ImageOpenClick);
    connect(Tlb_ImageSave, &QAction::triggered, this, &TForm_Scenario::Tlb_ImageSaveClick);
    connect(Tlb_InsCfg, &QAction::triggered, this, &TForm_Scenario::Tlb_InsCfgClick);
    connect(Tlb_AddCfg, &QAction::triggered, this, &TForm_Scenario::Tlb_AddCfgClick);
    connect(Tlb_DelCfg, &QAction::triggered, this, &TForm_Scenario::Tlb_DelCfgClick);
    // textEdited fires only on the user's typing, not on setText, so the code's own setText calls
    // never re-enter these handlers. The spin box's valueChanged also fires on setValue, hence the
    // signal blockers around its setValue calls.
    connect(MaskEdit1, &QLineEdit::textEdited, this, &TForm_Scenario::MaskEdit1Change);
    connect(CSEdit_AutoRepeat, &QSpinBox::valueChanged, this, &TForm_Scenario::CSEdit_AutoRepeatChange);
    connect(Edit1, &QLineEdit::textEdited, this, &TForm_Scenario::Edit1Change);
    connect(Tlb_Start, &QAction::triggered, this, &TForm_Scenario::Tlb_StartClick);
    connect(Tlb_Pause, &QAction::triggered, this, &TForm_Scenario::Tlb_PauseClick);
    connect(Tlb_Continue, &QAction::triggered, this, &TForm_Scenario::Tlb_ContinueClick);
    // A double-click on a data row continues from it, when Continue could.
    connect(SG, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < CurrentScenario->RowCount() && Tlb_Continue->isEnabled())
            Tlb_ContinueClick();
    });
    // Ticks once a second once started; Timer1Timer handles each tick.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm_Scenario::Timer1Timer);

    // The scenario must be open before InitGrid builds the grid from it.
    OpenCurrentScenario();
    InitGrid();
    Modified = false;
    UpdateButtons();
    // Every window starts in single-run mode. N1Click marks the scenario modified, so Modified is
    // cleared again below and UpdateButtons leaves Save disabled for a scenario nobody changed.
    N1Click();
    Modified = false;
    UpdateButtons();

    // The store gets its file, its section and the toolbar positions it keeps before the first
    // restore reads them.
    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    FormStorage1->SetActive(false);
    FormStorage1->SetIniFileName(iniFileName_);
    FormStorage1->SetIniSection(Caption);
    FormStorage1->SetStoredProps({QStringLiteral("ToolBar1.Left"), QStringLiteral("ToolBar1.Top"),
                                  QStringLiteral("ToolBar2.Left"), QStringLiteral("ToolBar2.Top"),
                                  QStringLiteral("ToolBar3.Left"), QStringLiteral("ToolBar3.Top"),
                                  QStringLiteral("ToolBar4.Left"), QStringLiteral("ToolBar4.Top")});
    // Column widths are not among the stored properties; these handlers read and write them
    // alongside the placement.
    FormStorage1->OnRestorePlacement = [this] { FormStorage1RestorePlacement(); };
    FormStorage1->OnSavePlacement = [this] { FormStorage1SavePlacement(); };
    FormStorage1->RestoreFormPlacement();
    // The place is that of the frame the main window puts the window in, which does not exist yet: it is
    // put right once the window is shown in it.
    FormStorage1->OnShow = [this] { FormStorage1->RestoreFormPlacement(); };
    // Called directly so the column widths are set before the size below is computed from the
    // header's length.
    FormStorage1RestorePlacement();
    // Grows the window to the whole grid's width and never shrinks it.
    resize(size().expandedTo(WholeGridSize()));
    // The lambda holds this; the destructor clears it first, so a notice of dropped pages never
    // reaches a deleted window.
    ProtocolPagesDropped() = [this](const QString &dataPage) { ForgetDroppedPages(dataPage); };
}

QSize TForm_Scenario::sizeHint() const {
    return QWidget::sizeHint().expandedTo(WholeGridSize());
}

// At least DefaultSize, and as wide as the grid with every column and the scroll bar beside them, where the
// screen has the room: no caption is cut at the window's first size.
QSize TForm_Scenario::WholeGridSize() const {
    // Worked example: frame 1, hidden row header, columns 600 wide, a scroll bar of 16 and no
    // margins give 618. That is below the default 760, so the result is 760×300. The screen's
    // width caps only the grid part, never DefaultSize.
    const QMargins around = layout() ? layout()->contentsMargins() : QMargins();
    const QHeaderView *rows = SG->verticalHeader();
    const int grid = 2 * SG->frameWidth() + (rows->isHidden() ? 0 : rows->sizeHint().width()) +
                     SG->horizontalHeader()->length() + SG->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, SG);
    // Without a screen the cap is the grid's own width, which leaves it uncapped.
    const QScreen *shown = screen();
    const int room = shown ? shown->availableGeometry().width() : grid;
    return DefaultSize.expandedTo(QSize(std::min(grid + around.left() + around.right(), room), 0));
}

TForm_Scenario::~TForm_Scenario() {
    // The dropped-pages callback is cleared before anything else is torn down. The scenario is
    // closed last, after the continue window is closed and the run state reset.
    ProtocolPagesDropped() = {};
    FormStorage1->FormDestroy();
    if (Form_ScnCont)
        Form_ScnCont->close();
    ScenarioRunState() = {};
    ScenarioRunning = 0;
    CloseCurrentScenario();
}

// Without a stored width a column fits its caption and the widest text it shows, in this platform's font.
int TForm_Scenario::DefaultColumnWidth(int column) const {
    // Samples for columns whose contents can be wider than their caption; an empty sample leaves
    // the decision to the caption (Cell(column, 0), the header row). Column 0 never gets a default
    // here, because the width loops start at ColDuration.
    static const QString widest[ScenarioColumnCount] = {{},
                                                        QStringLiteral("00:00:00"),
                                                        {},
                                                        {},
                                                        {},
                                                        QStringLiteral("Передача результатов"),
                                                        QStringLiteral("-99.99 дБ,Ненорма >>"),
                                                        QStringLiteral("-99.99 дБ,Ненорма >>")};
    const QFontMetrics metrics = SG->fontMetrics();
    // The wider of caption and sample, plus 16 pixels: with a caption narrower than "00:00:00",
    // the duration column is that text's width plus 16.
    return std::max(metrics.horizontalAdvance(Cell(column, 0)), metrics.horizontalAdvance(widest[column])) + 16;
}

// Read through the window's store, which tells a width that is no number with the other placements.
void TForm_Scenario::FormStorage1RestorePlacement() {
    // The keys "ColWidth[1]" to "ColWidth[7]" match those that FormStorage1SavePlacement writes;
    // column 0 is in neither.
    for (int column = ColDuration; column < ScenarioColumnCount; ++column)
        SG->setColumnWidth(column, ScreenLength(SG,
                                                FormStorage1->ReadInteger(QStringLiteral("ColWidth[%1]").arg(column),
                                                                          DefaultColumnWidth(column)),
                                                Qt::Horizontal));
}

void TForm_Scenario::FormStorage1SavePlacement() {
    // Writes the current pixel widths straight to the ini file, in the same section the store
    // uses.
    TIniFile ini(iniFileName_);
    for (int column = ColDuration; column < ScenarioColumnCount; ++column)
        ini.WriteInteger(Caption, QStringLiteral("ColWidth[%1]").arg(column), SG->columnWidth(column));
}

void TForm_Scenario::closeEvent(QCloseEvent *event) {
    // A held run asks before it is interrupted. Under batch control messages are diverted, so no
    // question is asked and the run is ended.
    if (ScenarioRunHeld(ScenarioRunState().Phase)) {
        if (!BatchMessagesDiverted() && ShowMessage({QStringLiteral("Прервать сценарий?"), QStringLiteral("Внимание!"),
                                                     MsgIcon::Question, MsgButtons::YesNo}) != IdYes) {
            event->ignore();
            return;
        }
        Apply(ScenarioEvent::Close);
    } else if (ProtocolState == 1) {
        // Without a held run, an open protocol (ProtocolState 1) is closed.
        CloseProtocol(false);
    }
    if (Form_ScnCont)
        Form_ScnCont->close();
    // The save question comes only for a modified scenario with rows, and never under batch
    // control; Cancel keeps the window open.
    if (CurrentScenario && CurrentScenario->RowCount() > 0 && Modified && !BatchMessagesDiverted() &&
        AskSaveScenario() == IdCancel) {
        event->ignore();
        return;
    }
    Apply(ScenarioEvent::Close);
    // The placement is saved only once the close is certain, since both refusals above return
    // before this point.
    FormStorage1->SaveOnClose();
    // Busy 2 keeps a new step from starting, and turning WA_DeleteOnClose off keeps Qt from
    // deleting the window under the running step; releasePending_ leaves the deletion to
    // ReleaseAfterStep.
    if (Busy == 1) {
        // A step below this close (it pumped the events that closed the window) still uses the scenario
        // and the grid: the window leaves its frame and goes once that step has returned.
        Busy = 2;
        releasePending_ = true;
        setAttribute(Qt::WA_DeleteOnClose, false);
        hide();
        setParent(nullptr);
    } else {
        // With no step executing, the grid's check boxes and buttons go now, before
        // WA_DeleteOnClose deletes the window.
        RemoveAllGridControls();
    }
    event->accept();
    // Emitted only for an accepted close, on both branches above.
    emit Closed();
}

// Derives each control's enabled state from the rows, Modified and the run's phase; each accepted
// edit calls it again.
void TForm_Scenario::UpdateButtons() {
    const bool rows = CurrentScenario && CurrentScenario->RowCount() > 0;
    const ScenarioPhase phase = ScenarioRunState().Phase;
    const bool underWay = ScenarioRunUnderWay(phase);
    const bool editable = ScenarioEditable(phase);
    const auto &measuring = ScenarioWindowHost().MeasurementRunning;
    // Commands that would replace the scenario or its results stay disabled while a run is under
    // way.
    for (QAction *action : {Tlb_New, Tlb_Open, Tlb_ImageOpen})
        action->setEnabled(!underWay);
    for (QAction *action : {Tlb_AddCfg, Tlb_InsCfg})
        action->setEnabled(editable);
    Tlb_DelCfg->setEnabled(rows && editable);
    Tlb_Save->setEnabled(rows && Modified);
    Tlb_SaveAs->setEnabled(rows && editable);
    // Saving results needs a scenario with no unsaved changes.
    Tlb_ImageSave->setEnabled(rows && !Modified && editable);
    Tlb_Start->setEnabled(rows && !underWay);
    for (QWidget *control : std::initializer_list<QWidget *>{Tlb_AutoRepeat, MaskEdit1, CSEdit_AutoRepeat, Edit1})
        control->setEnabled(rows && editable);
    Tlb_Pause->setEnabled(rows && ScenarioPausable(phase));
    // An unset MeasurementRunning callback counts as no measurement, so Continue stays disabled.
    Tlb_Continue->setEnabled(rows && ScenarioContinuable(phase) && measuring && measuring());
    EnableFlagBoxes(editable);
    // While a run is under way the status bar is left as it is; otherwise it shows the scenario's
    // name.
    if (!underWay && CurrentScenario)
        StatusBar1->showMessage(CurrentScenario->Name);
}

void TForm_Scenario::ShowRepeatControls(bool shown) {
    // Widgets placed in a toolbar are shown and hidden through the actions that hold them, so the
    // loop finds each control's action and sets its visibility.
    for (QWidget *control : std::initializer_list<QWidget *>{MaskEdit1, CSEdit_AutoRepeat, Panel_ViewRepeat}) {
        for (QAction *action : ToolBar3->actions())
            if (ToolBar3->widgetForAction(action) == control)
                action->setVisible(shown);
    }
    // Also resets the panel to the scenario's repeat number at the narrow width; CurrentScenario
    // must exist here.
    ShowRepeatPanel(QString::number(CurrentScenario->RepeatNumber), RepeatPanelWidth);
}

// The repeat button names the choice before the repeat bar is laid out anew, which gives the button the
// width of its text; a text set after that layout stays cut to the width of the one before.
void TForm_Scenario::ShowRepeatChoice(QAction *item, const QString &hint, bool repeatControls) {
    Tlb_AutoRepeat->setText(item->text());
    Tlb_AutoRepeat->setToolTip(hint);
    ShowRepeatControls(repeatControls);
}

void TForm_Scenario::ShowRepeatPanel(const QString &text, int width) {
    Panel_ViewRepeat->setText(text);
    Panel_ViewRepeat->setFixedWidth(width);
    // Laid out at once: no paint shows the longer text cut off by the comment bar.
    ToolBar3->layout()->invalidate();
    ToolBar3->updateGeometry();
    layout()->activate();
}

void TForm_Scenario::N1Click() {
    // Refused when the phase allows no edits, and then nothing changes.
    if (!Apply(ScenarioEvent::Edit))
        return;
    TScenarClass &s = *CurrentScenario;
    // The controls take the scenario's current interval and count before single run replaces them
    // with one run and no interval; the controls are then hidden.
    MaskEdit1->setText(SecondsToClock(s.RepeatInterval, true));
    {
        // setValue emits valueChanged; blocked, it does not reach CSEdit_AutoRepeatChange, which
        // would run Apply again.
        const QSignalBlocker blocker(CSEdit_AutoRepeat);
        CSEdit_AutoRepeat->setValue(s.RepeatCount);
    }
    // Kind 1: one run per start.
    s.RepeatKind = 1;
    s.RepeatCount = 1;
    s.RepeatInterval = 0;
    ShowRepeatChoice(N1, QStringLiteral("Повторное исполнение сценария при ручной активации"), false);
    Modified = true;
    UpdateButtons();
}

// Kind 2 counts the interval from the previous run's start, and kind 3 (N3Click) counts it from
// that run's end, as their hints say.
void TForm_Scenario::N2Click() {
    SelectAutoRepeat(2, N2,
                     QStringLiteral("Автоматическое исполнение сценария\nс отсчетом интервала автоповтора\n"
                                    "относительно момента начала\nпредыдущего исполнения сценария"));
}

void TForm_Scenario::N3Click() {
    SelectAutoRepeat(3, N3,
                     QStringLiteral("Автоматическое исполнение сценария\nс отсчетом интервала автоповтора\n"
                                    "относительно момента завершения\nпредыдущего исполнения сценария"));
}

void TForm_Scenario::SelectAutoRepeat(int16_t kind, QAction *item, const QString &hint) {
    if (!Apply(ScenarioEvent::Edit))
        return;
    TScenarClass &s = *CurrentScenario;
    // Only the kind changes: count and interval stay as they were, and the spin box is brought to
    // the count.
    s.RepeatKind = kind;
    {
        const QSignalBlocker blocker(CSEdit_AutoRepeat);
        CSEdit_AutoRepeat->setValue(s.RepeatCount);
    }
    ShowRepeatChoice(item, hint, true);
    Modified = true;
    UpdateButtons();
}

RepeatIntervalText CorrectRepeatInterval(const QString &typed) {
    // Pads with '_' or truncates to exactly 8 characters, so every index below exists; an empty
    // text becomes "00:00:00", which is 0 seconds.
    QString text = typed.leftJustified(8, u'_', true);
    // Worked example: "12:75:3_" keeps 1, 2, 7, 5 and 3 and turns '_' into 0. The tens of minutes
    // 7 then becomes 5, giving "12:55:30", and 12·3600 + 55·60 + 30 = 46530 seconds. Hours are not
    // capped, so "99:59:59" gives 359999.
    for (int i : {0, 1, 3, 4, 6, 7})
        if (!text[i].isDigit())
            text[i] = u'0';
    // Whatever stands at the separator places becomes ':'.
    text[2] = text[5] = u':';
    for (int tens : {3, 6})
        if (text[tens] > u'5')
            text[tens] = u'5';
    const auto number = [&text](int at) { return text.mid(at, 2).toInt(); };
    return {text, number(0) * 3600 + number(3) * 60 + number(6)};
}

void TForm_Scenario::MaskEdit1Change() {
    // A refused edit puts the scenario's interval back into the field.
    if (!Apply(ScenarioEvent::Edit)) {
        const QSignalBlocker blocker(MaskEdit1);
        MaskEdit1->setText(SecondsToClock(CurrentScenario->RepeatInterval, true));
        return;
    }
    const RepeatIntervalText corrected = CorrectRepeatInterval(MaskEdit1->displayText());
    // setText moves the cursor to the end, so the saved position keeps the caret where the user
    // typed.
    const int cursor = MaskEdit1->cursorPosition();
    // The text is rewritten only when the correction changed it.
    if (MaskEdit1->displayText() != corrected.Text) {
        const QSignalBlocker blocker(MaskEdit1);
        MaskEdit1->setText(corrected.Text);
        MaskEdit1->setCursorPosition(cursor);
    }
    CurrentScenario->RepeatInterval = corrected.Seconds;
    Modified = true;
    UpdateButtons();
}

void TForm_Scenario::CSEdit_AutoRepeatChange() {
    // A refused change shows the scenario's count again, with the signal blocked so this handler
    // is not re-entered.
    if (!Apply(ScenarioEvent::Edit)) {
        const QSignalBlocker blocker(CSEdit_AutoRepeat);
        CSEdit_AutoRepeat->setValue(CurrentScenario->RepeatCount);
        return;
    }
    CurrentScenario->RepeatCount = int16_t(CSEdit_AutoRepeat->value());
    Modified = true;
    UpdateButtons();
}

void TForm_Scenario::Edit1Change() {
    if (!Apply(ScenarioEvent::Edit))
        return;
    StoreScenarioComment(*CurrentScenario, Edit1->text());
    Modified = true;
    UpdateButtons();
}

// Chooses the explanation by ModeClass: 255 is precision analysis, 1 frequency master, 2 level
// master, 0 random-event counting. Any other class gets an empty hint.
QString DurationHint(const ScenarioRow &row) {
    // Setup time from the ADC size index and from whether the row uses the remote link.
    const int32_t setup = ConfigSetupSeconds(row.AdcSizeIndex, row.RemoteLink != 0);
    const QString t = QString::number(setup);
    const QString intro =
        QStringLiteral("Время исполнения складывается из:\n  - времени на установку конфигурации Tдоп = ");
    switch (row.ModeClass) {
    case 255:
        return QStringLiteral("В конфигурации задан режим прецизионного анализа.\n") + intro + t +
               QStringLiteral(",с \n   (в случае сигнала ПСС Tдоп = 8,c) \n    и\n  - времени усреднения Tуср = ") +
               HintSeconds(row.AveragingTime) + MinimumNote(row.AveragingTime);
    // Master time is what remains of the row's duration after setup: a duration of 40 with a setup
    // of 10 shows 30 seconds.
    case 1:
    case 2:
        return (row.ModeClass == 1 ? QStringLiteral("В конфигурации задан режим мастера частоты.\n")
                                   : QStringLiteral("В конфигурации задан режим мастера уровня.\n")) +
               intro + QStringLiteral(" ") + t +
               (row.ModeClass == 1 ? QStringLiteral(",с \n    и\n  - времени исполнения мастера частоты Tм = ")
                                   : QStringLiteral(",с \n    и\n  - времени исполнения мастера уровня Tм = ")) +
               HintSeconds(double(row.Duration) - setup);
    // The floor note takes the largest of the averaging time and the three timer norms, so it
    // appears only when all four are under ScenarioMinMeasureSeconds, though the text lists only
    // the norms.
    case 0:
        return QStringLiteral("В конфигурации задан режим счета случайных событий.\n") + intro + t +
               QStringLiteral(",с \n   (в случае сигнала ПСС Tдоп = 8,c) \n    и\n  - максимального значения "
                              "из:\n     SIN Норма на таймер = ") +
               HintSeconds(row.SinTimerNorm) + QStringLiteral("\n     МЧС Норма на таймер = ") +
               HintSeconds(row.MttsTimerNorm) + QStringLiteral("\n     ШУМ Норма на таймер = ") +
               HintSeconds(row.NoiseTimerNorm) +
               MinimumNote(std::max({double(row.AveragingTime), double(row.SinTimerNorm), double(row.MttsTimerNorm),
                                     double(row.NoiseTimerNorm)}));
    default:
        return {};
    }
}
