#pragma once

#include "platform/MessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

// While it lives, the program's messages are kept in `messages` and answered OK, and the file dialogs' question
// whether to overwrite a file is kept in `questions` and answered Yes.
class DialogMessages {
public:
    DialogMessages() {
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages << request.text;
            return IdOk;
        });
        overwrite_.setInterval(10);
        QObject::connect(&overwrite_, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                    questions << box->text();
                    yes->click();
                }
        });
        overwrite_.start();
    }
    ~DialogMessages() { SetMessageBoxHandler({}); }
    DialogMessages(const DialogMessages &) = delete;
    DialogMessages &operator=(const DialogMessages &) = delete;

    QStringList messages;
    QStringList questions;

private:
    QTimer overwrite_;
};
