/*
 * Shows the measured parameters and their results in a grid, in one window for local results
 * (index 0) and one for remote results (index 1), registered in BaseParWindows. Rebuild picks the
 * parameter table for the signal kind and writes the header. It then fills one grid row per
 * parameter marked for analysis, keeping two index maps between table rows and grid rows.
 * RefreshValues, UpdateNormCells and the colouring code reach results through those maps. Ready
 * stays 0 while rows are rebuilt, so calls made meanwhile do nothing. Column widths are kept in an
 * ini section per window through FormStorage1.
 */
#include "views/Form_parambase.h"

#include "controls/GridColumnsInSight.h"
#include "controls/Placemnt.h"
#include "engine/ConfiguredSignalKind.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"
#include "storage/FoldersLeftOut.h"
#include "views/Form_parammeter.h"
#include "views/GraphHost.h"
#include "views/ParamGridCells.h"
#include "views/ParamGrids.h"
#include "views/ParamWindowHost.h"
#include "views/ResultTableCells.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

// The windows delete themselves on close and QPointer then reads null, so ResultTable and the
// refresh functions skip closed windows.
std::array<QPointer<QWidget>, BaseParWindowCount> BaseParWindows;

namespace {

constexpr int ResultHeaderHeight = 40;
constexpr int ResultRowHeight = 20;
constexpr int ResultDefaultWidth = 40;

QString ResultHeaderText(int column) {
    // Header captions are loaded from the string table by column, and the margin column has its
    // own fixed caption.
    static const int numbers[ResultColumnCount] = {427, 439, 430, 431, 0};
    return column == ResColMargin ? QStringLiteral("Запас") : LoadStr(numbers[column]);
}

void SetCell(QTableWidget *grid, int column, int row, const QString &text) {
    GridItem(grid, column, row)->setText(text);
}

TForm_BasePar *ResultTable(int index) {
    return qobject_cast<TForm_BasePar *>(BaseParWindows[std::size_t(index)].data());
}

} // namespace

// Any index other than 1 becomes the local window, 0.
TForm_BasePar::TForm_BasePar(int32_t index, QWidget *parent) : QWidget(parent), Index(index == 1 ? 1 : 0) {
    setObjectName(QStringLiteral("Form_BasePar"));
    setAttribute(Qt::WA_DeleteOnClose);
    SG = new QTableWidget(1, ResultColumnCount, this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->horizontalHeader()->setDefaultSectionSize(ResultDefaultWidth);
    SG->verticalHeader()->setDefaultSectionSize(ResultRowHeight);
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG->setSelectionMode(QAbstractItemView::NoSelection);
    SG->setProperty("FixedRows", 1);
    SetupFixedHeaders(SG, ResultHeaderHeight);
    KeepColumnsFilled(SG);
    // The viewport filter swallows wheel events, so the grid never scrolls with the wheel.
    SG->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SG);

    PopupMenu_Table = new QMenu(this);
    PopupMenu_Table->setObjectName(QStringLiteral("PopupMenu_Table"));
    N_TableSave = PopupMenu_Table->addAction(QStringLiteral("Сохранить таблицу в файл"));
    N_TableSave->setObjectName(QStringLiteral("N_TableSave"));
    connect(N_TableSave, &QAction::triggered, this, &TForm_BasePar::N_TableSaveClick);
    // Cell signals come as (row, column) and are swapped for SGDblClick. A vertical header counts
    // as the caption column, and a horizontal header counts as row 0, which SGDblClick raises to
    // 1.
    connect(SG, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) { SGDblClick(column, row); });
    connect(SG->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int row) { SGDblClick(ResColCaption, row); });
    connect(SG->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { SGDblClick(column, 0); });
    // Both the old and the new current row are recoloured, so only the current row's caption is
    // blue.
    connect(SG, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        ShowRowColours(previousRow);
        ShowRowColours(row);
    });

    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    // A host ini name that is set and not empty wins. Otherwise R9.ini in the program folder is
    // used.
    const QString iniFileName = GraphHost.IniFileName ? GraphHost.IniFileName() : QString();
    FormStorage1->SetIniFileName(iniFileName.isEmpty() ? ProgramDir() + QStringLiteral("R9.ini") : iniFileName);
    // One section per window whatever the kind it shows.
    FormStorage1->SetIniSection(ResultsCaption(Index == 1));
    FormStorage1->OnSavePlacement = [this] { FormStorage1SavePlacement(); };
    FormStorage1->OnRestorePlacement = [this] { FormStorage1RestorePlacement(); };

    // The first rebuild leaves the Window menu alone: the window has no item yet.
    setProperty("Tag", -1);
    Rebuild();
}

TForm_BasePar::~TForm_BasePar() {
    // Ready is cleared first so that refreshes reaching a dying window do nothing.
    Ready = 0;
    FormStorage1->FormDestroy();
}

QWidget *CreateBaseParWindow(int index) {
    return new TForm_BasePar(index);
}

const ParamDescriptor *TForm_BasePar::Table() const {
    return ParameterTableOf(TableKind).Rows;
}

const ParamResult &TForm_BasePar::ResultOf(int32_t tableRow) const {
    const ParameterTable table = ParameterTableOf(TableKind);
    // The same table index reads the remote results array in the remote window and the row's own
    // result in the local one.
    return Index == 1 ? table.RemoteResults[tableRow] : table.Rows[tableRow].Result;
}

void TForm_BasePar::Rebuild() {
    Ready = 0;
    const bool remote = Index == 1;
    // Before anything is measured the local table is that of the kind the settings measure, not NOISE's.
    const int32_t kind = remote ? RemoteSignalKind : ShownSignalKind();
    Kind = kind;
    // Kinds outside FirstTableKind..LastTableKind use table kind 5.
    TableKind = kind >= FirstTableKind && kind <= LastTableKind ? kind : 5;
    RowCount = ParameterTableOf(TableKind).RowCount;
    setWindowTitle(ResultKindPrefix(kind, remote) + ResultsCaption(remote));

    // Both maps start at -1 for every table row, and the grid first gets room for all rows plus
    // the header. FillRows then shrinks it to the rows shown.
    RowOfGridRow.assign(std::size_t(RowCount), -1);
    GridRowOfRow.assign(std::size_t(RowCount), -1);
    SG->setRowCount(RowCount + 1);
    for (int column = 0; column < ResultColumnCount; ++column) {
        SetCell(SG, column, 0, ResultHeaderText(column));
        SG->item(0, column)->setTextAlignment(Qt::AlignCenter);
        SG->item(0, column)->setBackground(palette().button());
    }
    FillRows();
    for (int column = 0; column < ResultColumnCount; ++column)
        FitGridColumn(SG, column);
    // The Window menu caption changes only for windows whose Tag is 0 or more, which skips the
    // first rebuild from the constructor.
    if (property("Tag").toInt() >= 0 && ParamWindowHost.UpdateWindowMenuCaption)
        ParamWindowHost.UpdateWindowMenuCaption(this);
    Ready = 1;
    for (int row = 1; row < SG->rowCount(); ++row)
        ShowRowColours(row);
}

// Grid row = 1 + the number of analysed rows before it. If only table rows 0, 2 and 3 are
// analysed, they land on grid rows 1, 2 and 3, RowOfGridRow starts 0, 2, 3, and GridRowOfRow[1]
// stays -1.
void TForm_BasePar::FillRows() {
    int shown = 0;
    for (int32_t i = 0; i < RowCount; ++i) {
        const ParamDescriptor &row = Table()[i];
        GridRowOfRow[std::size_t(i)] = -1;
        if (!row.Settings->Analyse)
            continue;
        const int gridRow = ++shown;
        RowOfGridRow[std::size_t(gridRow - 1)] = i;
        GridRowOfRow[std::size_t(i)] = gridRow;
        SetCell(SG, ResColCaption, gridRow, ParamCaptionText(row));
        SG->item(gridRow, ResColCaption)->setToolTip(QString::fromUtf8(row.Hint));
        SetCell(SG, ResColValue, gridRow, ResultValueText(row, i, ResultOf(i), false));
        SetCell(SG, ResColLower, gridRow, ResultNormText(row, false, false));
        SetCell(SG, ResColUpper, gridRow, ResultNormText(row, true, false));
        SetCell(SG, ResColMargin, gridRow, ResultMarginText(row, ResultOf(i)));
    }
    SG->setRowCount(shown + 1);
    ShowFixedHeaders(SG);
}

// Refills the rows without rewriting the header or fitting columns. Grid updates stay off until
// the colours are set again.
void TForm_BasePar::ResizeGrid() {
    Ready = 0;
    SG->setUpdatesEnabled(false);
    SG->setRowCount(RowCount + 1);
    FillRows();
    Ready = 1;
    for (int row = 1; row < SG->rowCount(); ++row)
        ShowRowColours(row);
    SG->setUpdatesEnabled(true);
}

// Only the local window follows a change of kind with a full rebuild. The remote window, and a
// local window with an unchanged kind, only refill.
void TForm_BasePar::FollowSettings() {
    if (Index == 0 && ShownSignalKind() != Kind)
        Rebuild();
    else
        ResizeGrid();
}

// Walks just the grid rows shown, so the RowOfGridRow index always lies inside the rows FillRows
// mapped.
void TForm_BasePar::RefreshValues() {
    if (!Ready)
        return;
    for (int gridRow = 1; gridRow < SG->rowCount(); ++gridRow) {
        const int32_t i = RowOfGridRow[std::size_t(gridRow - 1)];
        SetCell(SG, ResColValue, gridRow, ResultValueText(Table()[i], i, ResultOf(i), true));
        SetCell(SG, ResColMargin, gridRow, ResultMarginText(Table()[i], ResultOf(i)));
        ShowRowColours(gridRow);
    }
    // Measured values come after the columns were fitted, and may be longer than anything shown then.
    for (int column : {ResColValue, ResColMargin})
        WidenGridColumn(SG, column);
}

// The argument is a 1-based table row. A parameter that is not analysed has no grid row, and
// nothing is written for it.
void TForm_BasePar::UpdateNormCells(int32_t parameterGridRow) {
    const int32_t i = parameterGridRow - 1;
    if (!Ready || i < 0 || i >= RowCount || !Table()[i].Settings->Analyse)
        return;
    const int gridRow = GridRowOfRow[std::size_t(i)];
    if (gridRow < 1)
        return;
    const ParamDescriptor &row = Table()[i];
    SetCell(SG, ResColLower, gridRow, ResultNormText(row, false, true));
    SetCell(SG, ResColUpper, gridRow, ResultNormText(row, true, true));
    FitGridColumn(SG, ResColLower);
    FitGridColumn(SG, ResColUpper);
}

// Cells outside the data rows, or asked for while Ready is 0, are white.
int32_t TForm_BasePar::CellColour(int column, int row) const {
    if (!Ready || row < 1 || row >= SG->rowCount())
        return CellWhite;
    const int32_t i = RowOfGridRow[std::size_t(row - 1)];
    return ResultCellColour(Table()[i], ResultOf(i), column);
}

void TForm_BasePar::ShowRowColours(int gridRow) {
    if (!Ready || gridRow < 1 || gridRow >= SG->rowCount())
        return;
    for (int column = 0; column < ResultColumnCount; ++column) {
        QTableWidgetItem *item = SG->item(gridRow, column);
        if (!item)
            continue;
        const int32_t colour = CellColour(column, gridRow);
        item->setBackground(WinColor(colour));
        const bool current = column == ResColCaption && gridRow == SG->currentRow();
        // Red cells get white text and the current row's caption gets blue; everything else is
        // black.
        item->setForeground(colour == CellRed ? QColor(Qt::white) : current ? QColor(Qt::blue) : QColor(Qt::black));
    }
    ShowFixedHeader(SG, gridRow);
}

// On the local window a caption double-click opens the measurement-parameter window for table Kind
// - 1, or 4 for the fallback kind 5. It then selects the same parameter there, 1-based: grid row 2
// holding table row 2 selects row 3, and anything out of range selects row 1. Any other
// double-click opens the save menu.
void TForm_BasePar::SGDblClick(int column, int row) {
    if (row < 1)
        row = 1;
    if (Index == 0 && column == ResColCaption) {
        const int32_t tableIndex = Kind >= FirstTableKind && Kind <= LastTableKind ? Kind - 1 : 4;
        QWidget *opened = ParamWindowHost.ShowMeasParWindow ? ParamWindowHost.ShowMeasParWindow(tableIndex) : nullptr;
        auto *window = qobject_cast<TForm_MeasPar *>(opened);
        if (!window)
            return;
        int paramRow = row - 1 < int(RowOfGridRow.size()) ? RowOfGridRow[std::size_t(row - 1)] + 1 : 1;
        if (paramRow < 1 || paramRow > window->RowCount)
            paramRow = 1;
        window->SGSelectCell(window->SG->currentColumn(), paramRow);
        return;
    }
    PopupMenu_Table->popup(QCursor::pos());
}

void TForm_BasePar::N_TableSaveClick() {
    QString localMasks, localReport;
    // The host's folder strings are used when the host provides them, and empty local strings
    // otherwise.
    QString *masks = GraphHost.DirMaskFile ? GraphHost.DirMaskFile() : nullptr;
    QString *report = GraphHost.DirReport ? GraphHost.DirReport() : nullptr;
    SaveGridToFile(this, SG, masks ? *masks : localMasks, report ? *report : localReport);
    TellFoldersLeftOut();
}

// The HTML export writes the protocol's results table of the local rows; the remote window's results are
// not in its rows, so its grid is written cell by cell.
const ParamDescriptor *TForm_BasePar::ResultRows() const {
    // The remote window returns null, so the export writes its grid cell by cell.
    return Index == 0 ? Table() : nullptr;
}

int TForm_BasePar::ResultRowCount() const {
    return RowCount;
}

QStringList TForm_BasePar::MaskNames() const {
    return MaskNameList;
}

bool TForm_BasePar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == SG->viewport() && event->type() == QEvent::Wheel)
        return true;
    return QWidget::eventFilter(watched, event);
}

void TForm_BasePar::FormStorage1SavePlacement() {
    SaveGridColumnWidths(*FormStorage1, *SG, ResultColumnCount);
}

void TForm_BasePar::FormStorage1RestorePlacement() {
    RestoreGridColumnWidths(*FormStorage1, *SG, ResultColumnCount);
}

// Both functions act on the local window only, and only while it is open.
void RefreshLocalResultTable() {
    if (TForm_BasePar *window = ResultTable(0))
        window->RefreshValues();
}

void RebuildLocalResultTable() {
    if (TForm_BasePar *window = ResultTable(0))
        window->Rebuild();
}
