#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

// The timer of a run's timed steps (a master's generator and meter steps, the mailbox's poll), in place of a
// QTimer: its interval is run time (RunTime.h). While the user is asked its step waits, looking again every
// QuestionLookMs; a question that stood since it was set moves the step on by as long, so that after the answer
// the step comes once what was left of its interval has passed, one at a time, never at once for the steps the
// question held. Repeating, the next step is due one interval after the step.
class TRunTimer : public QObject {
    Q_OBJECT

public:
    explicit TRunTimer(QObject *parent = nullptr);

    // As QTimer's: a running timer starts again, its step due that long of run time from now.
    void setInterval(int ms);
    int interval() const { return interval_; }
    void start();
    void start(int ms);
    void stop();
    bool isActive() const { return look_.isActive(); }

signals:
    // The step is due, and no question stands.
    void timeout();

private:
    void Look();

    // Fires when the step may be due; its own interval is real time.
    QTimer look_;
    int interval_ = 0;
    uint32_t due_ = 0; // run ticks
};
