#include "DialogMessages.h"
#include "FileDialogKinds.h"
#include "controls/FileDialogs.h"
#include "support/FileDialogUser.h"
#include "support/QStringPrinting.h"
#include "support/Screenshot.h"
#include "support/TempProgramDir.h"
#include "support/WaitUntil.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// What a user enters, one name after the other, in one run of a dialog: each name but the last opens a
// folder, which the dialog then shows, and the last names the file (relative to the kind's folder, "%"
// standing for the kind's extension).
struct Shape {
    const char *name;
    QStringList typed;
    QStringList shownFolders; // relative to the kind's folder, after each name but the last
    QString file;
};

const Shape Shapes[] = {
    {"a folder's name",
     {QStringLiteral("sub"), QStringLiteral("in sub")},
     {QStringLiteral("sub")},
     QStringLiteral("sub/in sub.%")},
    {"a Cyrillic folder's name with spaces",
     {QStringLiteral("Папка с файлами"), QStringLiteral("в папке")},
     {QStringLiteral("Папка с файлами")},
     QStringLiteral("Папка с файлами/в папке.%")},
    {"..", {QStringLiteral(".."), QStringLiteral("up")}, {QStringLiteral("..")}, QStringLiteral("../up.%")},
    {"a path", {QStringLiteral("sub/x")}, {}, QStringLiteral("sub/x.%")},
    {"a dotted name", {QStringLiteral("rec 1.5")}, {}, QStringLiteral("rec 1.5.%")},
    {"a trailing dot", {QStringLiteral("trail.")}, {}, QStringLiteral("trail.%")},
    {"an existing file", {QStringLiteral("old")}, {}, QStringLiteral("old.%")},
};

// The program's file dialogs of every kind, a save and an open each made once and run again for every case,
// driven by a user who types names or double-clicks rows; the process's working folder holds folders named
// as the files typed, which must not matter.
class FileDialogTable : public ::testing::Test {
protected:
    void SetUp() override {
        root = QFileInfo(dir.path(QStringLiteral("x"))).absolutePath() + u'/';
        for (const FileKind &kind : Kinds) {
            for (const char *folder : {"sub", "Папка с файлами"})
                QDir().mkpath(Folder(kind) + QString::fromUtf8(folder));
            dir.write(QString::fromUtf8(kind.name) + QStringLiteral("/old.") + kind.extension, "old");
        }
        for (const char *folder : {"in sub", "up", "old", "rec 1.5"})
            QDir().mkpath(elsewhere.path(QString::fromUtf8(folder)));
        previous = QDir::currentPath();
        QDir::setCurrent(QFileInfo(elsewhere.path(QStringLiteral("up"))).absolutePath());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    QString Folder(const FileKind &kind) const { return root + QString::fromUtf8(kind.name) + u'/'; }

    // Every file under the test's folder.
    QStringList Files() const { return FilesUnder(root); }

    // Runs the dialog, started in `folder`, through the steps: each name typed and ended as `end` says,
    // except that with a double-click the name's row is double-clicked where the folder shown has one, and
    // otherwise the name typed and the button clicked. After each step but the last the dialog must still
    // be open and show the folder of `shown`. What the dialog returned; `trouble` says what went wrong.
    QStringList Run(TFileDialog &dialog, const QString &folder, const QStringList &steps, const QStringList &shown,
                    DialogEnd end, QString &trouble) {
        // As a new dialog: the folder, no name and no file selected.
        dialog.setDirectory(folder);
        dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->clear();
        dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"))->selectionModel()->clear();
        QTimer::singleShot(0, &dialog, [&] {
            for (qsizetype step = 0; step < steps.size(); ++step) {
                const QString &name = steps[step];
                const bool row = end == DialogEnd::DoubleClick && name != QLatin1String("..") &&
                                 QFileInfo::exists(dialog.directory().filePath(name));
                const DialogEnd how = end != DialogEnd::DoubleClick ? end
                                      : row                         ? DialogEnd::DoubleClick
                                                                    : DialogEnd::Button;
                if (!EndFileDialog(dialog, name, how)) {
                    trouble = QStringLiteral("not offered: ") + name + QStringLiteral(" in ") +
                              dialog.directory().absolutePath();
                    dialog.reject();
                    return;
                }
                if (step + 1 == steps.size()) {
                    // The last name closes the dialog; one left open (a name told) is cancelled.
                    if (!WaitUntil([&] { return !dialog.isVisible(); })) {
                        trouble = QStringLiteral("left open after ") + name;
                        dialog.reject();
                    }
                    return;
                }
                const QString expected = QDir::cleanPath(folder + shown.value(step));
                if (!WaitUntil([&] { return dialog.directory().absolutePath() == expected; }) || !dialog.isVisible()) {
                    trouble = QStringLiteral("after ") + name + QStringLiteral(" the dialog shows ") +
                              dialog.directory().absolutePath() + (dialog.isVisible() ? "" : " closed");
                    dialog.reject();
                    return;
                }
                SaveScreenshot(dialog, QStringLiteral("file_dialog_folder_opened_") +
                                           (dialog.acceptMode() == QFileDialog::AcceptSave ? "save" : "open"));
            }
        });
        return dialog.Run();
    }

    TempProgramDir dir, elsewhere;
    QString root, previous;
    DialogMessages answered;
    QStringList &messages = answered.messages;
};

// The path, relative to the kind's folder, that a shape names for a kind.
QString Named(const Shape &shape, const FileKind &kind) {
    return QString(shape.file).replace(u'%', kind.extension);
}

// A name typed in any of the dialogs (a folder's, a path, a name with a dot of its own or a trailing one,
// an existing file's) means the same whether the dialog saves or opens and however it is ended: a
// folder's name opens that folder, a file's name gives the file with the chosen type's extension, the
// save makes no other file, and the open finds the file the save named.
TEST_F(FileDialogTable, ANameMeansTheSameFileInEverySaveAndOpenHoweverEnded) {
    const struct {
        DialogEnd end;
        const char *how;
    } ends[] = {
        {DialogEnd::Enter, "Enter"}, {DialogEnd::Button, "the button"}, {DialogEnd::DoubleClick, "a double-click"}};
    for (const FileKind &kind : Kinds) {
        const QString folder = Folder(kind);
        TFileDialog save(nullptr, TFileDialog::Kind::Save, QStringLiteral("Сохранить"), folder, kind.filters,
                         kind.defaultExtension, kind.confirmOverwrite);
        TFileDialog open(nullptr, TFileDialog::Kind::Open, QStringLiteral("Открыть"), folder, kind.filters,
                         kind.defaultExtension);
        for (const Shape &shape : Shapes)
            for (const auto &e : ends) {
                const std::string what = std::string(kind.name) + ", " + shape.name + ", ended with " + e.how;
                const QString file = QDir::cleanPath(folder + Named(shape, kind));
                const bool existing = QString::fromUtf8(shape.name) == QLatin1String("an existing file");
                if (!existing)
                    QFile::remove(file);
                // A user who double-clicks goes through the path's parts; ".." has no row and is typed.
                const QStringList steps =
                    e.end == DialogEnd::DoubleClick ? Named(shape, kind).split(u'/') : shape.typed;
                const QStringList shown = e.end == DialogEnd::DoubleClick && steps.size() > 1
                                              ? QStringList{steps.constFirst()}
                                              : shape.shownFolders;
                messages.clear();
                const QStringList before = Files();
                QString trouble;
                EXPECT_EQ(Run(save, folder, steps, shown, e.end, trouble).join(u'|'), file)
                    << what << ", saving: " << trouble.toStdString();
                EXPECT_EQ(Files().join(u'|'), before.join(u'|')) << what << ": the dialog itself writes nothing";
                dir.write(QDir(root).relativeFilePath(file), "saved");
                QStringList after = before;
                if (!existing)
                    after << file;
                after.sort();
                EXPECT_EQ(Files().join(u'|'), after.join(u'|')) << what << ": no file but the one named";

                trouble.clear();
                EXPECT_EQ(Run(open, folder, steps, shown, e.end, trouble).join(u'|'), file)
                    << what << ", opening: " << trouble.toStdString();
                EXPECT_EQ(messages.join(u'|'), QString()) << what;
            }

        // A name that is neither there as typed nor with the extension is told, and the dialog stays open.
        messages.clear();
        QString trouble;
        QTimer::singleShot(0, &open, [&] {
            if (!EndFileDialog(open, QStringLiteral("missing"), DialogEnd::Enter) ||
                !WaitUntil([&] { return !messages.isEmpty(); }) || !open.isVisible())
                trouble = QStringLiteral("not told, or closed");
            open.reject();
        });
        EXPECT_EQ(open.Run().join(u'|'), QString()) << kind.name;
        EXPECT_EQ(trouble, QString()) << kind.name;
        EXPECT_EQ(messages.value(0).section(u'\n', 0, 1),
                  QStringLiteral("missing.") + kind.extension + QStringLiteral("\nФайл не найден."))
            << kind.name;
    }
}

// On Linux a quote is a character of a name like any other, and a name that is an extension alone is the
// hidden file of that name, its stem empty. In every dialog a save of such a name gives the file named as
// typed (with the type's extension where it has none, spelt as the type spells it), never a file named by a
// part of it though files of those names are there; its save command writes that file; a save over it asks
// Qt's question of that file where the dialog asks; and an open of the same text finds it.
TEST_F(FileDialogTable, AQuoteAndAnExtensionAloneNameTheFileAsTypedInEverySaveAndOpen) {
    const struct {
        QString typed, file; // "%" stands for the kind's extension, "%U" for it in capitals
    } names[] = {
        {QStringLiteral("a\"b"), QStringLiteral("a\"b.%")},
        {QStringLiteral("Линия \"1\""), QStringLiteral("Линия \"1\".%")},
        {QStringLiteral("sub/Ёж\"проба"), QStringLiteral("sub/Ёж\"проба.%")},
        {QStringLiteral("\""), QStringLiteral("\".%")},
        {QStringLiteral("\"b\" \"old\""), QStringLiteral("\"b\" \"old\".%")},
        {QStringLiteral("b\"."), QStringLiteral("b\".%")},
        {QStringLiteral(".%"), QStringLiteral(".%")},
        {QStringLiteral(".%U"), QStringLiteral(".%")},
        {QStringLiteral("sub/.%"), QStringLiteral("sub/.%")},
        {QStringLiteral("\".%"), QStringLiteral("\".%")},
    };
    const auto fill = [](QString text, const FileKind &kind) {
        return text.replace(QStringLiteral("%U"), kind.extension.toUpper()).replace(u'%', kind.extension);
    };
    for (const FileKind &kind : Kinds) {
        const QString folder = Folder(kind);
        // Files named by the parts that a reading at quotes would take.
        for (const char *decoy : {"b", "1", "проба", "sub/проба", "a"})
            dir.write(QString::fromUtf8(kind.name) + u'/' + QString::fromUtf8(decoy) + u'.' + kind.extension, "decoy");
        TFileDialog save(nullptr, TFileDialog::Kind::Save, QStringLiteral("Сохранить"), folder, kind.filters,
                         kind.defaultExtension, kind.confirmOverwrite);
        TFileDialog open(nullptr, TFileDialog::Kind::Open, QStringLiteral("Открыть"), folder, kind.filters,
                         kind.defaultExtension);
        for (const auto &name : names) {
            const QString typed = fill(name.typed, kind);
            const QString file = QDir::cleanPath(folder + fill(name.file, kind));
            const std::string what = std::string(kind.name) + ", '" + typed.toStdString() + "'";
            QFile::remove(file);
            const QStringList before = Files();
            messages.clear();
            answered.questions.clear();
            QString trouble;
            const QString saved = Run(save, folder, {typed}, {}, DialogEnd::Enter, trouble).join(u'|');
            EXPECT_EQ(saved.toStdString(), file.toStdString()) << what << ", saving: " << trouble.toStdString();
            EXPECT_EQ(Files(), before) << what << ": the dialog itself writes nothing";
            const QString written = kind.ownExtension.isEmpty() ? saved : WithOwnExtension(saved, kind.ownExtension);
            EXPECT_EQ(written.toStdString(), file.toStdString()) << what << ": the save command's file";
            if (written.isEmpty())
                continue;
            dir.write(QDir(root).relativeFilePath(written), "saved");

            // Saved again, over the file now there: the question, where the dialog asks, names that file.
            trouble.clear();
            EXPECT_EQ(Run(save, folder, {typed}, {}, DialogEnd::Button, trouble).join(u'|').toStdString(),
                      file.toStdString())
                << what << ", saving again: " << trouble.toStdString();
            EXPECT_EQ(answered.questions.size(), kind.confirmOverwrite ? 1 : 0) << what;
            if (kind.confirmOverwrite && !answered.questions.isEmpty()) {
                EXPECT_TRUE(answered.questions.constFirst().startsWith(QFileInfo(file).fileName() + u' '))
                    << what << ": " << answered.questions.constFirst().toStdString();
            }

            // A hidden file has no row to double-click; the others are opened by their rows too.
            const bool row = !QFileInfo(file).fileName().startsWith(u'.') && !typed.contains(u'/');
            for (const DialogEnd end : {DialogEnd::Enter, DialogEnd::Button, DialogEnd::DoubleClick}) {
                if (end == DialogEnd::DoubleClick && !row)
                    continue;
                trouble.clear();
                const QString step = end == DialogEnd::DoubleClick ? QFileInfo(file).fileName() : typed;
                EXPECT_EQ(Run(open, folder, {step}, {}, end, trouble).join(u'|').toStdString(), file.toStdString())
                    << what << ", opening by " << int(end) << ": " << trouble.toStdString();
            }
            EXPECT_EQ(messages.join(u'|').toStdString(), "") << what;
            QStringList after = before;
            after << file;
            after.sort();
            EXPECT_EQ(Files(), after) << what << ": no file but the one named";
        }
        for (const char *decoy : {"b", "1", "проба", "sub/проба", "a"}) {
            QFile kept(folder + QString::fromUtf8(decoy) + u'.' + kind.extension);
            EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == "decoy") << kind.name << ": " << decoy;
        }
    }
}

} // namespace
