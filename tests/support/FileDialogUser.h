#pragma once

#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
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

// How a user ends a file dialog: the name typed and the Open or Save button clicked with the mouse, the name
// typed and Enter pressed in the name field, or the name's file double-clicked in the dialog's file list.
enum class DialogEnd { Button, Enter, DoubleClick };

// A file dialog's screenshot while `name` is entered, as SaveScreenshot keeps them.
inline void FileDialogScreenshot(QFileDialog &dialog, const QString &name) {
    const auto *box = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    SaveScreenshot(dialog, QStringLiteral("file_dialog_") + QFileInfo(name).fileName() + QLatin1Char('_') +
                               QString::number(box ? box->currentIndex() : 0));
}

// `name` typed in the dialog's name field and the dialog ended with Enter there or with its Open or Save
// button, once the button is enabled; false when it never is. The field has the keyboard, as a user's typing
// leaves it: Qt writes the names of the rows its completion selects into a field without it.
inline bool TypeAndEndFileDialog(QFileDialog &dialog, const QString &name, DialogEnd end) {
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QPushButton *accept =
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(dialog.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save);
    field->setFocus();
    if (!WaitUntil([field] { return field->hasFocus(); }))
        return false;
    field->setText(name);
    FileDialogScreenshot(dialog, name);
    if (!accept || !WaitUntil([accept] { return accept->isEnabled(); }))
        return false;
    if (end == DialogEnd::Enter)
        QTest::keyClick(field, Qt::Key_Return);
    else
        QTest::mouseClick(accept, Qt::LeftButton);
    return true;
}

// The file list shown (the list or the details), its row of `name` double-clicked once the folder's files
// are read and the row is scrolled into sight, as a user sees it; false when the row never shows. The view lays
// out a scroll later, and rows read meanwhile move the row: a click at a place taken before lands elsewhere, or
// below the list.
inline bool DoubleClickFileDialogRow(QFileDialog &dialog, const QString &name) {
    QAbstractItemView *shown = nullptr;
    QPoint at;
    const auto inSight = [&] {
        for (auto *view : dialog.findChildren<QAbstractItemView *>())
            if (view->isVisible() &&
                (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView")))
                for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
                    if (const QModelIndex index = view->model()->index(i, 0, view->rootIndex());
                        index.data().toString() == name) {
                        shown = view;
                        // Asked to keep the row in sight, the list counts a row below its last one whole as shown,
                        // and leaves it out of sight: it is brought to the middle, as the user's wheel brings it.
                        view->scrollTo(index, QAbstractItemView::PositionAtCenter);
                        // A row wider than the list (a long name) shows in part: its whole height is what counts.
                        const QRect whole = view->visualRect(index);
                        at = (whole & view->viewport()->rect()).center();
                        return (whole & view->viewport()->rect()).height() == whole.height();
                    }
        return false;
    };
    if (!WaitUntil(inSight))
        return false;
    FileDialogScreenshot(dialog, name);
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, at);
    return true;
}

// The dialog ended with `name` as `end` says.
inline bool EndFileDialog(QFileDialog &dialog, const QString &name, DialogEnd end) {
    return end == DialogEnd::DoubleClick ? DoubleClickFileDialogRow(dialog, name)
                                         : TypeAndEndFileDialog(dialog, name, end);
}

// Where a file dialog started: the folder it showed and the name it proposed as it opened, kept by the look
// (Look) a FileDialogUser is given.
struct FileDialogStart {
    QString folder, proposed;
    std::function<void(QFileDialog &)> Look() {
        return [this](QFileDialog &dialog) {
            folder = dialog.directory().absolutePath();
            const auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            proposed = field ? field->text() : QString();
        };
    }
};

// A user at the program's real file dialogs while this object lives: each of the next dialogs that open
// is seen by `look` (when given), gets the file type of the next of `types` chosen (the first type whose
// text holds it, stepped to with the arrow keys on the type box; none given or an empty one keeps the
// type offered), and is ended with the next of `names` as `end` says, once it offers Open or Save for
// the name or shows the file to double-click (a screenshot is kept then, as SaveScreenshot keeps them).
// A dialog that never offers it, does not show the file or does not offer the type is cancelled, and so
// is a dialog beyond the names.
class FileDialogUser : public QObject {
public:
    explicit FileDialogUser(QStringList names, std::function<void(QFileDialog &)> look = {}, QStringList types = {},
                            DialogEnd end = DialogEnd::Button)
        : names_(std::move(names)), types_(std::move(types)), look_(std::move(look)), end_(end) {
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
        if (EndFileDialog(*dialog, name, end_))
            ++offered;
        else
            dialog->reject();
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
    DialogEnd end_;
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
