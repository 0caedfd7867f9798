#include "controls/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

constexpr Qt::WindowStates kNotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// What the window system keeps for a window beside its geometry: the minimised and maximised positions
// last applied, and the rectangle the window had while it was last in the normal state (a sub-window of
// an MDI area does not report that rectangle while it is maximised or minimised).
class PlacementMemory : public QObject {
public:
    explicit PlacementMemory(QWidget *widget) : QObject(widget), normal(widget->geometry()), widget_(widget) {
        widget->installEventFilter(this);
    }

    static PlacementMemory *For(QWidget *widget) {
        for (QObject *child : widget->children())
            if (auto *memory = dynamic_cast<PlacementMemory *>(child))
                return memory;
        return new PlacementMemory(widget);
    }

    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    QRect normal;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == widget_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            !(widget_->windowState() & kNotNormal))
            normal = widget_->geometry();
        return false;
    }

private:
    QWidget *widget_;
};

// The part of the screen where the form's normal rectangle can lie: the screen's available area less the
// window system's frame for a top-level window; for an MDI child the MDI area's visible part that lies on
// that area, in the coordinates of the sub-window's parent.
QRect ReachableBounds(QWidget *form, const QRect &rect) {
    const QScreen *screen = nullptr;
    if (!IsMdiChild(form))
        screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = FormScreen(form);
    if (!screen)
        return {};
    QRect bounds = screen->availableGeometry();
    if (IsMdiChild(form)) {
        const QWidget *area = PlacementWidget(form)->parentWidget();
        if (!area || !area->isVisible() || area->rect().isEmpty()) {
            // Not laid out yet: the screen's size is all that is known.
            bounds.moveTopLeft(QPoint(0, 0));
            return bounds;
        }
        return area->rect() & bounds.translated(-area->mapToGlobal(QPoint(0, 0)));
    }
    // The window system's frame goes around the rectangle and must fit on the screen too.
    const QRect frame = form->frameGeometry();
    const QRect client = form->geometry();
    bounds.adjust(client.left() - frame.left(), client.top() - frame.top(), client.right() - frame.right(),
                  client.bottom() - frame.bottom());
    return bounds;
}

QRect KeepReachable(QWidget *form, const QRect &rect) {
    const QRect bounds = ReachableBounds(form, rect);
    return bounds.isEmpty() ? rect : FitRectInside(rect, bounds);
}

} // namespace

int WidgetCoordinate(int value) {
    return std::clamp(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

namespace {

int ScreenExtent(const QWidget *widget, Qt::Orientation orientation) {
    const QScreen *screen = FormScreen(widget);
    if (!screen)
        return QWIDGETSIZE_MAX;
    const QSize size = screen->availableGeometry().size();
    return orientation == Qt::Horizontal ? size.width() : size.height();
}

} // namespace

int ScreenLength(const QWidget *widget, int length, Qt::Orientation orientation) {
    return std::clamp(length, 0, ScreenExtent(widget, orientation));
}

int ScreenOffset(const QWidget *widget, int offset, Qt::Orientation orientation) {
    const int extent = ScreenExtent(widget, orientation);
    return std::clamp(offset, -extent, extent);
}

QRect FitRectInside(const QRect &rect, const QRect &bounds) {
    const int width = std::clamp(rect.width(), 0, bounds.width());
    const int height = std::clamp(rect.height(), 0, bounds.height());
    const int left = std::clamp(rect.left(), bounds.left(), bounds.left() + bounds.width() - width);
    const int top = std::clamp(rect.top(), bounds.top(), bounds.top() + bounds.height() - height);
    return QRect(left, top, width, height);
}

QWidget *PlacementWidget(QWidget *form) {
    if (auto *subWindow = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return subWindow;
    return form;
}

bool IsMdiChild(const QWidget *form) {
    return qobject_cast<const QMdiSubWindow *>(form->parentWidget()) != nullptr;
}

bool IsMdiFrame(const QWidget *form) {
    return form->isWindow() && form->findChild<QMdiArea *>() != nullptr;
}

bool IsForm(const QObject *object) {
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && (widget->isWindow() || IsMdiChild(widget));
}

QWidget *ParentForm(const QObject *control) {
    for (auto *widget = qobject_cast<QWidget *>(const_cast<QObject *>(control)); widget;
         widget = widget->parentWidget())
        if (IsForm(widget))
            return widget;
    return nullptr;
}

TWindowPlacement GetWindowPlacement(QWidget *form) {
    QWidget *widget = PlacementWidget(form);
    const PlacementMemory *memory = PlacementMemory::For(widget);
    const Qt::WindowStates state = widget->windowState();

    TWindowPlacement placement;
    if (widget->isHidden())
        placement.showCmd = TWindowPlacement::SwHide;
    else if (state & Qt::WindowMinimized)
        placement.showCmd = TWindowPlacement::SwShowMinimized;
    else if (state & Qt::WindowMaximized)
        placement.showCmd = TWindowPlacement::SwShowMaximized;
    else
        placement.showCmd = TWindowPlacement::SwShowNormal;
    if ((state & Qt::WindowMinimized) && (state & Qt::WindowMaximized))
        placement.flags |= TWindowPlacement::WpfRestoreToMaximized;
    placement.minPosition = memory->minPosition;
    placement.maxPosition = memory->maxPosition;

    QRect normal = widget->geometry();
    if (state & kNotNormal)
        normal = widget->isWindow() && widget->normalGeometry().isValid() ? widget->normalGeometry() : memory->normal;
    placement.left = normal.x();
    placement.top = normal.y();
    placement.right = normal.x() + normal.width();
    placement.bottom = normal.y() + normal.height();
    return placement;
}

void SetWindowPlacement(QWidget *form, const TWindowPlacement &placement) {
    QWidget *widget = PlacementWidget(form);
    PlacementMemory *memory = PlacementMemory::For(widget);
    memory->minPosition = placement.minPosition;
    memory->maxPosition = placement.maxPosition;
    // Never smaller than what the window needs now (its contents may have grown since it was stored).
    const QSize least = widget->minimumSizeHint().expandedTo(widget->minimumSize());
    const QRect normal = KeepReachable(
        form, QRect(QPoint(placement.left, placement.top),
                    QSize(placement.right - placement.left, placement.bottom - placement.top).expandedTo(least)));
    memory->normal = normal;
    if (!(widget->windowState() & kNotNormal))
        widget->setGeometry(normal);
}

void KeepFormReachable(QWidget *form) {
    QWidget *widget = PlacementWidget(form);
    if (widget->windowState() & kNotNormal)
        return;
    const QRect inside = KeepReachable(form, widget->geometry());
    if (inside != widget->geometry())
        widget->setGeometry(inside);
}

void BringFormToFront(QWidget *form, bool activate) {
    QWidget *widget = PlacementWidget(form);
    if (QWidget *top = widget->window(); top != widget && top->isMinimized())
        top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    if (widget->isMinimized())
        widget->showNormal();
    widget->show();
    // A form shown for the first time may come back minimised from its placement store: its frame is an
    // icon then, and the form inside stays hidden until the user opens the icon.
    if (!widget->isMinimized())
        form->show();
    KeepFormReachable(form);
    auto *sub = qobject_cast<QMdiSubWindow *>(widget);
    QWidget *top = widget->window();
    // While a modal dialog of another window asks the user, a window brought up (by an arrangement that runs
    // meanwhile) comes above its siblings only: the dialog keeps the activation and the keyboard.
    const QWidget *asking = QApplication::activeModalWidget();
    if (asking && asking != top)
        activate = false;
    if (activate && sub && sub->mdiArea()) {
        sub->mdiArea()->setActiveSubWindow(sub);
        // An inactive main window gives the keyboard back to its last focus widget when it becomes active;
        // left in another child, that child would be activated then and come above this one again.
        if (!top->isActiveWindow() && !sub->isAncestorOf(top->focusWidget())) {
            QWidget *focus = form->focusWidget();
            (focus && focus->isEnabled() ? focus : form)->setFocus(Qt::OtherFocusReason);
        }
    }
    widget->raise();
    if (!activate)
        return;
    // An MDI child is only above its siblings; its main window comes above the program's other top-level
    // windows too (the help, a tool window), or the child that was just opened stays hidden behind them.
    if (top != widget)
        top->raise();
    top->activateWindow();
}

void SetMaximizedPosition(QWidget *form, QPoint position) {
    PlacementMemory::For(PlacementWidget(form))->maxPosition = position;
}

QPoint BorderSize(QWidget *form) {
    QWidget *widget = PlacementWidget(form);
    if (widget == form) {
        const QRect frame = widget->frameGeometry();
        const QRect client = widget->geometry();
        return QPoint(client.left() - frame.left(), frame.bottom() - client.bottom());
    }
    return QPoint(form->x(), widget->height() - form->geometry().bottom() - 1);
}

QScreen *FormScreen(const QWidget *form) {
    QScreen *screen = form->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

int ScreenPixelsPerInch(const QWidget *form) {
    const QScreen *screen = FormScreen(form);
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

QString ScreenSizeSuffix(const QWidget *form) {
    const QScreen *screen = FormScreen(form);
    const QSize size = screen ? screen->geometry().size() : QSize();
    return QStringLiteral("(%1x%2)").arg(size.width()).arg(size.height());
}
