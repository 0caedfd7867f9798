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

#include <iostream>
#include <random>

#include <unistd.h>

namespace {

// Names a run gives each dialog, and the seed of the first; R9_DIALOG_NAMES and R9_DIALOG_SEED set others for
// a longer run by hand.
int NamesPerDialog() {
    bool ok = false;
    const int names = qEnvironmentVariableIntValue("R9_DIALOG_NAMES", &ok);
    return ok && names > 0 ? names : 200;
}

unsigned FirstSeed() {
    bool ok = false;
    const int seed = qEnvironmentVariableIntValue("R9_DIALOG_SEED", &ok);
    return ok ? unsigned(seed) : 1u;
}

// A typed name in its parts, as the generator put it together.
struct TypedName {
    QString folder;       // as typed, ended with its separator; empty for none
    QString stem;         // the name before its extension
    QString extension;    // with its dot; empty for none
    QString trailer;      // "", dots, or a separator
    bool planted = false; // a file under the name as typed stands there before the save (a copy from Windows)

    QString Text() const { return folder + stem + extension + trailer; }
};

// What the dialogs must make of a typed name, worked out from its parts: the file both reach, or a refusal.
struct Expected {
    QString file;    // empty: refused
    QString refusal; // the words the message must hold
};

class Generator {
public:
    Generator(unsigned seed, const FileKind &kind, QString kindFolder)
        : random_(seed), kind_(kind), kindFolder_(std::move(kindFolder)) {}

    TypedName Next(const QStringList &types) {
        TypedName name;
        name.folder = Folder();
        const bool longName = Pick(4) == 0;
        name.extension = Extension(types);
        name.stem = Stem(longName ? int(230 + Pick(36)) - int(name.extension.toUtf8().size()) : int(1 + Pick(24)));
        static const char *const trailers[] = {"", "", "", "", "", ".", "..", "/"};
        name.trailer = QString::fromLatin1(trailers[Pick(std::size(trailers))]);
        name.planted = name.trailer != QLatin1String("/") &&
                       types.contains(name.extension.mid(1), Qt::CaseInsensitive) && Pick(4) == 0;
        return name;
    }

    std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }

private:
    // Folder parts that are there and that are not, relative, absolute and through "..".
    QString Folder() {
        switch (Pick(9)) {
        case 0:
            return QStringLiteral("sub/");
        case 1:
            return QStringLiteral("Папка с файлами/");
        case 2:
            return QStringLiteral("../") + QString::fromUtf8(kind_.name) + QStringLiteral("/sub/");
        case 3:
            return QStringLiteral("../");
        case 4:
            return QStringLiteral("нет такой/");
        case 5:
            return kindFolder_ + QStringLiteral("sub/");
        case 6:
            return kindFolder_ + QStringLiteral("nosuch/");
        default:
            return {};
        }
    }

    // Words, Cyrillic ones too, joined by spaces, dots and dashes, up to `bytes` bytes; never ended by a dot
    // or a space (those are the trailer's), nor begun by one.
    QString Stem(int bytes) {
        static const char *const words[] = {"rec", "Line", "x", "Линия", "проба", "Ёж", "12", "5", "sin40", "ЦСП"};
        static const char *const joints[] = {" ", ".", "-", "_", ""};
        QString stem = QString::fromUtf8(words[Pick(std::size(words))]);
        while (stem.toUtf8().size() < bytes) {
            const QString next =
                QString::fromUtf8(joints[Pick(std::size(joints))]) + QString::fromUtf8(words[Pick(std::size(words))]);
            if (stem.toUtf8().size() + next.toUtf8().size() > bytes && stem.toUtf8().size() > 4)
                break;
            stem += next;
        }
        return stem;
    }

    // None, a type's in its own spelling, in capitals or mixed, or another program type's.
    QString Extension(const QStringList &types) {
        const QString type = types[Pick(types.size())];
        switch (Pick(6)) {
        case 0:
            return u'.' + type;
        case 1:
            return u'.' + type.toUpper();
        case 2: {
            QString mixed = type;
            for (QChar &c : mixed)
                c = Pick(2) ? c.toUpper() : c.toLower();
            return u'.' + mixed;
        }
        case 3: {
            static const char *const others[] = {"cfg", "SCN", "idx", "txt", "Png", "9sf", "dat"};
            const QString other = QString::fromLatin1(others[Pick(std::size(others))]);
            return types.contains(other, Qt::CaseInsensitive) ? QStringLiteral(".doc") : u'.' + other;
        }
        default:
            return {};
        }
    }

    std::mt19937 random_;
    const FileKind &kind_;
    QString kindFolder_;
};

// The longest name the folder takes, in bytes.
qsizetype LongestNameIn(const QString &folder) {
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? longest : 255;
}

// The file a typed name names, from its parts: a separator at its end names a folder; dots at its end go; an
// extension of one of the dialog's types, in any case, is that type's spelling unless a file stands under the
// name as typed; any other name takes the chosen type's extension. A folder that is not there, or a name longer
// than the folder takes, is refused.
Expected Expect(const TypedName &typed, const QString &kindFolder, const QString &chosen, const QStringList &types) {
    const QString folder =
        QDir::cleanPath(QDir(kindFolder).filePath(typed.folder.isEmpty() ? QStringLiteral(".") : typed.folder));
    if (typed.trailer == QLatin1String("/"))
        return {{}, QStringLiteral("Папка не найдена")};
    QString name = typed.stem + typed.extension;
    bool typeExtension = false;
    for (const QString &type : QStringList{chosen} + types)
        if (!typeExtension && name.endsWith(u'.' + type, Qt::CaseInsensitive)) {
            typeExtension = true;
            if (!QFileInfo::exists(QDir(folder).filePath(name)))
                name = name.left(name.size() - type.size()) + type;
        }
    if (!typeExtension)
        name += u'.' + chosen;
    if (!QFileInfo(folder).isDir())
        return {{}, QStringLiteral("Папка не найдена")};
    if (QFile::encodeName(name).size() > LongestNameIn(folder))
        return {{}, QStringLiteral("Слишком длинное имя файла")};
    return {folder + u'/' + name, {}};
}

// The extensions of a kind's types, first the first.
QStringList TypesOf(const FileKind &kind) {
    QStringList types;
    for (const QString &filter : kind.filters.split(QStringLiteral(";;")))
        types << filter.section(QStringLiteral("*."), -1).section(u')', 0, 0);
    return types;
}

// Names generated from their parts, a few hundred for each of the program's dialogs: a save of each, ended
// with Enter or the button, and an open of the same typed name, ended with Enter, the button or a double-click
// on the file saved, must reach one and the same file, the one the parts name, or both be refused with a
// message while the dialog stays open; a dialog never writes a file itself.
class FileDialogNames : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { root = QFileInfo(dir.path(QStringLiteral("x"))).absolutePath() + u'/'; }

    QStringList Files() const { return FilesUnder(root); }

    // The dialog, shown in `folder` with the type of `type` chosen, ended with `name` as `end` says (a
    // double-click on the row of `name` in the folder shown). What it returned; `told` holds the message it
    // showed, and `open` whether it stayed open after it.
    QString Run(TFileDialog &dialog, const QString &folder, int type, const QString &name, DialogEnd end, QString &told,
                bool &open) {
        dialog.setDirectory(folder);
        dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->clear();
        dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"))->selectionModel()->clear();
        messages.clear();
        told.clear();
        open = false;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.selectNameFilter(dialog.nameFilters().value(type));
            if (!End(dialog, name, end)) {
                told = QStringLiteral("(offered nothing and told nothing)");
                dialog.reject();
                return;
            }
            // The dialog reads the name as the key or the click comes: it is closed, or has told it, by now.
            if (dialog.isVisible() && messages.isEmpty())
                told = QStringLiteral("(neither closed nor told)");
            if (!messages.isEmpty()) {
                told = messages.join(u'|');
                open = dialog.isVisible();
                SaveScreenshot(dialog, QStringLiteral("file_dialog_told"));
            }
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.Run().join(u'|');
    }

    // The name typed and the dialog ended with Enter or its button, or its row double-clicked; false where
    // the dialog offers no button for the typed name (Qt's does so for a name longer than the folder takes).
    static bool End(QFileDialog &dialog, const QString &name, DialogEnd end) {
        if (end == DialogEnd::DoubleClick)
            return DoubleClickFileDialogRow(dialog, name);
        auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QPushButton *button =
            dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                ->button(dialog.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                        : QDialogButtonBox::Save);
        // Typed, the name field has the focus, which keeps Qt from writing the names of rows it selects there.
        field->setFocus();
        if (!WaitUntil([field] { return field->hasFocus(); }))
            return false;
        field->setText(name);
        if (!button->isEnabled())
            return false;
        if (end == DialogEnd::Enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::mouseClick(const_cast<QPushButton *>(button), Qt::LeftButton);
        return true;
    }

    TempProgramDir dir;
    QString root;
    DialogMessages answered;
    QStringList &messages = answered.messages;
};

TEST_P(FileDialogNames, ASaveAndAnOpenOfATypedNameReachOneFileOrAreBothTold) {
    const FileKind &kind = Kinds[GetParam()];
    const QString folder = root + QString::fromUtf8(kind.name) + u'/';
    for (const char *sub : {"sub", "Папка с файлами"})
        QDir().mkpath(folder + QString::fromUtf8(sub));
    TFileDialog save(nullptr, TFileDialog::Kind::Save, QStringLiteral("Сохранить"), folder, kind.filters,
                     kind.defaultExtension, kind.confirmOverwrite);
    TFileDialog open(nullptr, TFileDialog::Kind::Open, QStringLiteral("Открыть"), folder, kind.filters,
                     kind.defaultExtension);
    const QStringList types = TypesOf(kind);
    Generator generate(FirstSeed() + unsigned(GetParam()), kind, folder);
    QStringList faults;
    int saved = 0, refused = 0;
    const int names = NamesPerDialog();
    for (int i = 0; i < names; ++i) {
        const TypedName typed = generate.Next(types);
        const int type = int(generate.Pick(types.size()));
        if (typed.planted)
            QFile(QDir(folder).filePath(typed.folder + typed.stem + typed.extension)).open(QIODevice::WriteOnly);
        const Expected expected = Expect(typed, folder, types[type], types);
        const QString text = typed.Text();
        const DialogEnd saveEnd = generate.Pick(2) ? DialogEnd::Enter : DialogEnd::Button;
        const DialogEnd openEnd = DialogEnd(generate.Pick(3));
        const auto fault = [&](const QString &what) {
            faults << QStringLiteral("'%1' (%2 bytes, type %3): %4")
                          .arg(text)
                          .arg(text.toUtf8().size())
                          .arg(types[type], what);
        };

        const QStringList before = Files();
        QString told;
        bool stayed = false;
        const QString file = Run(save, folder, type, text, saveEnd, told, stayed);
        if (Files() != before)
            fault(QStringLiteral("the save dialog wrote a file itself"));
        if (file != expected.file)
            fault(QStringLiteral("the save gave '%1', not '%2'").arg(file, expected.file));
        if (expected.file.isEmpty() && (!told.contains(expected.refusal) || !stayed))
            fault(QStringLiteral("the save told '%1'%2").arg(told, stayed ? "" : " and closed"));
        if (!expected.file.isEmpty() && !told.isEmpty())
            fault(QStringLiteral("the save told '%1'").arg(told));
        // The command writes what the dialog returned, whatever it was, with its own extension where it puts one
        // in place of the name's: the file the dialog named all the same.
        const QString written =
            file.isEmpty() || kind.ownExtension.isEmpty() ? file : WithOwnExtension(file, kind.ownExtension);
        if (written != file)
            fault(QStringLiteral("the save command wrote '%1' for the dialog's '%2'").arg(written, file));
        if (!written.isEmpty())
            QFile(written).open(QIODevice::WriteOnly);
        expected.file.isEmpty() ? ++refused : ++saved;

        // The open of the same name; a double-click is on the row of the file saved, in its folder, its type
        // chosen so that the list shows it.
        const qsizetype listed = types.indexOf(QFileInfo(written).suffix());
        const bool row = openEnd == DialogEnd::DoubleClick && QFileInfo(written).isFile() && listed >= 0;
        const QString opened = Run(open, row ? QFileInfo(written).absolutePath() : folder, row ? int(listed) : type,
                                   row ? QFileInfo(written).fileName() : text,
                                   row                                 ? openEnd
                                   : openEnd == DialogEnd::DoubleClick ? DialogEnd::Button
                                                                       : openEnd,
                                   told, stayed);
        if (opened != expected.file)
            fault(QStringLiteral("the open gave '%1', not '%2'").arg(opened, expected.file));
        if (expected.file.isEmpty() && (told.isEmpty() || !stayed))
            fault(QStringLiteral("the open told '%1'%2").arg(told, stayed ? "" : " and closed"));
    }
    std::cout << kind.name << ": " << names << " names, " << saved << " saved and opened, " << refused
              << " refused; faults: " << faults.size() << std::endl;
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults in " << names << " names, the first:\n"
                                  << faults.mid(0, 30).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, FileDialogNames, ::testing::Range(0, int(std::size(Kinds))));

} // namespace
