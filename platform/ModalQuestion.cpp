#include "platform/ModalQuestion.h"

#include "platform/EventTime.h"
#include "platform/RunTime.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <utility>

namespace {

// Main thread only, as every question is.
int heldQuestions = 0;

struct TWaitingAction {
    QPointer<QObject> Context;
    std::function<void()> Action;
    TDateTime Came;
};

std::deque<TWaitingAction> &WaitingActions() {
    static std::deque<TWaitingAction> waiting;
    return waiting;
}

void RunWaitingActions();

QTimer &QuestionLook() {
    static QPointer<QTimer> look;
    if (!look) {
        look = new QTimer(QCoreApplication::instance());
        look->setInterval(QuestionLookMs);
        QObject::connect(look, &QTimer::timeout, RunWaitingActions);
    }
    return *look;
}

void RunWaitingActions() {
    static bool running = false;
    if (running)
        return;
    running = true;
    std::deque<TWaitingAction> &waiting = WaitingActions();
    // An action may ask the user itself: the ones after it wait for that question too.
    while (!waiting.empty() && !ModalQuestionOpen()) {
        TWaitingAction next = std::move(waiting.front());
        waiting.pop_front();
        if (next.Context) {
            const TEventCame came(next.Came);
            next.Action();
        }
    }
    running = false;
    if (waiting.empty() && QCoreApplication::instance())
        QuestionLook().stop();
}

// A modal window changes Qt's modal stack as it is shown, hidden or closed, and the windows it blocks or frees are
// told at once: each such event is a moment to look whether the user is asked.
class QuestionWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Close:
        case QEvent::WindowBlocked:
        case QEvent::WindowUnblocked:
            ModalQuestionOpen();
            break;
        default:
            break;
        }
        return false;
    }
};

bool AskedNow() {
    if (heldQuestions > 0)
        return true;
    // Every dialog Qt runs modally (exec, or a window made application modal) is on its modal stack,
    // whichever caller opened it.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

} // namespace

void WatchQuestions() {
    static QPointer<QuestionWatch> watch;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || watch)
        return;
    watch = new QuestionWatch(app);
    app->installEventFilter(watch);
    SetUserAskedLook(&ModalQuestionOpen);
}

bool ModalQuestionOpen() {
    WatchQuestions();
    const bool asked = AskedNow();
    NoteUserAsked(asked);
    return asked;
}

TModalQuestion::TModalQuestion() {
    ++heldQuestions;
    ModalQuestionOpen();
}

TModalQuestion::~TModalQuestion() {
    --heldQuestions;
    ModalQuestionOpen();
}

void AfterQuestions(QObject *context, std::function<void()> action) {
    std::deque<TWaitingAction> &waiting = WaitingActions();
    if (waiting.empty() && !ModalQuestionOpen()) {
        action();
        return;
    }
    waiting.push_back({context, std::move(action), Now()});
    if (QCoreApplication::instance() && !QuestionLook().isActive())
        QuestionLook().start();
}

bool AnswerAwaited() {
    return ModalQuestionOpen() || !WaitingActions().empty();
}
