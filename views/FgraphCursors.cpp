/*
 * Handles the measuring cursors and the per-series colour items of the chart menu. Key presses
 * reach FormKeyDown only while the chart or one of its children has the focus. The cursor step
 * there is bounded by the window's X and Y range, and on the oscillogram it also measures the SYNC
 * fragment again. The colour items are rebuilt from the cursor set's data series, one per series,
 * and each opens a colour editor for its series index.
 */
#include "views/Fgraph.h"

#include "chart/Chart.h"
#include "chart/ChartlibChartDialogs.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "state/DeviceSettings.h"
#include "state/SettingsLoadState.h"
#include "views/GraphHost.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace {

constexpr int FirstArrowKey = 37, LastArrowKey = 40;

} // namespace

TCursorLimits TForm_Graphic::CursorLimits() const {
    // The last two limits are always zero.
    return {XMin, XMax, YMin, YMax, 0, 0};
}

void TForm_Graphic::keyPressEvent(QKeyEvent *event) {
    const int key = CursorVirtualKey(event->key());
    QWidget *focus = focusWidget();
    // Keys with no cursor meaning, or pressed while the focus is outside the chart, get the
    // widget's default handling.
    if (key == 0 || !(focus == Chart1 || Chart1->isAncestorOf(focus))) {
        QWidget::keyPressEvent(event);
        return;
    }
    FormKeyDown(key, event->modifiers());
}

void TForm_Graphic::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    CursorKey(CursorSet, key, shift, CursorLimits());
    // The SYNC fragment lies between the oscillogram's cursors: it is measured anew as they move.
    if (key >= FirstArrowKey && key <= LastArrowKey && kind_ == 0 && DeviceSettings->SyncGenState > 0 &&
        CursorSet.Both() && SettingsLoadState != 2) {
        SettingsLoadState = 0;
        RecalcSyncResults();
        SettingsLoadState = 1;
    }
    // Repainted after every handled key, whether or not the SYNC results changed.
    Chart1->Repaint();
}

void TForm_Graphic::FormActivate() {
    ActivateCursors(CursorSet);
}

void TForm_Graphic::FormDeactivate() {
    RememberActiveCursor(CursorSet);
}

void TForm_Graphic::AddSeriesColourItems() {
    // Items marked SeriesColour from an earlier call are removed first, so calling this again does
    // not duplicate them.
    for (QAction *item : PopupMenu_Chart->actions())
        if (item->property("SeriesColour").toBool()) {
            PopupMenu_Chart->removeAction(item);
            delete item;
        }
    const QList<QAction *> items = PopupMenu_Chart->actions();
    int index = 0;
    for (const TChartSeries *series : DataSeries(CursorSet)) {
        auto *item = new QAction(series->Title(), PopupMenu_Chart);
        item->setProperty("Tag", index);
        item->setProperty("SeriesColour", true);
        // Each item is placed before the entry at index+1 in the menu as it is after the removal;
        // past the end, a null entry makes insertAction append it.
        PopupMenu_Chart->insertAction(items.value(index + 1), item);
        connect(item, &QAction::triggered, this, [this, index] { ShowSeriesColourDialog(index); });
        ++index;
    }
}

void TForm_Graphic::ShowSeriesColourDialog(int tag) {
    const std::vector<TChartSeries *> series = DataSeries(CursorSet);
    if (tag >= 0 && std::size_t(tag) < series.size()) {
        TChartSeries &chosen = *series[std::size_t(tag)];
        if (GraphHost.EditSeriesColour) {
            const QPointer<TForm_Graphic> self(this);
            // The host editor looks the series up again by tag through a guarded pointer, so it
            // gets null once the window is gone or that series no longer exists.
            GraphHost.EditSeriesColour(this, kind_, [self, tag]() -> TChartSeries * {
                const std::vector<TChartSeries *> now =
                    self ? DataSeries(self->CursorSet) : std::vector<TChartSeries *>();
                return std::size_t(tag) < now.size() ? now[std::size_t(tag)] : nullptr;
            });
            // If the window was destroyed while the editor was open, nothing below may touch it.
            if (!self)
                return;
        } else if (const QColor colour = AskColor(this, chosen.Color()); colour.isValid()) {
            chosen.SetColor(colour);
        }
    }
    RedrawGraph();
    Chart1->SetAllowZoom(true);
}
