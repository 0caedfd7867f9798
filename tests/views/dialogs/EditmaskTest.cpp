#include "views/masks/Editmask.h"

#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "support/FileDialogUser.h"
#include "support/Screenshot.h"
#include "support/TempProgramDir.h"
#include "support/TypedKeys.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <vector>

namespace {

constexpr int AfcKind = 4;         // "АЧХ,дБ(*.9af)"
constexpr int ReflectogramKind = 15; // distances up to 250000000 m

class MaskEditor : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            return answer;
        });
        MaskEditHost.MaskDir = [this] { return dir.path(); };
        editor = new TForm_MaskEdit(nullptr, 1);
        editor->AskSaveFileName = [this](QWidget *, const QString &start, const QString &filter) {
            saveStarts.push_back(start);
            saveFilters.push_back(filter);
            return savePath;
        };
        editor->AskOpenFileName = [this](QWidget *, const QString &, const QString &) { return openPath; };
        editor->show();
    }
    void TearDown() override {
        if (editor) {
            editor->GridModified = 0;
            editor->Memo->document()->setModified(false);
            delete editor.data();
        }
        MaskEditHost = {};
        SetMessageBoxHandler({});
    }

    void ChooseKind(int row) {
        const std::vector<int> &rows = editor->KindRows();
        const int index = int(std::find(rows.begin(), rows.end(), row) - rows.begin());
        editor->ComboBox1->setCurrentIndex(index);
        editor->ComboBox1Change();
    }
    // Types the rows into the table as the user would leave them.
    void Fill(std::initializer_list<std::pair<const char *, const char *>> rows) {
        editor->StringGrid1->setRowCount(int(rows.size()));
        int row = 0;
        for (const auto &[x, y] : rows) {
            editor->StringGrid1->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(x)));
            editor->StringGrid1->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(y)));
            ++row;
        }
        editor->GridModified = 1;
    }
    QString Cell(int row, int column) const {
        const QTableWidgetItem *item = editor->StringGrid1->item(row, column);
        return item ? item->text() : QString();
    }

    TempProgramDir dir;
    QPointer<TForm_MaskEdit> editor;
    std::vector<MessageRequest> messages;
    int answer = IdOk;
    QString savePath;
    QString openPath;
    std::vector<QString> saveStarts;
    std::vector<QString> saveFilters;
};

// The weighting characteristic is edited as *.9wf; masks offer every other kind.
TEST_F(MaskEditor, ModesOfferTheirKinds) {
    ASSERT_EQ(editor->ComboBox1->count(), 20);
    for (int i = 0; i < editor->ComboBox1->count(); ++i)
        EXPECT_FALSE(editor->ComboBox1->itemText(i).contains(QStringLiteral("9wf")));
    EXPECT_EQ(editor->ComboBox1->itemText(0), QString::fromUtf8("Импульс,В(*.9vt)"));
    EXPECT_EQ(editor->ComboBox1->itemText(19), QString::fromUtf8("v(f),м/мкс(*.9vf)"));
    EXPECT_EQ(editor->StringGrid1->horizontalHeaderItem(0)->text(), QString::fromUtf8("мкс"));

    TForm_MaskEdit weighting(nullptr, 0);
    ASSERT_EQ(weighting.ComboBox1->count(), 1);
    EXPECT_EQ(weighting.ComboBox1->itemText(0), QString::fromUtf8("Взвешивающая характеристика,дБ(*.9wf)"));
    EXPECT_STREQ(weighting.Kind.Pattern, "*.9wf");
    EXPECT_EQ(weighting.windowTitle(), QString::fromUtf8("Редактор масок"));
}

TEST_F(MaskEditor, OnePointGivesMessage422AndNoFile) {
    ChooseKind(AfcKind);
    Fill({{"10", "1"}});
    savePath = dir.path(QStringLiteral("one"));
    EXPECT_FALSE(editor->SaveMaskFileAs());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Недостаточно значений в маске"));
    EXPECT_EQ(messages[0].caption, QString::fromUtf8("Ошибка!"));
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("one.9af"))));
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("one"))));
    EXPECT_EQ(editor->GridModified, 1);
}

// A comma becomes the point in the cell, a name without extension gets the kind's, the comment lines
// get their "==", and the file is windows-1251 with CR LF.
TEST_F(MaskEditor, SaveAsWritesTheCheckedTable) {
    ChooseKind(AfcKind);
    editor->Memo->setPlainText(QString::fromUtf8("==Маска АЧХ\nканал 1"));
    Fill({{"0", "-1"}, {"1,5", "2,25"}, {"5000", "3"}});
    savePath = dir.path(QStringLiteral("afc"));
    SaveScreenshot(*editor, QStringLiteral("mask_editor"));
    ASSERT_TRUE(editor->SaveMaskFileAs());

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(saveStarts.back(), dir.path(QStringLiteral("/noname")).replace(QStringLiteral("//"), QStringLiteral("/")));
    EXPECT_EQ(saveFilters.back(), QString::fromUtf8("АЧХ,дБ(*.9af)"));
    EXPECT_EQ(Cell(1, 0), "1.5");
    EXPECT_EQ(Cell(1, 1), "2.25");
    EXPECT_EQ(dir.read(QStringLiteral("afc.9af")),
              ToCp1251(QString::fromUtf8("==Маска АЧХ\r\n==канал 1\r\n0   -1\r\n1.5   2.25\r\n5000   3\r\n")));
    EXPECT_EQ(editor->Memo->toPlainText(), QString::fromUtf8("==Маска АЧХ\n==канал 1"));
    EXPECT_EQ(editor->CurrentPath, dir.path(QStringLiteral("afc.9af")));
    EXPECT_TRUE(editor->windowTitle().startsWith(QString::fromUtf8("Редактор масок:")));
    EXPECT_EQ(editor->GridModified, 0);
    EXPECT_FALSE(editor->Memo->document()->isModified());

    // Save goes to the same file without a dialog.
    editor->StringGrid1->item(2, 1)->setText(QStringLiteral("4"));
    saveStarts.clear();
    EXPECT_TRUE(editor->SaveToCurrentFile());
    EXPECT_TRUE(saveStarts.empty());
    EXPECT_TRUE(dir.read(QStringLiteral("afc.9af")).endsWith("5000   4\r\n"));
}

TEST_F(MaskEditor, ANonMonotonicTablePutsTheUserAtTheCell) {
    ChooseKind(AfcKind);
    Fill({{"1", "0"}, {"3", "0"}, {"2", "0"}});
    savePath = dir.path(QStringLiteral("bad.9af"));
    EXPECT_FALSE(editor->SaveMaskFileAs());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Значения по Х должны быть монотонны!"));
    EXPECT_EQ(editor->StringGrid1->currentRow(), 2);
    EXPECT_EQ(editor->StringGrid1->currentColumn(), 0);
    EXPECT_FALSE(QFile::exists(savePath));
}

// Open shows comments and points; a line that does not parse is a row that repeats the one before.
TEST_F(MaskEditor, OpenShowsTheFile) {
    dir.write(QStringLiteral("open.9af"), ToCp1251(QString::fromUtf8("==Маска\r\n10   -3.5\r\n\r\nтекст\r\n20 -4\r\n")));
    openPath = dir.path(QStringLiteral("open.9af"));
    editor->Open1Click();
    EXPECT_EQ(editor->Memo->toPlainText(), QString::fromUtf8("==Маска"));
    ASSERT_EQ(editor->StringGrid1->rowCount(), 4);
    for (int row : {0, 1, 2}) {
        EXPECT_EQ(Cell(row, 0), "10.00000") << row;
        EXPECT_EQ(Cell(row, 1), "-3.50000") << row;
    }
    EXPECT_EQ(Cell(3, 0), "20.00000");
    EXPECT_EQ(editor->GridModified, 0);
    EXPECT_EQ(editor->CurrentPath, openPath);
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Редактор масок:") + QDir::toNativeSeparators(openPath));
}

TEST_F(MaskEditor, LargeDistancesSurviveOpenAndSave) {
    ChooseKind(ReflectogramKind);
    dir.write(QStringLiteral("far.9rt"), "0   -10\r\n123456789.25   -20\r\n249999999   -30\r\n");
    ASSERT_TRUE(editor->LoadMaskFile(dir.path(QStringLiteral("far.9rt"))));
    ASSERT_TRUE(editor->SaveToCurrentFile());
    EXPECT_EQ(dir.read(QStringLiteral("far.9rt")),
              "0.00000   -10.00000\r\n123456789.25000   -20.00000\r\n249999999.00000   -30.00000\r\n");
}

// "Yes, save" and then Cancel in the save dialog: nothing was saved, so the editor stays with its edits.
TEST_F(MaskEditor, ACancelledSaveAsKeepsTheEditorOpen) {
    ChooseKind(AfcKind);
    Fill({{"0", "1"}, {"10", "2"}});
    answer = IdYes;
    savePath.clear();
    editor->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QString::fromUtf8("Сообщения редактора масок"));
    EXPECT_EQ(Cell(1, 0), "10");
    EXPECT_EQ(editor->GridModified, 1);

    answer = IdNo; // closes without saving
    editor->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.9af")}).isEmpty());
}

TEST_F(MaskEditor, CancelInTheQuestionKeepsEverything) {
    Fill({{"0", "1"}, {"10", "2"}});
    answer = IdCancel;
    editor->New1Click();
    EXPECT_EQ(editor->StringGrid1->rowCount(), 2);
    EXPECT_EQ(editor->GridModified, 1);
    answer = IdNo;
    editor->New1Click();
    EXPECT_EQ(editor->StringGrid1->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), QString());
    EXPECT_EQ(editor->GridModified, 0);
}

TEST_F(MaskEditor, RowsAreAddedBelowAndDeleted) {
    Fill({{"1", "1"}, {"3", "3"}});
    editor->GridModified = 0;
    editor->StringGrid1->setCurrentCell(0, 1);
    editor->Button_AddRowClick();
    EXPECT_EQ(editor->StringGrid1->rowCount(), 3);
    EXPECT_EQ(editor->StringGrid1->currentRow(), 1);
    EXPECT_EQ(Cell(1, 0), QString());
    EXPECT_EQ(Cell(2, 0), "3");
    EXPECT_EQ(editor->GridModified, 0);

    editor->StringGrid1->setCurrentCell(2, 0);
    editor->Button_DelRowClick();
    EXPECT_EQ(editor->StringGrid1->rowCount(), 2);
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(editor->GridModified, 1);

    editor->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    editor->Button_DelRowClick();
    EXPECT_EQ(editor->StringGrid1->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), QString());
    EXPECT_EQ(editor->GridModified, 1);
}

// Qt's real "Сохранить как" dialog offers the kind's type, which gives its extension to a bare name, to
// a name with a dot of its own and once to a name ended with a dot, whether the name is ended with Enter
// or with the button.
TEST_F(MaskEditor, TheRealSaveDialogNamesTheFileByTheKind) {
    ChooseKind(AfcKind);
    Fill({{"0", "-1"}, {"5000", "3"}});
    editor->AskSaveFileName = {};
    for (const DialogEnd end : {DialogEnd::Enter, DialogEnd::Button})
        for (const auto &[typed, file] :
             {std::pair{"afc", "afc.9af"}, std::pair{"line 12.5", "line 12.5.9af"}, std::pair{"trail.", "trail.9af"}}) {
            QFile::remove(dir.path(QString::fromLatin1(file)));
            FileDialogUser user({QString::fromLatin1(typed)}, {}, {}, end);
            ASSERT_TRUE(editor->SaveMaskFileAs()) << typed;
            EXPECT_EQ(user.offered, 1);
            EXPECT_EQ(user.typeBox, QStringList{QStringLiteral("АЧХ,дБ (*.9af)")});
            EXPECT_EQ(dir.read(QString::fromLatin1(file)), "0   -1\r\n5000   3\r\n") << typed;
            EXPECT_EQ(editor->CurrentPath, dir.path(QString::fromLatin1(file))) << typed;
        }
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("line*"), QStringLiteral("trail*")}, QDir::Files),
              (QStringList{QStringLiteral("line 12.5.9af"), QStringLiteral("trail.9af")}));
}

// A user at the program's real message boxes while this object lives: each box that opens is answered
// with OK, pressed with the mouse, and its text kept.
class MessageBoxUser : public QObject {
public:
    MessageBoxUser() {
        SetMessageBoxHandler({});
        poll_.setInterval(10);
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == last_)
                return;
            last_ = box;
            texts << box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        poll_.start();
    }
    QStringList texts;

private:
    QTimer poll_;
    QPointer<QMessageBox> last_;
};

// The table as the user leaves it: every cell but the last filled, the last typed and still in its
// editor; then "Сохранить как" pressed with the mouse, the name given, the real box answered with OK.
// The texts of the boxes that came.
QStringList SaveAsTyped(TForm_MaskEdit &editor, const std::vector<std::pair<const char *, const char *>> &rows) {
    QTableWidget *grid = editor.StringGrid1;
    grid->setFocus();
    grid->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(rows[std::size_t(row)].first)));
        grid->setItem(row, 1, new QTableWidgetItem());
        if (row + 1 < int(rows.size()))
            grid->item(row, 1)->setText(QString::fromUtf8(rows[std::size_t(row)].second));
    }
    grid->setCurrentCell(int(rows.size()) - 1, 1);
    Type(QString::fromUtf8(rows.back().second));
    MessageBoxUser user;
    QTest::mouseClick(editor.SaveAsButton, Qt::LeftButton);
    return user.texts;
}

// After each refusal the refused cell is in edit mode with the keyboard: the next keys typed replace its
// text, whichever cell the user typed in last.
TEST_F(MaskEditor, AfterARefusalTheNextKeysLandInTheRefusedCell) {
    const struct {
        const char *name;
        std::vector<std::pair<const char *, const char *>> rows;
        int row, column;
        const char *message;
    } cases[] = {
        {"x not a number", {{"1", "0"}, {"abc", "0"}, {"5", "0"}}, 1, 0, "Неверное значение"},
        {"x not monotonic", {{"1", "0"}, {"3", "0"}, {"2", "0"}}, 2, 0, "Значения по Х должны быть монотонны!"},
        {"x out of range", {{"1", "0"}, {"2", "0"}, {"9000000", "0"}}, 2, 0, "Значение 9000000 по оси Х"},
        {"y typed last, not a number", {{"1", "0"}, {"2", "y"}}, 1, 1, "Неверное значение"},
        {"one point", {{"1", "0"}}, 0, 0, "Недостаточно значений в маске"},
    };
    ChooseKind(AfcKind);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    savePath = dir.path(QStringLiteral("refused"));
    for (const auto &c : cases) {
        const QStringList boxes = SaveAsTyped(*editor, c.rows);
        ASSERT_EQ(boxes.size(), 1) << c.name;
        EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8(c.message))) << c.name << ": " << boxes[0].toStdString();
        EXPECT_EQ(editor->StringGrid1->currentRow(), c.row) << c.name;
        EXPECT_EQ(editor->StringGrid1->currentColumn(), c.column) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }))
            << c.name;
        SaveScreenshot(*editor, QStringLiteral("mask_editor_refused"));
        Type(QStringLiteral("7"));
        Press(Qt::Key_Return); // the editor gives its value back once the key has been handled
        EXPECT_TRUE(WaitUntil([&] { return Cell(c.row, c.column) == QStringLiteral("7"); }))
            << c.name << ": " << Cell(c.row, c.column).toStdString();
        EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("refused.9af")))) << c.name;
    }
}

// A value typed and left in its cell's editor is saved with the table.
TEST_F(MaskEditor, AValueStillInItsEditorIsSaved) {
    ChooseKind(AfcKind);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    savePath = dir.path(QStringLiteral("typed"));
    EXPECT_EQ(SaveAsTyped(*editor, {{"0", "1"}, {"10", "2.5"}}), QStringList());
    EXPECT_EQ(dir.read(QStringLiteral("typed.9af")), "0   1\r\n10   2.5\r\n");
}

// The window deleted on the screen (with the window that holds it) while a cell is in edit mode: the
// editor's value comes back to a table whose window is going.
TEST_F(MaskEditor, DeletedWithACellInEditModeItGoesWhole) {
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    editor->StringGrid1->setFocus();
    editor->StringGrid1->setCurrentCell(0, 0);
    Type(QStringLiteral("5"));
    ASSERT_NE(editor->StringGrid1->indexWidget(editor->StringGrid1->currentIndex()), nullptr);
    editor->GridModified = 0;
    delete editor.data();
    EXPECT_TRUE(editor.isNull());
}

TEST_F(MaskEditor, TypingInACellMarksTheTableChanged) {
    editor->StringGrid1->setCurrentCell(0, 0);
    EXPECT_EQ(editor->GridModified, 0);
    editor->StringGrid1->item(0, 0)->setText(QStringLiteral("5"));
    EXPECT_EQ(editor->GridModified, 1);
}

} // namespace
