#include "platform/RunTimer.h"

#include "platform/ModalQuestion.h"
#include "platform/RunTime.h"

#include <algorithm>

TRunTimer::TRunTimer(QObject *parent) : QObject(parent), look_(this) {
    look_.setSingleShot(true);
    connect(&look_, &QTimer::timeout, this, &TRunTimer::Look);
}

void TRunTimer::setInterval(int ms) {
    interval_ = std::max(ms, 0);
    if (isActive())
        start();
}

void TRunTimer::start() {
    due_ = RunTicks() + uint32_t(interval_);
    look_.start(interval_);
}

void TRunTimer::start(int ms) {
    interval_ = std::max(ms, 0);
    start();
}

void TRunTimer::stop() {
    look_.stop();
}

void TRunTimer::Look() {
    if (ModalQuestionOpen()) {
        look_.start(QuestionLookMs);
        return;
    }
    // Signed, so that a look a little late is due at once, across the wrap of the tick count too.
    const int32_t left = int32_t(due_ - RunTicks());
    if (left > 0) {
        look_.start(left);
        return;
    }
    start();
    emit timeout();
}
