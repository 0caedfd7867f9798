#include "controls/FileDialogs.h"
#include "support/DiskNames.h"
#include "support/FileDialogUser.h"
#include "support/QStringPrinting.h"
#include "support/Screenshot.h"
#include "support/TempProgramDir.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TEST(FileDialogs, EachFilterReadsAsANameWithItsPatternOnce) {
    const struct {
        const char *given, *shown;
    } cases[] = {
        {"Файл конфигурации( *.cfg) (*.cfg)", "Файл конфигурации (*.cfg)"},
        {"Файл конфигурации (*.cfg)", "Файл конфигурации (*.cfg)"},
        {"АЧХ,дБ(*.9af)", "АЧХ,дБ (*.9af)"},
        {"*.9wf (*.9wf)", "Файлы (*.9wf)"},
        {"(*.jpg)", "Файлы (*.jpg)"},
        {"*.cfg", "Файлы (*.cfg)"},
        {"Рисунки (*.jpg *.bmp)", "Рисунки (*.jpg *.bmp)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanFileFilters({QString::fromUtf8(c.given)}), QStringList{QString::fromUtf8(c.shown)}) << c.given;
    EXPECT_EQ(CleanFileFilters({QString(), QStringLiteral(" ")}), QStringList());
}

// Under any environment language the dialog's own columns are Russian and wide enough for their texts,
// and the program's numbers keep the C locale once the dialog has closed.
TEST(FileDialogs, TheFileListSpeaksRussianInFullColumns) {
    TempProgramDir dir;
    dir.write(QStringLiteral("b.cfg"), QByteArray(5000, '\0')); // no text: its type is unknown
    dir.write(QStringLiteral("a.txt"), QByteArray("abc\n"));
    QDir().mkpath(dir.path(QStringLiteral("Папка")));
    const QString folder = QFileInfo(dir.path(QStringLiteral("b.cfg"))).absolutePath();
    // The program's default locale, as it sets it at start for its numbers.
    const QLocale environment;
    QLocale::setDefault(QLocale::c());

    QFileDialog dialog(nullptr, QStringLiteral("Открыть"), folder,
                       QStringLiteral("Файл конфигурации( *.cfg) (*.cfg);;Все файлы (*)"));
    dialog.setViewMode(QFileDialog::Detail);
    QMap<QString, QStringList> rows;
    QStringList filters;
    bool fullColumns = false;
    QTimer::singleShot(0, &dialog, [&] {
        auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        QAbstractItemModel *model = view->model();
        QElapsedTimer waited;
        waited.start();
        dialog.selectNameFilter(QStringLiteral("Все файлы (*)"));
        while (model->rowCount(view->rootIndex()) < 3 && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The file system model fills its details in a thread of its own.
        while (waited.elapsed() < 60000) {
            rows.clear();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                QStringList texts;
                for (int column = 0; column < 4; ++column)
                    texts << model->index(row, column, view->rootIndex()).data().toString();
                rows.insert(texts.constFirst(), texts);
            }
            if (rows.value(QStringLiteral("a.txt")).value(2) != QString() &&
                rows.value(QStringLiteral("b.cfg")).value(2) != QString())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        QCoreApplication::processEvents();
        fullColumns = !rows.isEmpty();
        for (const QStringList &texts : std::as_const(rows))
            for (int column = 1; column < 4; ++column)
                fullColumns = fullColumns && view->header()->sectionSize(column) >
                                                 view->fontMetrics().horizontalAdvance(texts.value(column));
        if (auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                filters << types->itemText(i);
        SaveScreenshot(dialog, QStringLiteral("file_dialog"));
        dialog.reject();
    });
    EXPECT_EQ(ExecFileDialog(dialog), int(QDialog::Rejected));

    EXPECT_EQ(QLocale().language(), QLocale::C) << "the C locale comes back";
    QLocale::setDefault(environment);
    // 5000 bytes are 4.8828 KiB; sizes under a kilobyte are counted in bytes.
    EXPECT_EQ(rows.value(QStringLiteral("b.cfg")).value(1), QStringLiteral("4,88 КБ"));
    EXPECT_EQ(rows.value(QStringLiteral("a.txt")).value(1), QStringLiteral("4 байт"));
    EXPECT_EQ(rows.value(QStringLiteral("Папка")).value(1), QString());
    EXPECT_EQ(rows.value(QStringLiteral("Папка")).value(2), QStringLiteral("Папка"));
    EXPECT_EQ(rows.value(QStringLiteral("a.txt")).value(2), QStringLiteral("Текстовый документ"));
    EXPECT_EQ(rows.value(QStringLiteral("b.cfg")).value(2), QStringLiteral("Неизвестно"));
    const QDateTime modified = QFileInfo(dir.path(QStringLiteral("a.txt"))).lastModified();
    EXPECT_EQ(rows.value(QStringLiteral("a.txt")).value(3), modified.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    EXPECT_TRUE(fullColumns) << "no text of the size, type and date columns is cut";
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Файл конфигурации (*.cfg)"), QStringLiteral("Все файлы (*)")}));
}

TEST(FileDialogs, TheDefaultExtensionComesWithoutItsWildcard) {
    const struct {
        const char *given, *suffix;
    } cases[] = {{"*.cfg", "cfg"}, {".scn", "scn"}, {"idx", "idx"}, {" *.9pV", "9pV"},
                 {"", ""},         {"*", ""},       {"*.*", ""},    {"*.?at", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(DefaultSuffix(QString::fromUtf8(c.given)), QString::fromUtf8(c.suffix)) << c.given;
}

// A name typed without an extension names the file with the dialog's default extension: the open
// dialogs offer Open for it and return it, the save dialogs return it; a name with an extension of its
// own keeps it, and a dialog without a default extension adds none.
TEST(FileDialogs, ATypedNameWithoutExtensionTakesTheDefaultOne) {
    TempProgramDir dir;
    for (const char *name : {"sin40.cfg", "sin40.txt", "noext", "a.b.scn"})
        dir.write(QString::fromLatin1(name), QByteArray("x\n"));
    const QString folder = QFileInfo(dir.path(QStringLiteral("sin40.cfg"))).absolutePath() + u'/';
    const QString configs = QStringLiteral("Файл конфигурации (*.cfg)");
    const struct {
        const char *name;
        std::function<QString()> choose;
        const char *typed, *chosen;
    } cases[] = {
        {"open", [&] { return ChooseOpenFile(nullptr, {}, folder, configs, QStringLiteral("*.cfg")); }, "sin40",
         "sin40.cfg"},
        {"open, own extension",
         [&] { return ChooseOpenFile(nullptr, {}, folder, QStringLiteral("Все (*)"), QStringLiteral("*.cfg")); },
         "sin40.txt", "sin40.txt"},
        {"open, no default", [&] { return ChooseOpenFile(nullptr, {}, folder, QStringLiteral("Все (*)")); }, "noext",
         "noext"},
        {"open several",
         [&] { return ChooseOpenFiles(nullptr, {}, folder, configs, QStringLiteral("*.cfg")).value(0); }, "sin40",
         "sin40.cfg"},
        {"save",
         [&] {
             return ChooseSaveFile(nullptr, {}, folder, QStringLiteral("Сценарии (*.scn)"), QStringLiteral("*.scn"));
         },
         "plan", "plan.scn"},
        {"save, own extension",
         [&] {
             return ChooseSaveFile(nullptr, {}, folder, QStringLiteral("Сценарии (*.scn)"), QStringLiteral("*.scn"),
                                   false);
         },
         "a.b.scn", "a.b.scn"},
        {"save, an extension of no type",
         [&] {
             return ChooseSaveFile(nullptr, {}, folder, QStringLiteral("Сценарии (*.scn)"), QStringLiteral("*.scn"),
                                   false);
         },
         "a.b", "a.b.scn"},
    };
    for (const auto &c : cases) {
        const FileDialogUser user({QString::fromLatin1(c.typed)});
        EXPECT_EQ(c.choose(), folder + QString::fromLatin1(c.chosen)) << c.name;
        EXPECT_EQ(user.offered, 1) << c.name;
    }
}

// The program's own file types carry the program's names in the type column, whatever the desktop
// calls their extensions (".scn" is another program's scene there); other files keep the desktop's.
TEST(FileDialogs, TheProgramsOwnFileTypesCarryItsOwnNames) {
    TempProgramDir dir;
    for (const char *name : {"plan.scn", "LINE.SCN", "a.txt"})
        dir.write(QString::fromLatin1(name), QByteArray("abc\n"));
    const QString folder = QFileInfo(dir.path(QStringLiteral("a.txt"))).absolutePath() + u'/';
    SetProgramFileTypes({{QStringLiteral("SCN"), QStringLiteral("Сценарий")}});
    QMap<QString, QString> types;
    const FileDialogUser user({QStringLiteral("plan")}, [&](QFileDialog &dialog) {
        types = FileListColumn(dialog, 2, 3);
        SaveScreenshot(dialog, QStringLiteral("file_dialog_types"));
    });
    EXPECT_EQ(ChooseOpenFile(nullptr, {}, folder, QStringLiteral("Все файлы (*)"), QStringLiteral("*.scn")),
              folder + QStringLiteral("plan.scn"));
    SetProgramFileTypes({});
    EXPECT_EQ(types.value(QStringLiteral("plan.scn")), QStringLiteral("Сценарий"));
    EXPECT_EQ(types.value(QStringLiteral("LINE.SCN")), QStringLiteral("Сценарий"));
    EXPECT_EQ(types.value(QStringLiteral("a.txt")), QStringLiteral("Текстовый документ"));
}

TEST(FileDialogs, AFiltersFirstPatternGivesTheExtension) {
    const struct {
        const char *filter, *suffix;
    } cases[] = {{"Маска Сел.уровни (*.9sf)", "9sf"},
                 {"Файлы (*.jpg)", "jpg"},
                 {"Рисунки (*.jpg *.bmp)", "jpg"},
                 {"Маски (*.9sf;*.txt)", "9sf"},
                 {"*.cfg", "cfg"},
                 {"Все файлы (*)", ""},
                 {"Все (*.*)", ""},
                 {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(FilterSuffix(QString::fromUtf8(c.filter)), QString::fromUtf8(c.suffix)) << c.filter;
}

// In a save dialog the type the user chooses gives a bare name its extension, whatever the caller's
// default; a type without an extension of its own leaves the default, and a name with an extension keeps
// it. A name ended with dots is the name before them. The dialog returns the same file whether the name
// is ended with Enter in the name field or with the Save button.
TEST(FileDialogs, TheChosenTypeGivesABareNameItsExtension) {
    TempProgramDir dir;
    const QString folder = QFileInfo(dir.path(QStringLiteral("x"))).absolutePath() + u'/';
    const QString tables = QStringLiteral("Текстовый файл (*.txt);;Файл( *.html) (*.html);;Все файлы (*)");
    const struct {
        const char *type, *typed, *chosen;
        const char *defaultExtension;
    } cases[] = {
        {"", "tbl", "tbl.txt", "txt"},
        {"*.txt", "tbl", "tbl.txt", "txt"},
        {"*.html", "tbl", "tbl.html", "txt"},
        {"*.html", "tbl", "tbl.html", ""},
        {"(*)", "tbl", "tbl.txt", "txt"},
        {"(*)", "tbl", "tbl", ""},
        {"*.html", "tbl.txt", "tbl.txt", "txt"},
        // A type's extension in capitals is the type's spelling, the file that an open of the name finds.
        {"*.html", "TBL.TXT", "TBL.txt", "txt"},
        // A dot of the name's own is no extension of the dialog's types: the chosen type's is added.
        {"*.html", "line 12.5", "line 12.5.html", "txt"},
        {"", "graph.png", "graph.png.txt", "txt"},
        {"(*)", "graph.png", "graph.png", "txt"},
        {"", "trail.", "trail.txt", "txt"},
        {"*.html", "trail..", "trail.html", "txt"},
        {"*.html", "trail.html.", "trail.html", "txt"},
        {"(*)", "trail.", "trail.txt", "txt"},
        {"(*)", "trail.", "trail", ""},
    };
    for (const DialogEnd end : {DialogEnd::Enter, DialogEnd::Button})
        for (const auto &c : cases) {
            const QString name = QString::fromUtf8(c.type) + QStringLiteral(" ") + QString::fromLatin1(c.typed) +
                                 (end == DialogEnd::Enter ? QStringLiteral(" Enter") : QStringLiteral(" button"));
            FileDialogUser user({QString::fromLatin1(c.typed)}, {}, {QString::fromUtf8(c.type)}, end);
            EXPECT_EQ(ChooseSaveFile(nullptr, {}, folder, tables, QString::fromLatin1(c.defaultExtension), false),
                      folder + QString::fromLatin1(c.chosen))
                << name.toStdString() << " default " << c.defaultExtension;
            EXPECT_EQ(user.offered, 1) << name.toStdString();
        }
}

TEST(FileDialogs, KernelFoldersAreKnownAlsoThroughALink) {
    TempProgramDir dir;
    QFile::link(QStringLiteral("/proc/self"), dir.path(QStringLiteral("self")));
    QDir().mkpath(dir.path(QStringLiteral("dev")));
    const struct {
        QString path;
        bool kernel;
    } cases[] = {
        {QStringLiteral("/proc"), true},
        {QStringLiteral("/proc/"), true},
        {QStringLiteral("/proc/kmsg"), true},
        {QStringLiteral("/sys/class/"), true},
        {QStringLiteral("/dev"), true},
        {QStringLiteral("/dev/shm/missing/x.cfg"), true},
        {QStringLiteral("/tmp/../proc/x.cfg"), true},
        {dir.path(QStringLiteral("self/fd/")), true},
        {dir.path(QStringLiteral("self/missing/name.cfg")), true},
        {QStringLiteral("/process/x"), false},
        {QStringLiteral("/devices"), false},
        {dir.path(QStringLiteral("dev/x.cfg")), false},
        {dir.path(QStringLiteral("missing/x.cfg")), false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InKernelFolder(c.path), c.kernel) << c.path.toStdString();
}

// A dialog asked to start in /proc, /sys or /dev (Qt's dialog reads the files of the folder it shows,
// and /proc/kmsg blocks its reader for good) starts in the program folder, with the proposed name kept.
TEST(FileDialogs, ADialogAskedToStartInAKernelFolderStartsElsewhere) {
    TempProgramDir dir;
    const QString program = QFileInfo(dir.path(QStringLiteral("x"))).absolutePath();
    QDir().mkpath(dir.path(QStringLiteral("Config")));
    const struct {
        const char *start, *chosen;
    } starts[] = {{"/proc/noname.cfg", "/noname.cfg"}, {"/sys/", "/"}, {"/dev", "/"}, {"/proc/self/fd/", "/"}};
    for (const auto &c : starts)
        EXPECT_EQ(DialogStart(QString::fromLatin1(c.start)), program + QString::fromLatin1(c.chosen)) << c.start;
    EXPECT_EQ(DialogStart(dir.path(QStringLiteral("Config/a.cfg"))), dir.path(QStringLiteral("Config/a.cfg")));

    const QString configs = QStringLiteral("Файл конфигурации (*.cfg)");
    const struct {
        const char *name;
        std::function<QString()> choose;
        const char *proposed, *typed, *chosen;
    } cases[] = {
        {"save in /proc", [&] { return ChooseSaveFile(nullptr, {}, QStringLiteral("/proc/"), configs, "cfg"); }, "",
         "plan", "plan.cfg"},
        {"save in /proc with a name",
         [&] { return ChooseSaveFile(nullptr, {}, QStringLiteral("/proc/noname"), configs, "cfg"); }, "noname", "plan",
         "plan.cfg"},
        {"open in /sys", [&] { return ChooseOpenFile(nullptr, {}, QStringLiteral("/sys/kernel"), configs); }, "",
         "sin.cfg", "sin.cfg"},
        {"folder in /dev", [&] { return ChooseFolder(nullptr, {}, QStringLiteral("/dev/")); }, "", "Config", "Config"},
    };
    dir.write(QStringLiteral("sin.cfg"), "x");
    for (const auto &c : cases) {
        QString shown, proposed;
        FileDialogUser user({QString::fromLatin1(c.typed)}, [&](QFileDialog &dialog) {
            shown = dialog.directory().absolutePath();
            proposed = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        });
        EXPECT_EQ(c.choose(), program + u'/' + QString::fromLatin1(c.chosen)) << c.name;
        EXPECT_EQ(shown, program) << c.name;
        EXPECT_EQ(proposed, QString::fromLatin1(c.proposed)) << c.name;
    }
}

// A dialog asked to start in a folder that is not there yet would start where Qt's dialog was last, in
// another kind's folder: the program's own folder is made, and another starts in the nearest folder there.
TEST(FileDialogs, ADialogStartsInItsOwnFolderThoughItIsNotThereYet) {
    TempProgramDir dir;
    TempProgramDir outside;
    const QString program = QFileInfo(dir.path(QStringLiteral("x"))).absolutePath() + u'/';
    const QString elsewhere = QFileInfo(outside.path(QStringLiteral("x"))).absolutePath() + u'/';
    qputenv("R9_PROGRAM_DIR", program.toLocal8Bit());
    QDir().mkpath(program + QStringLiteral("Masks"));
    dir.write(QStringLiteral("Masks/m.9sf"), "x");
    const struct {
        QString start, shown, proposed;
    } cases[] = {
        {program + QStringLiteral("Report/Protocol/Результаты"), program + QStringLiteral("Report/Protocol"),
         QStringLiteral("Результаты")},
        {program + QStringLiteral("Picture/"), program + QStringLiteral("Picture"), QString()},
        {elsewhere + QStringLiteral("gone/stick/t1"), elsewhere.chopped(1), QStringLiteral("t1")},
    };
    for (const auto &c : cases) {
        // The last folder Qt's dialog showed is the masks'.
        {
            const FileDialogUser masks({QStringLiteral("m.9sf")});
            ASSERT_EQ(ChooseOpenFile(nullptr, {}, program + QStringLiteral("Masks/"), {}),
                      program + QStringLiteral("Masks/m.9sf"));
        }
        QString shown, proposed;
        FileDialogUser user({QStringLiteral("t1")}, [&](QFileDialog &dialog) {
            shown = dialog.directory().absolutePath();
            proposed = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        });
        EXPECT_EQ(ChooseSaveFile(nullptr, {}, c.start, QStringLiteral("Текстовый файл (*.txt)"), "txt"),
                  c.shown + QStringLiteral("/t1.txt"))
            << c.start.toStdString();
        EXPECT_EQ(shown, c.shown) << c.start.toStdString();
        EXPECT_EQ(proposed, c.proposed) << c.start.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("gone"))) << "no folder made outside the program's";
}

// Qt's dialog takes a proposed name that begins with ':' for a path of Qt's resources and opens there (in
// "Компьютер"), whatever folder stands before the name, and a save of the next name there returns ":/<name>".
// Every kind of dialog asked to start at a folder and such a name starts in that folder with the name proposed,
// whether its file is there or not; a start of such a name alone starts in the working folder.
TEST(FileDialogs, ADialogProposingANameThatBeginsWithAColonStartsInItsFolder) {
    TempProgramDir dir;
    const QString folder = QFileInfo(dir.path(QStringLiteral("x"))).absolutePath();
    const QString working = QDir::currentPath();
    const TFileDialog::Kind kinds[] = {TFileDialog::Kind::Open, TFileDialog::Kind::OpenSeveral, TFileDialog::Kind::Save,
                                       TFileDialog::Kind::Folder};
    const auto fails = [&](const QString &name, bool planted, bool alsoAlone) {
        if (planted)
            dir.write(name, "x");
        bool wrong = false;
        for (const TFileDialog::Kind kind : kinds) {
            for (const bool withFolder : {true, false}) {
                if (!withFolder && !alsoAlone)
                    continue;
                TFileDialog dialog(nullptr, kind, {}, withFolder ? folder + u'/' + name : name,
                                   QStringLiteral("Файл конфигурации (*.cfg)"), QStringLiteral("cfg"));
                const QString shown = dialog.directory().absolutePath();
                const QString proposed = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
                wrong = wrong || shown != (withFolder ? folder : working) ||
                        (kind != TFileDialog::Kind::Folder && proposed != name);
            }
        }
        QFile::remove(folder + u'/' + name);
        return wrong;
    };
    DiskNameGenerator names(112);
    for (int i = 0; i < 100; ++i) {
        QString name = names.Next();
        if (!name.startsWith(u':'))
            name.prepend(u':');
        const bool planted = i % 2 == 1;
        const bool alsoAlone = i % 10 < 2;
        if (fails(name, planted, alsoAlone)) {
            const QString smallest =
                SmallestFailing(name, [&](const QString &n) { return fails(n, planted, alsoAlone); });
            ADD_FAILURE() << "the smallest name proposed that leaves its folder" << (planted ? " (a file there)" : "")
                          << ": \"" << smallest.toStdString() << '"';
            return;
        }
    }
}

// Qt's real dialog, asked to start at a folder and a name whose first character a reader of paths may take for
// something else, or with capitals, spaces or 240 characters: it shows that folder with that name proposed, a
// save there of the next name typed gives that folder's file, and an open of the name proposed gives the file.
// The folder's own name is such a name too. A name proposed without the type's extension is proposed as it is,
// a dot of its own ('.' first, "plan.v2") never read as an extension to be replaced by the type's.
TEST(FileDialogs, ADialogStartsInItsFolderWithItsNameWhateverItsFirstCharacter) {
    TempProgramDir dir;
    const QString filter = QStringLiteral("Файл конфигурации (*.cfg)");
    for (const QString &name : StartNames() + QStringList{QStringLiteral("plan.v2")}) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = QFileInfo(dir.path(name)).absoluteFilePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString proposed = name + QStringLiteral(".cfg");
        FileDialogStart start;
        {
            FileDialogUser user({QStringLiteral(":next")}, start.Look());
            EXPECT_EQ(ChooseSaveFile(nullptr, {}, folder + u'/' + proposed, filter, QStringLiteral("cfg")),
                      folder + QStringLiteral("/:next.cfg"));
            EXPECT_EQ(user.seen, 1);
        }
        EXPECT_EQ(start.folder, folder);
        EXPECT_EQ(start.proposed, proposed);
        start = {};
        {
            FileDialogUser user({QStringLiteral(":next")}, start.Look());
            ChooseSaveFile(nullptr, {}, folder + u'/' + name, filter, QStringLiteral("cfg"));
        }
        EXPECT_EQ(start.proposed, name) << "proposed without its extension";
        dir.write(name + u'/' + proposed, "x");
        start = {};
        {
            FileDialogUser user({proposed}, start.Look());
            EXPECT_EQ(ChooseOpenFile(nullptr, {}, folder + u'/' + proposed, filter, QStringLiteral("cfg")),
                      folder + u'/' + proposed);
        }
        EXPECT_EQ(start.folder, folder);
        EXPECT_EQ(start.proposed, proposed);
    }
}

} // namespace
