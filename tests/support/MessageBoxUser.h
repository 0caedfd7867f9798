#pragma once

#include "platform/MessageService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>

// A user at the program's real message boxes while this object lives: each box that opens is answered
// with OK, pressed with the mouse, and its text kept.
class MessageBoxUser : public QObject {
public:
    MessageBoxUser() {
        SetMessageBoxHandler({});
        poll_.setInterval(10);
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == last_)
                return;
            last_ = box;
            texts << box->text();
            if (!screenshot.isEmpty() && QTest::qWaitForWindowExposed(box)) {
                QCoreApplication::processEvents();
                ScreenPicture(screenshot + u'_' + QString::number(texts.size()));
            }
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        poll_.start();
    }
    QStringList texts;
    QString screenshot; // when given, the screen is kept while each box shows, named with the box's number

private:
    // The whole screen with the box over its window, where the platform can show it (under Xvfb).
    static void ScreenPicture(const QString &name) {
        const QString folder = qEnvironmentVariable("R9_SCREENSHOTS");
        if (QScreen *screen = QGuiApplication::primaryScreen(); screen && !folder.isEmpty())
            screen->grabWindow(0).save(folder + u'/' + name + QStringLiteral(".png"));
    }

    QTimer poll_;
    QPointer<QMessageBox> last_;
};
