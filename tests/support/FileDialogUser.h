#pragma once

#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>

// A user at the program's real file dialogs while this object lives: each of the next dialogs that open
// is seen by `look` (when given), gets the file type of the next of `types` chosen (the first type whose
// text holds it, stepped to with the arrow keys on the type box; none given or an empty one keeps the
// type offered), the next of `names` typed into its name field and its Open or Save button pressed once
// it offers that button for the name (a screenshot is kept then, as SaveScreenshot keeps them). A dialog
// that never offers it, or does not offer the type, is cancelled, and so is a dialog beyond the names.
class FileDialogUser : public QObject {
public:
    explicit FileDialogUser(QStringList names, std::function<void(QFileDialog &)> look = {}, QStringList types = {})
        : names_(std::move(names)), types_(std::move(types)), look_(std::move(look)) {
        poll_.setInterval(10);
        connect(&poll_, &QTimer::timeout, this, &FileDialogUser::Answer);
        poll_.start();
    }

    int seen = 0;        // dialogs that opened
    int offered = 0;     // of them, those that offered Open or Save for the typed name
    QStringList typeBox; // the types the last dialog offered, in their order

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
        if (!ChooseType(*dialog, types_.isEmpty() ? QString() : types_.takeFirst())) {
            names_.removeFirst();
            dialog->reject();
            return;
        }
        const QString name = names_.takeFirst();
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
        const auto *box = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        SaveScreenshot(*dialog, QStringLiteral("file_dialog_") + QFileInfo(name).fileName() + QLatin1Char('_') +
                                    QString::number(box ? box->currentIndex() : 0));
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

    bool ChooseType(QFileDialog &dialog, const QString &type) {
        auto *box = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        typeBox.clear();
        for (int i = 0; box && i < box->count(); ++i)
            typeBox << box->itemText(i);
        if (type.isEmpty())
            return true;
        const auto wanted = std::find_if(typeBox.cbegin(), typeBox.cend(),
                                         [&type](const QString &text) { return text.contains(type); });
        if (wanted == typeBox.cend())
            return false;
        const int index = int(wanted - typeBox.cbegin());
        box->setFocus();
        for (int step = 0; step < typeBox.size() && box->currentIndex() != index; ++step)
            QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        return box->currentIndex() == index;
    }

    QStringList names_;
    QStringList types_;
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
