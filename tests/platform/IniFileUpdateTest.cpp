#include "platform/IniFileUpdate.h"

#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "support/FileSizeLimit.h"
#include "support/FileWrites.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const QByteArray UpdatedFileText = "[R-9]\r\nClientTop=10\r\n";

QStringList FilesOfUpdate(const TempProgramDir &dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A window's keys written one by one, by the store and by its handlers through INI objects of their own.
void SaveWindowKeys(const QString &path, const QString &section) {
    TIniFile store(path);
    for (int i = 0; i < 20; ++i)
        store.WriteInteger(section, QStringLiteral("Key%1").arg(i), i);
    TIniFile handler(path);
    handler.WriteString(section, QStringLiteral("Page"), QStringLiteral("2"));
}

// Every key written under an update reaches the file in one write at its commit; until then they are
// read back from the update, while the file keeps its old text. Nested updates (a window's save within a
// close) leave the write to the outermost, and the layout written whole through TMemIniFile joins them.
TEST(IniFileUpdate, TheWritesOfNestedUpdatesReachTheFileInOneWrite) {
    TempProgramDir dir;
    const QString path = dir.path("R9.ini");
    dir.write("R9.ini", UpdatedFileText);
    FileWriteCounter writes(path);
    ASSERT_TRUE(writes.Watching());
    {
        TIniFileUpdate close(path);
        for (const char *section : {"Graph1", "Graph2"}) {
            TIniFileUpdate window(path);
            SaveWindowKeys(path, QLatin1String(section));
            window.Commit();
        }
        TMemIniFile layout(path);
        EXPECT_EQ(layout.ReadString(QStringLiteral("Graph1"), QStringLiteral("Key3"), {}), QStringLiteral("3"));
        layout.WriteInteger(QStringLiteral("R-9"), QStringLiteral("ClientTop"), 20);
        layout.UpdateFile();
        EXPECT_EQ(TIniFile(path).ReadInteger(QStringLiteral("R-9"), QStringLiteral("ClientTop"), 0), 20);
        EXPECT_EQ(dir.read("R9.ini"), UpdatedFileText);
        EXPECT_EQ(writes.Count(), 0);
        close.Commit();
    }
    EXPECT_EQ(writes.Count(), 1);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("R-9"), QStringLiteral("ClientTop"), 0), 20);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Graph2"), QStringLiteral("Key19"), 0), 19);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Graph1"), QStringLiteral("Page"), {}), QStringLiteral("2"));
    EXPECT_EQ(FilesOfUpdate(dir), QStringList{QStringLiteral("R9.ini")});
}

// Without an update each key is a write of its own, as before; with one, an unchanged file is not written,
// nor is a missing file created for nothing, and only the file of the update is held back.
TEST(IniFileUpdate, OnlyTheUpdatesFileIsHeldAndNothingUnchangedIsWritten) {
    TempProgramDir dir;
    const QString path = dir.path("R9.ini");
    dir.write("R9.ini", UpdatedFileText);
    FileWriteCounter writes(path);
    SaveWindowKeys(path, QStringLiteral("Graph1"));
    EXPECT_EQ(writes.Count(), 21);
    {
        TIniFileUpdate update(path);
        SaveWindowKeys(path, QStringLiteral("Graph1"));
        TIniFile other(dir.path("other.ini"));
        other.WriteInteger(QStringLiteral("A"), QStringLiteral("B"), 1);
        EXPECT_TRUE(QFile::exists(dir.path("other.ini")));
        update.Commit();
    }
    EXPECT_EQ(writes.Count(), 21);
    {
        TIniFileUpdate update(dir.path("new.ini"));
        EXPECT_EQ(TIniFile(dir.path("new.ini")).ReadInteger(QStringLiteral("A"), QStringLiteral("B"), 7), 7);
        update.Commit();
    }
    EXPECT_FALSE(QFile::exists(dir.path("new.ini")));
}

// A file that cannot be written at the commit: the update throws, in the program's words and with the
// file's name, and the file keeps its old text; an update left by an exception still writes what it had.
TEST(IniFileUpdate, AFailedCommitThrowsAndKeepsTheOldFile) {
    TempProgramDir dir;
    const QString path = dir.path("R9.ini");
    dir.write("R9.ini", UpdatedFileText);
    QString message;
    {
        TIniFileUpdate update(path);
        SaveWindowKeys(path, QStringLiteral("Graph1"));
        const FileSizeLimit limit(UpdatedFileText.size());
        try {
            update.Commit();
        } catch (const EIniFileException &e) {
            message = QString::fromUtf8(e.what());
        }
    }
    EXPECT_EQ(message, QStringLiteral("Не могу открыть файл ") + path);
    EXPECT_EQ(dir.read("R9.ini"), UpdatedFileText);
    EXPECT_EQ(FilesOfUpdate(dir), QStringList{QStringLiteral("R9.ini")});

    try {
        TIniFileUpdate update(path);
        SaveWindowKeys(path, QStringLiteral("Graph1"));
        throw std::runtime_error("a handler failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(TIniFile(path).ReadInteger(QStringLiteral("Graph1"), QStringLiteral("Key5"), 0), 5);
}

// R9.ini with the sections of `windows` windows of 30 keys each.
QByteArray WindowsFileText(int windows) {
    QByteArray text = UpdatedFileText;
    for (int w = 0; w < windows; ++w) {
        text += "\r\n[Graph" + QByteArray::number(w) + "]\r\n";
        for (int k = 0; k < 30; ++k)
            text += "Key" + QByteArray::number(k) + "=" + QByteArray::number(w * k) + "\r\n";
    }
    return text;
}

// A save under an update (a configuration's, or the close's) costs what its keys do: each window's keys
// written, read back and listed go over the whole document a fixed number of times for the lot, at the
// update's first read and at its write, the same with 10 windows and with 60, not once or more per key.
TEST(IniFileUpdate, AKeyWrittenUnderAnUpdateCostsTheSameInAFileOfAnySize) {
    const auto passesOfASave = [](int windows) {
        TempProgramDir dir;
        const QString path = dir.path("R9.ini");
        dir.write("R9.ini", WindowsFileText(windows));
        const quint64 before = IniDocument::WholePassesOnThisThread();
        {
            TIniFileUpdate save(path);
            for (int w = 0; w < windows; ++w) {
                const QString section = QStringLiteral("Graph%1").arg(w);
                TIniFile store(path);
                for (int k = 0; k < 30; ++k) {
                    store.WriteInteger(section, QStringLiteral("Key%1").arg(k), w * k + 1);
                    EXPECT_EQ(store.ReadInteger(section, QStringLiteral("Key%1").arg(k), -1), w * k + 1);
                }
                store.WriteString(section, QStringLiteral("Visible"), QStringLiteral("1"));
                EXPECT_EQ(store.ReadSectionPairs(section).size(), 31);
                EXPECT_TRUE(store.SectionExists(section));
                store.DeleteKey(section, QStringLiteral("Key29"));
            }
            save.Commit();
        }
        const quint64 passes = IniDocument::WholePassesOnThisThread() - before;
        TIniFile written(path);
        EXPECT_EQ(written.ReadInteger(QStringLiteral("Graph%1").arg(windows - 1), QStringLiteral("Key28"), -1),
                  (windows - 1) * 28 + 1);
        EXPECT_FALSE(written.ValueExists(QStringLiteral("Graph0"), QStringLiteral("Key29")));
        return passes;
    };
    const quint64 few = passesOfASave(10);
    EXPECT_LE(few, 6u);
    EXPECT_EQ(passesOfASave(60), few);
}

// The text an update wrote is its next reader's without a parse: the next save of the windows does not
// parse the file their last save wrote. A change another writer made after it is read.
TEST(IniFileUpdate, TheTextAnUpdateWroteIsNotParsedAgainByItsNextReader) {
    TempProgramDir dir;
    const QString path = dir.path("R9.ini");
    dir.write("R9.ini", WindowsFileText(10));
    const auto parsesOf = [](const std::function<void()> &work) {
        const quint64 before = TCustomIniFile::ParsesOnThisThread();
        work();
        return TCustomIniFile::ParsesOnThisThread() - before;
    };
    const auto save = [&path](int value) {
        TIniFileUpdate update(path);
        TIniFile store(path);
        for (int w = 0; w < 10; ++w)
            store.WriteInteger(QStringLiteral("Graph%1").arg(w), QStringLiteral("Key1"), value);
        update.Commit();
    };
    EXPECT_EQ(parsesOf([&] { save(1); }), 1u) << "the file as another writer left it is parsed";
    EXPECT_EQ(parsesOf([&] { save(2); }), 0u);
    EXPECT_EQ(parsesOf([&] {
                  EXPECT_EQ(TIniFile(path).ReadInteger(QStringLiteral("Graph9"), QStringLiteral("Key1"), 0), 2);
              }),
              0u);
    dir.write("R9.ini", "[Graph9]\r\nKey1=7\r\n");
    EXPECT_EQ(parsesOf([&] {
                  EXPECT_EQ(TIniFile(path).ReadInteger(QStringLiteral("Graph9"), QStringLiteral("Key1"), 0), 7);
              }),
              1u);
}

// Updates of other files begun and ended while one is open (the table of updates grows and shrinks
// meanwhile) leave every key in the file it was written to.
TEST(IniFileUpdate, UpdatesOfOtherFilesBegunAndEndedMeanwhileLeaveEachKeyInItsFile) {
    TempProgramDir dir;
    const QString path = dir.path("R9.ini");
    const auto other = [&dir](int i) { return dir.path(QStringLiteral("other%1.ini").arg(i)); };
    constexpr int Others = 100;
    {
        TIniFileUpdate update(path);
        TIniFile(path).WriteInteger(QStringLiteral("W"), QStringLiteral("Before"), 1);
        std::vector<std::unique_ptr<TIniFileUpdate>> others;
        for (int i = 0; i < Others; ++i) {
            others.push_back(std::make_unique<TIniFileUpdate>(other(i)));
            TIniFile(path).WriteInteger(QStringLiteral("W"), QStringLiteral("During%1").arg(i), i);
            TIniFile(other(i)).WriteInteger(QStringLiteral("O"), QStringLiteral("K"), i);
            TIniFile(path).WriteInteger(QStringLiteral("W"), QStringLiteral("Between%1").arg(i), i);
        }
        while (!others.empty()) {
            others.back()->Commit();
            others.pop_back();
            TIniFile(path).WriteInteger(QStringLiteral("W"), QStringLiteral("Ended%1").arg(others.size()), 1);
        }
        EXPECT_FALSE(QFile::exists(path)) << "written only at the commit";
        update.Commit();
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadSection(QStringLiteral("W")).size(), 1 + 3 * Others);
    for (int i = 0; i < Others; ++i) {
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("W"), QStringLiteral("During%1").arg(i), -1), i);
        EXPECT_EQ(TIniFile(other(i)).ReadSection(QStringLiteral("O")), QStringList{QStringLiteral("K")}) << i;
        EXPECT_EQ(TIniFile(other(i)).ReadInteger(QStringLiteral("O"), QStringLiteral("K"), -1), i);
    }
}

// The keys written in place under an update and an INI object that read the file before them: its write
// joins theirs, neither is lost, also when it writes twice.
TEST(IniFileUpdate, AnObjectReadBeforeWritesInPlaceKeepsThemAtItsOwnWrite) {
    TempProgramDir dir;
    const QString path = dir.path("R9.ini");
    dir.write("R9.ini", UpdatedFileText);
    {
        TIniFileUpdate update(path);
        TMemIniFile layout(path);
        TIniFile store(path);
        store.WriteInteger(QStringLiteral("Graph1"), QStringLiteral("Top"), 1);
        layout.WriteInteger(QStringLiteral("R-9"), QStringLiteral("ClientTop"), 20);
        layout.UpdateFile();
        store.WriteInteger(QStringLiteral("Graph1"), QStringLiteral("Left"), 2);
        layout.WriteInteger(QStringLiteral("R-9"), QStringLiteral("ClientLeft"), 30);
        layout.UpdateFile();
        update.Commit();
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Graph1"), QStringLiteral("Top"), 0), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Graph1"), QStringLiteral("Left"), 0), 2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("R-9"), QStringLiteral("ClientTop"), 0), 20);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("R-9"), QStringLiteral("ClientLeft"), 0), 30);
}

// An update holds its file under every spelling of the file's path: the one it was opened with, the same
// path absolute or relative, with "." or a doubled "/" in it. Every key written under any of them is read
// back from the update and reaches the file in its one write; a file beside it is not held.
TEST(IniFileUpdate, TheFileIsHeldUnderEverySpellingOfItsPath) {
    TempProgramDir dir;
    const QString path = dir.path("R9.ini");
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList spellings = {path, QDir::current().relativeFilePath(path), folder + QStringLiteral("/./R9.ini"),
                                   folder + QStringLiteral("//R9.ini")};
    for (const QString &opened : spellings) {
        dir.write("R9.ini", UpdatedFileText);
        FileWriteCounter writes(path);
        ASSERT_TRUE(writes.Watching());
        {
            TIniFileUpdate update(opened);
            for (int i = 0; i < spellings.size(); ++i) {
                TIniFile(spellings[i]).WriteInteger(QStringLiteral("Graph"), QStringLiteral("Key%1").arg(i), i + 1);
                for (const QString &reader : spellings)
                    EXPECT_EQ(TIniFile(reader).ReadInteger(QStringLiteral("Graph"), QStringLiteral("Key%1").arg(i), 0),
                              i + 1)
                        << opened.toStdString() << " read as " << reader.toStdString();
            }
            TIniFile(dir.path("R9.ini.bak")).WriteInteger(QStringLiteral("A"), QStringLiteral("B"), 1);
            EXPECT_EQ(dir.read("R9.ini"), UpdatedFileText) << opened.toStdString();
            update.Commit();
        }
        EXPECT_EQ(writes.Count(), 1) << opened.toStdString();
        EXPECT_TRUE(QFile::exists(dir.path("R9.ini.bak")));
        TIniFile ini(path);
        for (int i = 0; i < spellings.size(); ++i)
            EXPECT_EQ(ini.ReadInteger(QStringLiteral("Graph"), QStringLiteral("Key%1").arg(i), 0), i + 1)
                << opened.toStdString();
        QFile::remove(dir.path("R9.ini.bak"));
    }
}

} // namespace
