/*
 * Implements customise-mode interaction: a button of the bar can be dragged to a new grid place or
 * off the bar, and the bar itself can be resized across its thickness or dragged to dock at
 * another side of its parent. While a button is dragged, a `TBtnControl` floats under the pointer
 * as a frameless copy of the button. On release, TSpeedBar::AcceptDropItem snaps the button to the
 * grid, and SendChanged reports the result synchronously to the open setup window. Resizing and
 * docking run through MouseDown, MouseMove and MouseUp, which share the `pressed_`, `resizing_`
 * and `dragging_` flags; a `QRubberBand` shows where the bar would dock.
 */
#include "controls/Sbsetup.h"
#include "controls/Speedbar.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// More than this many pixels away from the press, a press on the background becomes a drag of the bar.
constexpr int kDragThreshold = 4;
// The resize zone reaches this many pixels either side of the bar's inner edge.
constexpr int kResizeZone = 4;
// The order matches the side numbers returned by GetFramePos: 0 top, 1 bottom, 2 left, 3 right.
constexpr std::array<TAlign, 4> kSideAligns{alTop, alBottom, alLeft, alRight};

bool IsSideAlign(TAlign align) {
    return align == alTop || align == alBottom || align == alLeft || align == alRight;
}

// The widgets' dynamic "Align" property, as AlignControls reads it.
TAlign SiblingAlign(const QWidget *widget) {
    const QVariant value = widget->property("Align");
    // A widget without the property counts as not aligned.
    return value.isValid() ? TAlign(value.toInt()) : alNone;
}

} // namespace

TBtnControl::TBtnControl(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setEnabled(false);
    setCursor(Qt::DragMoveCursor);
}

void TBtnControl::AssignSpeedItem(TSpeedItem *item) {
    TSpeedbarButton *button = item->Button();
    TRxButtonGlyph &painter = image_.Painter();
    // Copies the look of the button so the floating image matches it; its size is the bar's button
    // grid size.
    painter.SetAlignment(button->Alignment());
    painter.SetGlyph(button->Glyph());
    painter.SetNumGlyphs(button->NumGlyphs());
    painter.SetWordWrap(button->WordWrap());
    textAlignment_ = button->Alignment();
    spacing_ = button->Spacing();
    margin_ = button->Margin();
    layout_ = button->Layout();
    image_.Caption = button->Caption();
    imageIndex_ = item->ImageIndex();
    images_ = item->SpeedBar() ? item->SpeedBar()->Images() : nullptr;
    setFont(button->font());
    setLayoutDirection(button->layoutDirection());
    if (TSpeedBar *bar = item->SpeedBar())
        setGeometry(0, 0, bar->BtnWidth(), bar->BtnHeight());
}

void TBtnControl::Activate(const QRect &screenRect) {
    // Only the first activation takes the whole rectangle; later calls just move the image to the
    // new corner.
    if (geometry().isEmpty())
        setGeometry(screenRect);
    move(screenRect.topLeft());
    show();
    raise();
    setCursor(Qt::DragMoveCursor);
}

void TBtnControl::ReleaseHandle() {
    hide();
}

void TBtnControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QFont current = font();
    // The alignment is mirrored for right-to-left layouts, and only the horizontal bits are kept.
    const int alignment = int(QStyle::visualAlignment(layoutDirection(), textAlignment_) & Qt::AlignHorizontal_Mask);
    image_.DrawEx(painter, 0, 0, margin_, spacing_, layout_, &current, images_, imageIndex_, alignment);
}

void TBtnControl::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The glyph painter's button size is kept equal to the widget size, so the image fills it.
    image_.ButtonSize = size();
}

TSpeedbarButton::TSpeedbarButton(TSpeedItem *item, QWidget *parent) : TRxSpeedButton(parent), item_(item) {
    SetStyle(bsNew);
    hide();
}

TSpeedbarButton::~TSpeedbarButton() = default;

bool TSpeedbarButton::Editing() const {
    // Both the item and its bar must be in customise mode.
    return item_->Editing() && item_->SpeedBar() && item_->SpeedBar()->GetEditing();
}

void TSpeedbarButton::PaintGlyph(QPainter &painter, const QRect &rect, TRxButtonState state, bool drawMark) {
    TSpeedBar *bar = item_->SpeedBar();
    // A button outside any bar draws as a plain speed button; in a bar, its image comes from the
    // bar's image row at the item's index.
    if (!bar) {
        TRxSpeedButton::PaintGlyph(painter, rect, state, drawMark);
        return;
    }
    const int alignment = int(QStyle::visualAlignment(layoutDirection(), Alignment()) & Qt::AlignHorizontal_Mask);
    GlyphPainter().DrawEx(painter, rect, Caption(), Layout(), Margin(), Spacing(), drawMark, bar->Images(),
                          item_->ImageIndex(), state, alignment);
}

void TSpeedbarButton::paintEvent(QPaintEvent *event) {
    // A hidden button draws nothing.
    if (isVisible())
        TRxSpeedButton::paintEvent(event);
}

QPoint TSpeedbarButton::ImageCorner(QPoint screenPos) const {
    // The pointer holds the image's bottom-right corner. Example: with a 24x24 image, a pointer at
    // (500,300) puts the image's top-left at (476,276).
    const QSize size = dragImage_ ? dragImage_->size() : this->size();
    return screenPos - QPoint(size.width(), size.height());
}

void TSpeedbarButton::DragPress() {
    if (!dragImage_) {
        // The cursor jumps to the button's bottom-right, so at the start of the drag the image
        // corner is exactly the button's top-left.
        QCursor::setPos(mapToGlobal(QPoint(width(), height())));
        dragImage_ = std::make_unique<TBtnControl>();
        dragImage_->AssignSpeedItem(item_);
    }
    raise();
}

void TSpeedbarButton::DragMove(QPoint screenPos) {
    TSpeedBar *bar = item_->SpeedBar();
    if (!dragImage_ || !bar)
        return;
    const QPoint corner = ImageCorner(screenPos);
    hide();
    // The button is hidden while dragged; the floating image shows only while its corner lies
    // inside the bar.
    if (bar->rect().contains(bar->mapFromGlobal(corner)))
        dragImage_->Activate(QRect(corner, dragImage_->size()));
    else
        dragImage_->ReleaseHandle();
}

// Dropped inside the bar the button snaps to the grid; dropped outside it leaves the bar.
void TSpeedbarButton::DragRelease(QPoint screenPos) {
    TSpeedBar *bar = item_->SpeedBar();
    if (!dragImage_ || !bar)
        return;
    const QPoint corner = bar->mapFromGlobal(ImageCorner(screenPos));
    // The image is destroyed before the drop is handled, so a second release or move does not
    // start the drop again.
    dragImage_.reset();
    if (bar->rect().contains(corner)) {
        if (bar->AcceptDropItem(item_, corner.x(), corner.y())) {
            bar->SendChanged(sbcItemMoved, item_);
            update();
        } else {
            bar->SendChanged(sbcItemsChanged, bar);
        }
    } else {
        // Dropped outside the bar, the item is hidden and the setup window is told that the bar's
        // items changed.
        lower();
        item_->SetVisible(false);
        bar->SendChanged(sbcItemsChanged, bar);
    }
}

void TSpeedbarButton::mousePressEvent(QMouseEvent *event) {
    // In customise mode, a left press starts a drag and other presses are ignored; normal click
    // behaviour runs only when not customising.
    if (Editing() && event->button() == Qt::LeftButton && isVisible())
        DragPress();
    else if (!Editing())
        TRxSpeedButton::mousePressEvent(event);
}

void TSpeedbarButton::mouseMoveEvent(QMouseEvent *event) {
    if (dragImage_)
        DragMove(event->globalPosition().toPoint());
    else if (!Editing())
        TRxSpeedButton::mouseMoveEvent(event);
}

void TSpeedbarButton::mouseReleaseEvent(QMouseEvent *event) {
    if (dragImage_)
        DragRelease(event->globalPosition().toPoint());
    else if (!Editing())
        TRxSpeedButton::mouseReleaseEvent(event);
}

void TSpeedBar::SendChanged(int code, QObject *object) {
    if (!editWindow_)
        return;
    TSpeedbarChangedEvent event(code, object);
    // The event is sent synchronously; without an open setup window nothing happens.
    QApplication::sendEvent(editWindow_, &event);
}

void TSpeedBar::SetEditing(QWidget *editWindow) {
    // A non-null window starts customise mode for every item; null ends it and calls the
    // OnCustomize callback.
    editWindow_ = editWindow;
    ForEachItem([editing = editWindow != nullptr](TSpeedItem *item, qintptr) { item->SetEditing(editing); }, 0);
    if (!editWindow)
        AfterCustomize();
}

void TSpeedBar::PosChanged() {
    if (OnPosChanged)
        OnPosChanged(this);
}

void TSpeedBar::AfterCustomize() {
    if (OnCustomize)
        OnCustomize(this);
}

void TSpeedBar::Customize(int helpContext) {
    ShowSpeedbarSetupWindow(this, helpContext);
}

bool TSpeedBar::AcceptDropItem(TSpeedItem *item, int x, int y) {
    // Items of other bars, or a null item, are refused.
    if (!item || item->SpeedBar() != this)
        return false;
    const QPoint snapped = SnapToGrid(QPoint(x, y));
    TSpeedbarButton *button = item->Button();
    button->SetBounds(snapped.x(), snapped.y(), button->width(), button->height());
    // The snapped place must still lie inside the bar; otherwise the button is moved there but
    // lowered and hidden.
    const bool accepted = rect().contains(snapped);
    if (accepted)
        button->raise();
    else
        button->lower();
    item->SetVisible(accepted);
    return accepted;
}

// The parent's client area cut along its two diagonals: 0 top, 1 bottom, 2 left, 3 right.
int TSpeedBar::GetFramePos(int x, int y, bool &apply) {
    QWidget *parent = parentWidget();
    const QPoint point = parent ? mapToParent(QPoint(x, y)) : QPoint(x, y);
    const double w = parent ? parent->width() : width();
    const double h = parent ? parent->height() : height();
    const double px = point.x();
    const double py = point.y();
    // The two diagonals of the parent split it into four triangles. Example: parent 400x200, point
    // (200,20): 20 <= 100 and 20 < 100 give 0, top; point (380,100): 100 <= 190 but not 100 < 10
    // gives 3, right.
    const bool aboveFalling = py <= (h / w) * px;
    const bool aboveRising = py < h * (1 - px / w);
    const int side = aboveFalling ? (aboveRising ? 0 : 3) : (aboveRising ? 2 : 1);
    // The callback may set `apply` to false to refuse docking at that side.
    if (OnApplyAlign)
        OnApplyAlign(this, kSideAligns[side], apply);
    return side;
}

QRect TSpeedBar::GetFrameRect(int x, int y) {
    bool apply = true;
    const int side = GetFramePos(x, y, apply);
    // When the side is refused, the frame last shown is kept.
    if (!apply)
        return dragFrame_;
    const TAlign target = kSideAligns[side];
    QWidget *parent = parentWidget();
    QRect area = parent->rect();
    for (QObject *object : parent->children()) {
        auto *sibling = qobject_cast<QWidget *>(object);
        if (!sibling || sibling == this || sibling->isWindow() || sibling->isHidden())
            continue;
        const TAlign align = SiblingAlign(sibling);
        if (align == alNone || align == alClient)
            continue;
        // Siblings docked at another side whose align compares lower than the target take space
        // first. Those at the same side count only when they lie further out than this bar.
        bool before = align < target;
        if (align == target) {
            switch (align) {
            case alTop:
                before = sibling->y() < this->y();
                break;
            case alBottom:
                before = sibling->geometry().bottom() > geometry().bottom();
                break;
            case alLeft:
                before = sibling->x() < this->x();
                break;
            default:
                before = sibling->geometry().right() > geometry().right();
                break;
            }
        }
        if (!before)
            continue;
        switch (align) {
        case alTop:
            area.setTop(area.top() + sibling->height());
            break;
        case alBottom:
            area.setBottom(area.bottom() - sibling->height());
            break;
        case alLeft:
            area.setLeft(area.left() + sibling->width());
            break;
        default:
            area.setRight(area.right() - sibling->width());
            break;
        }
    }
    dragFrameAlign_ = target;
    QRect frame(parent->mapToGlobal(area.topLeft()), area.size());
    const int thickness = Thickness();
    // The frame is one bar thick at the chosen side of the free area. Example for the bottom: free
    // area rows 0 to 199 and thickness 30 give rows 170 to 199.
    switch (target) {
    case alTop:
        frame.setHeight(thickness);
        break;
    case alBottom:
        frame.setTop(frame.bottom() + 1 - thickness);
        break;
    case alLeft:
        frame.setWidth(thickness);
        break;
    default:
        frame.setLeft(frame.right() + 1 - thickness);
        break;
    }
    return frame;
}

void TSpeedBar::ShowFrame(const QRect &screenRect) {
    if (!frameBand_)
        frameBand_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
    frameBand_->setGeometry(screenRect);
    frameBand_->show();
}

void TSpeedBar::StartDragFrame() {
    // The drag starts from the bar's current place and side.
    dragFrame_ = QRect(mapToGlobal(QPoint(0, 0)), size());
    dragFrameAlign_ = align_;
    ShowFrame(dragFrame_);
    setCursor(Qt::DragMoveCursor);
    dragging_ = true;
}

void TSpeedBar::DragFrame(int x, int y) {
    const QRect frame = GetFrameRect(x, y);
    // The band is only moved when the frame actually changes.
    if (frame == dragFrame_)
        return;
    setCursor(Qt::DragMoveCursor);
    dragFrame_ = frame;
    ShowFrame(dragFrame_);
}

// The bar docks at the side under the pointer, or at the last side accepted during the drag.
void TSpeedBar::StopDragFrame(int x, int y) {
    if (frameBand_)
        frameBand_->hide();
    unsetCursor();
    dragging_ = false;
    // Only a bar docked at a side can move to another side.
    if (!IsSideAlign(align_))
        return;
    bool apply = true;
    const int side = GetFramePos(x, y, apply);
    // If the side under the pointer is refused, the bar docks at `dragFrameAlign_`, the last side
    // accepted during the drag or the bar's own side.
    SetAlign(apply ? kSideAligns[side] : dragFrameAlign_);
    PosChanged();
}

bool TSpeedBar::CheckResize(Qt::KeyboardModifiers, int x, int y) {
    // Resizing needs customise mode and the resize option, and is never offered during a dock
    // drag. Modifier keys do not matter.
    if (!GetEditing() || !(options_ & sbAllowResize) || dragging_)
        return false;
    const int w = width();
    const int h = height();
    bool onEdge = false;
    switch (align_) {
    case alTop:
        // For a top bar the zone lies around its bottom edge: with height 30, y from 27 to 34.
        // Bottom and right bars use their top or left edge, from -3 to 4.
        onEdge = x >= 1 && x <= w && y > h - kResizeZone && y <= h + kResizeZone;
        break;
    case alBottom:
        onEdge = x >= 1 && x <= w && y >= -3 && y <= kResizeZone;
        break;
    case alLeft:
        onEdge = y >= 1 && y <= h && x > w - kResizeZone && x <= w + kResizeZone;
        break;
    case alRight:
        onEdge = y >= 1 && y <= h && x >= -3 && x <= kResizeZone;
        break;
    default:
        break;
    }
    if (onEdge)
        setCursor(align_ == alTop || align_ == alBottom ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    return onEdge;
}

void TSpeedBar::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (button != Qt::LeftButton || !parentWidget())
        return;
    // A press on the resize zone wins over starting a dock drag.
    if (CheckResize(shift, x, y)) {
        resizing_ = true;
        return;
    }
    // The press point is kept so that MouseMove can measure how far the pointer has moved.
    if ((options_ & sbAllowDrag) && IsSideAlign(align_)) {
        pressed_ = true;
        pressPoint_ = QPoint(x, y);
    }
}

// While resizing, the thickness is a whole number of rows (at least one) plus the margins.
void TSpeedBar::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) {
    // Without a press, a move only updates the resize cursor.
    if (!resizing_)
        CheckResize(shift, x, y);
    if (resizing_) {
        QWidget *parent = parentWidget();
        // Pointer positions outside the parent are ignored.
        if (!parent || !parent->rect().contains(mapToParent(QPoint(x, y))))
            return;
        const int w = std::max(1, btnWidth_);
        const int h = std::max(1, btnHeight_);
        int rows = 0;
        switch (align_) {
        case alTop:
            // Example for a top bar with `offsetY_` 2 and button height 24: y = 60 gives |60 - 4|
            // / 24 = 2 rows, so the height becomes 2 * 24 + 4 = 52. The height is capped at the
            // parent's height.
            rows = std::abs(y - 2 * offsetY_) / h;
            break;
        case alBottom:
            rows = std::abs(height() - 2 * offsetY_ - y) / h;
            break;
        case alLeft:
            rows = std::abs(x - 2 * offsetX_) / w;
            break;
        case alRight:
            rows = std::abs(width() - 2 * offsetX_ - x) / w;
            break;
        default:
            return;
        }
        rows = std::max(1, rows);
        if (align_ == alTop || align_ == alBottom) {
            setCursor(Qt::SizeVerCursor);
            resize(width(), std::min(btnHeight_ * rows + 2 * offsetY_, parent->height()));
        } else {
            setCursor(Qt::SizeHorCursor);
            resize(std::min(btnWidth_ * rows + 2 * offsetX_, parent->width()), height());
        }
        // After resizing, the bar docks again so its siblings are laid out around the new size.
        DockInParent();
        return;
    }
    if (!pressed_ || !(buttons & Qt::LeftButton) || !(options_ & sbAllowDrag))
        return;
    if (!dragging_) {
        // A move of more than `kDragThreshold` pixels on either axis turns the press into a dock
        // drag; smaller moves do nothing.
        if (std::abs(x - pressPoint_.x()) > kDragThreshold || std::abs(y - pressPoint_.y()) > kDragThreshold)
            StartDragFrame();
    } else {
        DragFrame(x, y);
    }
}

void TSpeedBar::MouseUp(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton)
        return;
    // Ending a dock drag redocks the bar; all press state is then cleared.
    if (dragging_)
        StopDragFrame(x, y);
    if (resizing_) {
        resizing_ = false;
        unsetCursor();
    }
    pressed_ = false;
}

void TSpeedBar::mousePressEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), point.x(), point.y());
}

void TSpeedBar::mouseMoveEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    MouseMove(event->buttons(), event->modifiers(), point.x(), point.y());
}

void TSpeedBar::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    MouseUp(event->button(), point.x(), point.y());
}

TSpeedBar *FindSpeedBar(QPoint screenPoint) {
    // Walks up from the widget under the screen point to its nearest speed bar ancestor; nullptr
    // if there is none.
    for (QWidget *widget = QApplication::widgetAt(screenPoint); widget; widget = widget->parentWidget())
        if (auto *bar = qobject_cast<TSpeedBar *>(widget))
            return bar;
    return nullptr;
}
