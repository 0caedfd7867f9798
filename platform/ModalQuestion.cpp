#include "platform/ModalQuestion.h"

#include <QApplication>

namespace {

// Main thread only, as every question is.
int heldQuestions = 0;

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
