/*
 * Shows the power and temperature readings in one table that fills the window. The constructor
 * builds the table, and BuildPowerGrid sets the column captions in row 0 and the design widths.
 * RefreshPowerGrid then fills rows 1 onward from PowerRow and widens any column whose text needs
 * more room. StateCellDelegate paints the state column's reading cells and gives their size.
 * sizeHint adds up the columns and rows so the window starts large enough for the whole table.
 */
#include "shell/Formpwr.h"

#include "controls/FormHelpers.h"
#include "controls/GridColumnsInSight.h"
#include "link/Ft_spi.h"
#include "shell/MaximizeFit.h"
#include "shell/PowerRows.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The fourth column. Both delegate methods handle only rows from 1 in it, since row 0 holds
// captions.
constexpr int StateColumn = 3;
// The window's size when its columns and rows need no more.
constexpr QSize DesignSize(783, 548);

struct PowerColumn {
    const char *caption;
    int width;
};
// These are minimum widths: RefreshPowerGrid only ever widens a column beyond them.
constexpr PowerColumn PowerColumns[] = {{"Наименование", 250}, {"Значение", 100}, {"Допуск", 100}, {"Состояние", 200}};

// The state cells: red behind "Ненорма", white behind every other state, the text at the left edge plus
// the width of "|" and centred vertically.
class StateCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // Row 0's caption and the other columns use the default painting.
        if (index.column() != StateColumn || index.row() < 1) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString text = index.data().toString();
        const QRect cell = option.rect.adjusted(1, 1, -1, -1);
        // Only an exact match turns the cell red; any other text, including an empty one, is drawn
        // on white.
        const bool outOfNorm = text == QString::fromUtf16(OutOfNormText);
        painter->save();
        painter->fillRect(cell, outOfNorm ? QColor(Qt::red) : QColor(Qt::white));
        if (!outOfNorm)
            painter->setPen(Qt::black);
        const QFontMetrics metrics(option.font);
        const int textHeight = metrics.boundingRect(QStringLiteral("|") + text).height();
        // Example: for a cell whose left edge is 10, with "|" 3 pixels wide, the text starts at x
        // 13. For a cell 20 pixels high and text 14 pixels high, it starts 3 pixels below the
        // cell's top.
        const QPoint origin(cell.left() + metrics.horizontalAdvance(QLatin1Char('|')),
                            cell.top() + (cell.height() - textHeight) / 2);
        painter->drawText(QRect(origin, QSize(cell.right() - origin.x(), textHeight)), Qt::AlignLeft | Qt::AlignTop,
                          text);
        painter->restore();
    }

    // The text drawn as paint draws it: after the width of "|", inside the cell shrunk by a pixel.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == StateColumn && index.row() >= 1) {
            const QFontMetrics metrics(option.font);
            // The width of "|" plus the text, 2 pixels for the trimmed pixel on each side, and one
            // more "|" width. The delegate never reports less than the default hint.
            size.setWidth(std::max(size.width(), metrics.horizontalAdvance(QStringLiteral("|") + index.data().toString()) +
                                                     2 + metrics.horizontalAdvance(QLatin1Char('|'))));
        }
        return size;
    }
};

QTableWidgetItem *FixedItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    // Enabled but not selectable, on the button colour: used for the captions and the name column.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QPalette().button());
    return item;
}

QTableWidgetItem *CellItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

TForm_Power::TForm_Power(QWidget *parent) : QWidget(parent), SG(NamedControl(new QTableWidget(this), "SG")) {
    setObjectName(QStringLiteral("Form_Power"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Контроль питания и температуры"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SG);
    BuildPowerGrid();
    KeepColumnsFilled(SG);
    FitOnMaximize(this);
    resize(sizeHint());
}

// The grid whole: every column and row with the grid's frame, at least the window's design size.
QSize TForm_Power::sizeHint() const {
    const int frame = 2 * SG->frameWidth();
    int width = frame;
    for (int column = 0; column < SG->columnCount(); ++column)
        width += SG->columnWidth(column);
    int height = frame;
    for (int row = 0; row < SG->rowCount(); ++row)
        height += SG->rowHeight(row);
    // Each dimension is raised to at least the design size. For example, columns totalling 650
    // pixels still give a width of 783.
    return QSize(width, height).expandedTo(DesignSize);
}

void TForm_Power::BuildPowerGrid() {
    SG->setColumnCount(int(std::size(PowerColumns)));
    // One caption row, then one row per entry.
    SG->setRowCount(PowerStateCount + 1);
    SG->horizontalHeader()->hide();
    SG->verticalHeader()->hide();
    SG->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG->setItemDelegate(new StateCellDelegate(SG));
    for (int column = 0; column < SG->columnCount(); ++column) {
        SG->setItem(0, column, FixedItem(QString::fromUtf8(PowerColumns[column].caption)));
        SG->setColumnWidth(column, PowerColumns[column].width);
    }
    RefreshPowerGrid();
}

void TForm_Power::RefreshPowerGrid() {
    for (int i = 0; i < PowerStateCount; ++i)
        ShowPowerRow(i);
    // A column is as wide as its design says, or as its widest text needs in this font; it never narrows
    // again for a shorter text.
    const QAbstractItemView &view = *SG;
    for (int column = 0; column < SG->columnCount(); ++column)
        SG->setColumnWidth(column, std::max(SG->columnWidth(column), view.sizeHintForColumn(column)));
}

void TForm_Power::ShowPowerRow(int i) {
    const PowerRowTexts texts = PowerRow(PowerState, i, FtSpi != nullptr);
    // The caption row shifts each entry down by one row.
    const int row = i + 1;
    SG->setItem(row, 0, FixedItem(texts.Name));
    const QString cells[] = {texts.Value, texts.Tolerance, texts.State};
    for (int column = 1; column <= 3; ++column) {
        // An existing cell only gets its new text, so refreshing keeps any selection. The name
        // cell, by contrast, gets a new item each time.
        if (QTableWidgetItem *item = SG->item(row, column))
            item->setText(cells[column - 1]);
        else
            SG->setItem(row, column, CellItem(cells[column - 1]));
    }
}
