#pragma once

#include "controls/Zeltcspinedit.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "support/WaitUntil.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

// What a field tells its window from Start() on: the focus events that reach its own filters (the handlers a page
// hangs on its leaving, the page's event filter), and the signals its leaving emits (a spin edit's Change and Typed,
// a spin box's valueChanged, editingFinished, a line edit's or a text box's textChanged). Installed after the
// window's filters, it sees an event before them.
class FieldLeavingProbe : public QObject {
public:
    explicit FieldLeavingProbe(QWidget *field) {
        field->installEventFilter(this);
        if (auto *spin = qobject_cast<TZeltCSpinEdit *>(field)) {
            connect(spin, &TZeltCSpinEdit::Change, this, [this] { Tell("Change"); });
            connect(spin, &TZeltCSpinEdit::Typed, this, [this] { Tell("Typed"); });
        } else if (auto *box = qobject_cast<QSpinBox *>(field)) {
            connect(box, &QSpinBox::valueChanged, this, [this] { Tell("valueChanged"); });
        }
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(field)) {
            connect(spin, &QAbstractSpinBox::editingFinished, this, [this] { Tell("editingFinished"); });
        } else if (auto *edit = qobject_cast<QLineEdit *>(field)) {
            connect(edit, &QLineEdit::textChanged, this, [this] { Tell("textChanged"); });
            connect(edit, &QLineEdit::editingFinished, this, [this] { Tell("editingFinished"); });
        } else if (auto *text = qobject_cast<QPlainTextEdit *>(field)) {
            connect(text, &QPlainTextEdit::textChanged, this, [this] { Tell("textChanged"); });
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
    auto *spin = qobject_cast<QAbstractSpinBox *>(field);
    auto *edit = qobject_cast<QLineEdit *>(field);
    auto *box = qobject_cast<QPlainTextEdit *>(field);
    const auto text = [&] { return spin ? spin->text() : edit ? edit->text() : box ? box->toPlainText() : QString(); };
    const QString before = text();
    QTest::keyClicks(field, keys);
    // What an earlier row left may be what was typed: one more key makes it another text.
    if (text() == before)
        QTest::keyClick(field, Qt::Key_2);
    return (spin || edit || box) && field->hasFocus() && text() != before;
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

// How a row's window ends: deleted, what owns it deleted with it, closed; and, where it has pages of its own, the
// page that holds the field deleted (empty where it has none).
struct TWindowEnds {
    std::function<void()> DeleteWindow;
    std::function<void()> DeleteOwner;
    std::function<void()> Close;
    std::function<void()> DeletePage;
};

// The window ended by the road: what the field was told from the moment the destruction began. The close road closes
// the window first, whole while it hides: what the close told the field is in `closeTold`, and then it is deleted.
// False where the road does not apply (a window without pages of its own).
inline bool EndByRoad(TeardownRoad road, const TWindowEnds &ends, FieldLeavingProbe &probe, QStringList &told,
                      QStringList *closeTold = nullptr) {
    probe.Start();
    switch (road) {
    case TeardownRoad::WindowDeleted:
        ends.DeleteWindow();
        break;
    case TeardownRoad::PageDeleted:
        if (!ends.DeletePage)
            return false;
        ends.DeletePage();
        told = probe.told;
        ends.DeleteWindow();
        return true;
    case TeardownRoad::MainWindowDeleted:
        ends.DeleteOwner();
        break;
    case TeardownRoad::ClosedThenDeleted:
        ends.Close();
        if (closeTold)
            *closeTold = probe.told;
        probe.Start();
        ends.DeleteWindow();
        break;
    }
    told = probe.told;
    return true;
}

// A row's verdict, empty where it holds: nothing was told the field once the destruction began, and on the close
// road its close (the window whole while it hides) took what the field held.
inline std::string RoadVerdict(TeardownRoad road, const QStringList &told, const QStringList &closeTold) {
    std::string verdict;
    if (!told.isEmpty())
        verdict = "told once its destruction began: " + told.join(u' ').toStdString();
    if (road == TeardownRoad::ClosedThenDeleted && !closeTold.contains(QStringLiteral("FocusOut")))
        verdict += (verdict.empty() ? "" : "; ") + std::string("the close did not take the text: ") +
                   closeTold.join(u' ').toStdString();
    return verdict;
}

// The ends of a window the test holds, shown by ShowForRoad (`main`, where the road gave it one, owns it then).
template <class Window>
TWindowEnds EndsOf(std::unique_ptr<Window> &window, std::unique_ptr<QMainWindow> &main,
                   std::function<void()> deletePage = {}) {
    return {[&window] { window.reset(); },
            [&window, &main] {
                (void)window.release();
                main.reset();
            },
            [&window] { window->close(); }, std::move(deletePage)};
}
