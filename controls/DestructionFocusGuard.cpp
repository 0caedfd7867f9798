#include "controls/DestructionFocusGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMetaObject>
#include <QPointer>

namespace {

// What a widget was when the focus last came to it or into it: its class (the most derived one seen) and whether
// its destruction has been told (QObject::destroyed, which a widget tells before it ends its children). A widget
// under destruction answers its metaObject() with the class whose destructor runs, a base of the one it was.
struct TSeenWidget {
    QPointer<QObject> Object; // empty once the widget is gone: a later one at its address is another
    const QMetaObject *Class = nullptr;
    bool Going = false;
};

class TDestructionFocusGuard : public QObject {
public:
    explicit TDestructionFocusGuard(QObject *application) : QObject(application) {}

    // The widget's destruction began while its class is still whole.
    void MarkGoing(QObject *widget) {
        TSeenWidget &seen = seen_[widget];
        if (seen.Object.data() != widget) {
            seen = {widget, widget->metaObject(), false};
            connect(widget, &QObject::destroyed, this, &TDestructionFocusGuard::Going);
        }
        seen.Going = true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::FocusAboutToChange) ||
            !watched->isWidgetType())
            return false;
        if (!Whole(watched))
            return true;
        if (type == QEvent::FocusIn)
            Remember(watched);
        return false;
    }

private:
    // The widget and every widget around it are whole, as far as the focus they had tells.
    bool Whole(const QObject *widget) const {
        for (const QObject *o = widget; o; o = o->parent()) {
            const auto it = seen_.constFind(o);
            if (it == seen_.constEnd() || it->Object.data() != o)
                continue;
            const QMetaObject *now = o->metaObject();
            if (it->Going || (now != it->Class && it->Class->inherits(now)))
                return false;
        }
        return true;
    }

    void Remember(QObject *widget) {
        for (QObject *o = widget; o; o = o->parent()) {
            const QMetaObject *now = o->metaObject();
            TSeenWidget &seen = seen_[o];
            if (seen.Object.data() != o) {
                seen = {o, now, false};
                connect(o, &QObject::destroyed, this, &TDestructionFocusGuard::Going);
            } else if (now->inherits(seen.Class)) {
                seen.Class = now;
            }
        }
    }

    // Told while the widget ends: it is going from now on, and forgotten once it is gone.
    void Going(QObject *gone) {
        const auto it = seen_.find(gone);
        if (it == seen_.end())
            return;
        it->Going = true;
        QMetaObject::invokeMethod(
            this,
            [this, gone] {
                const auto left = seen_.find(gone);
                if (left != seen_.end() && left->Object.isNull())
                    seen_.erase(left);
            },
            Qt::QueuedConnection);
    }

    QHash<const QObject *, TSeenWidget> seen_;
};

QPointer<TDestructionFocusGuard> &InstalledGuard() {
    static QPointer<TDestructionFocusGuard> guard;
    return guard;
}

} // namespace

void InstallDestructionFocusGuard() {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || InstalledGuard())
        return;
    InstalledGuard() = new TDestructionFocusGuard(application);
    application->installEventFilter(InstalledGuard());
}

// From the application's start in every program that holds the guard, whichever window's field the focus reaches
// first: a dialog whose own handlers watch its field (the protocol's folder) installs nothing itself.
Q_COREAPP_STARTUP_FUNCTION(InstallDestructionFocusGuard)

void DestructionBegins(QObject *window) {
    InstallDestructionFocusGuard();
    if (window && InstalledGuard())
        InstalledGuard()->MarkGoing(window);
}
