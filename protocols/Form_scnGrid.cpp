/*
 * Shows the scenario's rows in a table and keeps them in step with the scenario. A grid row number
 * counts the header as 0, so data row n sits in table row n - 1 and scenario row n - 1, and the
 * last grid row is the summary. Cells get their text, tooltips and colours from each row's flags,
 * states and verdicts. Flag check boxes and ">>" buttons are cell widgets made only for rows in
 * view, remade whenever the view scrolls or resizes, and each one finds its current row through a
 * persistent index. Flag edits must pass Apply(ScenarioEvent::Edit), and a row always keeps at
 * least one protocol flag on.
 */
#include "protocols/Form_scn.h"

#include "chartlib/Chartlib.h"
#include "controls/GridColumnsInSight.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "platform/StringTable.h"
#include "protocols/BatchLog.h"
#include "protocols/Form_scnmessage.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioProtocolView.h"
#include "state/FileNameList.h"
#include "state/MainGlobals.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace {

// Header text and tooltip of one column; a null hint means the tooltip is built from ResultHint.
struct ColumnLayout {
    const char16_t *Caption;
    const char16_t *Hint;
};

// %1 is filled with the word for the own or the remote analyser, which tells the two result
// columns apart.
const QString ResultHint =
    QStringLiteral("Рассчитанное качество и \nотметка соответствия результатов\nизмерений %1 анализатора нормам,\n"
                   "заданным в данной конфигурации\nбелый цвет фона - Норма \nкрасный цвет фона - Ненорма");

// Indexed by column number, so its order must match the Col* constants up to ScenarioColumnCount.
const ColumnLayout Columns[ScenarioColumnCount] = {
    {u"Конфигурация", u"Наименование конфигурации"},
    {u"Tкнф", u"Длительность исполнения конфигурации"},
    {u"Прт", u"Флаг протоколирования результатов\nизмерений собственного анализатора"},
    {u"уд.Прт", u"Флаг протоколирования результатов\nизмерений удаленного анализатора"},
    {u"Пауза", u"Флаг приостановки сценария\nперед началом исполнения\nтекущей конфигурации"},
    {u"Состояние", u"Отражает текущее состояние исполнения"},
    {u"Результат", nullptr},
    {u"уд.Результат", nullptr},
};

struct StateText {
    int16_t State;
    const char16_t *Text;
};

// Maps each row state code to the text of the state column; several codes share the same text.
const StateText StateTexts[] = {
    {1, u"Загрузка"},
    {7, u"Пауза"},
    {2, u"Исполнение"},
    {5, u"Передача результатов"},
    {6, u"Разрыв соединения"},
    {-6, u"Разрыв соединения"},
    {-12, u"Разрыв соединения"},
    {3, u"Выполнена"},
    {-1, u"Нет результатов"},
    {-2, u"Нет соединения"},
    {-14, u"Режим не поддерживается"},
};

// Linear search of StateTexts; a code not in the table gives an empty state cell.
QString StateTextOf(int16_t state) {
    for (const StateText &entry : StateTexts)
        if (entry.State == state)
            return QString::fromUtf16(entry.Text);
    return {};
}

const QColor White(Qt::white);
const QColor Yellow(Qt::yellow);
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Red(Qt::red);

// Verdict 0 and 1 each pick a string from the table; any other value, such as 3 for "not yet
// known", gives no word.
QString VerdictWord(int verdict) {
    return verdict == 0 ? LoadStr(37) : verdict == 1 ? LoadStr(36) : QString();
}

// "1.25 дБ,Норма", the verdict alone without a quality.
QString ResultText(float quality, int16_t verdict) {
    // A row without a measured quality shows only its verdict word, which may itself be empty.
    if (quality == NoValue)
        return VerdictWord(verdict);
    return FormatMargin(quality) + QStringLiteral(" дБ,") + VerdictWord(verdict);
}

bool IsResultColumn(int column) {
    return column == ColResult || column == ColRemoteResult;
}

// A grid cell that holds one control at its right edge, vertically centred, the rest of the cell showing
// the cell's colour. It places the control itself: a layout per cell posts layout requests that Qt merges
// by walking every event still queued.
class TRightAlignedCell : public QWidget {
public:
    // The control is reparented into the cell, so the cell owns it and deletes it along with
    // itself.
    TRightAlignedCell(QWidget *control, const QMargins &margins, const QModelIndex &cell)
        : Cell(cell), control_(control), margins_(margins) {
        control->setParent(this);
    }
    QSize sizeHint() const override { return ControlSize().grownBy(margins_); }

    // The grid cell it stands in, which moves with its row as rows above it are inserted or deleted.
    const QPersistentModelIndex Cell;

protected:
    // The control keeps its own size, clipped to the space left inside the margins. For example, a
    // 16x16 button in a 60x20 cell with margins (0,2,3,2) has a free area 57x16 and is placed at x
    // = 41, y = 2.
    void resizeEvent(QResizeEvent *) override {
        const QRect free = rect().marginsRemoved(margins_);
        const QSize size = ControlSize().boundedTo(free.size());
        control_->setGeometry(free.right() + 1 - size.width(), free.top() + (free.height() - size.height()) / 2,
                              size.width(), size.height());
    }

private:
    // The control's preferred size within its own limits (a fixed size wins over the hint).
    QSize ControlSize() const {
        // A fixed-size control has equal minimum and maximum, so the hint is replaced by that
        // size.
        return control_->sizeHint().expandedTo(control_->minimumSize()).boundedTo(control_->maximumSize());
    }

    // Owned by this widget through Qt's parent, not by this pointer.
    QWidget *control_;
    QMargins margins_;
};

QWidget *RightAlignedCell(QWidget *control, const QMargins &margins, const QModelIndex &cell) {
    return new TRightAlignedCell(control, margins, cell);
}

// A result cell's ">>" opens the row's pages once the row has shown that side's results: it finished and
// its pages were written.
bool ResultsReady(const ScenarioRow &row, int column) {
    // State 3 is the code the state table shows as done; rows in any other state have no pages to
    // open.
    if (row.State != 3)
        return false;
    if (column == ColResult)
        return row.Prt && !FixedText(row.M_Data).isEmpty();
    return column == ColRemoteResult && row.RemotePrt && !FixedText(row.R_Data).isEmpty();
}

} // namespace

// Creates the header items that Cell() reads for grid row 0, so it must run before any column is
// sized.
void TForm_Scenario::InitGrid() {
    SG->setColumnCount(ScenarioColumnCount);
    SG->setRowCount(2);
    SG->verticalHeader()->hide();
    // Row height 20 also sets the side of the ">>" buttons.
    SG->verticalHeader()->setDefaultSectionSize(20);
    SG->horizontalHeader()->setMinimumHeight(40);
    SG->horizontalHeader()->setDefaultSectionSize(40);
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG->setSelectionMode(QAbstractItemView::SingleSelection);
    SG->setSelectionBehavior(QAbstractItemView::SelectItems);
    SG->setWordWrap(false);
    headerHints_.clear();
    // Each hint is also kept in headerHints_, in column order.
    for (int column = 0; column < ScenarioColumnCount; ++column) {
        const ColumnLayout &layout = Columns[column];
        const QString hint = layout.Hint ? QString::fromUtf16(layout.Hint)
                                         : ResultHint.arg(column == ColResult ? QStringLiteral("собственного")
                                                                              : QStringLiteral("удаленного"));
        auto *header = new QTableWidgetItem(QString::fromUtf16(layout.Caption));
        header->setToolTip(hint);
        SG->setHorizontalHeaderItem(column, header);
        headerHints_ << hint;
    }
    // Two table rows at first: one empty data row and the summary row.
    ClearSummaryRow();
    SizeFirstColumn();
    // The filters make wheel, resize and Enter/Return events go through eventFilter below.
    SG->installEventFilter(this);
    SG->viewport()->installEventFilter(this);
    // Scrolling changes which rows are in view, and only those rows have cell controls.
    connect(SG->verticalScrollBar(), &QScrollBar::valueChanged, this, &TForm_Scenario::PlaceGridControls);
    // SetCurrentCell blocks the table's signals, so moving the cell back here does not call this
    // lambda again.
    connect(SG, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int previousColumn) {
        // Only the result cells become current; a press elsewhere selects its row. The summary row
        // is taken too: Continue on it ends a paused run there, or sends a series paused between
        // its runs back to its wait.
        if (row < 0 || IsResultColumn(column))
            return;
        SetCurrentCell(row, IsResultColumn(previousColumn) ? previousColumn : ColResult);
    });
}

// Returning true swallows the event; anything else goes on to the base handler.
bool TForm_Scenario::eventFilter(QObject *watched, QEvent *event) {
    // The wheel does not scroll the viewport; rows move only through the scroll bar, whose change
    // places the controls again.
    if (watched == SG->viewport() && event->type() == QEvent::Wheel)
        return true;
    if (watched == SG->viewport() && event->type() == QEvent::Resize)
        PlaceGridControls();
    // The key is consumed whether or not a protocol was opened.
    if (watched == SG && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // As the cell's ">>" would, also when the row has been scrolled out of view.
            const int gridRow = SelectedGridRow();
            if (const ScenarioRow *row = RowOf(gridRow); row && ResultsReady(*row, SG->currentColumn()))
                ShowRowProtocol(SG->currentColumn(), gridRow);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// One more than the table's rows, because grid row 0 stands for the header.
int TForm_Scenario::GridRowCount() const {
    return SG->rowCount() + 1;
}

// Creates the table item on first use, so callers may set text, colour or tooltip on any cell that
// exists.
QTableWidgetItem *TForm_Scenario::Item(int column, int gridRow) const {
    QTableWidgetItem *item = SG->item(gridRow - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        SG->setItem(gridRow - 1, column, item);
    }
    return item;
}

// Reads without creating an item; a cell never written reads as empty.
QString TForm_Scenario::Cell(int column, int gridRow) const {
    if (gridRow == 0)
        return SG->horizontalHeaderItem(column)->text();
    const QTableWidgetItem *item = SG->item(gridRow - 1, column);
    return item ? item->text() : QString();
}

void TForm_Scenario::SetCell(int column, int gridRow, const QString &text) {
    Item(column, gridRow)->setText(text);
}

// With no current row (-1) this still gives grid row 1.
int TForm_Scenario::SelectedGridRow() const {
    return std::max(SG->currentRow(), 0) + 1;
}

// Keeps the current column when it is a result column, otherwise moves to the own result column.
void TForm_Scenario::SelectGridRow(int gridRow) {
    SetCurrentCell(gridRow - 1, IsResultColumn(SG->currentColumn()) ? SG->currentColumn() : ColResult);
}

void TForm_Scenario::SetCurrentColumn(int column) {
    SetCurrentCell(std::max(SG->currentRow(), 0), column);
}

// The view would scroll the current cell into sight, and a result cell right of long names carries the
// names out of it; a hidden grid does so once it is shown. The current cell is set without that scroll:
// cleared first, so that the view takes note of the change even where the cell was current already.
void TForm_Scenario::SetCurrentCell(int row, int column) {
    const QSignalBlocker blocker(SG);
    // Clearing the current index here means SetCurrentCellInPlace always records a change.
    SG->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    SetCurrentCellInPlace(SG, row, column);
}

void TForm_Scenario::ShowRowNames() {
    SetCurrentColumn(ColResult);
    SizeFirstColumn();
    SG->horizontalScrollBar()->setValue(0);
}

// The header caption is measured too, so the column never gets narrower than its title.
void TForm_Scenario::SizeFirstColumn() {
    int widest = SG->fontMetrics().horizontalAdvance(Cell(ColConfig, 0));
    for (int gridRow = 1; gridRow < GridRowCount(); ++gridRow)
        widest = std::max(widest, SG->fontMetrics().horizontalAdvance(Cell(ColConfig, gridRow)));
    // Text width plus fixed padding and the style's focus frame on both sides. For example, a
    // widest name of 120 px with a 1 px frame margin gives 120 + 3 + 2 + 6 = 131 px.
    SG->setColumnWidth(ColConfig, widest + 3 + 2 * SG->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 6);
}

// Null for the header, the summary row (one past the last scenario row) and anything beyond;
// callers test this before touching a row.
ScenarioRow *TForm_Scenario::RowOf(int gridRow) const {
    if (!CurrentScenario || gridRow < 1 || gridRow > CurrentScenario->RowCount())
        return nullptr;
    return &CurrentScenario->Rows[std::size_t(gridRow - 1)];
}

// Every cell starts white; only the cases below change it.
void TForm_Scenario::SetCellColor(int column, int gridRow) {
    QColor colour = White;
    // The summary row is never found by RowOf, so it is recognised by being the last grid row.
    const bool summary = gridRow == GridRowCount() - 1;
    if (const ScenarioRow *row = RowOf(gridRow)) {
        switch (column) {
        case ColPrt:
            colour = row->Prt ? White : Yellow;
            break;
        case ColRemotePrt:
            colour = !row->RemoteLink ? Silver : row->RemotePrt ? White : Yellow;
            break;
        case ColResult:
            colour = !row->Prt ? Silver : row->NormOk == 0 ? Red : White;
            break;
        case ColRemoteResult:
            colour = !(row->RemoteLink && row->RemotePrt) ? Silver : row->RemoteNormOk == 0 ? Red : White;
            break;
        default:
            break;
        }
    } else if (summary && CurrentScenario && CurrentScenario->RowCount() > 0) {
        // The summary row is greyed in the duration, protocol and pause columns, and its results
        // turn red only when some finished row contributed and the combined verdict is 0.
        if (column >= ColDuration && column <= ColPause)
            colour = Silver;
        else if (column == ColResult && LocalContributed && LocalVerdict == 0)
            colour = Red;
        else if (column == ColRemoteResult && RemoteContributed && RemoteVerdict == 0)
            colour = Red;
    }
    QTableWidgetItem *item = Item(column, gridRow);
    item->setBackground(colour);
    // Text on red is white; every other background takes the window's text colour.
    item->setForeground(colour == Red ? QColor(Qt::white) : palette().color(QPalette::WindowText));
}

void TForm_Scenario::PaintRow(int gridRow) {
    for (int column = 0; column < ScenarioColumnCount; ++column)
        SetCellColor(column, gridRow);
}

// The cell widget is a TRightAlignedCell, so the control is looked up as its child; null when the
// cell has no widget.
QCheckBox *TForm_Scenario::FlagBox(int column, int gridRow) const {
    QWidget *cell = SG->cellWidget(gridRow - 1, column);
    return cell ? cell->findChild<QCheckBox *>() : nullptr;
}

QToolButton *TForm_Scenario::ResultButton(int column, int gridRow) const {
    QWidget *cell = SG->cellWidget(gridRow - 1, column);
    return cell ? cell->findChild<QToolButton *>() : nullptr;
}

// The box sits in the right half of its cell, over the cell's own colour.
void TForm_Scenario::CheckBoxInGrid(int column, int gridRow) {
    const ScenarioRow *row = RowOf(gridRow);
    // Never makes a second widget in a cell, and gives a row without a remote link no remote flag
    // box.
    if (!row || SG->cellWidget(gridRow - 1, column) || (column == ColRemotePrt && !row->RemoteLink))
        return;
    auto *box = new QCheckBox;
    box->setFocusPolicy(Qt::NoFocus);
    // Boxes are made enabled only while the run phase allows editing; EnableFlagBoxes switches
    // those already shown.
    box->setEnabled(ScenarioEditable(ScenarioRunState().Phase));
    SG->setCellWidget(gridRow - 1, column,
                      RightAlignedCell(box, QMargins(0, 0, 3, 0), SG->model()->index(gridRow - 1, column)));
    // The row is looked up at click time, because rows inserted or deleted above move the box; a
    // box that no longer stands in a row gives 0 and the click is ignored.
    connect(box, &QCheckBox::clicked, this, [this, box, column](bool checked) {
        if (const int gridRow = ControlRow(column, box))
            CheckBoxClick(column, gridRow, checked);
    });
}

// A ">>" button at the right edge of a result cell, disabled until the row shows its results.
void TForm_Scenario::BtnInGrid(int column, int gridRow) {
    const ScenarioRow *row = RowOf(gridRow);
    if (!row || SG->cellWidget(gridRow - 1, column))
        return;
    auto *button = new QToolButton;
    button->setText(QStringLiteral(">>"));
    button->setToolTip(QStringLiteral("Подробная информация о\nрезультатах измерения"));
    QFont font = button->font();
    font.setPointSize(7);
    button->setFont(font);
    // With the default row height of 20 the button is 16 by 16 pixels, and the margins of 2 above
    // and below centre it.
    const int side = SG->verticalHeader()->defaultSectionSize() - 4;
    button->setFixedSize(side, side);
    button->setEnabled(ResultsReady(*row, column));
    SG->setCellWidget(gridRow - 1, column,
                      RightAlignedCell(button, QMargins(0, 2, 3, 2), SG->model()->index(gridRow - 1, column)));
    connect(button, &QToolButton::clicked, this, [this, button, column] { BtnClick(button, column); });
}

// The row is found where the control stands now, since rows move as others are inserted or deleted;
// 0 when it stands in none.
int TForm_Scenario::ControlRow(int column, const QWidget *control) const {
    // Returns 0 unless the control's cell widget is still the one the grid holds at that index, in
    // the expected column, over a scenario row; the +1 turns the table row into a grid row.
    const auto *cell = dynamic_cast<const TRightAlignedCell *>(control->parentWidget());
    if (!cell || !cell->Cell.isValid() || cell->Cell.column() != column ||
        SG->cellWidget(cell->Cell.row(), column) != cell || !RowOf(cell->Cell.row() + 1))
        return 0;
    return cell->Cell.row() + 1;
}

void TForm_Scenario::BtnClick(QToolButton *button, int column) {
    ShowRowProtocol(column, ControlRow(column, button));
}

// The own side opens the row's M_ references, any other column the R_ ones; a grid row of 0 opens
// nothing.
void TForm_Scenario::ShowRowProtocol(int column, int gridRow) {
    const ScenarioRow *row = RowOf(gridRow);
    if (!row)
        return;
    const bool local = column == ColResult;
    ShowProtocol(*CurrentScenario, FixedText(local ? row->M_Cnt0 : row->R_Cnt0),
                 FixedText(local ? row->M_Data : row->R_Data), ScenarioWindowHost().OpenUrl);
}

// Removing a widget from the table deletes it, so pointers to its check box or button are not used
// afterwards.
void TForm_Scenario::RemoveCellControl(int column, int gridRow) {
    if (SG->cellWidget(gridRow - 1, column))
        SG->removeCellWidget(gridRow - 1, column);
}

// Lists every cell control by column and grid row, scanning the viewport's children because the
// table has no list of its cell widgets.
std::vector<TForm_Scenario::GridControl> TForm_Scenario::GridControls() const {
    std::vector<GridControl> controls;
    for (QObject *child : SG->viewport()->children()) {
        const auto *cell = dynamic_cast<const TRightAlignedCell *>(child);
        // A cell taken out of the grid waits there for its deletion.
        if (cell && cell->Cell.isValid() && SG->cellWidget(cell->Cell.row(), cell->Cell.column()) == cell)
            controls.push_back({cell->Cell.column(), cell->Cell.row() + 1});
    }
    return controls;
}

void TForm_Scenario::RemoveAllGridControls() {
    for (const GridControl &control : GridControls())
        RemoveCellControl(control.Column, control.GridRow);
}

void TForm_Scenario::EnableFlagBoxes(bool enabled) {
    for (const GridControl &control : GridControls())
        if (QCheckBox *box = FlagBox(control.Column, control.GridRow))
            box->setEnabled(enabled);
}

// Gives the first and last data rows in view as grid rows; {1, 0} is an empty range, so loops over
// it do not run.
std::pair<int, int> TForm_Scenario::GridRowsInView() const {
    const int height = SG->viewport()->height();
    const int top = SG->rowAt(0);
    const int rows = CurrentScenario ? int(CurrentScenario->RowCount()) : 0;
    if (height <= 0 || top < 0)
        return {1, 0};
    const int bottom = SG->rowAt(height - 1);
    // When the viewport reaches past the last table row, rowAt gives -1 and the range runs to the
    // last scenario row. Clamping to the row count leaves the summary row out. For example, with
    // 10 rows and table rows 2 to 7 in view, the result is {3, 8}.
    return {top + 1, std::min(bottom < 0 ? rows : bottom + 1, rows)};
}

// Makes the row's controls match its flags: created in view, removed out of view, then checked or
// enabled from the row's fields.
void TForm_Scenario::ShowRowControls(int gridRow) {
    const ScenarioRow *row = RowOf(gridRow);
    if (!row)
        return;
    const auto [first, last] = GridRowsInView();
    const bool inView = gridRow >= first && gridRow <= last;
    for (const auto &[column, on] : {std::pair{ColPrt, row->Prt != 0}, std::pair{ColRemotePrt, row->RemotePrt != 0},
                                     std::pair{ColPause, row->PauseBefore != 0}}) {
        // A row that moved up or down keeps no "уд.Прт" box its configuration does not ask for.
        if (inView && (column != ColRemotePrt || row->RemoteLink))
            CheckBoxInGrid(column, gridRow);
        else
            RemoveCellControl(column, gridRow);
        if (QCheckBox *box = FlagBox(column, gridRow))
            box->setChecked(on);
    }
    // A ">>" button exists only for a side whose protocol flag is on; its enabled state follows
    // ResultsReady.
    for (const auto &[column, on] :
         {std::pair{ColResult, row->Prt != 0}, std::pair{ColRemoteResult, row->RemotePrt != 0}}) {
        if (inView && on)
            BtnInGrid(column, gridRow);
        else
            RemoveCellControl(column, gridRow);
        if (QToolButton *button = ResultButton(column, gridRow))
            button->setEnabled(ResultsReady(*row, column));
    }
}

// Controls of rows that left the view are removed first, then each row in view gets its controls
// made or updated.
void TForm_Scenario::PlaceGridControls() {
    const auto [first, last] = GridRowsInView();
    for (const GridControl &control : GridControls())
        if (control.GridRow < first || control.GridRow > last)
            RemoveCellControl(control.Column, control.GridRow);
    for (int gridRow = first; gridRow <= last; ++gridRow)
        ShowRowControls(gridRow);
}

void TForm_Scenario::ShowRowHints(int gridRow) {
    const ScenarioRow *row = RowOf(gridRow);
    if (!row)
        return;
    Item(ColConfig, gridRow)->setToolTip(FileNameList.value(row->ConfigIndex));
    Item(ColDuration, gridRow)->setToolTip(DurationHint(*row));
    Item(ColPause, gridRow)->setToolTip(row->PauseBefore ? FixedText(row->PauseMessage) : QString());
}

// index is the scenario row, 0-based; its grid row is one higher.
void TForm_Scenario::FillRow(int index) {
    const int gridRow = index + 1;
    ScenarioRow &row = CurrentScenario->Rows[std::size_t(index)];
    const QString name = QFileInfo(FileNameList.value(row.ConfigIndex)).fileName();
    // The shown name drops the last four characters of the file name, so "line1.cfg" shows as
    // "line1"; a shorter name shows as empty.
    SetCell(ColConfig, gridRow, name.left(std::max<qsizetype>(name.size() - 4, 0)));
    SetCell(ColDuration, gridRow, SecondsToClock(row.Duration, true));
    // A configuration without a remote link can have no remote protocol, so the flag is cleared in
    // the scenario itself.
    if (!row.RemoteLink)
        row.RemotePrt = 0;
    ShowRowControls(gridRow);
    ShowRowHints(gridRow);
    PaintRow(gridRow);
}

void TForm_Scenario::FillRowsFrom(int index) {
    for (int i = index; i < CurrentScenario->RowCount(); ++i)
        FillRow(i);
}

// checked is the box's new state; the row's field is written first and then checked by
// ApplyFlagChange.
void TForm_Scenario::CheckBoxClick(int column, int gridRow, bool checked) {
    // When editing is refused, the row's controls are rebuilt from its unchanged fields, which
    // undoes the box's visible change.
    if (!Apply(ScenarioEvent::Edit)) {
        ShowRowControls(gridRow);
        return;
    }
    ScenarioRow *row = RowOf(gridRow);
    if (!row)
        return;
    (column == ColPrt ? row->Prt : column == ColRemotePrt ? row->RemotePrt : row->PauseBefore) = checked ? 1 : 0;
    // On refusal ApplyFlagChange has already restored the flag, so only the box needs to be shown
    // again.
    if (!ApplyFlagChange(column, gridRow)) {
        ShowMessage({QStringLiteral("Одновременное отсутствие флагов протоколирования недопустимо!"), LoadStr(5),
                     MsgIcon::Error, MsgButtons::Ok});
        ShowRowControls(gridRow);
    }
    ShowRowHints(gridRow);
    PaintRow(gridRow);
    SelectGridRow(gridRow);
    SG->setFocus();
    Modified = true;
    UpdateButtons();
}

// Expects the flag already written for a valid grid row. Turning one protocol flag off while the
// other is 0 sets it back to 1 and returns false, so no row ends with both off.
bool TForm_Scenario::ApplyFlagChange(int column, int gridRow) {
    ScenarioRow &row = *RowOf(gridRow);
    switch (column) {
    case ColPrt:
        if (row.RemotePrt == 0) {
            row.Prt = 1;
            return false;
        }
        break;
    case ColRemotePrt:
        if (row.Prt == 0) {
            row.RemotePrt = 1;
            return false;
        }
        break;
    case ColPause:
        // Turning the pause on opens the pause message for editing; turning it off leaves the
        // stored message alone.
        if (row.PauseBefore)
            EditPauseMessage(this, row);
        return true;
    default:
        return true;
    }
    // The result column of the changed side gains or loses its ">>" button with the flag.
    const int resultColumn = column == ColPrt ? ColResult : ColRemoteResult;
    if (column == ColPrt ? row.Prt : row.RemotePrt)
        BtnInGrid(resultColumn, gridRow);
    else
        RemoveCellControl(resultColumn, gridRow);
    return true;
}

// Result texts are written only for a finished row (State 3); other states leave the result cells
// as they are.
void TForm_Scenario::ShowRowState(int index, bool logged) {
    const int gridRow = index + 1;
    const ScenarioRow &row = CurrentScenario->Rows[std::size_t(index)];
    const QString state = StateTextOf(row.State);
    SetCell(ColState, gridRow, state);
    if (row.State == 3) {
        if (row.Prt)
            SetCell(ColResult, gridRow, ResultText(row.Quality, row.NormOk));
        if (row.RemotePrt)
            SetCell(ColRemoteResult, gridRow, ResultText(row.RemoteQuality, row.RemoteNormOk));
        ShowRowControls(gridRow);
    }
    PaintRow(gridRow);
    // Under batch control, a logged change adds a line such as "line1=<state text>" to the batch
    // log.
    if (logged && BatchMessagesDiverted())
        AppendBatchLog(0, FileNameWithoutExt(FileNameList.value(row.ConfigIndex)) + u'=' + state);
}

// runEnded decides what an unfinished scenario shows: an error mark when the run is over, nothing
// while it is still going.
void TForm_Scenario::ShowSummary(bool runEnded) {
    const TScenarClass &s = *CurrentScenario;
    const int gridRow = GridRowCount() - 1;
    float localMin = NoValue, remoteMin = NoValue;
    // Combined from the rows as they stand now: a row measured again (a Continue) gives its new verdict in
    // place of its old one.
    uint8_t local = 3, remote = 3;
    // A side contributes once a finished row has that protocol on; until then its summary cell
    // stays empty.
    bool localContributed = false, remoteContributed = false;
    bool allDone = true;
    for (const ScenarioRow &row : s.Rows) {
        if (row.State != 3) {
            allDone = false;
            continue;
        }
        const auto take = [](bool on, int16_t verdict, float quality, uint8_t &combined, bool &contributed,
                             float &minimum) {
            if (!on)
                return;
            // Verdicts are ANDed into a start value of 3. Two rows at 1 give 3 & 1 & 1 = 1; any
            // row at 0 makes the result 0 for good.
            combined &= uint8_t(verdict);
            contributed = true;
            // The summary shows the lowest measured quality; rows without a value are skipped.
            if (quality != NoValue && (minimum == NoValue || quality < minimum))
                minimum = quality;
        };
        take(row.Prt != 0, row.NormOk, row.Quality, local, localContributed, localMin);
        take(row.RemotePrt != 0, row.RemoteNormOk, row.RemoteQuality, remote, remoteContributed, remoteMin);
    }
    LocalVerdict = local;
    RemoteVerdict = remote;
    LocalContributed = localContributed;
    RemoteContributed = remoteContributed;
    // With no row unfinished the state reads done; a scenario with no rows counts as done as well.
    QString state;
    if (allDone)
        state = QStringLiteral("Выполнен");
    else if (runEnded)
        state = QStringLiteral("Ошибка!");
    SetCell(ColState, gridRow, state);
    if (BatchMessagesDiverted() && !state.isEmpty())
        AppendBatchLog(0, QStringLiteral("Итог ") + state);
    // Example texts: "0.50 дБ,<word>" when some quality exists; the bare word, or "-" if there is
    // no word, when only verdicts exist; empty when nothing contributed.
    const auto summary = [](float minimum, uint8_t verdict, bool contributed) {
        const QString word = verdict == 0 ? LoadStr(37) : verdict == 1 ? LoadStr(36) : QString();
        if (minimum != NoValue)
            return FormatMargin(minimum) + QStringLiteral(" дБ") + (word.isEmpty() ? QString() : u',' + word);
        if (contributed)
            return word.isEmpty() ? QStringLiteral("-") : word;
        return QString();
    };
    SetCell(ColResult, gridRow, summary(localMin, LocalVerdict, LocalContributed));
    SetCell(ColRemoteResult, gridRow, summary(remoteMin, RemoteVerdict, RemoteContributed));
    PaintRow(gridRow);
}

// Clears the summary's state and result cells and its stored verdicts, so SetCellColor paints it
// white again.
void TForm_Scenario::ResetSummary() {
    const int gridRow = GridRowCount() - 1;
    for (int column = ColState; column < ScenarioColumnCount; ++column)
        SetCell(column, gridRow, QString());
    LocalVerdict = RemoteVerdict = 3;
    LocalContributed = RemoteContributed = false;
    PaintRow(gridRow);
}

// Clears, in every row and on both sides, the page references whose data part before '#' equals
// dataPage; for example "run.htm#3" matches "run.htm".
void TForm_Scenario::ForgetDroppedPages(const QString &dataPage) {
    if (!CurrentScenario)
        return;
    const auto forget = [&dataPage](char(&list)[ProtocolRefSize], char(&data)[ProtocolRefSize]) {
        // The list reference goes together with its data reference, so no half reference is left
        // behind.
        if (FixedText(data).section(u'#', 0, 0) != dataPage)
            return;
        SetFixedText(list, QString());
        SetFixedText(data, QString());
    };
    for (ScenarioRow &row : CurrentScenario->Rows) {
        forget(row.M_Cnt0, row.M_Data);
        forget(row.R_Cnt0, row.R_Data);
    }
    // Brings the ">>" buttons of the rows in view in line with the cleared references.
    PlaceGridControls();
}

// Also clears the summary's tooltips and stored verdicts, leaving only the "Итог" label and its
// tooltip.
void TForm_Scenario::ClearSummaryRow() {
    const int gridRow = GridRowCount() - 1;
    SetCell(ColConfig, gridRow, QStringLiteral("Итог"));
    Item(ColConfig, gridRow)->setToolTip(QStringLiteral("Итог исполнения сценария"));
    for (int column = ColDuration; column < ScenarioColumnCount; ++column) {
        SetCell(column, gridRow, QString());
        Item(column, gridRow)->setToolTip(QString());
    }
    // An emptied summary shows no verdict, nor its colour.
    ResetSummary();
}

// Both the grid cells and the scenario row are reset, so ResultsReady stays false until the row
// finishes again.
void TForm_Scenario::ResetRowResults(int index) {
    const int gridRow = index + 1;
    for (int column : {ColResult, ColRemoteResult})
        if (QToolButton *button = ResultButton(column, gridRow))
            button->setEnabled(false);
    for (int column = ColState; column < ScenarioColumnCount; ++column)
        SetCell(column, gridRow, QString());
    ScenarioRow &row = CurrentScenario->Rows[std::size_t(index)];
    // State 0 is a row never begun, verdict 3 is none yet, and NoValue is no quality.
    row.State = 0;
    row.NormOk = 3;
    row.Quality = NoValue;
    row.RemoteNormOk = 3;
    row.RemoteQuality = NoValue;
    SetFixedText(row.M_Cnt0, QString());
    SetFixedText(row.M_Data, QString());
    SetFixedText(row.R_Cnt0, QString());
    SetFixedText(row.R_Data, QString());
    PaintRow(gridRow);
}

// Leaves one empty data row and the summary row, and clears the scenario's file name as well.
void TForm_Scenario::ClearGrid() {
    // Cell widgets are removed first, while GridControls can still find each one at its cell.
    RemoveAllGridControls();
    SG->clearContents();
    SG->setRowCount(2);
    SelectGridRow(1);
    ClearSummaryRow();
    PaintRow(1);
    CurrentScenario->Name.clear();
}

void TForm_Scenario::DeleteCurrentRow() {
    const int gridRow = SelectedGridRow();
    if (!RowOf(gridRow))
        return;
    // Controls from the deleted row down to the last data row are removed, since those rows move
    // up; FillRowsFrom makes them again at their new places.
    for (int r = gridRow; r < GridRowCount() - 1; ++r)
        for (int column = ColPrt; column < ScenarioColumnCount; ++column)
            RemoveCellControl(column, r);
    // Deleted from the scenario only after its controls are gone, so no control is left pointing
    // at a row that moved.
    DeleteConfigRow(*CurrentScenario, gridRow - 1);
    if (CurrentScenario->RowCount() > 0) {
        SG->setRowCount(CurrentScenario->RowCount() + 1);
        FillRowsFrom(gridRow - 1);
        // The selection goes to the last remaining row, whichever row was deleted.
        SelectGridRow(CurrentScenario->RowCount());
    } else {
        ClearGrid();
    }
    ShowRowNames();
    Modified = true;
    UpdateButtons();
    ClearSummaryRow();
}

// Deletes only when the run state allows an edit; otherwise nothing changes.
void TForm_Scenario::Tlb_DelCfgClick() {
    if (!Apply(ScenarioEvent::Edit))
        return;
    DeleteCurrentRow();
}
