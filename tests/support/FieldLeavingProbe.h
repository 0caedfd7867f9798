#pragma once

#include "controls/Zeltcspinedit.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "support/WaitUntil.h"

#include <memory>
#include <utility>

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

// The roads by which a window or a page ends.
enum class TeardownRoad {
    WindowDeleted,     // the window deleted, on its own on the screen
    PageDeleted,       // the page deleted while its window stays
    MainWindowDeleted, // the program's main window deleted with the window in its area
    ClosedThenDeleted, // the window closed, then deleted
};
inline const std::pair<TeardownRoad, const char *> TeardownRoads[] = {
    {TeardownRoad::WindowDeleted, "window deleted"},
    {TeardownRoad::PageDeleted, "page deleted"},
    {TeardownRoad::MainWindowDeleted, "main window deleted"},
    {TeardownRoad::ClosedThenDeleted, "closed, then deleted"},
};

// The window shown as the road needs it: on its own, or in the area of a main window (returned), which then owns it.
inline std::unique_ptr<QMainWindow> ShowForRoad(QWidget *window, TeardownRoad road) {
    if (road != TeardownRoad::MainWindowDeleted) {
        window->resize(1200, 820);
        window->show();
        return nullptr;
    }
    auto main = std::make_unique<QMainWindow>();
    auto *area = new QMdiArea;
    main->setCentralWidget(area);
    main->resize(1400, 1000);
    QMdiSubWindow *sub = area->addSubWindow(window);
    main->show();
    sub->show();
    return main;
}
