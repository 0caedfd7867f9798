#include "DialogMessages.h"
#include "FileDialogKinds.h"
#include "TypedNames.h"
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

#include <array>
#include <iostream>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Names a run gives each dialog and the seed of the run: the same seed every run, so that a run's fate is the
// code's; R9_DIALOG_SEED gives another (a number, or "random" for a new one each run, printed) and
// R9_DIALOG_NAMES another count.
int NamesPerDialog() {
    bool ok = false;
    const int names = qEnvironmentVariableIntValue("R9_DIALOG_NAMES", &ok);
    return ok && names > 0 ? names : 200;
}

unsigned RunSeed() {
    static const unsigned seed = [] {
        const QString asked = qEnvironmentVariable("R9_DIALOG_SEED");
        if (asked == QLatin1String("random"))
            return std::random_device()();
        bool ok = false;
        const unsigned given = asked.toUInt(&ok);
        return ok ? given : 20261216u;
    }();
    return seed;
}

// The extensions of a kind's types, first the first.
QStringList TypesOf(const FileKind &kind) {
    QStringList types;
    for (const QString &filter : kind.filters.split(QStringLiteral(";;")))
        types << filter.section(QStringLiteral("*."), -1).section(u')', 0, 0);
    return types;
}

// How a dialog ended: what it returned, what it told, whether it stayed open and the folder it shows.
struct Seen {
    QString returned, told, shown;
    bool open = false;
};

// What went wrong where a dialog should have come to `expected`; empty where it did.
QString Fault(const char *dialog, const Seen &seen, const Outcome &expected) {
    QString fault;
    switch (expected.what) {
    case Outcome::File:
        if (seen.returned != expected.path || !seen.told.isEmpty())
            fault = QStringLiteral("gave '%1', not '%2'").arg(seen.returned, expected.path);
        break;
    case Outcome::Shown:
        if (!seen.returned.isEmpty() || !seen.told.isEmpty() || !seen.open || seen.shown != expected.path)
            fault = QStringLiteral("gave '%1', showing '%2', not the folder '%3'")
                        .arg(seen.returned, seen.shown, expected.path);
        break;
    case Outcome::Told:
        if (!seen.returned.isEmpty() || !seen.told.contains(expected.word) || !seen.open)
            fault = QStringLiteral("gave '%1'%2, not told '%3'")
                        .arg(seen.returned, seen.open ? QString() : QStringLiteral(" and closed"), expected.word);
        break;
    }
    return fault.isEmpty() ? fault
                           : QString::fromUtf8(dialog) + u' ' + fault +
                                 (seen.told.isEmpty() ? QString() : QStringLiteral(" (told '%1')").arg(seen.told));
}

// One name of the generator as a user tries it: the type, how the save and the open are ended.
struct Attempt {
    TypedName name;
    int type = 0;
    DialogEnd saveEnd = DialogEnd::Enter, openEnd = DialogEnd::Enter;
};

// Names generated from every character a name may hold, a few hundred for each of the program's dialogs: a save
// of each, ended with Enter or the button, and an open of the same typed name, ended with Enter, the button or a
// double-click on the file saved, must reach one and the same file, the one the rule names, or both show the
// folder it names, or be told with a message while the dialog stays open; a dialog never writes a file itself.
// A failing name is shrunk to the smallest that still fails, in a fresh folder, and printed as its bytes.
class FileDialogNames : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { root = QFileInfo(dir.path(QStringLiteral("x"))).absolutePath() + u'/'; }

    const FileKind &Kind() const { return Kinds[GetParam()]; }

    // A kind's folder with the folders its names go through, under `under` (ended with '/').
    QString MakeKindFolder(const QString &under) const {
        const QString folder = under + QString::fromUtf8(Kind().name) + u'/';
        for (const char *sub : {"sub", "Папка с файлами"})
            QDir().mkpath(folder + QString::fromUtf8(sub));
        return folder;
    }

    // The dialog, shown in `folder` with the type of `type` chosen, ended with `name` as `end` says (a
    // double-click on the row of `name` in the folder shown).
    Seen Run(TFileDialog &dialog, const QString &folder, int type, const QString &name, DialogEnd end) {
        dialog.setDirectory(folder);
        dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->clear();
        dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"))->selectionModel()->clear();
        messages.clear();
        Seen seen;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.selectNameFilter(dialog.nameFilters().value(type));
            if (!End(dialog, name, end)) {
                seen.told = QStringLiteral("(offered nothing and told nothing)");
                seen.open = true;
                dialog.reject();
                return;
            }
            // The dialog reads the name as the key or the click comes: it is closed, or has told it, by now.
            seen.told = messages.join(u'|');
            seen.open = dialog.isVisible();
            seen.shown = dialog.directory().absolutePath();
            if (!messages.isEmpty())
                SaveScreenshot(dialog, QStringLiteral("file_dialog_told"));
            if (dialog.isVisible())
                dialog.reject();
        });
        seen.returned = dialog.Run().join(u'|');
        return seen;
    }

    // The name typed, the name field holding the keyboard as a user's typing leaves it, and the dialog ended with
    // Enter or its button, or its row double-clicked; false where the dialog offers no button for the name.
    static bool End(QFileDialog &dialog, const QString &name, DialogEnd end) {
        if (end == DialogEnd::DoubleClick)
            return DoubleClickFileDialogRow(dialog, name);
        auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QPushButton *button =
            dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                ->button(dialog.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                        : QDialogButtonBox::Save);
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

    // The save and the open of one name in the kind's folder `folder`: what went wrong, empty where nothing did;
    // counts what the save came to in `outcomes` where given.
    QStringList Try(TFileDialog &save, TFileDialog &open, const Attempt &attempt, const QString &folder,
                    std::array<int, 3> *outcomes = nullptr) {
        const FileKind &kind = Kind();
        const QStringList types = TypesOf(kind);
        const QByteArray kindFolder = QFile::encodeName(folder);
        const QByteArray bytes = attempt.name.Bytes(kind.name, kindFolder);
        const QString text = QFile::decodeName(bytes);
        if (attempt.name.planted) {
            const QByteArray typed = attempt.name.Bytes(kind.name, kindFolder).chopped(attempt.name.trailer.size());
            const int planted = ::open((typed.startsWith('/') ? typed : kindFolder + typed).constData(),
                                       O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (planted >= 0)
                ::close(planted);
        }
        QStringList faults;
        const Outcome saving = Expect(true, text, QDir::cleanPath(folder), types[attempt.type], types);
        if (outcomes)
            ++(*outcomes)[saving.what];
        const QStringList before = FilesUnder(root);
        const Seen saved = Run(save, folder, attempt.type, text, attempt.saveEnd);
        if (FilesUnder(root) != before)
            faults << QStringLiteral("the save dialog wrote a file itself");
        if (const QString fault = Fault("the save", saved, saving); !fault.isEmpty())
            faults << fault;
        // The command writes what the dialog returned, whatever it was, with its own extension where it puts one in
        // place of the name's: the file the dialog named all the same.
        const QString written = saved.returned.isEmpty() || kind.ownExtension.isEmpty()
                                    ? saved.returned
                                    : WithOwnExtension(saved.returned, kind.ownExtension);
        if (written != saved.returned)
            faults << QStringLiteral("the save command wrote '%1' for the dialog's '%2'").arg(written, saved.returned);
        if (!written.isEmpty())
            QFile(written).open(QIODevice::WriteOnly);

        // The open of the same name; a double-click is on the row of the file saved, in its folder, its type chosen
        // so that the list shows it (a hidden file has no row).
        const QFileInfo file(written);
        const qsizetype listed = types.indexOf(file.suffix());
        const bool row = attempt.openEnd == DialogEnd::DoubleClick && file.isFile() && listed >= 0 &&
                         !file.fileName().startsWith(u'.');
        const Outcome opening = Expect(false, text, QDir::cleanPath(folder), types[attempt.type], types);
        const Seen opened = row ? Run(open, file.absolutePath(), int(listed), file.fileName(), DialogEnd::DoubleClick)
                                : Run(open, folder, attempt.type, text,
                                      attempt.openEnd == DialogEnd::DoubleClick ? DialogEnd::Button : attempt.openEnd);
        if (const QString fault = Fault(row ? "the open by its row" : "the open", opened,
                                        row ? Outcome{Outcome::File, written, {}} : opening);
            !fault.isEmpty())
            faults << fault;
        return faults;
    }

    // The smallest name found that still fails, each tried in a fresh folder: the failing one itself where it
    // fails there only after the names before it.
    std::string Shrunk(TFileDialog &save, TFileDialog &open, Attempt failing) {
        int tries = 0;
        const auto fails = [&](const Attempt &attempt) {
            ++tries;
            return !Try(save, open, attempt, MakeKindFolder(root + QStringLiteral("shrink%1/").arg(tries))).isEmpty();
        };
        if (!fails(failing))
            return "(fails only after the names before it)";
        for (bool smaller = true; smaller && tries < 400;) {
            smaller = false;
            std::vector<Attempt> candidates;
            for (TypedName &name : Shrinks(failing.name))
                candidates.push_back({std::move(name), failing.type, failing.saveEnd, failing.openEnd});
            if (failing.type != 0 || failing.saveEnd != DialogEnd::Enter || failing.openEnd != DialogEnd::Enter)
                candidates.push_back({failing.name, 0, DialogEnd::Enter, DialogEnd::Enter});
            for (const Attempt &candidate : candidates)
                if (tries < 400 && fails(candidate)) {
                    failing = candidate;
                    smaller = true;
                    break;
                }
        }
        return Described(failing);
    }

    std::string Described(const Attempt &attempt) const {
        const FileKind &kind = Kind();
        static const char *const ends[] = {"the button", "Enter", "a double-click"};
        return Escaped(attempt.name.Bytes(kind.name, "<folder>/")) + " (type " +
               TypesOf(kind)[attempt.type].toStdString() + ", saved by " + ends[int(attempt.saveEnd)] + ", opened by " +
               ends[int(attempt.openEnd)] + (attempt.name.planted ? ", a file there as typed" : "") + ")";
    }

    TempProgramDir dir;
    QString root;
    DialogMessages answered;
    QStringList &messages = answered.messages;
};

TEST_P(FileDialogNames, ASaveAndAnOpenOfATypedNameReachOneFileOrAreBothTold) {
    const FileKind &kind = Kind();
    const QString folder = MakeKindFolder(root);
    TFileDialog save(nullptr, TFileDialog::Kind::Save, QStringLiteral("Сохранить"), folder, kind.filters,
                     kind.defaultExtension, kind.confirmOverwrite);
    TFileDialog open(nullptr, TFileDialog::Kind::Open, QStringLiteral("Открыть"), folder, kind.filters,
                     kind.defaultExtension);
    const QStringList types = TypesOf(kind);
    const unsigned seed = RunSeed() + unsigned(GetParam());
    NameGenerator generate(seed);
    std::vector<std::pair<Attempt, QStringList>> failures;
    std::array<int, 3> outcomes{};
    const int names = NamesPerDialog();
    for (int i = 0; i < names; ++i) {
        Attempt attempt{generate.Next(types), 0};
        attempt.type = int(generate.Pick(types.size()));
        attempt.saveEnd = generate.Pick(2) ? DialogEnd::Enter : DialogEnd::Button;
        attempt.openEnd = DialogEnd(generate.Pick(3));
        if (QStringList faults = Try(save, open, attempt, folder, &outcomes); !faults.isEmpty()) {
            // Told as found, so that a long run cut short still names them.
            std::cout << kind.name << ": name " << i + 1 << " fails: " << Described(attempt) << ": "
                      << faults.join(QStringLiteral("; ")).toStdString() << std::endl;
            failures.emplace_back(attempt, std::move(faults));
        }
        if ((i + 1) % 250 == 0)
            std::cout << kind.name << ": " << i + 1 << " names tried, seed " << RunSeed() << std::endl;
    }
    std::cout << kind.name << ": seed " << RunSeed() << " (R9_DIALOG_SEED), " << names
              << " names: " << outcomes[Outcome::File] << " saved and opened, " << outcomes[Outcome::Shown]
              << " folders shown, " << outcomes[Outcome::Told] << " told; failing: " << failures.size() << std::endl;
    std::string report;
    for (std::size_t i = 0; i < failures.size(); ++i) {
        report +=
            Described(failures[i].first) + ": " + failures[i].second.join(QStringLiteral("; ")).toStdString() + "\n";
        // The first few are shrunk: each try runs both dialogs.
        if (i < 3)
            report += "  smallest failing: " + Shrunk(save, open, failures[i].first) + "\n";
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << names
                                  << " names fail (replay with R9_DIALOG_SEED=" << RunSeed()
                                  << " R9_DIALOG_NAMES=" << names << "):\n"
                                  << report;
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, FileDialogNames, ::testing::Range(0, int(std::size(Kinds))));

} // namespace
