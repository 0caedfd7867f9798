/*
 * Drives the mask selection dialog over a temporary Masks folder that holds two .9sf masks, a text
 * file the *.9sf pattern hides, and an empty subfolder. The dialog reads the caller's mask through
 * one callback. As it closes, it hands its choice to a second callback with a changed flag, and it
 * updates the caller's last mask folder through a pointer. Included files are summed point by
 * point into Choice(), and saving writes that sum as a new .9sf file. Damaged, missing or
 * overwritten files are raised through the message box handler, which the fixture records and
 * answers with answer.
 */
#include "views/masks/Form_selectmask.h"
#include "engine/masks/MaskFile.h"
#include "platform/MessageService.h"
#include "support/Screenshot.h"

#include "support/DiskNames.h"
#include "support/FileDialogUser.h"
#include "support/MessageBoxUser.h"
#include "support/QStringPrinting.h"
#include "support/TempProgramDir.h"
#include "support/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <iterator>

namespace {

class SetMaskDialog : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(dir.path(QStringLiteral("Masks/sub")));
        // The "==a" line is not a point, so a.9sf holds (0,1) and (10,1); b.9sf holds (0,2) and
        // (10,4).
        dir.write(QStringLiteral("Masks/a.9sf"), "==a\n0 1\n10 1\n");
        dir.write(QStringLiteral("Masks/b.9sf"), "0 2\n10 4\n");
        dir.write(QStringLiteral("Masks/other.txt"), "0 9\n");
        // The folder ends with a slash, and the dialog writes a changed folder back into this
        // string.
        folder = dir.path(QStringLiteral("Masks/"));
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages << request.text;
            return answer;
        });
        dialog = std::make_unique<TForm_SetMask>(
            nullptr, [this] { return &mask; },
            [this](const TMASK &choice, bool changed) {
                ++writes;
                if (changed)
                    mask = choice;
            },
            QStringLiteral("*.9sf"), &folder);
        dialog->show();
    }
    void TearDown() override {
        dialog.reset();
        SetMessageBoxHandler(nullptr);
    }

    void Select(QListWidget *list, const QString &name) {
        list->clearSelection();
        const auto items = list->findItems(name, Qt::MatchExactly);
        // A fatal failure here returns only from Select; the calling test goes on and reports it.
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        items.first()->setSelected(true);
    }

    QStringList Items(QListWidget *list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    TempProgramDir dir;
    QString folder;
    // The caller's mask: shown when the dialog opens, and what its close writes.
    TMASK mask;
    int writes = 0;
    // The dialog's current choice, which changes with each include or exclude, unlike mask.
    const TMASK &Chosen() const { return dialog->Choice(); }
    QStringList messages;
    int answer = IdYes;
    std::unique_ptr<TForm_SetMask> dialog;
};

TEST_F(SetMaskDialog, OpensOnTheMaskFolderWithItsPattern) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Выбор маски"));
    // other.txt is hidden by the pattern and sub is listed among the folders; with nothing chosen
    // only the include buttons work.
    EXPECT_EQ(Items(dialog->SrcList), (QStringList{QStringLiteral("a.9sf"), QStringLiteral("b.9sf")}));
    EXPECT_TRUE(Items(dialog->DirLBox).contains(QStringLiteral("sub")));
    EXPECT_EQ(dialog->DstList->count(), 0);
    EXPECT_TRUE(dialog->IncludeBtn->isEnabled());
    EXPECT_TRUE(dialog->IncAllBtn->isEnabled());
    EXPECT_FALSE(dialog->ExcludeBtn->isEnabled());
    EXPECT_FALSE(dialog->ExcAllBtn->isEnabled());
    EXPECT_FALSE(dialog->Button1->isEnabled());
}

TEST_F(SetMaskDialog, ChosenFilesAreCombinedIntoTheCallersMask) {
    Select(dialog->SrcList, QStringLiteral("a.9sf"));
    QTest::mouseClick(dialog->IncludeBtn, Qt::LeftButton);
    EXPECT_EQ(Chosen().Names, QStringList{QStringLiteral("a.9sf")});
    EXPECT_EQ(Chosen().Paths, QStringList{folder + QStringLiteral("a.9sf")});
    ASSERT_EQ(Chosen().Count(), 2);
    EXPECT_EQ(Chosen().Points[1].y, 1);
    // With one file included the save button stays off; it turns on once b.9sf is added below.
    EXPECT_FALSE(dialog->Button1->isEnabled());

    Select(dialog->SrcList, QStringLiteral("b.9sf"));
    // Return in the source list includes the selection, as the button does.
    QTest::keyClick(dialog->SrcList, Qt::Key_Return);
    EXPECT_EQ(Items(dialog->DstList), (QStringList{QStringLiteral("a.9sf"), QStringLiteral("b.9sf")}));
    ASSERT_EQ(Chosen().Count(), 2);
    // The combined mask sums the y values at each point: 1+2 gives 3 and 1+4 gives 5.
    EXPECT_EQ(Chosen().Points[0].y, 3);
    EXPECT_EQ(Chosen().Points[1].y, 5);
    EXPECT_TRUE(dialog->Button1->isEnabled());

    SaveScreenshot(*dialog, QStringLiteral("form_selectmask"));

    Select(dialog->DstList, QStringLiteral("a.9sf"));
    // Delete in the chosen list removes a.9sf, and the choice is rebuilt from b.9sf alone, giving
    // 2 and 4.
    QTest::keyClick(dialog->DstList, Qt::Key_Delete);
    EXPECT_EQ(Chosen().Names, QStringList{QStringLiteral("b.9sf")});
    EXPECT_EQ(Chosen().Points[1].y, 4);

    // The caller's mask takes the choice once, as the dialog closes: the owner's rule is asked then.
    EXPECT_TRUE(mask.Names.isEmpty());
    EXPECT_EQ(writes, 0);
    QTest::mouseClick(dialog->Button_SetMask, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(mask.Names, QStringList{QStringLiteral("b.9sf")});
    EXPECT_EQ(mask.Points[1].y, 4);
}

TEST_F(SetMaskDialog, RemovingEveryFileLeavesTheMaskWithoutFiles) {
    // Including everything and then excluding everything leaves no names, paths or list items.
    QTest::mouseClick(dialog->IncAllBtn, Qt::LeftButton);
    EXPECT_EQ(Chosen().Names.size(), 2);
    QTest::mouseClick(dialog->ExcAllBtn, Qt::LeftButton);
    EXPECT_TRUE(Chosen().Names.isEmpty());
    EXPECT_TRUE(Chosen().Paths.isEmpty());
    EXPECT_EQ(dialog->DstList->count(), 0);
    EXPECT_FALSE(dialog->ExcAllBtn->isEnabled());
}

TEST_F(SetMaskDialog, DamagedFileIsReportedAndNotChosen) {
    // "inf" is not accepted as a number; DirLBoxChange rereads the folder so the new file is
    // listed.
    dir.write(QStringLiteral("Masks/bad.9sf"), "0 1\n1 inf\n");
    dialog->DirLBoxChange(folder);
    Select(dialog->SrcList, QStringLiteral("a.9sf"));
    dialog->IncludeBtnClick();
    Select(dialog->SrcList, QStringLiteral("bad.9sf"));
    dialog->IncludeBtnClick();
    // One box names the bad file, and the file included before it stays chosen.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("bad.9sf")));
    EXPECT_EQ(Items(dialog->DstList), QStringList{QStringLiteral("a.9sf")});
    EXPECT_EQ(Chosen().Names, QStringList{QStringLiteral("a.9sf")});
    EXPECT_EQ(Chosen().Points[1].y, 1);
}

// A lone '=' among a line's numbers is no comment: the mask is not put into force, and the user's box names
// the file and its line.
TEST_F(SetMaskDialog, ALoneEqualsSignAmongNumbersIsToldWithTheFileAndItsLine) {
    const struct { const char *file, *line; } cases[] = {{"spaced.9sf", "1000 =-3"}, {"attached.9sf", "1000=-3"}};
    MessageBoxUser boxes;
    boxes.screenshot = QStringLiteral("mask_lone_equals");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        dir.write(QStringLiteral("Masks/") + name, "==mask\r\n0 1\r\n" + QByteArray(c.line) + "\r\n2000 1\r\n");
        dialog->DirLBoxChange(folder);
        Select(dialog->SrcList, name);
        boxes.texts.clear();
        dialog->IncludeBtnClick();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Файл '") + folder + name +
                                           QStringLiteral("' не является файлом маски (строка 3: не число: «") +
                                           QString::fromLatin1(c.line) + QStringLiteral("») и не загружен!")});
        EXPECT_TRUE(Chosen().Names.isEmpty());
        // Nothing was included before, so the choice stays empty with no points.
        EXPECT_EQ(Chosen().Count(), 0);
        EXPECT_EQ(dialog->DstList->count(), 0);
    }
}

TEST_F(SetMaskDialog, FolderChangeBecomesTheLastMaskFolder) {
    // Changing folder writes it back with a trailing slash; the empty subfolder leaves nothing to
    // include.
    dialog->DirLBoxChange(dir.path(QStringLiteral("Masks/sub")));
    EXPECT_EQ(folder, dir.path(QStringLiteral("Masks/sub/")));
    EXPECT_EQ(dialog->SrcList->count(), 0);
    EXPECT_FALSE(dialog->IncludeBtn->isEnabled());
}

TEST_F(SetMaskDialog, SavedSetHoldsTheCombinedPointsAndOverwritingIsAsked) {
    QTest::mouseClick(dialog->IncAllBtn, Qt::LeftButton);
    QStringList asked;
    QString reply = folder + QStringLiteral("set");
    // Replaces the save dialog: it records the proposed start and returns reply once, then an
    // empty name, which acts as cancel.
    dialog->AskSaveFileName = [&](QWidget *, const QString &start, const QString &) {
        asked << start;
        return std::exchange(reply, QString());
    };
    dialog->Button1Click();
    EXPECT_EQ(asked, QStringList{folder + QStringLiteral("newmask")});
    const QString saved = folder + QStringLiteral("set.9sf");
    // The saved set holds the combined values 3 and 5, and the source list is reread to show it.
    const TMaskFileContents contents = ReadMaskPoints(saved);
    ASSERT_EQ(contents.Points.size(), 2u);
    EXPECT_EQ(contents.Points[0].y, 3);
    EXPECT_EQ(contents.Points[1].y, 5);
    EXPECT_TRUE(Items(dialog->SrcList).contains(QStringLiteral("set.9sf")));

    // Refusing to overwrite opens the dialog again; cancelling it writes nothing.
    const QByteArray before = dir.read(QStringLiteral("Masks/set.9sf"));
    Select(dialog->DstList, QStringLiteral("a.9sf"));
    QTest::keyClick(dialog->DstList, Qt::Key_Delete);
    answer = IdNo;
    reply = saved;
    dialog->Button1Click();
    EXPECT_EQ(messages.size(), 1);
    // Three asks in all: one for the first save, then the second save asks, is refused at the
    // overwrite question and asks again, getting an empty name.
    EXPECT_EQ(asked.size(), 3);
    // The refused overwrite and the cancel leave the earlier file byte for byte.
    EXPECT_EQ(dir.read(QStringLiteral("Masks/set.9sf")), before);
}

// The last mask folder, whatever its name's first character (Qt's resources ':', '~', '-', '.', a space) and
// however long, is where the real dialog starts, proposing "newmask"; the next name typed, ':' first, is saved
// there and the folder stays the last one.
TEST_F(SetMaskDialog, TheRealDialogStartsInTheLastMaskFolderWhateverItsName) {
    QTest::mouseClick(dialog->IncAllBtn, Qt::LeftButton);
    for (const QString &name : StartNames()) {
        SCOPED_TRACE(name.toStdString());
        // Each start name becomes an absolute folder; the mask folder string is given it with a
        // trailing slash, the form the dialog keeps.
        const QString chosen = QFileInfo(dir.path(name)).absoluteFilePath();
        ASSERT_TRUE(QDir().mkpath(chosen));
        folder = chosen + u'/';
        FileDialogStart start;
        {
            // The user types ":next" into the real dialog, and start.Look records the folder and
            // name it opened with.
            FileDialogUser user({QStringLiteral(":next")}, start.Look());
            dialog->Button1Click();
            EXPECT_EQ(user.offered, 1);
        }
        EXPECT_EQ(start.folder, chosen);
        EXPECT_EQ(start.proposed, QStringLiteral("newmask"));
        // The name beginning with ':' is saved in the chosen folder with the .9sf extension,
        // holding both points.
        EXPECT_EQ(ReadMaskPoints(chosen + QStringLiteral("/:next.9sf")).Points.size(), 2u);
        EXPECT_EQ(folder, chosen + u'/');
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Qt's real dialog gives the bare name the mask type's extension; a set that cannot be written leaves the
// mask folder as it was.
TEST_F(SetMaskDialog, TheRealDialogNamesTheSetAndAFailedWriteKeepsTheFolder) {
    QTest::mouseClick(dialog->IncAllBtn, Qt::LeftButton);
    // A name with a dot of its own takes the type's extension as a bare one does, and a name ended with a
    // dot takes it once, whether ended with Enter or with the button.
    for (const DialogEnd end : {DialogEnd::Enter, DialogEnd::Button})
        for (const auto &[typed, file] : {std::pair{"combined", "combined.9sf"},
                                          std::pair{"line 12.5", "line 12.5.9sf"}, std::pair{"trail.", "trail.9sf"}}) {
            const QString path = dir.path(QStringLiteral("Masks/") + QString::fromLatin1(file));
            QFile::remove(path);
            {
                // Each typed name is ended both by Enter and by the button; the type box must
                // offer only the mask file filter.
                FileDialogUser user({QString::fromLatin1(typed)}, {}, {}, end);
                dialog->Button1Click();
                EXPECT_EQ(user.offered, 1);
                EXPECT_EQ(user.typeBox, QStringList{QStringLiteral("Файлы (*.9sf)")});
            }
            EXPECT_EQ(ReadMaskPoints(path).Points.size(), 2u) << typed;
        }
    // Only these two files match, so no doubled dot or bare name was written.
    EXPECT_EQ(QDir(dir.path(QStringLiteral("Masks"))).entryList({QStringLiteral("line*"), QStringLiteral("trail*")}),
              (QStringList{QStringLiteral("line 12.5.9sf"), QStringLiteral("trail.9sf")}));

    const QString before = folder;
    dialog->AskSaveFileName = [this](QWidget *, const QString &, const QString &) {
        // A path inside a folder that does not exist makes the write fail, with one message and
        // the mask folder left unchanged.
        return dir.path(QStringLiteral("gone/set"));
    };
    dialog->Button1Click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(folder, before);
}

// A missing mask file is offered in the real dialog where mask files are: its own folder while it is there,
// else the folder the dialog shows, whatever the working folder holds; a name the original platform stored
// ("C:\\...", "D:/...", "\\\\server\\...") names no folder here. The file double-clicked there replaces it.
TEST_F(SetMaskDialog, AMissingFileIsOfferedWhereMaskFilesAre) {
    // Folders named like the missing paths exist here and in the working folder, yet every such
    // case expects the mask folder.
    for (const char *folderHere : {"C:/R9/Masks", "D:/R9/Masks", "work/R9/Masks"})
        ASSERT_TRUE(QDir().mkpath(dir.path(QString::fromLatin1(folderHere))));
    // A b.9sf in sub lets the double-click in that folder find a file.
    dir.write(QStringLiteral("Masks/sub/b.9sf"), "0 2\n10 4\n");
    const WorkingFolder working(dir.path(QStringLiteral("work")));
    const QString masks = QFileInfo(dir.path(QStringLiteral("Masks"))).absoluteFilePath();
    const struct {
        QString missing, folder;
    } cases[] = {
        {QStringLiteral("C:\\R9\\Masks\\gone.9sf"), masks},
        {QStringLiteral("D:/R9/Masks/gone.9sf"), masks},
        {QStringLiteral("\\\\server\\R9\\Masks\\gone.9sf"), masks},
        {QStringLiteral("R9/Masks/gone.9sf"), masks},
        {masks + QStringLiteral("/sub/gone.9sf"), masks + QStringLiteral("/sub")},
        {dir.path(QStringLiteral("Gone/gone.9sf")), masks},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.missing.toStdString());
        FileDialogStart start;
        QString chosen;
        {
            FileDialogUser user({QStringLiteral("b.9sf")}, start.Look(), {}, DialogEnd::DoubleClick);
            // ReplaceMissing returns the path of the file picked in place of the missing one.
            chosen = dialog->FileAsk.ReplaceMissing(c.missing);
            EXPECT_EQ(user.offered, 1);
        }
        EXPECT_EQ(start.folder, c.folder);
        // The dialog proposes the missing file's own name.
        EXPECT_EQ(start.proposed, QStringLiteral("gone.9sf"));
        EXPECT_EQ(chosen, c.folder + QStringLiteral("/b.9sf"));
    }
    // Each missing file is told once through a message box.
    EXPECT_EQ(messages.size(), int(std::size(cases)));
}

// Escape closes the dialog, and what was included stays, written as by OK.
TEST_F(SetMaskDialog, EscapeClosesTheDialogAndTheChoiceStays) {
    QTest::mouseClick(dialog->IncAllBtn, Qt::LeftButton);
    // Escape hides the dialog and writes the choice as OK does.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(mask.Names, (QStringList{QStringLiteral("a.9sf"), QStringLiteral("b.9sf")}));
    // Written once, whatever else ends it.
    dialog->WriteChoice();
    EXPECT_EQ(writes, 1);
}

} // namespace
