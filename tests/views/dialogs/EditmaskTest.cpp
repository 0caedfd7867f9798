#include "views/masks/Editmask.h"

#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "support/DamagedPointLines.h"
#include "support/DiskNames.h"
#include "support/FileDialogUser.h"
#include "support/HostileFiles.h"
#include "support/MessageBoxUser.h"
#include "support/Screenshot.h"
#include "support/TempProgramDir.h"
#include "support/TextClasses.h"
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
#include <QScreen>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <random>
#include <tuple>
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

// A comment of any characters is written as typed, or, where the file (windows-1251, as the analyser's other
// programs read it) cannot hold one of them, refused by one box that names each such character, before anything
// is written: the comment stays in the memo as typed, still marked changed, and the close question's save keeps
// the editor open with it.
TEST_F(MaskEditor, ACommentIsWrittenAsTypedOrRefusedWithOneBoxNamingItsCharacters) {
    ChooseKind(AfcKind);
    Fill({{"0", "-1"}, {"5000", "3"}});
    const QString path = dir.path(QStringLiteral("c.9af"));
    savePath = path;
    const auto keptOrRefused = [&](TextClass, const QString &text) {
        QFile::remove(path);
        messages.clear();
        const QString comment = QString::fromUtf8("==канал ") + text;
        editor->Memo->setPlainText(comment);
        editor->Memo->document()->setModified(true);
        const bool saved = editor->SaveMaskFileAs();
        QString lacking;
        for (const char32_t c : text.toUcs4())
            if (!InCp1251(c))
                lacking += QString::fromUcs4(&c, 1);
        if (lacking.isEmpty()) {
            QStringDecoder decoder("windows-1251");
            return saved && messages.empty() &&
                   QString(decoder.decode(dir.read(QStringLiteral("c.9af")))) ==
                       comment + QStringLiteral("\r\n0   -1\r\n5000   3\r\n");
        }
        bool named = messages.size() == 1;
        for (const char32_t c : lacking.toUcs4())
            named = named && messages[0].text.contains(QString::fromUcs4(&c, 1));
        return !saved && named && !QFile::exists(path) && editor->Memo->toPlainText() == comment &&
               editor->Memo->document()->isModified();
    };
    ForEachGeneratedText(4112, 20, 10, QString(), keptOrRefused);

    editor->Memo->setPlainText(QString::fromUtf8("==Prüfung ✓"));
    editor->Memo->document()->setModified(true);
    messages.clear();
    answer = IdYes;
    EXPECT_FALSE(editor->close());
    ASSERT_EQ(messages.size(), 2u); // the question, then the one refusal
    EXPECT_TRUE(messages[1].text.contains(QString::fromUtf8("ü✓")));
    EXPECT_EQ(editor->Memo->toPlainText(), QString::fromUtf8("==Prüfung ✓"));
    editor->Memo->setPlainText(QString::fromUtf8("==Pruefung"));
    EXPECT_TRUE(editor->close());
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

// Open shows comments and points; a blank line is nothing, and a line that is no point is its own text,
// told with the file and the line.
TEST_F(MaskEditor, OpenShowsTheFile) {
    dir.write(QStringLiteral("open.9af"), ToCp1251(QString::fromUtf8("==Маска\r\n10   -3.5\r\n\r\nтекст\r\n20 -4\r\n")));
    openPath = dir.path(QStringLiteral("open.9af"));
    editor->Open1Click();
    EXPECT_EQ(editor->Memo->toPlainText(), QString::fromUtf8("==Маска"));
    ASSERT_EQ(editor->StringGrid1->rowCount(), 3);
    EXPECT_EQ(Cell(0, 0), "10.00000");
    EXPECT_EQ(Cell(0, 1), "-3.50000");
    EXPECT_EQ(Cell(1, 0), QString::fromUtf8("текст"));
    EXPECT_EQ(Cell(1, 1), QString());
    EXPECT_EQ(Cell(2, 0), "20.00000");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QString::fromUtf8("Сообщения редактора масок"));
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Файл '") + openPath + QStringLiteral("'")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.endsWith(QString::fromUtf8("\nстрока 4: текст"))) << messages[0].text.toStdString();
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

// The mask folder, whatever its name's first character (Qt's resources ':', '~', '-', '.', a space) and however
// long, is where the real open and save dialogs start, the save proposing "noname"; the next name typed, ':' first,
// is saved there.
TEST_F(MaskEditor, TheRealDialogsStartInTheMaskFolderWhateverItsName) {
    ChooseKind(AfcKind);
    editor->AskSaveFileName = {};
    editor->AskOpenFileName = {};
    for (const QString &name : StartNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = QFileInfo(dir.path(name)).absoluteFilePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        MaskEditHost.MaskDir = [folder] { return folder; };
        FileDialogStart start;
        Fill({{"0", "-1"}, {"5000", "3"}});
        {
            FileDialogUser user({QStringLiteral(":next")}, start.Look());
            ASSERT_TRUE(editor->SaveMaskFileAs());
        }
        EXPECT_EQ(start.folder, folder);
        EXPECT_EQ(start.proposed, QStringLiteral("noname"));
        EXPECT_EQ(editor->CurrentPath, folder + QStringLiteral("/:next.9af"));
        EXPECT_EQ(dir.read(name + QStringLiteral("/:next.9af")), "0   -1\r\n5000   3\r\n");
        start = {};
        {
            FileDialogUser user({QStringLiteral(":next.9af")}, start.Look());
            editor->Open1Click();
        }
        EXPECT_EQ(start.folder, folder);
        EXPECT_EQ(editor->CurrentPath, folder + QStringLiteral("/:next.9af"));
    }
    EXPECT_TRUE(messages.empty());
}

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

// The mask editor's Open, in a mask and in a weighting window: whatever stands under the name in a folder others
// write, a file far larger than any mask, a pipe nobody writes or a link to an endless device, is refused at once
// with the file named and why, and the table stays as it was; the editor neither waits on it nor reads it without
// end. A row each window and shape, each in a process of its own under ctest, as a read without a bound ends it.
class MaskEditorHostileFiles : public MaskEditor, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(MaskEditorHostileFiles, AnOpenRefusesWhatIsNoMaskFileAtOnceAndTellsIt) {
    const char *const why[] = {"слишком большой", "не обычный файл", "не обычный файл"};
    const auto [weighting, shape] = GetParam();
    QPointer<TForm_MaskEdit> window = weighting ? new TForm_MaskEdit(nullptr, 0) : editor.data();
    window->AskOpenFileName = editor->AskOpenFileName;
    window->show();
    const std::string row =
        std::string(weighting ? "the weighting editor, " : "the mask editor, ") + HostileFiles[shape].shape;
    SCOPED_TRACE(row);
    const QString extension = QString::fromUtf8(window->Kind.Pattern).mid(1);
    const QString good = dir.path(QStringLiteral("good") + extension);
    dir.write(QFileInfo(good).fileName(), "1 2\r\n3 4\r\n");
    ASSERT_TRUE(window->LoadMaskFile(good));
    openPath = dir.path(QStringLiteral("Маска") + extension);
    ASSERT_TRUE(HostileFiles[shape].make(QFile::encodeName(openPath)));
    messages.clear();
    ReadWithinBounds(row, [&window] { window->Open1Click(); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(u'\'' + openPath + u'\'') &&
                messages[0].text.contains(QString::fromUtf8(why[shape])))
        << messages[0].text.toStdString();
    EXPECT_EQ(window->GridRows(),
              (std::vector<TMaskRow>{{MaskCellText(1), MaskCellText(2)}, {MaskCellText(3), MaskCellText(4)}}));
    EXPECT_EQ(window->CurrentPath, good);
    if (weighting)
        delete window.data();
}

INSTANTIATE_TEST_SUITE_P(BothWindowsAndEveryShape, MaskEditorHostileFiles,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, int(std::size(HostileFiles)))));

// Every kind, the weighting characteristic's too: a file with lines that are no point opens with those
// lines told (file and line) and shown as they are; a save is refused and leaves the file as it was, until
// the user has written numbers in their place, which are then saved with the rest.
TEST_F(MaskEditor, LinesThatAreNoPointsAreToldAndOnlyTheUsersOwnValuesReplaceThem) {
    std::mt19937 random(112);
    QPointer<TForm_MaskEdit> weighting = new TForm_MaskEdit(nullptr, 0);
    weighting->AskOpenFileName = editor->AskOpenFileName;
    weighting->show();
    std::vector<std::pair<TForm_MaskEdit *, int>> kinds;
    for (int row : editor->KindRows())
        kinds.push_back({editor, row});
    kinds.push_back({weighting, WeightingMaskKind});
    for (const auto &[window, row] : kinds) {
        const TMaskKind &kind = MaskKindTable[std::size_t(row)];
        SCOPED_TRACE(kind.Title);
        if (window == editor)
            ChooseKind(row);
        ASSERT_EQ(QString::fromUtf8(window->Kind.Pattern), QString::fromUtf8(kind.Pattern));
        // Points inside the kind's ranges around lines that are no point.
        const double x0 = std::max<double>(kind.XMin, 0), y = std::max<double>(kind.YMin, 0);
        const QString first = DamagedPointLine(random), second = DamagedPointLine(random);
        const QString text = QStringLiteral("==Маска\r\n%1   %2\r\n").arg(x0).arg(y) + first + QStringLiteral("\r\n") +
                             QStringLiteral("%1   %2\r\n").arg(x0 + 10).arg(y) + second + QStringLiteral("\r\n");
        const QString name = QStringLiteral("damaged") + QString::fromUtf8(kind.Pattern).mid(1);
        dir.write(name, ToCp1251(text));
        openPath = dir.path(name);
        messages.clear();
        window->Open1Click();
        ASSERT_EQ(messages.size(), 1u);
        const QStringList told = messages[0].text.split(u'\n');
        ASSERT_EQ(told.size(), 3) << messages[0].text.toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("'") + openPath + QStringLiteral("'"))) << told[0].toStdString();
        EXPECT_EQ(told.mid(1), (QStringList{QStringLiteral("строка 3: ") + first, QStringLiteral("строка 5: ") + second}));
        QTableWidget *grid = window->StringGrid1;
        ASSERT_EQ(grid->rowCount(), 4);
        EXPECT_EQ(grid->item(1, 0)->text(), first.trimmed());
        EXPECT_EQ(grid->item(3, 0)->text(), second.trimmed());

        // The cell a refusal left in edit mode gives its text back before the test writes into the table.
        const auto leaveCellEditor = [grid] {
            grid->setFocus();
            grid->setCurrentCell(0, 0);
            QCoreApplication::processEvents();
        };
        // A save of the table as it was opened, and one after another cell was changed: refused, file kept.
        for (const bool edited : {false, true}) {
            messages.clear();
            leaveCellEditor();
            if (edited) {
                grid->item(0, 1)->setText(QString::number(y + 1));
                EXPECT_EQ(window->GridModified, 1);
            }
            EXPECT_FALSE(window->SaveToCurrentFile());
            ASSERT_EQ(messages.size(), 1u);
            // The line's text is no number, or a number out of the kind's range with nothing beside it.
            EXPECT_TRUE(messages[0].text == QString::fromUtf8("Неверное значение") ||
                        messages[0].text.startsWith(QString::fromUtf8("Значение ")))
                << messages[0].text.toStdString();
            EXPECT_EQ(grid->currentRow(), 1);
            EXPECT_EQ(dir.read(name), ToCp1251(text));
        }
        // The user's own numbers in place of the lines: saved as typed.
        leaveCellEditor();
        for (const auto &[at, x] : {std::pair{1, x0 + 5}, std::pair{3, x0 + 20}}) {
            grid->item(at, 0)->setText(QString::number(x));
            grid->item(at, 1)->setText(QString::number(y));
        }
        messages.clear();
        EXPECT_TRUE(window->SaveToCurrentFile());
        EXPECT_TRUE(messages.empty());
        const QString cell = QStringLiteral("%1   %2\r\n");
        EXPECT_EQ(FromCp1251(dir.read(name)),
                  QStringLiteral("==Маска\r\n") + cell.arg(MaskCellText(x0), QString::number(y + 1)) +
                      cell.arg(QString::number(x0 + 5), QString::number(y)) +
                      cell.arg(MaskCellText(x0 + 10), MaskCellText(y)) +
                      cell.arg(QString::number(x0 + 20), QString::number(y)));
    }
    weighting->GridModified = 0;
    delete weighting.data();
}

// The user opens a file with a line that is no point through the real open dialog, reads the real box that
// tells the line, tries to save (refused in the real box), types numbers in its place, saves with the
// mouse and the file holds the numbers typed.
TEST_F(MaskEditor, TheUserOpensADamagedFileSeesTheLineMendsItAndSaves) {
    ChooseKind(AfcKind);
    editor->resize(700, 420);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    const QByteArray opened = ToCp1251(QString::fromUtf8("==АЧХ\r\n0   1\r\n1.0 x5\r\n10   3\r\n"));
    dir.write(QStringLiteral("line.9af"), opened);
    editor->AskOpenFileName = {};
    {
        FileDialogUser files({QStringLiteral("line.9af")});
        MessageBoxUser boxes;
        boxes.screenshot = QStringLiteral("mask_editor_damaged_line");
        QTest::mouseClick(editor->OpenButton, Qt::LeftButton);
        ASSERT_EQ(files.offered, 1);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], QStringLiteral("Файл '") + dir.path(QStringLiteral("line.9af")) +
                                      QStringLiteral("': строки, которые не читаются как два числа, показаны в "
                                                     "таблице как есть. Файл сохраняется, когда они исправлены.\n"
                                                     "строка 3: 1.0 x5"));
        SaveScreenshot(*editor, QStringLiteral("mask_editor_damaged_line_table"));
        QTest::mouseClick(editor->SaveButton, Qt::LeftButton);
        ASSERT_EQ(boxes.texts.size(), 2);
        EXPECT_EQ(boxes.texts[1], QString::fromUtf8("Неверное значение"));
    }
    EXPECT_EQ(dir.read(QStringLiteral("line.9af")), opened);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    QTableWidget *grid = editor->StringGrid1;
    for (const auto &cell : {std::pair{0, "5"}, std::pair{1, "2"}}) {
        // Named copies: a lambda cannot capture a structured binding under every compiler the tests build with.
        const int column = cell.first;
        const char *const typed = cell.second;
        grid->setFocus();
        grid->setCurrentCell(1, column);
        Type(QString::fromLatin1(typed));
        Press(Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return Cell(1, column) == QString::fromLatin1(typed); })) << column;
    }
    MessageBoxUser boxes;
    QTest::mouseClick(editor->SaveButton, Qt::LeftButton);
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_EQ(FromCp1251(dir.read(QStringLiteral("line.9af"))),
              QString::fromUtf8("==АЧХ\r\n0.00000   1.00000\r\n5   2\r\n10.00000   3.00000\r\n"));
}

} // namespace
