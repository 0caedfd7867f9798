#pragma once

#include "support/WaitUntil.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <functional>

// A user at the program's real file dialogs while this object lives: each of the next dialogs that open
// is seen by `look` (when given), gets the next of `names` typed into its name field and its Open or
// Save button pressed once it offers that button for the name; a dialog that never offers it is
// cancelled, and so is a dialog beyond the names.
class FileDialogUser : public QObject {
public:
    explicit FileDialogUser(QStringList names, std::function<void(QFileDialog &)> look = {})
        : names_(std::move(names)), look_(std::move(look)) {
        poll_.setInterval(10);
        connect(&poll_, &QTimer::timeout, this, &FileDialogUser::Answer);
        poll_.start();
    }

    int seen = 0;    // dialogs that opened
    int offered = 0; // of them, those that offered Open or Save for the typed name

private:
    void Answer() {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == last_)
            return;
        last_ = dialog;
        ++seen;
        if (names_.isEmpty()) {
            dialog->reject();
            return;
        }
        if (look_)
            look_(*dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(names_.takeFirst());
        QPushButton *accept = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                                  ->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                           : QDialogButtonBox::Save);
        if (accept && WaitUntil([accept] { return accept->isEnabled(); })) {
            ++offered;
            accept->click();
        } else {
            dialog->reject();
        }
    }

    QStringList names_;
    std::function<void(QFileDialog &)> look_;
    QTimer poll_;
    QPointer<QFileDialog> last_;
};

// The texts of one column of the dialog's file list by file name, once the shown folder has `rows` rows
// and every row has one (the file system model fills its details in a thread of its own).
inline QMap<QString, QString> FileListColumn(QFileDialog &dialog, int column, int rows) {
    QMap<QString, QString> texts;
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return texts;
    const auto read = [&] {
        texts.clear();
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QString text = model->index(row, column, view->rootIndex()).data().toString();
            if (text.isEmpty())
                return false;
            texts.insert(model->index(row, 0, view->rootIndex()).data().toString(), text);
        }
        return texts.size() >= rows;
    };
    WaitUntil(read);
    return texts;
}
