/*
 * Shared grid helpers for the parameter windows and the result tables. Cells get items the first
 * time they are needed. Columns are sized from their texts plus the style's focus margin. The
 * hidden row 0 and column 0 are mirrored into Qt's header views. Column widths are stored in, and
 * read back from, the INI file and section of a form placement. `SetupFixedHeaders` hides the
 * fixed cells, and `ShowFixedHeaders` or `ShowFixedHeader` must run again whenever those cells
 * change, or the headers keep stale text.
 */
#include "views/ParamGrids.h"

#include "chart/ChartlibChart.h"
#include "controls/Placemnt.h"
#include "controls/WindowPlacement.h"
#include "platform/IniFile.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

namespace {

// Column 3 gives "ColWidth[3]"; saving and restoring must build the same key.
QString ColumnWidthKey(int column) {
    return QStringLiteral("ColWidth[%1]").arg(column);
}

// The fitted width with the margins the grid's cells draw their text with.
int FittingWidth(const QTableWidget *grid, int column) {
    // The margin counts once on each side; a style margin of 2 widens the column by 6 pixels.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return GridColumnFitWidth(grid, column) + 2 * margin;
}

} // namespace

QTableWidgetItem *GridItem(QTableWidget *grid, int column, int row) {
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // Leaving out `ItemIsEditable` keeps in-place editing off; after `setItem` the grid owns
        // the item.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, column, item);
    }
    return item;
}

void FitGridColumn(QTableWidget *grid, int column) {
    grid->setColumnWidth(column, FittingWidth(grid, column));
}

void WidenGridColumn(QTableWidget *grid, int column) {
    // Only growth is applied, so the column never shrinks here.
    if (const int width = FittingWidth(grid, column); width > grid->columnWidth(column))
        grid->setColumnWidth(column, width);
}

void SetupFixedHeaders(QTableWidget *grid, int minimumHeight) {
    QHeaderView *top = grid->horizontalHeader();
    QHeaderView *left = grid->verticalHeader();
    // Clicks on a header would select whole rows or columns.
    top->setSectionsClickable(false);
    left->setSectionsClickable(false);
    top->setMinimumHeight(minimumHeight);
    left->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Their content reappears in the headers, so showing them as well would double it.
    grid->setColumnHidden(0, true);
    grid->setRowHidden(0, true);
}

void ShowFixedHeader(QTableWidget *grid, int row) {
    // Row 0 feeds the column headers, not a row header, so it and any row out of range are
    // skipped.
    if (row < 1 || row >= grid->rowCount())
        return;
    const QTableWidgetItem *cell = grid->item(row, 0);
    QTableWidgetItem *header = grid->verticalHeaderItem(row);
    if (!header) {
        header = new QTableWidgetItem;
        grid->setVerticalHeaderItem(row, header);
    }
    // A missing cell clears the header instead of leaving the previous text in place.
    header->setText(cell ? cell->text() : QString());
    header->setToolTip(cell ? cell->toolTip() : QString());
    header->setForeground(cell ? cell->foreground() : QBrush());
}

void ShowFixedHeaders(QTableWidget *grid) {
    QStringList titles;
    for (int column = 0; column < grid->columnCount(); ++column)
        titles << GridCell(grid, column, 0);
    grid->setHorizontalHeaderLabels(titles);
    for (int row = 1; row < grid->rowCount(); ++row)
        ShowFixedHeader(grid, row);
    // Row 0 is hidden; its header label would only widen the column of captions.
    if (QTableWidgetItem *corner = grid->verticalHeaderItem(0))
        corner->setText(QString());
}

void SaveGridColumnWidths(TFormPlacement &store, const QTableWidget &grid, int count) {
    TCustomIniFile *ini = store.GetIniFile();
    // With no INI file open, nothing is written and no widths are lost.
    if (!ini)
        return;
    // Column 0 is hidden, so its width is never stored.
    for (int column = 1; column < count; ++column)
        ini->WriteInteger(store.GetIniSection(), ColumnWidthKey(column), grid.columnWidth(column));
}

void RestoreGridColumnWidths(TFormPlacement &store, QTableWidget &grid, int count) {
    TCustomIniFile *ini = store.GetIniFile();
    if (!ini)
        return;
    for (int column = 1; column < count; ++column)
        grid.setColumnWidth(column, ScreenLength(&grid,
                                                 ini->ReadInteger(store.GetIniSection(), ColumnWidthKey(column),
                                                                  grid.columnWidth(column)),
                                                 Qt::Horizontal));
}
