/*
 * Builds the modeless program settings dialog: one tab holds the recording time windows, the other
 * holds the number precision and the automatic options. The constructor builds both pages, wires
 * OK and Cancel, and sets up the placement storage. It then calls ShowSettings, which fills the
 * controls from ProgramSettings and the options in force. ShowSettings can run again while the
 * dialog is open, and TTypedEntries snapshots keep what the user typed. Each time editor is
 * repaired as the user types (EditChange) and reset when it loses focus (eventFilter,
 * MaskEdit1Exit). OK reads all twenty times before it writes an edited copy through
 * SetProgramOptions.
 */
#include "views/Setting.h"

#include "chartlib/Chartlib.h"
#include "controls/EntryLimit.h"
#include "controls/FormHelpers.h"
#include "controls/Placemnt.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"
#include "state/DeviceSettings.h"
#include "state/ProgramSettings.h"
#include "storage/ConfigOptions.h"
#include "storage/SettingsLayer.h"
#include "views/RecordingWindowText.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

TProgramSettingsHost ProgramSettingsHost;

namespace {

// The ini key under which the placement stores the index of the open tab.
const QString PageIndexKey = QStringLiteral("PgCtrl1_APgIdx");

// The host's interval wins when it is set; otherwise the device averaging interval is used.
// Without DeviceSettings the result is 0, which is below AutoProtocolMinSeconds and so keeps the
// automatic-protocol box disabled.
int AutoProtocolSeconds() {
    if (ProgramSettingsHost.AutoProtocolInterval)
        return ProgramSettingsHost.AutoProtocolInterval();
    return DeviceSettings ? DeviceSettings->AveragingInterval : 0;
}

// An empty host callback counts as no scenario running.
bool ScenarioIsRunning() {
    return ProgramSettingsHost.ScenarioRunning && ProgramSettingsHost.ScenarioRunning();
}

} // namespace

TForm_Settings::TForm_Settings(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form_Settings"));
    // Closing destroys the dialog, so the destructor runs on every close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LoadStr(447));

    PageControl1 = NamedControl(new QTabWidget(this), "PageControl1");
    // The save page is added first and gets tab index 0, the options page index 1; the page index
    // stored in the ini refers to this order.
    BuildSavePage();
    BuildOptionsPage();
    BitBtn1 = NamedControl(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");
    BitBtn2 = NamedControl(new QPushButton(QStringLiteral("Отмена"), this), "BitBtn2");
    // Enter in the dialog triggers OK.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_Settings::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_Settings::BitBtn2Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    FormStorage1 = NamedControl(new TFormPlacement(this), "FormStorage1");
    const QString iniFileName = ProgramSettingsHost.IniFileName ? ProgramSettingsHost.IniFileName() : QString();
    // An empty name from the host falls back to R9.ini in the program folder.
    FormStorage1->SetIniFileName(iniFileName.isEmpty() ? ProgramDir() + QStringLiteral("R9.ini") : iniFileName);
    // The ini section is the window title, so it follows the text of string 447.
    FormStorage1->SetIniSection(windowTitle());
    // The restore default is the current index, so a missing key leaves the first page open.
    FormStorage1->OnSavePlacement = [this] { FormStorage1->WriteInteger(PageIndexKey, PageControl1->currentIndex()); };
    FormStorage1->OnRestorePlacement = [this] {
        PageControl1->setCurrentIndex(FormStorage1->ReadInteger(PageIndexKey, PageControl1->currentIndex()));
    };
    // Runs last, once every control exists; shown_ is still empty here, so nothing typed is
    // carried over.
    ShowSettings();
}

TForm_Settings::~TForm_Settings() {
    // Runs in this body, before ~QWidget deletes the child controls, such as PageControl1, that
    // the placement callbacks read.
    FormStorage1->FormDestroy();
}

void TForm_Settings::BuildSavePage() {
    TabSheet_SaveOpt = NamedControl(new QWidget, "TabSheet_SaveOpt");
    PageControl1->addTab(TabSheet_SaveOpt, QStringLiteral("Сохранение"));
    Panel1 = NamedControl(new QFrame(TabSheet_SaveOpt), "Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(Panel1);
    grid->addWidget(new QLabel(QStringLiteral("Начало записи"), Panel1), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Конец записи"), Panel1), 0, 2, Qt::AlignCenter);
    const QString checkHint =
        QStringLiteral("Задается интервал времени, \r\nв течение которого производится \r\nсохранение данных на диске");
    // One check box per window, with Tag 1..10, in column 0 of rows 1..10 below the header row.
    for (int i = 0; i < RecordingWindowCount; ++i) {
        CB[i] = new QCheckBox(QStringLiteral("№%1").arg(i + 1), Panel1);
        CB[i]->setObjectName(QStringLiteral("CB%1").arg(i + 1));
        CB[i]->setProperty("Tag", i + 1);
        CB[i]->setToolTip(checkHint);
        grid->addWidget(CB[i], i + 1, 0);
    }
    // Edits 0..9 are starts in column 1 and edits 10..19 are ends in column 2, both on row i%10+1.
    // For example, i=13 is titled "Конец записи №4" and sits at row 4, column 2.
    for (int i = 0; i < int(MaskEdit.size()); ++i) {
        QLineEdit *edit = new QLineEdit(Panel1);
        MaskEdit[i] = edit;
        edit->setObjectName(QStringLiteral("MaskEdit%1").arg(i + 1));
        edit->setProperty("Tag", i + 1);
        // Typing overwrites, and a deleted digit shows as '*' until EditChange puts the default back.
        edit->setInputMask(QStringLiteral("99.99.9999  99:99:99;*"));
        edit->setMaxLength(RecordingTimeTextLength);
        LimitMaskedEntry(
            *edit,
            (i < RecordingWindowCount ? QStringLiteral("Начало записи №%1") : QStringLiteral("Конец записи №%1"))
                .arg(i % RecordingWindowCount + 1),
            QStringLiteral("дд.мм.гггг  чч:мм:сс"));
        // The default text stands until ShowSettings puts in the stored times.
        edit->setText(QString::fromLatin1(DefaultRecordingTimeText));
        edit->setToolTip(QStringLiteral("день/месяц/год  час/минута/секунда"));
        // Wide enough for the default text plus 16 pixels.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->text()) + 16);
        // Lets focus loss reach MaskEdit1Exit through eventFilter.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditChange(edit); });
        grid->addWidget(edit, i % RecordingWindowCount + 1, i < RecordingWindowCount ? 1 : 2);
    }
    auto *page = new QVBoxLayout(TabSheet_SaveOpt);
    page->addWidget(Panel1);
}

void TForm_Settings::BuildOptionsPage() {
    TabSheet_AnyOpt = NamedControl(new QWidget, "TabSheet_AnyOpt");
    PageControl1->addTab(TabSheet_AnyOpt, QStringLiteral("Дополнительно"));
    GroupBox2 = NamedControl(new QGroupBox(TabSheet_AnyOpt), "GroupBox2");
    auto *grid = new QGridLayout(GroupBox2);
    grid->addWidget(new QLabel(QStringLiteral("Точность представления числа"), GroupBox2), 0, 0);
    CSp_Precision = NamedControl(new QSpinBox(GroupBox2), "CSp_Precision");
    // Starts at 2 until ShowSettings sets the stored precision.
    CSp_Precision->setRange(1, 10);
    CSp_Precision->setValue(2);
    CSp_Precision->setToolTip(QStringLiteral("Задает количество знаков в числе после запятой"));
    grid->addWidget(CSp_Precision, 0, 1);
    CB_AutoChangeForm =
        NamedControl(new QCheckBox(QStringLiteral("Автоматическая смена окон"), GroupBox2), "CB_AutoChangeForm");
    grid->addWidget(CB_AutoChangeForm, 1, 0, 1, 2);
    auto *label = new QLabel(QStringLiteral("Автозапись протокола"), GroupBox2);
    label->setToolTip(QStringLiteral("Обеспечивает автоматическое внесение в протокол \r\nрезультатов измерения с "
                                     "интервалом времени усреднения, \r\nно не менее 5 сек"));
    grid->addWidget(label, 2, 0);
    // The box has no text of its own; the label in column 0 of the same row names it.
    CB_AutoPrt = NamedControl(new QCheckBox(GroupBox2), "CB_AutoPrt");
    CB_AutoPrt->setToolTip(
        QStringLiteral("Автозапись протокола доступна при \r\nзначении времени  усреднения более 5сек"));
    grid->addWidget(CB_AutoPrt, 2, 1);
    auto *page = new QVBoxLayout(TabSheet_AnyOpt);
    page->addWidget(GroupBox2);
    page->addStretch();
}

// Filled from the options in force at every change of them (a pairing, its end, a load, a scenario's hold); what the
// user typed and has not applied yet stays over them, so that OK writes the user's edits and nothing the dialog showed
// before the change.
void TForm_Settings::ShowSettings() {
    std::optional<TTypedEntries> typed;
    // A snapshot of the editors before the refill is taken only from the second fill on; the first
    // fill has nothing typed to keep.
    if (shown_)
        typed.emplace(*this);
    for (int i = 0; i < RecordingWindowCount; ++i) {
        const RecordingWindow window = ProgramSettings.RecordingWindows[i];
        CB[i]->setChecked(window.Enabled != 0);
        MaskEdit[i]->setText(RecordingTimeText(window.Start));
        MaskEdit[i + RecordingWindowCount]->setText(RecordingTimeText(window.End));
    }
    CSp_Precision->setValue(ProgramSettings.Precision);
    // What is in force: a scenario's run holds both options off, this side's leading a remote link the
    // window change; the user's options stand under them untouched, and a box held is no edit of them.
    const bool scenario = ScenarioIsRunning() || AutomaticOptionsHeld();
    CB_AutoChangeForm->setChecked(AutoWindowChangeInForce() && !scenario);
    CB_AutoChangeForm->setEnabled(!AutoWindowChangeHeld() && !scenario);
    CB_AutoPrt->setChecked(AutoProtocolInForce() && !scenario);
    // For example, an interval of 3 s disables the box, and BitBtn1Click then leaves AutoProtocol
    // as it was stored.
    CB_AutoPrt->setEnabled(!scenario && AutoProtocolSeconds() >= AutoProtocolMinSeconds);
    // The editors as the options in force alone fill them, taken before the typed entries go back
    // over them.
    TTypedEntries filled(*this);
    if (typed)
        typed->PutBack(&*shown_);
    // shown_ keeps the plain fill, not the retyped state, so the next refresh compares against
    // what the options produced.
    shown_ = std::move(filled);
}

void TForm_Settings::EditChange(QLineEdit *edit) {
    // setText below fires textChanged again; the flag stops that nested call.
    if (repairing_)
        return;
    const QString repaired = RepairRecordingTimeText(edit->displayText());
    if (repaired == edit->displayText())
        return;
    repairing_ = true;
    // setText moves the cursor to the end, so the position is saved and put back to let typing
    // continue in place.
    const int cursor = edit->cursorPosition();
    edit->setText(repaired);
    edit->setCursorPosition(cursor);
    repairing_ = false;
}

void TForm_Settings::MaskEdit1Exit(QLineEdit *edit) {
    // A '*' left means a digit is still missing when focus leaves; the whole default text replaces
    // the entry.
    if (edit->displayText().contains(QLatin1Char('*')))
        edit->setText(QString::fromLatin1(DefaultRecordingTimeText));
}

bool TForm_Settings::eventFilter(QObject *watched, QEvent *event) {
    // Only line edits are handled, and the base result is always returned, so no event is consumed
    // here.
    if (event->type() == QEvent::FocusOut)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            MaskEdit1Exit(edit);
    return QWidget::eventFilter(watched, event);
}

// Every time is read before anything is stored: a day that does not exist is reported at its edit and
// leaves ProgramSettings untouched.
void TForm_Settings::BitBtn1Click() {
    // Index i is the start of window i, and index i+10 is its end.
    std::array<double, 20> times{};
    for (int i = 0; i < int(MaskEdit.size()); ++i) {
        const std::optional<double> time = ReadRecordingTimeText(MaskEdit[i]->text());
        // At the first unreadable time, the page is shown, the edit is focused and the message is
        // given; the return stores nothing.
        if (!time) {
            PageControl1->setCurrentWidget(TabSheet_SaveOpt);
            MaskEdit[i]->setFocus();
            ShowMessage({QStringLiteral("'") + MaskEdit[i]->text() + QStringLiteral("' - неверные дата и время"),
                         LoadStr(5), MsgIcon::Error});
            return;
        }
        times[i] = *time;
    }
    // A copy of the stored settings, so fields this dialog does not show keep their values.
    TProgramSettings edited = ProgramSettings;
    // A disabled box is held by a scenario or a short interval; the user's stored AutoProtocol
    // then stays untouched. The same holds for AutoWindowChange below.
    if (CB_AutoPrt->isEnabled())
        edited.AutoProtocol = CB_AutoPrt->isChecked() ? 1 : 0;
    for (int i = 0; i < RecordingWindowCount; ++i) {
        edited.RecordingWindows[i].Enabled = CB[i]->isChecked() ? 1 : 0;
        edited.RecordingWindows[i].Start = times[i];
        edited.RecordingWindows[i].End = times[i + RecordingWindowCount];
    }
    edited.Precision = int16_t(CSp_Precision->value());
    if (CB_AutoChangeForm->isEnabled())
        edited.AutoWindowChange = CB_AutoChangeForm->isChecked() ? 1 : 0;
    SetProgramOptions(edited);
    // The graph windows are arranged only when the option is in force after the new settings were
    // applied.
    if (AutoWindowChangeInForce() && ProgramSettingsHost.ArrangeGraphWindows)
        ProgramSettingsHost.ArrangeGraphWindows();
    CloseDialog();
}

void TForm_Settings::BitBtn2Click() {
    CloseDialog();
}

void TForm_Settings::CloseDialog() {
    CloseWindowFrame(this);
}

void TForm_Settings::keyPressEvent(QKeyEvent *event) {
    // Escape closes the dialog like Cancel, without storing anything.
    if (event->key() == Qt::Key_Escape) {
        CloseDialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm_Settings::closeEvent(QCloseEvent *event) {
    // Moving focus to the tab widget makes a time editor that still has focus lose it, so
    // MaskEdit1Exit runs for it before the close.
    PageControl1->setFocus();
    QWidget::closeEvent(event);
}
