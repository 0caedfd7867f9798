#pragma once

#include "views/masks/MaskFileAsk.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class TFormPlacement;

// The modal "Выбор маски" dialog: the user picks the mask files of one mask side from a folder and
// combines them. The choice is the dialog's own while it is open, and what was included or removed is written
// when it closes, by any road: the caller writes it where the owner's rule sends it then, so that a peer's or a
// recording's settings that came meanwhile never take it, and frees the mask when no file is left.
class TForm_SetMask : public QDialog {
    Q_OBJECT
public:
    // The mask as it stands, shown when the dialog opens; null where the slot holds none.
    using TMaskView = std::function<const TMASK *()>;
    // Writes the choice (its files and the points they combine to); `changed` tells whether the user changed it.
    using TChoiceWrite = std::function<void(const TMASK &choice, bool changed)>;
    // maskFolder is the main window's last mask folder ('/'-terminated), kept up to date by the dialog.
    TForm_SetMask(QWidget *parent, TMaskView shown, TChoiceWrite write, const QString &fileMask, QString *maskFolder);

    QComboBox *DriveComboBox1;
    QListWidget *DirLBox;
    QLabel *Label_Src;
    QListWidget *SrcList;
    QLabel *Label_Dst;
    QListWidget *DstList;
    QPushButton *IncludeBtn;
    QPushButton *IncAllBtn;
    QPushButton *ExcludeBtn;
    QPushButton *ExcAllBtn;
    QPushButton *Button1;
    QPushButton *Button_SetMask;
    TFormPlacement *FormPlacement1;

    // Missing mask files are asked for through this.
    TMaskFileAsk FileAsk;
    // The save dialog of "Сохранить набор" (owner, folder with file name, filter); tests replace it.
    std::function<QString(QWidget *owner, const QString &start, const QString &filter)> AskSaveFileName;

    QString CurrentFolder() const { return folder_; }
    const TMASK &Choice() const { return choice_; }
    // The choice written, once: the dialog's close does it, before the dialog goes.
    void WriteChoice();

public slots:
    void FormCreate();
    void FormActivate();
    void DirLBoxChange(const QString &folder);
    void IncludeBtnClick();
    void IncAllBtnClick();
    void ExcludeBtnClick();
    void ExcAllBtnClick();
    void Button1Click();
    void Button_SetMaskClick();

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormKeyDown(QKeyEvent *event);
    bool SrcListKeyDown(QKeyEvent *event);
    bool DstListKeyDown(QKeyEvent *event);
    void FillFolderLists();
    void UpdateButtons();
    void AppendFile(const QString &name);
    void ReloadMask();

    TMaskView shown_;
    TChoiceWrite write_;
    // The user's choice: the files and the points they combine to.
    TMASK choice_;
    bool changed_ = false;
    bool written_ = false;
    QString fileMask_;
    QString *maskFolder_;
    QString folder_;
    bool activated_ = false;
};
