#pragma once

#include "controls/Zeltcspinedit.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "support/WaitUntil.h"

// What a field tells its window from Start() on: the focus events that reach its own filters (the handlers a page
// hangs on its leaving, the page's event filter), and the signals its leaving emits (a spin edit's Change and Typed,
// editingFinished, a line edit's textChanged). Installed after the window's filters, it sees an event before them.
class FieldLeavingProbe : public QObject {
public:
    explicit FieldLeavingProbe(QWidget *field) {
        field->installEventFilter(this);
        if (auto *spin = qobject_cast<TZeltCSpinEdit *>(field)) {
            connect(spin, &TZeltCSpinEdit::Change, this, [this] { Tell("Change"); });
            connect(spin, &TZeltCSpinEdit::Typed, this, [this] { Tell("Typed"); });
            connect(spin, &QAbstractSpinBox::editingFinished, this, [this] { Tell("editingFinished"); });
        } else if (auto *edit = qobject_cast<QLineEdit *>(field)) {
            connect(edit, &QLineEdit::textChanged, this, [this] { Tell("textChanged"); });
            connect(edit, &QLineEdit::editingFinished, this, [this] { Tell("editingFinished"); });
        }
    }
    void Start() {
        told.clear();
        counting_ = true;
    }
    QStringList told;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::FocusIn)
            Tell("FocusIn");
        else if (event->type() == QEvent::FocusOut)
            Tell("FocusOut");
        return false;
    }

private:
    void Tell(const char *what) {
        if (counting_)
            told << QLatin1String(what);
    }
    bool counting_ = false;
};

// The field focused in its active window and keys typed into it, not yet left: true when its text changed (a
// field's own handler may have shaped what was typed already, as an impedance edit brings it into its range).
inline bool TypeWithoutLeaving(QWidget *window, QWidget *field, const QString &keys) {
    if (!field->isEnabled() || !field->isVisible())
        return false;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    field->setFocus(Qt::TabFocusReason);
    if (!WaitUntil([field] { return field->hasFocus(); }))
        return false;
    auto *spin = qobject_cast<TZeltCSpinEdit *>(field);
    auto *edit = spin ? nullptr : qobject_cast<QLineEdit *>(field);
    const auto text = [&] { return spin ? spin->text() : edit ? edit->text() : QString(); };
    const QString before = text();
    QTest::keyClicks(field, keys);
    // What an earlier row left may be what was typed: one more key makes it another text.
    if (text() == before)
        QTest::keyClick(field, Qt::Key_2);
    return (spin || edit) && field->hasFocus() && text() != before;
}
