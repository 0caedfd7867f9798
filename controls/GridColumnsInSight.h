#pragma once

class QTableView;

// A grid whose window grows while its columns are scrolled to the left shows them from the first column
// that does not fit, against its right edge: never blank space beside the last column while columns are
// hidden on the left. The view places the columns for the new width before its header has taken that width;
// they are placed again once it has. Installed once on each grid.
void KeepColumnsFilled(QTableView *grid);

// Makes a cell current without carrying the grid's columns away: its row comes into sight, the columns stay
// where they are (the first ones at a window's opening), also once a hidden grid is shown.
void SetCurrentCellInPlace(QTableView *grid, int row, int column);
