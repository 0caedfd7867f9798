/*
 * Shows the navigator's errors and notes through ShowMessage, and beeps only when a widget
 * application is running.
 */
#include "navigator/NavMessages.h"

#include "platform/MessageService.h"

#include <QApplication>

void NavError(const QString &text) {
    ShowMessage({text, "Ошибка!", MsgIcon::Error, MsgButtons::Ok});
}

void NavNote(const QString &text) {
    ShowMessage({text, QString(), MsgIcon::None, MsgButtons::Ok});
}

void NavBeep() {
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}
