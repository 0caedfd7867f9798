/*
 * A dialog for building a combined mask from files on disk. The user browses folders through the
 * drive box and folder list, and moves file names that match fileMask_ between SrcList and
 * DstList. Each move edits DstList together with choice_.Names and choice_.Paths, then ReloadMask
 * has choice_ load its files through FileAsk, which can drop a row through OnDropped. On the first
 * show, FormActivate takes its starting state from shown_. Every close goes through done, which
 * passes the choice to write_ once.
 */
#include "views/masks/Form_selectmask.h"

#include "controls/FileDialogs.h"
#include "controls/FormHelpers.h"
#include "controls/Placemnt.h"
#include "engine/masks/MaskFile.h"
#include "platform/DiskPath.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

TForm_SetMask::TForm_SetMask(QWidget *parent, TMaskView shown, TChoiceWrite write, const QString &fileMask,
                             QString *maskFolder)
    : QDialog(parent), FileAsk(this, [this] { return folder_; }), shown_(std::move(shown)), write_(std::move(write)),
      fileMask_(fileMask), maskFolder_(maskFolder) {
    setObjectName(QStringLiteral("Form_SetMask"));
    setWindowTitle(QStringLiteral("Выбор маски"));
    DriveComboBox1 = NamedControl(new QComboBox(this), "DriveComboBox1");
    DirLBox = NamedControl(new QListWidget(this), "DirLBox");
    Label_Src = NamedControl(new QLabel(QStringLiteral("Доступные маски:"), this), "Label_Src");
    SrcList = NamedControl(new QListWidget(this), "SrcList");
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Label_Dst = NamedControl(new QLabel(QStringLiteral("Выбранные маски:"), this), "Label_Dst");
    DstList = NamedControl(new QListWidget(this), "DstList");
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    IncludeBtn = NamedControl(new QPushButton(QStringLiteral(">"), this), "IncludeBtn");
    IncAllBtn = NamedControl(new QPushButton(QStringLiteral(">>"), this), "IncAllBtn");
    ExcludeBtn = NamedControl(new QPushButton(QStringLiteral("<"), this), "ExcludeBtn");
    ExcAllBtn = NamedControl(new QPushButton(QStringLiteral("<<"), this), "ExcAllBtn");
    Button1 = NamedControl(new QPushButton(QStringLiteral("Сохранить набор"), this), "Button1");
    Button_SetMask = NamedControl(new QPushButton(QStringLiteral("OK"), this), "Button_SetMask");
    // With auto-default off, a focused button does not become the dialog's default, so Return in
    // the lists is left to eventFilter rather than pressing a button.
    for (QPushButton *button : {IncludeBtn, IncAllBtn, ExcludeBtn, ExcAllBtn, Button1, Button_SetMask})
        button->setAutoDefault(false);

    auto *folders = new QVBoxLayout;
    folders->addWidget(DriveComboBox1);
    folders->addWidget(DirLBox);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *button : {IncludeBtn, IncAllBtn, ExcludeBtn, ExcAllBtn})
        moves->addWidget(button);
    moves->addStretch();
    auto *grid = new QGridLayout(this);
    // The drive box and folder list fill the first column across all three rows, beside both
    // labels, both lists and the two bottom buttons.
    grid->addLayout(folders, 0, 0, 3, 1);
    grid->addWidget(Label_Src, 0, 1);
    grid->addWidget(SrcList, 1, 1);
    grid->addLayout(moves, 1, 2);
    grid->addWidget(Label_Dst, 0, 3);
    grid->addWidget(DstList, 1, 3);
    grid->addWidget(Button1, 2, 1);
    grid->addWidget(Button_SetMask, 2, 3);

    connect(IncludeBtn, &QPushButton::clicked, this, &TForm_SetMask::IncludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TForm_SetMask::IncAllBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TForm_SetMask::ExcludeBtnClick);
    connect(ExcAllBtn, &QPushButton::clicked, this, &TForm_SetMask::ExcAllBtnClick);
    connect(Button1, &QPushButton::clicked, this, &TForm_SetMask::Button1Click);
    connect(Button_SetMask, &QPushButton::clicked, this, &TForm_SetMask::Button_SetMaskClick);
    connect(DirLBox, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // The item text is a name relative to folder_, possibly "..". For example, ".." in "/a/b/"
        // gives cleanPath("/a/b/..") = "/a", and then "/a/".
        DirLBoxChange(QDir::cleanPath(QDir(folder_).absoluteFilePath(item->text())) + QLatin1Char('/'));
    });
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { DirLBoxChange(DriveComboBox1->itemText(index)); });
    SrcList->installEventFilter(this);
    DstList->installEventFilter(this);
    // When LoadFiles lets a file go, the DstList row at the same index goes too, so the rows stay
    // in step with the choice's files.
    FileAsk.OnDropped = [this](int index) { delete DstList->takeItem(index); };
    FormCreate();
}

void TForm_SetMask::FormCreate() {
    FormPlacement1 = NamedControl(new TFormPlacement(this), "FormPlacement1");
    // The dialog's position is kept in R9.ini in the program folder, under a section named after
    // the window title.
    FormPlacement1->SetIniFileName(ProgramDir() + QStringLiteral("R9.ini"));
    FormPlacement1->SetIniSection(windowTitle());
}

void TForm_SetMask::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // activated_ limits FormActivate to the first show, so showing the dialog again keeps the
    // user's edits instead of reloading shown_.
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TForm_SetMask::FormActivate() {
    DstList->clear();
    const TMASK *mask = shown_();
    // choice_ starts empty. Only Names, Paths and Points are copied from the shown mask, and
    // changed_ stays false until the user edits.
    choice_ = TMASK();
    changed_ = false;
    if (mask) {
        choice_.Names = mask->Names;
        choice_.Paths = mask->Paths;
        choice_.Points = mask->Points;
    }
    DstList->addItems(choice_.Names);
    // Browsing starts where the first chosen file lies, for example "/m/a.msk" gives "/m/". With
    // no files, it starts in the caller's last mask folder.
    QString folder = choice_.Paths.isEmpty() ? *maskFolder_ : QFileInfo(choice_.Paths.first()).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder_ = folder;
    FillFolderLists();
    UpdateButtons();
}

void TForm_SetMask::FillFolderLists() {
    DriveComboBox1->clear();
    for (const QFileInfo &drive : QDir::drives())
        DriveComboBox1->addItem(drive.absolutePath());
    DirLBox->clear();
    const QDir dir(folder_);
    // NoDot drops "." but keeps "..", so the user can climb to the parent folder.
    DirLBox->addItems(dir.entryList(QDir::Dirs | QDir::NoDot, QDir::Name | QDir::IgnoreCase));
    SrcList->clear();
    const QString pattern = fileMask_.trimmed();
    // An empty pattern passes no name filter, so every file in the folder is listed.
    SrcList->addItems(dir.entryList(pattern.isEmpty() ? QStringList() : QStringList{pattern}, QDir::Files,
                                    QDir::Name | QDir::IgnoreCase));
}

void TForm_SetMask::UpdateButtons() {
    const bool sources = SrcList->count() > 0;
    const bool chosen = DstList->count() > 0;
    IncludeBtn->setEnabled(sources);
    IncAllBtn->setEnabled(sources);
    ExcludeBtn->setEnabled(chosen);
    ExcAllBtn->setEnabled(chosen);
    // Saving a set needs at least two files to combine.
    Button1->setEnabled(DstList->count() > 1);
}

void TForm_SetMask::DirLBoxChange(const QString &folder) {
    folder_ = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    *maskFolder_ = folder_;
    FillFolderLists();
    UpdateButtons();
}

void TForm_SetMask::AppendFile(const QString &name) {
    DstList->addItem(name);
    choice_.Names.append(name);
    // The path uses the folder browsed now, so the chosen files may come from different folders.
    choice_.Paths.append(folder_ + name);
}

void TForm_SetMask::ReloadMask() {
    // The first UpdateButtons shows the edited lists before LoadFiles can open dialogs. The second
    // one covers rows dropped through OnDropped during loading.
    changed_ = true;
    UpdateButtons();
    choice_.LoadFiles(FileAsk);
    UpdateButtons();
}

void TForm_SetMask::WriteChoice() {
    // exchange returns the old flag, so only the first call writes, even if done runs more than
    // once.
    if (std::exchange(written_, true))
        return;
    if (write_)
        write_(choice_, changed_);
}

void TForm_SetMask::done(int result) {
    // OK, Escape and a window close all pass through done, so the choice is written on cancel as
    // well, with changed_ saying whether it was edited.
    WriteChoice();
    QDialog::done(result);
}

void TForm_SetMask::IncludeBtnClick() {
    if (SrcList->selectedItems().isEmpty())
        return;
    // Walking from the bottom appends the selected names in reverse list order. With a and c
    // selected, c is appended before a.
    for (int i = SrcList->count() - 1; i >= 0; --i)
        if (SrcList->item(i)->isSelected())
            AppendFile(SrcList->item(i)->text());
    ReloadMask();
}

void TForm_SetMask::IncAllBtnClick() {
    for (int i = 0; i < SrcList->count(); ++i)
        AppendFile(SrcList->item(i)->text());
    ReloadMask();
}

void TForm_SetMask::ExcludeBtnClick() {
    if (DstList->selectedItems().isEmpty())
        return;
    // Walking from the back keeps the indexes of rows not yet visited valid after each removal.
    // The size checks skip lists that hold fewer entries than DstList.
    for (int i = DstList->count() - 1; i >= 0; --i) {
        if (!DstList->item(i)->isSelected())
            continue;
        delete DstList->takeItem(i);
        if (i < choice_.Names.size())
            choice_.Names.removeAt(i);
        if (i < choice_.Paths.size())
            choice_.Paths.removeAt(i);
    }
    ReloadMask();
}

void TForm_SetMask::ExcAllBtnClick() {
    DstList->clear();
    choice_.Names.clear();
    choice_.Paths.clear();
    ReloadMask();
}

void TForm_SetMask::Button1Click() {
    const QString pattern = fileMask_.trimmed();
    // For the pattern "*.msk" this gives the filter "*.msk (*.msk)".
    const QString filter = pattern + QStringLiteral(" (") + pattern + QLatin1Char(')');
    QString start = PathInFolder(*maskFolder_, QStringLiteral("newmask"));
    for (;;) {
        QString path = AskSaveFileName ? AskSaveFileName(this, start, filter)
                                       : ChooseSaveFile(this, QStringLiteral("Сохранить комбинированную маску как"),
                                                        start, filter, pattern, false);
        if (path.isEmpty())
            return;
        const QFileInfo info(path);
        const QString extension = QFileInfo(pattern).suffix();
        // A suffix is added only when the name has none and the pattern's suffix is a literal one.
        // With "*.msk", "/m/set" becomes "/m/set.msk". With "*.*", the suffix "*" adds nothing.
        if (info.suffix().isEmpty() && !extension.isEmpty() && !extension.contains(QLatin1Char('*')))
            path += QLatin1Char('.') + extension;
        if (QFileInfo::exists(path) &&
            ShowMessage({QStringLiteral("Имя '") + path + QStringLiteral("' уже существует! Перезаписать?"),
                         QStringLiteral("Внимание!"), MsgIcon::Question, MsgButtons::YesNo}) != IdYes) {
            // Declining the overwrite reopens the save dialog at the rejected path.
            start = path;
            continue;
        }
        // The folder is offered again only where the mask could be written.
        if (WriteCombinedMaskSet(path, choice_.Points))
            *maskFolder_ = info.absolutePath() + QLatin1Char('/');
        else
            ShowMessage({QStringLiteral("Не могу открыть файл ") + path, QStringLiteral("Ошибка!"), MsgIcon::Warning,
                         MsgButtons::Ok});
        // The loop ends after one attempt to write, whether it succeeded or not. The refresh below
        // then lists a new file if it landed in the browsed folder.
        break;
    }
    FillFolderLists();
    UpdateButtons();
}

void TForm_SetMask::Button_SetMaskClick() {
    accept();
}

void TForm_SetMask::keyPressEvent(QKeyEvent *event) {
    FormKeyDown(event);
}

void TForm_SetMask::FormKeyDown(QKeyEvent *event) {
    // Escape rejects through done, so it writes the choice too.
    if (event->key() == Qt::Key_Escape)
        reject();
    else
        QDialog::keyPressEvent(event);
}

bool TForm_SetMask::SrcListKeyDown(QKeyEvent *event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Return or Enter in SrcList acts like ">" on the selected files. Returning true keeps the key
    // from reaching the list.
    IncludeBtnClick();
    return true;
}

bool TForm_SetMask::DstListKeyDown(QKeyEvent *event) {
    if (event->key() != Qt::Key_Delete)
        return false;
    // Delete in DstList removes the selected files, as "<" does.
    ExcludeBtnClick();
    return true;
}

bool TForm_SetMask::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == SrcList)
            return SrcListKeyDown(key);
        if (watched == DstList)
            return DstListKeyDown(key);
    }
    // Any other key, and every key in other widgets, takes the normal path.
    return QDialog::eventFilter(watched, event);
}
