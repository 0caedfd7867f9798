/*
 * Draws a tool button whose summary is cut with an ellipsis to the width it actually got, while
 * text() keeps the whole summary. The tooltip shows the whole text only when it is cut.
 */
#include "shell/SummaryButton.h"

#include <QHelpEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

TSummaryButton::TSummaryButton(QWidget *parent) : QToolButton(parent) {}

QSize TSummaryButton::sizeHint() const {
    const QSize whole = QToolButton::sizeHint();
    // The width hint is capped at maximumWidth, so the layout never asks for more room than the
    // bar allows.
    return {std::min(whole.width(), maximumWidth()), whole.height()};
}

QString TSummaryButton::ShownText() const {
    // Example: a full hint of 300 at a width of 240 lacks 60, so the text is elided to its own
    // width minus 60.
    const int lacking = QToolButton::sizeHint().width() - width();
    if (lacking <= 0)
        return text();
    const QFontMetrics metrics = fontMetrics();
    return metrics.elidedText(text(), Qt::ElideRight,
                              std::max(0, metrics.size(Qt::TextShowMnemonic, text()).width() - lacking));
}

QString TSummaryButton::HintText() const {
    return ShownText() == text() ? toolTip() : text();
}

bool TSummaryButton::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), HintText(), this);
        return true;
    }
    return QToolButton::event(event);
}

void TSummaryButton::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = ShownText();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
