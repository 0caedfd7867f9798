#include "platform/IniFileUpdate.h"

#include "platform/IniFile.h"
#include "support/FileSizeLimit.h"
#include "support/FileWrites.h"
#include "support/TempProgramDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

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

} // namespace
