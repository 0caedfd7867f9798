#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

// A user at the next modal dialogs of type Dialog while this object lives: each one that opens is handed to
// `act`, once, which ends it as a user would (or leaves it open, and the test's own deadline ends the test).
template <typename Dialog> class ModalUser {
public:
    explicit ModalUser(std::function<void(Dialog &)> act) : act_(std::move(act)) {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog == last_)
                return;
            last_ = dialog;
            ++seen;
            act_(*dialog);
        });
        poll_.start();
    }

    int seen = 0; // dialogs that opened

private:
    std::function<void(Dialog &)> act_;
    QTimer poll_;
    const QWidget *last_ = nullptr;
};

// The dialog's button of the role clicked, as a user clicks it; a dialog without one is told and rejected, so
// that no test waits on it.
template <typename Dialog> void ClickButtonOfRole(Dialog &dialog, QDialogButtonBox::ButtonRole role) {
    for (auto *box : dialog.template findChildren<QDialogButtonBox *>())
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == role) {
                button->click();
                return;
            }
    ADD_FAILURE() << "no button of role " << role;
    dialog.reject();
}
