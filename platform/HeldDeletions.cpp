#include "platform/HeldDeletions.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <utility>
#include <vector>

namespace {

// Main thread only, as every hold is.
int depth = 0;
std::vector<QPointer<QObject>> held;

// Carries the deletions a hold let go back to Qt. A second deleteLater of an object whose first one was held
// is dropped by Qt, so the held objects go with this fresh one instead: posted where the hold ended, it is
// deleted exactly when Qt would have deleted them from there, once control is back below the handler.
class HeldDeletionCarrier : public QObject {
public:
    explicit HeldDeletionCarrier(std::vector<QPointer<QObject>> objects) : objects_(std::move(objects)) {}
    ~HeldDeletionCarrier() override {
        // Reached inside another hold (a wait of the handler below), they are held again.
        if (depth > 0) {
            held.insert(held.end(), objects_.begin(), objects_.end());
            return;
        }
        for (const QPointer<QObject> &object : objects_)
            delete object.data();
    }
    HeldDeletionCarrier(const HeldDeletionCarrier &) = delete;
    HeldDeletionCarrier &operator=(const HeldDeletionCarrier &) = delete;

private:
    std::vector<QPointer<QObject>> objects_;
};

class DeletionFilter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::DeferredDelete || dynamic_cast<HeldDeletionCarrier *>(watched))
            return false;
        held.emplace_back(watched);
        return true;
    }
};

// One filter for the program's life: the pumps of a wait run often, and a hold makes no object of its own.
DeletionFilter &Filter() {
    static DeletionFilter filter;
    return filter;
}

// The application the filter is installed on while a hold lives; none between holds.
QCoreApplication *holdingApp = nullptr;

} // namespace

HeldDeletions::HeldDeletions() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !InMainThread())
        return;
    if (depth++ == 0) {
        holdingApp = app;
        app->installEventFilter(&Filter());
    }
}

HeldDeletions::~HeldDeletions() {
    if (!holdingApp || !InMainThread() || --depth != 0)
        return;
    if (QCoreApplication::instance() == std::exchange(holdingApp, nullptr))
        QCoreApplication::instance()->removeEventFilter(&Filter());
    if (!held.empty())
        (new HeldDeletionCarrier(std::exchange(held, {})))->deleteLater();
}

void ProcessEventsHoldingDeletions(QEventLoop::ProcessEventsFlags flags) {
    if (!InMainThread())
        return;
    const HeldDeletions holding;
    QCoreApplication::processEvents(flags);
}
