/*
 * A dialog that asks for a short comment to file with the protocol and, in mode 1, the folder to
 * file it in. The constructor builds the folder panel and the comment panel, then FormCreate shows
 * the folder panel only in mode 1 and starts it at the remembered report folder. A pick in the
 * folder list, a pick in the drive box and a typed folder all end in DirListChange, which sets
 * folder_ and refills both lists. Edit2Exit takes a typed folder on focus-out, on Enter and on
 * acceptance. done refuses the protocol work folder, then stores the comment and folder in shared
 * protocol state, and RunCommentDialog lets only one dialog run at a time.
 */
#include "protocols/Form_cmt.h"

#include "controls/EntryLimit.h"
#include "controls/FormHelpers.h"
#include "platform/FolderMake.h"
#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/StringTable.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "storage/FoldersLeftOut.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TForm_Cmt> Form_Cmt;
// When set, the dialog is shown without a modal loop and this function answers it; the dialog's
// result is whatever this function leaves.
std::function<void(TForm_Cmt &dialog)> CommentDialogAnswer;

namespace {

constexpr int MaxTypedFolderLength = 250;
constexpr int MaxTypedCommentLength = 55;

// Folders are kept and compared with one trailing '/': "/home/a" and "/home/a/" both become
// "/home/a/".
QString WithSlash(const QString &folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

TForm_Cmt::TForm_Cmt(QWidget *owner, int mode) : QDialog(owner), mode_(mode) {
    setObjectName(QStringLiteral("Form_Cmt"));
    setWindowTitle(QStringLiteral("Сохранение протокола"));
    // The title bar gets no close button; only the two buttons, or Escape through QDialog, end the
    // dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);

    Panel_Path = NamedControl(new QWidget(this), "Panel_Path");
    Label1 = NamedControl(new QLabel(QStringLiteral("Укажите каталог для размещения файлов протокола:"), Panel_Path),
                          "Label1");
    Edit2 = NamedControl(new QLineEdit(Panel_Path), "Edit2");
    LimitEntry(*Edit2, {QStringLiteral("Каталог протокола"), MaxTypedFolderLength});
    DirList = NamedControl(new QListWidget(Panel_Path), "DirList");
    DriveList = NamedControl(new QComboBox(Panel_Path), "DriveList");
    auto *path = new QVBoxLayout(Panel_Path);
    path->addWidget(Label1);
    path->addWidget(Edit2);
    path->addWidget(DirList);
    path->addWidget(DriveList);
    Panel_Path->setFixedHeight(254);

    Panel_Cmt = NamedControl(new QWidget(this), "Panel_Cmt");
    Label3 = NamedControl(new QLabel(QStringLiteral("Введите краткий комментарий к результатам измерений \r\nдля "
                                                    "записи в протоколе (не более 55 символов)"),
                                     Panel_Cmt),
                          "Label3");
    Edit1 = NamedControl(new QLineEdit(Panel_Cmt), "Edit1");
    // Only what a page in windows-1251 can hold goes into the comment, and only as much as the protocol's
    // comment fields hold whole: '&', '<' and '>' take more room there than in the edit.
    LimitEntry(*Edit1, {QStringLiteral("Комментарий к протоколу"), MaxTypedCommentLength, ProtocolCommentFits,
                        CharactersNotInLine1251, QStringLiteral("в кодировке протокола их нет")});
    BitBtn1 = NamedControl(new QPushButton(QStringLiteral("Сохранить протокол"), Panel_Cmt), "BitBtn1");
    BitBtn2 = NamedControl(new QPushButton(QStringLiteral("Не сохранять протокол"), Panel_Cmt), "BitBtn2");
    BitBtn1->setDefault(true);
    BitBtn2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *cmt = new QVBoxLayout(Panel_Cmt);
    cmt->addWidget(Label3);
    cmt->addWidget(Edit1);
    cmt->addLayout(buttons);
    Panel_Cmt->setFixedHeight(118);

    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addWidget(Panel_Path);
    form->addWidget(Panel_Cmt);
    form->setSizeConstraint(QLayout::SetFixedSize);
    Panel_Path->setFixedWidth(454);
    Panel_Cmt->setFixedWidth(454);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DirList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // Item texts are relative: ".." in "/home/a/" gives "/home/a/..", which cleanPath turns
        // into "/home".
        DirListChange(QDir::cleanPath(QDir(folder_).absoluteFilePath(item->text())));
    });
    connect(DriveList, &QComboBox::activated, this, [this](int index) { DirListChange(DriveList->itemText(index)); });
    Edit2->installEventFilter(this);
    FormCreate();
}

void TForm_Cmt::FormCreate() {
    Panel_Path->setVisible(mode_ == 1);
    if (mode_ == 1) {
        QString &dirReport = ProtocolDirReport();
        // A remembered folder that cannot be made falls back to the home folder, so the lists
        // always start in a folder that is there.
        if (dirReport.isEmpty() || !MakeFolderPath(dirReport))
            dirReport = QDir::homePath() + QLatin1Char('/');
        DirListChange(dirReport);
    }
    Edit1->setFocus();
}

void TForm_Cmt::FillFolderLists() {
    DriveList->clear();
    for (const QFileInfo &drive : QDir::drives())
        DriveList->addItem(drive.absolutePath());
    DirList->clear();
    // NoDot keeps "..", so the list can climb to the parent; the names are sorted ignoring case.
    DirList->addItems(QDir(folder_).entryList(QDir::Dirs | QDir::NoDot, QDir::Name | QDir::IgnoreCase));
}

void TForm_Cmt::DirListChange(const QString &folder) {
    // After cleanPath, folder_ always ends in exactly one '/'.
    folder_ = WithSlash(QDir::cleanPath(folder));
    FillFolderLists();
    // A deeper folder than one typed here stays whole: cut, it would read as another folder on leaving.
    SetEntryText(*Edit2, folder_);
}

void TForm_Cmt::Edit2Exit() {
    const QString typed = Edit2->text().trimmed();
    // An unchanged folder returns at once, so leaving the field again asks nothing.
    if (WithSlash(QDir::cleanPath(typed)) == folder_)
        return;
    if (!typed.isEmpty() && QFileInfo(typed).isDir()) {
        DirListChange(typed);
        return;
    }
    const int answer =
        ShowMessage({QStringLiteral("Каталог ") + typed + QStringLiteral(" не существует.\n Создать его?"), LoadStr(7),
                     MsgIcon::Warning, MsgButtons::YesNo});
    // If the answer is No, or the folder cannot be made, the field is reset to folder_, which
    // stays the last folder that was there. An empty entry is asked about but never made.
    if (answer == IdYes && !typed.isEmpty() && MakeFolderPath(typed))
        DirListChange(typed);
    else
        SetEntryText(*Edit2, folder_);
}

bool TForm_Cmt::eventFilter(QObject *watched, QEvent *event) {
    // The isVisible check keeps a focus-out while the dialog closes or is hidden from asking about
    // the folder. Focus then goes to the comment field unless a button took it, so a click on a
    // button still acts.
    if (watched == Edit2 && event->type() == QEvent::FocusOut && isVisible()) {
        Edit2Exit();
        QWidget *next = QApplication::focusWidget();
        if (next != BitBtn1 && next != BitBtn2)
            Edit1->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_Cmt::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = focusWidget();
    // Enter in the folder panel must not reach QDialog, which would press the default button and
    // save.
    if (!enter || !focus || !Panel_Path->isAncestorOf(focus)) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (focus == Edit2) {
        // Leaving the field takes the folder; taken here too where no focus-out comes (a window not active).
        Edit1->setFocus(Qt::TabFocusReason);
        Edit2Exit();
    }
    // Accepting the event ends Enter here, so the dialog stays open.
    event->accept();
}

void TForm_Cmt::done(int result) {
    // A folder typed and confirmed with Enter counts as chosen.
    if (mode_ == 1 && result == Accepted) {
        // This may ask to create the folder. Each return below skips QDialog::done, so the dialog
        // stays open for another folder.
        Edit2Exit();
        // Start empties the work folder: a protocol filed there would be lost or filed again. A folder that
        // cannot be told from one (told) is not taken either.
        bool isWork = false;
        // A nonzero result means the folder could not be checked; that has already been told.
        if (IsProtocolWorkFolder(folder_, isWork) != 0)
            return;
        if (isWork) {
            ShowMessage({QStringLiteral("Каталог ") + folder_ +
                             QStringLiteral(" служит для построения протоколов и очищается при каждом пуске "
                                            "измерения.\nУкажите другой каталог."),
                         LoadStr(7), MsgIcon::Warning, MsgButtons::Ok});
            return;
        }
    }
    // The comment and the folder are stored whichever button closed the dialog.
    ProtocolComment = Edit1->text();
    if (mode_ == 1)
        ProtocolDirReport() = folder_;
    QDialog::done(result);
}

bool RunCommentDialog(int mode) {
    if (Form_Cmt)
        return false;
    const auto &owner = ProtocolHost().MainWindow;
    // Without a registered main window, the dialog has no owner.
    Form_Cmt = new TForm_Cmt(owner ? owner() : nullptr, mode);
    bool ok = false;
    if (CommentDialogAnswer) {
        // The stand-in asks as long as the dialog would: what runs waits for its answer alike.
        const TModalQuestion asking;
        Form_Cmt->show();
        CommentDialogAnswer(*Form_Cmt);
        // The answer function may have deleted the dialog; the null QPointer then counts as not
        // accepted.
        ok = Form_Cmt && Form_Cmt->result() == QDialog::Accepted;
    } else {
        ok = Form_Cmt->exec() == QDialog::Accepted;
    }
    // Deleting nulls Form_Cmt, so a later call can open the dialog again.
    delete Form_Cmt.data();
    // The folder is chosen on every close, whichever button ended the dialog.
    if (mode == 1)
        TellFoldersLeftOut();
    return ok;
}
