#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>

// Counts the events the application delivers, and the paints of one window's widgets among them (none
// when no window is named).
class TEventCount : public QObject {
public:
    explicit TEventCount(QWidget *window = nullptr) : window_(window) { qApp->installEventFilter(this); }
    ~TEventCount() override { qApp->removeEventFilter(this); }
    int Events = 0;
    int Paints = 0;

    // What the event loop does once a command returns (laying windows out, painting them, deleting what
    // was let go) is part of what the user waits for: the events are served until a pass finds none left,
    // or a minute has passed. Whether the window painted meanwhile.
    bool Settle() {
        const int paints = Paints;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const int events = Events;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (Events == events || std::chrono::steady_clock::now() > deadline)
                return Paints > paints;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        ++Events;
        if (window_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_)
            ++Paints;
        return false;
    }

private:
    QWidget *window_;
};
