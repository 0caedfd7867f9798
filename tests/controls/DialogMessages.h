#pragma once

#include "platform/MessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

// While it lives, the program's messages are kept in `messages` and answered OK, and Qt's own question whether
// to overwrite a file is answered Yes.
class DialogMessages {
public:
    DialogMessages() {
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages << request.text;
            return IdOk;
        });
        overwrite_.setInterval(10);
        QObject::connect(&overwrite_, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
        });
        overwrite_.start();
    }
    ~DialogMessages() { SetMessageBoxHandler({}); }
    DialogMessages(const DialogMessages &) = delete;
    DialogMessages &operator=(const DialogMessages &) = delete;

    QStringList messages;

private:
    QTimer overwrite_;
};
