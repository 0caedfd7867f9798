#include "platform/ModalQuestion.h"

#include <QApplication>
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
        if (next.Context)
            next.Action();
    }
    running = false;
    if (waiting.empty() && QCoreApplication::instance())
        QuestionLook().stop();
}

} // namespace

bool ModalQuestionOpen() {
    if (heldQuestions > 0)
        return true;
    // Every dialog Qt runs modally (exec, or a window made application modal) is on its modal stack,
    // whichever caller opened it.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

TModalQuestion::TModalQuestion() {
    ++heldQuestions;
}

TModalQuestion::~TModalQuestion() {
    --heldQuestions;
}

void AfterQuestions(QObject *context, std::function<void()> action) {
    std::deque<TWaitingAction> &waiting = WaitingActions();
    if (waiting.empty() && !ModalQuestionOpen()) {
        action();
        return;
    }
    waiting.push_back({context, std::move(action)});
    if (QCoreApplication::instance() && !QuestionLook().isActive())
        QuestionLook().start();
}

bool AnswerAwaited() {
    return ModalQuestionOpen() || !WaitingActions().empty();
}
