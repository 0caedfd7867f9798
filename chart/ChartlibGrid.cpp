/*
 * Exports a QTableWidget to a semicolon text file or an HTML page, and helps draw and handle it on
 * screen: fit column widths, vertically centred cells, cell hints and MDI activation.
 * SaveGridToFile asks for a name with AskTableFileName and lets the suffix choose WriteGridText or
 * WriteGridHtml. Only after a write succeeds does it have KeepTableFolder remember the folder.
 * Both writers read cells through GridCell, where a missing item is empty text, and hand the whole
 * text to ReplaceTextFile.
 */
#include "chart/ChartlibChart.h"

#include "chart/HtmlText.h"
#include "chart/ResultsTableHtml.h"
#include "chartlib/Chartlib.h"
#include "platform/StringTable.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QTableWidget>
#include <QToolTip>

namespace {

// A printed page of an HTML table holds this many rows, its header row included.
constexpr int HtmlRowsPerPage = 37;

const QString HtmlTableOpen = QStringLiteral("<table align=center border=\"1\" cellpadding=\"1\" width=\"100%\">");

QString LineFeedsAsUnderscores(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1Char('_'));
}

void AppendHtmlRow(QString &html, const QTableWidget *grid, int row, const QString &opening) {
    html += opening;
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QString text = GridCell(grid, column, row);
        // A non-breaking space keeps an empty cell from being empty in the page.
        html += text.isEmpty() ? QStringLiteral("<td align=center>&nbsp</td>")
                               : QStringLiteral("<td align=center>") + HtmlEscaped(text) + QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr>");
}

// Row 0 is the header and opens every table, and a new table starts at each row that is a multiple
// of HtmlRowsPerPage. With 80 rows the tables hold the header and rows 1-36, then the header and
// rows 37-73, then the header and rows 74-79.
void AppendGridTables(QString &html, const QTableWidget *grid) {
    html += HtmlTableOpen;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (row % HtmlRowsPerPage == 0) {
            // The empty paragraph breaks the printed page; every page repeats the header row.
            if (row > 0)
                html += QStringLiteral("</table><p></p>") + HtmlTableOpen;
            AppendHtmlRow(html, grid, 0, QStringLiteral("<tr bgcolor=\"wheat\">"));
        }
        // Row 0 has already gone out as the header; later rows alternate plain (odd) and gainsboro
        // (even).
        if (row > 0)
            AppendHtmlRow(html, grid, row,
                          row % 2 ? QStringLiteral("<tr>") : QStringLiteral("<tr bgcolor=\"gainsboro\">"));
    }
    html += QStringLiteral("</table>");
}

} // namespace

// The header row count comes from the widget's dynamic property FixedRows; without that property
// it is 1.
int GridFixedRows(const QTableWidget *grid) {
    const QVariant fixedRows = grid->property("FixedRows");
    return fixedRows.isValid() ? fixedRows.toInt() : 1;
}

QString GridCell(const QTableWidget *grid, int column, int row) {
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Fills the save request for the kind and asks for a name; the result is false when the answer is
// empty. filter serves only the Filtered kind, which starts in maskFolder; the other kinds start
// in reportFolder.
bool AskTableFileName(QWidget *window, QString &fileName, const QString &maskFolder, const QString &reportFolder,
                      const QString &filter, TableFileKind kind) {
    static const QString textFilter = QStringLiteral("Текстовый файл (*.txt)|*.txt");
    TSaveDialogRequest request;
    request.title = LoadStr(412);
    request.fileName = CaptionFileName(window);
    request.defaultSuffix = QStringLiteral("txt");
    switch (kind) {
    case TableFileKind::TextOrHtml:
        request.filters =
            DialogFilters(textFilter + QLatin1Char('|') + LoadStr(279) + QStringLiteral("( *.html)|*.html"));
        request.folder = reportFolder;
        break;
    case TableFileKind::Filtered:
        request.filters = DialogFilters(filter);
        request.folder = maskFolder;
        break;
    case TableFileKind::Text:
        request.filters = DialogFilters(textFilter);
        request.folder = reportFolder;
        break;
    }
    fileName = AskSaveFileName(window, request);
    return !fileName.isEmpty();
}

// Stores the file's folder with a trailing slash: into reportFolder for TextOrHtml, and into
// maskFolder for any other kind.
void KeepTableFolder(const QString &fileName, TableFileKind kind, QString &maskFolder, QString &reportFolder) {
    (kind == TableFileKind::TextOrHtml ? reportFolder : maskFolder) =
        QFileInfo(fileName).absolutePath() + QLatin1Char('/');
}

void SaveGridToFile(QWidget *window, const QTableWidget *grid, QString &maskFolder, QString &reportFolder) {
    QString fileName;
    if (!AskTableFileName(window, fileName, maskFolder, reportFolder, {}, TableFileKind::TextOrHtml))
        return;
    // Only a .txt suffix, in any letter case, gives text; any other name gets HTML.
    const bool text = QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    // A failed write leaves both remembered folders unchanged.
    if (text ? WriteGridText(window, grid, fileName) : WriteGridHtml(window, grid, fileName))
        KeepTableFolder(fileName, TableFileKind::TextOrHtml, maskFolder, reportFolder);
}

bool WriteGridText(const QWidget *window, const QTableWidget *grid, const QString &fileName) {
    QString text = LineFeedsAsUnderscores(window->windowTitle()) + QLatin1Char('\n');
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            if (column > 0)
                text += QLatin1Char(';');
            const QString cell = GridCell(grid, column, row);
            // Empty cells become a blank and line feeds become underscores, so each grid row stays
            // one line: cells 'a', '', 'b\nc' give 'a; ;b_c'.
            text += cell.isEmpty() ? QStringLiteral(" ") : LineFeedsAsUnderscores(cell);
        }
        text += QLatin1Char('\n');
    }
    return ReplaceTextFile(fileName, text);
}

bool WriteGridHtml(const QWidget *window, const QTableWidget *grid, const QString &fileName) {
    QString html = QStringLiteral(
        "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\"></HEAD><BODY>"
        "<style type=\"text/css\"> p { page-break-after: always; margin-top: 0.5em; margin-bottom: 0.5em; } "
        "</style>\n");
    html += QStringLiteral("<h4 align=center>") + HtmlEscaped(window->windowTitle()) + QStringLiteral("</h4>");
    // A results-table window that has rows is written from its result rows in mode -1 (no heading,
    // protocol flags ignored) instead of from the grid's cells.
    if (const auto *results = dynamic_cast<const TResultsTableSource *>(window); results && results->ResultRows()) {
        QStringList lines;
        WriteResultsTableHtml(lines, results->ResultRows(), results->ResultRowCount(), -1, results->MaskNames());
        html += lines.join(QString());
    } else {
        AppendGridTables(html, grid);
    }
    html += QStringLiteral("</BODY></HTML>\n");
    return ReplaceTextFile(fileName, html);
}

int GridColumnFitWidth(const QTableWidget *grid, int column) {
    // Header cells break their text at line feeds; each line but the last is measured 3 pixels wider.
    constexpr int BrokenLineExtra = 3;
    constexpr int GridLineWidth = 1;
    const QFontMetrics metrics(grid->font());
    const int fixedRows = GridFixedRows(grid);
    // Starting from the default section size keeps the column at least that wide.
    int widest = grid->horizontalHeader()->defaultSectionSize();
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString text = GridCell(grid, column, row);
        widest = std::max(widest, metrics.horizontalAdvance(text));
        // Only header rows are also measured line by line, since only they break at line feeds.
        if (row >= fixedRows)
            continue;
        const QStringList pieces = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const int extra = i + 1 < pieces.size() ? BrokenLineExtra : 0;
            widest = std::max(widest, metrics.horizontalAdvance(pieces[i]) + extra);
        }
    }
    // Adds room for the grid lines on both sides plus 3 pixels: a widest text of 60 gives 65.
    return widest + 2 * GridLineWidth + 3;
}

void AutoSizeGridColumn(QTableWidget *grid, int column) {
    grid->setColumnWidth(column, GridColumnFitWidth(grid, column));
}

void DrawGridCellCentered(QTableWidget *grid, QPainter &painter, int column, int row, const QRect &cell) {
    constexpr int TextIndent = 3;
    const QString text = GridCell(grid, column, row);
    const int textHeight =
        painter.fontMetrics().boundingRect(cell, Qt::TextSingleLine | Qt::AlignVCenter, text).height();
    QRect textRect = cell;
    // Text taller than the cell grows the row for later paints, and this paint draws it from the
    // cell's top.
    if (textHeight > cell.height()) {
        grid->setRowHeight(row, textHeight);
        textRect.setHeight(textHeight);
    } else {
        // Centres the text vertically: a 20-pixel cell with 14-pixel text starts 3 pixels down.
        textRect.setTop(cell.top() + (cell.height() - textHeight) / 2);
        textRect.setHeight(textHeight);
    }
    painter.fillRect(cell, painter.brush());
    painter.drawText(textRect.adjusted(TextIndent, 0, 0, 0), Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, text);
}

// mode picks which coordinate change means leaving the cell: 0 either, 1 only first, 2 only
// second; any other mode never hides the tip here.
void ShowCellHint(QWidget *control, const QString &hint, int &lastSecond, int &lastFirst, int first, int second,
                  int mode) {
    const bool firstChanged = first != lastFirst;
    const bool secondChanged = second != lastSecond;
    const bool leaveCell =
        (mode == 0 && (firstChanged || secondChanged)) || (mode == 1 && firstChanged) || (mode == 2 && secondChanged);
    if (leaveCell)
        QToolTip::hideText();
    // While the tip is up the stored cell is left alone, so moving inside one cell does not show
    // the hint again.
    if (QToolTip::isVisible())
        return;
    lastSecond = second;
    lastFirst = first;
    control->setToolTip(hint);
    QToolTip::showText(QCursor::pos(), hint, control);
}

void ActivateMdiChild(QWidget *child) {
    child->setFocus();
    // Activated after the click is handled, as the posted activation of the original did.
    QMetaObject::invokeMethod(
        child,
        [window = QPointer<QWidget>(child)] {
            // The QPointer is null if child was deleted before the queued call ran.
            if (!window)
                return;
            // The nearest QMdiSubWindow ancestor that lies in an MDI area is activated; if there
            // is none, nothing happens.
            for (QWidget *w = window; w; w = w->parentWidget()) {
                auto *sub = qobject_cast<QMdiSubWindow *>(w);
                if (sub && sub->mdiArea()) {
                    sub->mdiArea()->setActiveSubWindow(sub);
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}
