#include "controls/GridColumnsInSight.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace {

class ColumnsFill : public QObject {
public:
    explicit ColumnsFill(QTableView *grid) : QObject(grid), grid_(grid) { grid->viewport()->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override {
        // The view places its columns while it handles the resize: they are checked once it has.
        if (event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { Refill(); });
        return false;
    }

private:
    void Refill() {
        const QHeaderView *header = grid_->horizontalHeader();
        if (header->offset() <= 0 || header->length() - header->offset() >= grid_->viewport()->width())
            return;
        // The scroll bar keeps the right position; only the columns were placed for the old width. A step
        // away and back places them anew the view's own way, its cell widgets with them.
        QScrollBar *across = grid_->horizontalScrollBar();
        const int value = across->value();
        if (value == across->minimum() && value == across->maximum())
            return;
        across->setValue(value > across->minimum() ? value - 1 : value + 1);
        across->setValue(value);
    }

    QTableView *grid_;
};

} // namespace

void KeepColumnsFilled(QTableView *grid) {
    new ColumnsFill(grid);
}

void SetCurrentCellInPlace(QTableView *grid, int row, int column) {
    const QModelIndex cell = grid->model()->index(row, column);
    const bool autoScroll = grid->hasAutoScroll();
    grid->setAutoScroll(false);
    grid->setCurrentIndex(cell);
    grid->setAutoScroll(autoScroll);
    QScrollBar *across = grid->horizontalScrollBar();
    const int left = across->value();
    grid->scrollTo(cell);
    across->setValue(left);
}
