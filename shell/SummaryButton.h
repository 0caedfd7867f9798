#pragma once

#include <QToolButton>

// The generator's and the meter's summary buttons of the control bar. A summary wider than the button's
// most width (what the bar leaves it) ends in "…" and shows whole in its hint; its text stays whole, as the
// printouts read it.
class TSummaryButton : public QToolButton {
public:
    explicit TSummaryButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // The text as drawn: the summary, cut to the button's width where it needs more.
    QString ShownText() const;
    // The text of the hint: the whole summary when it is cut, else the button's own hint.
    QString HintText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
