/*
 * Edits mask files: a comment memo beside a two-column point table, for a mask kind chosen in a
 * combo box. Mode 0 offers only the weighting kind, and every other mode offers all the other
 * kinds. The File menu and tool buttons lead to New, Open, Save and Save As; New and Open first
 * ask to save pending changes through AskSaveChanges, which also guards closing through the
 * placement's close query. A modified state is the memo's document flag or GridModified.
 * GridModified is set by the table's itemChanged handler only for user edits; fills through
 * SetCell raise filling_ so they do not count. Saving validates first (ValidateMask normalizes the
 * comment and checks the rows against Kind, writing the corrected cells back), then writes the
 * file atomically under the kind's extension.
 */
#include "views/masks/Editmask.h"

#include "controls/FileDialogs.h"
#include "controls/FormHelpers.h"
#include "controls/GridColumnsInSight.h"
#include "controls/Placemnt.h"
#include "engine/masks/PointFileBytes.h"
#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

// Filled elsewhere. Empty members fall back to R9.ini and a Masks folder in the program folder.
TMaskEditHost MaskEditHost;

namespace {

const QString EditorCaption = QStringLiteral("Редактор масок");

// A tool button with the two parts of its hint: the short one as its tip, the long one for the status bar.
QToolButton *ToolButton(QToolBar *bar, const char *name, const QIcon &icon, const QString &tip,
                        const QString &status = {}) {
    auto *button = NamedControl(new QToolButton(bar), name);
    button->setIcon(icon);
    button->setToolTip(tip);
    // Without a separate status text, the tip also serves as the status-bar text.
    button->setStatusTip(status.isEmpty() ? tip : status);
    bar->addWidget(button);
    return button;
}

} // namespace

TForm_MaskEdit::TForm_MaskEdit(QWidget *parent, int mode) : QWidget(parent), Mode(mode) {
    setObjectName(QStringLiteral("Form_MaskEdit"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The weighting characteristic has its own kind; masks take every other one.
    for (int row = 0; row < MaskKindCount; ++row)
        if ((row == WeightingMaskKind) == (Mode == 0))
            kindRows_.push_back(row);
    BuildControls();
    SetCaption();

    FormStorage1 = NamedControl(new TFormPlacement(this), "FormStorage1");
    const QString iniFileName = MaskEditHost.IniFileName ? MaskEditHost.IniFileName() : QString();
    FormStorage1->SetIniFileName(iniFileName.isEmpty() ? ProgramDir() + QStringLiteral("R9.ini") : iniFileName);
    FormStorage1->SetIniSection(EditorCaption);
    // The window closes only when AskSaveChanges allows it: a Cancel or a failed save keeps it
    // open.
    FormStorage1->OnCloseQuery = [this](bool &canClose) { canClose = AskSaveChanges(); };

    // Combo index i stands for MaskKindTable row kindRows_[i], so the list keeps the table's order
    // without the excluded kinds.
    for (int row : kindRows_)
        ComboBox1->addItem(QString::fromUtf8(MaskKindTable[std::size_t(row)].Title));
    ComboBox1->setCurrentIndex(0);
    // activated fires only on the user's choice, not on setCurrentIndex, so Kind and the headers
    // are set here by a direct call.
    ComboBox1Change();
    ResetGrid();
}

TForm_MaskEdit::~TForm_MaskEdit() {
    // A cell editor still open gives its value back while the window goes; the editor's own fields are
    // gone by then.
    QObject::disconnect(StringGrid1, nullptr, this, nullptr);
    FormStorage1->FormDestroy();
}

void TForm_MaskEdit::BuildControls() {
    ControlBar1 = NamedControl(new QWidget(this), "ControlBar1");
    auto *bars = new QHBoxLayout(ControlBar1);
    bars->setContentsMargins(0, 0, 0, 0);

    auto *fileBar = new QToolBar(ControlBar1);
    PopupMenu_File = NamedControl(new QMenu(this), "PopupMenu_File");
    const struct {
        const char *name;
        const char *caption;
        QKeySequence keys;
        void (TForm_MaskEdit::*handler)();
    } items[] = {{"New1", "&Новый", QKeySequence(Qt::CTRL | Qt::Key_N), &TForm_MaskEdit::New1Click},
                 {"Close1", "&Закрыть", {}, &TForm_MaskEdit::New1Click},
                 {"Open1", "&Открыть", QKeySequence(Qt::CTRL | Qt::Key_O), &TForm_MaskEdit::Open1Click},
                 {nullptr, nullptr, {}, nullptr},
                 {"Save1", "&Сохранить", QKeySequence(Qt::CTRL | Qt::Key_S), &TForm_MaskEdit::SaveButtonClick},
                 {"SaveAs1", "Сохранить &как...", {}, &TForm_MaskEdit::SaveAsButtonClick},
                 {nullptr, nullptr, {}, nullptr},
                 {"Exit1", "&Выход", {}, &TForm_MaskEdit::Exit1Click}};
    for (const auto &item : items) {
        // An entry with a null name stands for a separator.
        if (!item.name) {
            PopupMenu_File->addSeparator();
            continue;
        }
        QAction *action = PopupMenu_File->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QLatin1String(item.name));
        if (!item.keys.isEmpty()) {
            action->setShortcut(item.keys);
            // The shortcuts act only while focus is inside this window, so several open editors do
            // not claim the same keys.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action); // the keys work without the menu open
        }
        connect(action, &QAction::triggered, this, item.handler);
    }
    FileButton = NamedControl(new QToolButton(fileBar), "FileButton");
    FileButton->setText(QStringLiteral("&Файл"));
    FileButton->setMenu(PopupMenu_File);
    // A click opens the menu at once instead of needing the arrow.
    FileButton->setPopupMode(QToolButton::InstantPopup);
    FileButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fileBar->addWidget(FileButton);

    auto *editBar = new QToolBar(ControlBar1);
    NewButton = ToolButton(editBar, "NewButton", style()->standardIcon(QStyle::SP_FileIcon),
                           QStringLiteral("Новый файл"), QStringLiteral("Создать новый файл"));
    OpenButton = ToolButton(editBar, "OpenButton", style()->standardIcon(QStyle::SP_DialogOpenButton),
                            QStringLiteral("Открыть"), QStringLiteral("Открыть существующий файл"));
    SaveButton = ToolButton(editBar, "SaveButton", style()->standardIcon(QStyle::SP_DialogSaveButton),
                            QStringLiteral("Сохранить"), QStringLiteral("Сохранить файл"));
    SaveAsButton = ToolButton(editBar, "SaveAsButton", style()->standardIcon(QStyle::SP_DriveFDIcon),
                              QStringLiteral("Сохранить как"));
    editBar->addSeparator();
    Button_AddRow = ToolButton(editBar, "Button_AddRow", style()->standardIcon(QStyle::SP_ArrowDown),
                               QStringLiteral("Добавить строку"));
    Button_DelRow = ToolButton(editBar, "Button_DelRow", style()->standardIcon(QStyle::SP_DialogDiscardButton),
                               QStringLiteral("Удалить строку"));
    connect(NewButton, &QToolButton::clicked, this, &TForm_MaskEdit::New1Click);
    connect(OpenButton, &QToolButton::clicked, this, &TForm_MaskEdit::Open1Click);
    connect(SaveButton, &QToolButton::clicked, this, &TForm_MaskEdit::SaveButtonClick);
    connect(SaveAsButton, &QToolButton::clicked, this, &TForm_MaskEdit::SaveAsButtonClick);
    connect(Button_AddRow, &QToolButton::clicked, this, &TForm_MaskEdit::Button_AddRowClick);
    connect(Button_DelRow, &QToolButton::clicked, this, &TForm_MaskEdit::Button_DelRowClick);

    auto *kindBar = new QToolBar(ControlBar1);
    ComboBox1 = NamedControl(new QComboBox(kindBar), "ComboBox1");
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    kindBar->addWidget(ComboBox1);
    connect(ComboBox1, &QComboBox::activated, this, &TForm_MaskEdit::ComboBox1Change);
    // The bars keep the width of their buttons and of the longest kind's name: the window grows for them
    // instead of hiding buttons behind a bar's extension.
    for (QToolBar *bar : {fileBar, editBar, kindBar}) {
        bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        bars->addWidget(bar);
    }
    bars->addStretch();

    Splitter1 = NamedControl(new QSplitter(Qt::Horizontal, this), "Splitter1");
    Panel1 = NamedControl(new QWidget(Splitter1), "Panel1");
    auto *panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(new QLabel(QStringLiteral("Комментарий:"), Panel1));
    Memo = NamedControl(new QPlainTextEdit(Panel1), "Memo");
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    panel->addWidget(Memo);

    // Starts with one row of two columns: x and y of a point, headed by the kind's units.
    StringGrid1 = NamedControl(new QTableWidget(1, 2, Splitter1), "StringGrid1");
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnWidth(0, 153);
    StringGrid1->setColumnWidth(1, 127);
    // Both columns and a scroll bar fit without scrolling sideways.
    StringGrid1->setMinimumWidth(153 + 127 + StringGrid1->verticalScrollBar()->sizeHint().width() +
                                 2 * StringGrid1->frameWidth() + 2);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Every edit trigger is on, so moving to a cell opens its editor; EditCell relies on this.
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setTabKeyNavigation(true);
    KeepColumnsFilled(StringGrid1);
    // Keeps the text of the newly current cell as the baseline that itemChanged compares against.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        const QTableWidgetItem *item = StringGrid1->item(row, column);
        EditText = item ? item->text() : QString();
    });
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Fills made by the code and edits that leave the text unchanged do not count. For
        // example, retyping "5" over "5" leaves GridModified as it was.
        if (!filling_ && item->text() != EditText)
            GridModified = 1;
        EditText = item->text();
    });
    Splitter1->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(ControlBar1);
    layout->addWidget(Splitter1, 1);
    resize(620, 400);
}

void TForm_MaskEdit::SetCaption() {
    setWindowTitle(CurrentPath.isEmpty() ? EditorCaption
                                         : EditorCaption + QLatin1Char(':') + QDir::toNativeSeparators(CurrentPath));
}

void TForm_MaskEdit::SetCell(int row, int column, const QString &text) {
    // itemChanged fires inside this call; filling_ keeps that change from counting as the user's
    // edit.
    filling_ = true;
    if (QTableWidgetItem *item = StringGrid1->item(row, column))
        item->setText(text);
    else
        StringGrid1->setItem(row, column, new QTableWidgetItem(text));
    filling_ = false;
}

// The refused cell takes the keyboard in edit mode. The box that told the refusal has just closed, and
// the window gets the keyboard back only afterwards, giving it to the control that last held it there:
// that must be the cell's editor, not the table. Moving to the cell opens the editor (every edit trigger
// is on); a cell that already was current gets it here.
void TForm_MaskEdit::EditCell(int row, int column) {
    // The row is clamped to the table, so a row past the end lands on the last row; the column is
    // used as given.
    row = std::clamp(row, 0, StringGrid1->rowCount() - 1);
    StringGrid1->setFocus();
    StringGrid1->setCurrentCell(row, column);
    const QModelIndex cell = StringGrid1->model()->index(row, column);
    if (QWidget *editor = StringGrid1->indexWidget(cell))
        editor->setFocus();
    else
        StringGrid1->editItem(StringGrid1->item(row, column));
    activateWindow();
}

bool TForm_MaskEdit::Modified() const {
    // Either a grid edit or a memo edit counts as unsaved.
    return GridModified != 0 || Memo->document()->isModified();
}

void TForm_MaskEdit::ClearModified() {
    GridModified = 0;
    Memo->document()->setModified(false);
}

// The host folder, or Masks/ in the program folder, always ending in a separator. For example,
// "D:/m" becomes "D:/m/".
QString TForm_MaskEdit::MaskFolder() const {
    QString folder = MaskEditHost.MaskDir ? MaskEditHost.MaskDir() : QString();
    if (folder.isEmpty())
        folder = ProgramDir() + QStringLiteral("Masks/");
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

// One pair per table row, including empty rows; a cell without an item gives an empty string.
std::vector<TMaskRow> TForm_MaskEdit::GridRows() const {
    std::vector<TMaskRow> rows;
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        TMaskRow cells;
        for (int column = 0; column < 2; ++column)
            if (const QTableWidgetItem *item = StringGrid1->item(row, column))
                cells[std::size_t(column)] = item->text();
        rows.push_back(cells);
    }
    return rows;
}

void TForm_MaskEdit::ComboBox1Change() {
    // The clamp keeps the index in range when the combo reports -1.
    const int index = std::clamp(ComboBox1->currentIndex(), 0, int(kindRows_.size()) - 1);
    Kind = MaskKindTable[std::size_t(kindRows_[std::size_t(index)])];
    ShowKindHeader();
}

void TForm_MaskEdit::ShowKindHeader() {
    StringGrid1->setHorizontalHeaderLabels({QString::fromUtf8(Kind.XUnit), QString::fromUtf8(Kind.YUnit)});
    ComboBox1->setToolTip(QString::fromUtf8(Kind.Description));
}

void TForm_MaskEdit::ClearComment() {
    // The editor becomes untitled: the path is dropped and the caption loses it.
    Memo->clear();
    CurrentPath.clear();
    SetCaption();
    Memo->document()->setModified(false);
}

void TForm_MaskEdit::ResetGrid() {
    // One empty row. The cleared cells are filled through SetCell, so only this line resets the
    // flag.
    GridModified = 0;
    StringGrid1->setRowCount(1);
    SetCell(0, 0, QString());
    SetCell(0, 1, QString());
    StringGrid1->setCurrentCell(0, 0);
}

void TForm_MaskEdit::New1Click() {
    // The editor is cleared only when the user saved or gave up the pending changes.
    if (AskSaveChanges()) {
        ClearComment();
        ResetGrid();
    }
    setFocus();
}

void TForm_MaskEdit::Open1Click() {
    if (AskSaveChanges()) {
        const QString start = MaskFolder();
        const QString filter = QString::fromUtf8(Kind.Title);
        // AskOpenFileName, when set, replaces the standard open dialog; the filter is the kind's
        // title.
        const QString path =
            AskOpenFileName ? AskOpenFileName(this, start, filter) : ChooseOpenFile(this, QString(), start, filter);
        if (!path.isEmpty())
            LoadMaskFile(path);
    }
    setFocus();
}

bool TForm_MaskEdit::LoadMaskFile(const QString &path) {
    QByteArray bytes;
    if (const QString why = ReadPointFileBytes(path, bytes); !why.isEmpty()) {
        // An unreadable file shows the reason and leaves the editor as it was.
        ShowMessage({LoadStr(413) + QStringLiteral(" '") + path + QStringLiteral("'\n") + why, LoadStr(5)});
        return false;
    }
    const TMaskEditContents contents = ParseMaskEditFile(bytes);
    ClearComment();
    ResetGrid();
    Memo->setPlainText(contents.Comment.join(QLatin1Char('\n')));
    // The row count changes only when the file has rows, so an empty file leaves the single empty
    // row from ResetGrid.
    if (!contents.Rows.empty())
        StringGrid1->setRowCount(int(contents.Rows.size()));
    for (int row = 0; row < int(contents.Rows.size()); ++row)
        for (int column = 0; column < 2; ++column)
            SetCell(row, column, contents.Rows[std::size_t(row)][std::size_t(column)]);
    CurrentPath = path;
    SetCaption();
    // The freshly loaded state counts as unmodified.
    ClearModified();
    // Damaged lines are still loaded as text; the warning lists them, and the file stays open.
    if (!contents.Damaged.empty())
        ShowMessage({QStringLiteral("Файл '") + path +
                         QStringLiteral("': строки, которые не читаются как два числа, показаны в таблице как есть. "
                                        "Файл сохраняется, когда они исправлены."),
                     QStringLiteral("Сообщения редактора масок"), MsgIcon::Warning, MsgButtons::Ok, 0, 0,
                     DamagedLineTexts(contents.Damaged)});
    return true;
}

void TForm_MaskEdit::Exit1Click() {
    CloseWindowFrame(this);
}

void TForm_MaskEdit::SaveButtonClick() {
    SaveToCurrentFile();
}

void TForm_MaskEdit::SaveAsButtonClick() {
    SaveMaskFileAs();
}

bool TForm_MaskEdit::ValidateMask() {
    // A value still in its cell's editor is the table's too: a tool button pressed with the mouse leaves
    // the keyboard where it was. Taking the keyboard to the table closes the editor, keeping what it holds.
    if (StringGrid1->indexWidget(StringGrid1->currentIndex()))
        StringGrid1->setFocus();
    const QString text = Memo->toPlainText();
    // An empty memo gives no lines rather than one empty line.
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    const QStringList comment = MaskCommentLines(lines);
    if (comment != lines) {
        // The memo shows the normalized comment, but its modified flag stays as it was, so the
        // normalization alone is no edit.
        const bool modified = Memo->document()->isModified();
        Memo->setPlainText(comment.join(QLatin1Char('\n')));
        Memo->document()->setModified(modified);
    }
    // The comment stays in the memo as typed, for the user to mend.
    if (const QString unfit = MaskCommentUnfit(comment); !unfit.isEmpty()) {
        ShowMessage({unfit, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
        Memo->setFocus();
        return false;
    }
    // CheckMaskRows may rewrite the rows. They go back through SetCell, so the corrections do not
    // mark the grid as modified.
    std::vector<TMaskRow> rows = GridRows();
    const TMaskCheck check = CheckMaskRows(rows, Kind);
    for (int row = 0; row < int(rows.size()); ++row)
        for (int column = 0; column < 2; ++column)
            SetCell(row, column, rows[std::size_t(row)][std::size_t(column)]);
    if (check.Ok)
        return true;
    ShowMessage({check.Message, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
    // The offending cell opens for editing after the message.
    EditCell(check.Row, check.Column);
    return false;
}

bool TForm_MaskEdit::SaveMaskFile(const QString &path) {
    if (!ValidateMask())
        return false;
    // An empty path only validates and reports success.
    if (path.isEmpty())
        return true;
    // The kind decides the extension, and the extended path becomes CurrentPath after the write.
    const QString target = MaskPathWithExtension(path, Kind);
    const QString text = Memo->toPlainText();
    const QStringList comment = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    // On failure the message carries the file error's cause, and the modified state and path stay
    // as they were.
    if (int error = 0; !WriteFileAtomically(target, MaskEditFileText(comment, GridRows()), &error)) {
        MessageRequest request{QStringLiteral("Не могу записать файл '") + target + QLatin1Char('\''), LoadStr(5)};
        AddFileErrorCause(request, error);
        ShowMessage(request);
        return false;
    }
    CurrentPath = target;
    ClearModified();
    SetCaption();
    return true;
}

bool TForm_MaskEdit::SaveToCurrentFile() {
    // An untitled editor asks for a name first.
    return CurrentPath.isEmpty() ? SaveMaskFileAs() : SaveMaskFile(CurrentPath);
}

// A cancelled dialog saved nothing, so whoever asked for the save does not go on as if it had.
bool TForm_MaskEdit::SaveMaskFileAs() {
    // The dialog starts at "noname" in the mask folder.
    const QString start = PathInFolder(MaskFolder(), QStringLiteral("noname"));
    const QString filter = QString::fromUtf8(Kind.Title);
    const QString path = AskSaveFileName ? AskSaveFileName(this, start, filter)
                                         : ChooseSaveFile(this, QStringLiteral("Сохранить как"), start, filter);
    return !path.isEmpty() && SaveMaskFile(path);
}

bool TForm_MaskEdit::AskSaveChanges() {
    if (!Modified())
        return true;
    switch (ShowMessage({QStringLiteral("Текущий файл изменен.Сохранить изменения?"),
                         QStringLiteral("Сообщения редактора масок"), MsgIcon::Warning, MsgButtons::YesNoCancel})) {
    // Yes saves, and a cancelled Save As or a failed save answers false. No drops the changes.
    // Cancel, or closing the box, stops the caller.
    case IdYes:
        return SaveToCurrentFile();
    case IdNo:
        ClearModified();
        return true;
    default:
        return false;
    }
}

void TForm_MaskEdit::Button_AddRowClick() {
    // The new row goes below the current row, or below the last row when none is current; it keeps
    // the current column. For example, current row 2 gives a new row 3.
    const int current = StringGrid1->currentRow() >= 0 ? StringGrid1->currentRow() : StringGrid1->rowCount() - 1;
    const int column = std::max(0, StringGrid1->currentColumn());
    const bool modified = GridModified != 0;
    StringGrid1->insertRow(current + 1);
    SetCell(current + 1, 0, QString());
    SetCell(current + 1, 1, QString());
    // An empty new row alone is no edit, so the earlier modified state is put back.
    GridModified = modified ? 1 : 0;
    StringGrid1->setCurrentCell(current + 1, column);
}

void TForm_MaskEdit::Button_DelRowClick() {
    if (StringGrid1->currentRow() < 0)
        return;
    StringGrid1->setFocus(); // leaves edit mode, keeping what was typed
    // Rows are taken in descending order, so removing one does not shift the indexes still to
    // remove. For example, a selection of rows 1..3 removes 3, 2, then 1.
    std::set<int, std::greater<int>> rows;
    for (const QTableWidgetSelectionRange &range : StringGrid1->selectedRanges())
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            rows.insert(row);
    if (rows.empty())
        rows.insert(StringGrid1->currentRow());
    for (int row : rows) {
        // The last remaining row is emptied instead of removed, so the table always keeps one row.
        if (StringGrid1->rowCount() <= 1)
            ResetGrid();
        else
            StringGrid1->removeRow(row);
    }
    // Set after the loop, because ResetGrid clears the flag.
    GridModified = 1;
}
