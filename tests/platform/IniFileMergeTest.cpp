// Copies of the program in one folder write one R9.ini: what one of them writes must not take away what
// another wrote meanwhile, and what one removed must not come back through another.
#include "platform/IniFile.h"
#include "platform/IniFileUpdate.h"

#include "support/TempProgramDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QString S(const char *text) {
    return QString::fromLatin1(text);
}

// The file as both copies first read it.
const QByteArray Start = "[Shared]\r\nGone=1\r\nBoth=0\r\nTheirs=0\r\nKept=1\r\n\r\n[Old]\r\nA=1\r\n";

// The other copy, between this one's read and its write: adds a section, changes a key of its own and
// one this copy changes too.
const QByteArray OtherCopysText =
    "[Shared]\r\nGone=1\r\nBoth=theirs\r\nTheirs=2\r\nKept=1\r\n\r\n[Old]\r\nA=1\r\n\r\n[Other]\r\nK=1\r\n";

// This copy's changes, through the INI objects' calls.
void MakeOwnChanges(TCustomIniFile &ini) {
    ini.WriteString(S("Mine"), S("A"), S("1"));
    ini.WriteString(S("Shared"), S("Both"), S("mine"));
    ini.DeleteKey(S("Shared"), S("Gone"));
    ini.EraseSection(S("Old"));
}

void ExpectBothCopiesChanges(const QString &path) {
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(S("Other"), S("K"), {}), S("1")) << "the other copy's new key";
    EXPECT_EQ(ini.ReadString(S("Shared"), S("Theirs"), {}), S("2")) << "the other copy's change";
    EXPECT_EQ(ini.ReadString(S("Shared"), S("Kept"), {}), S("1"));
    EXPECT_EQ(ini.ReadString(S("Mine"), S("A"), {}), S("1")) << "this copy's new key";
    EXPECT_EQ(ini.ReadString(S("Shared"), S("Both"), {}), S("mine")) << "the later write of one key";
    EXPECT_FALSE(ini.ValueExists(S("Shared"), S("Gone"))) << "a key this copy deleted";
    EXPECT_FALSE(ini.SectionExists(S("Old"))) << "a section this copy erased";
}

// Each way the program writes R9.ini, with the other copy's write falling between this copy's read of the
// file and its write: both copies' changes are in the file afterwards.
TEST(IniFileMerge, AnotherCopysWriteBetweenThisOnesReadAndWriteStays) {
    struct Case {
        const char *name;
        // Reads the file, lets otherCopy write it, makes this copy's changes and writes them.
        std::function<void(const QString &path, const std::function<void()> &otherCopy)> write;
    };
    const Case cases[] = {
        {"TMemIniFile",
         [](const QString &path, const std::function<void()> &otherCopy) {
             TMemIniFile ini(path);
             otherCopy();
             MakeOwnChanges(ini);
             ini.UpdateFile();
         }},
        {"TIniFile under an update",
         [](const QString &path, const std::function<void()> &otherCopy) {
             TIniFileUpdate update(path);
             TIniFile ini(path);
             ini.ReadString(S("Shared"), S("Kept"), {});
             otherCopy();
             MakeOwnChanges(ini);
             update.Commit();
         }},
        {"TMemIniFile read before an update that gathers its write",
         [](const QString &path, const std::function<void()> &otherCopy) {
             TMemIniFile ini(path);
             TIniFileUpdate update(path);
             TIniFile(path).WriteString(S("Mine"), S("B"), S("2"));
             MakeOwnChanges(ini);
             otherCopy();
             ini.UpdateFile();
             update.Commit();
             EXPECT_EQ(TIniFile(path).ReadString(S("Mine"), S("B"), {}), S("2")) << "the update's own write";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramDir dir;
        dir.write("R9.ini", Start);
        c.write(dir.path("R9.ini"), [&dir] { dir.write("R9.ini", OtherCopysText); });
        ExpectBothCopiesChanges(dir.path("R9.ini"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{S("R9.ini")});
    }
}

// A TMemIniFile written twice: its second write keeps what the other copy wrote before its first, which it
// now holds, and puts back nothing that either removed.
TEST(IniFileMerge, ASecondUpdateOfTheSameObjectKeepsWhatTheFirstMergedIn) {
    TempProgramDir dir;
    dir.write("R9.ini", Start);
    TMemIniFile ini(dir.path("R9.ini"));
    dir.write("R9.ini", OtherCopysText);
    MakeOwnChanges(ini);
    ini.UpdateFile();
    EXPECT_EQ(ini.ReadString(S("Other"), S("K"), {}), S("1"));
    ini.WriteString(S("Mine"), S("C"), S("3"));
    ini.UpdateFile();
    ExpectBothCopiesChanges(dir.path("R9.ini"));
    EXPECT_EQ(TIniFile(dir.path("R9.ini")).ReadString(S("Mine"), S("C"), {}), S("3"));
}

// Nobody else wrote: the file is exactly what this copy's changes make of it, as a whole write made it.
TEST(IniFileMerge, AloneAWriterLeavesTheFileByteForByteAsItsOwnText) {
    TempProgramDir dir;
    dir.write("R9.ini", "; comment\r\n[Shared]\r\nGone=1\r\n");
    TMemIniFile ini(dir.path("R9.ini"));
    ini.Clear();
    ini.WriteString(S("B"), S("x"), S("1"));
    ini.WriteString(S("A"), S("y"), S("2"));
    ini.UpdateFile();
    EXPECT_EQ(dir.read("R9.ini"), QByteArray("[B]\r\nx=1\r\n\r\n[A]\r\ny=2\r\n"));
}

// Each copy, from one start signal on: writes its keys one at a time, deletes every fourth key of a
// section of its own and erases another section of its own on its tenth key, each change written on its
// own.
using CopyWrite = std::function<void(const QString &path, int copy, int key)>;

void WriteKey(TCustomIniFile &ini, int copy, int key) {
    ini.WriteInteger(QStringLiteral("Copy%1").arg(copy), QStringLiteral("Key%1").arg(key), key);
    if (key % 4 == 0)
        ini.DeleteKey(QStringLiteral("Delete%1").arg(copy), QStringLiteral("Key%1").arg(key));
    if (key == 10)
        ini.EraseSection(QStringLiteral("Erase%1").arg(copy));
}

// The copy starts once every end that writes the start signal is closed.
pid_t StartCopy(const QString &path, int copy, int keys, const int (&startSignal)[2], const CopyWrite &write) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    close(startSignal[1]);
    char go = 0;
    if (read(startSignal[0], &go, 1) < 0)
        _exit(2);
    try {
        for (int key = 0; key < keys; ++key)
            write(path, copy, key);
    } catch (const EIniFileException &) {
        _exit(1);
    }
    _exit(0);
}

// Two copies of the program, two real processes, write R9.ini at once, each change on its own: every key
// either wrote is there, and nothing either removed came back. Each write goes to disk on its own, so the
// direct writers, whose merge is the same, write fewer keys.
TEST(IniFileMerge, TwoProcessesWritingAtOnceLoseNoKey) {
    struct Case {
        const char *name;
        int keys; // per copy
        CopyWrite write;
    };
    const Case cases[] = {
        {"TMemIniFile and UpdateFile", 200,
         [](const QString &path, int copy, int key) {
             TMemIniFile ini(path);
             WriteKey(ini, copy, key);
             ini.UpdateFile();
         }},
        {"TIniFile", 100,
         [](const QString &path, int copy, int key) {
             TIniFile ini(path);
             WriteKey(ini, copy, key);
         }},
        {"TIniFile under an update of two keys", 100,
         [](const QString &path, int copy, int key) {
             if (key % 2 == 1)
                 return;
             TIniFileUpdate update(path);
             TIniFile ini(path);
             WriteKey(ini, copy, key);
             WriteKey(ini, copy, key + 1);
             update.Commit();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramDir dir;
        QByteArray start;
        for (int copy = 1; copy <= 2; ++copy) {
            start += "[Delete" + QByteArray::number(copy) + "]\r\n";
            for (int key = 0; key < c.keys; key += 4)
                start += "Key" + QByteArray::number(key) + "=x\r\n";
            start += "[Erase" + QByteArray::number(copy) + "]\r\nKey=x\r\n";
        }
        dir.write("R9.ini", start);
        const QString path = dir.path("R9.ini");
        int startSignal[2];
        ASSERT_EQ(pipe(startSignal), 0);
        std::vector<pid_t> copies;
        for (int copy = 1; copy <= 2; ++copy)
            copies.push_back(StartCopy(path, copy, c.keys, startSignal, c.write));
        close(startSignal[0]);
        close(startSignal[1]); // both copies' reads return: they start together
        for (const pid_t pid : copies) {
            int status = -1;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
        }
        TIniFile ini(path);
        int kept = 0;
        for (int copy = 1; copy <= 2; ++copy) {
            for (int key = 0; key < c.keys; ++key)
                kept +=
                    ini.ReadInteger(QStringLiteral("Copy%1").arg(copy), QStringLiteral("Key%1").arg(key), -1) == key;
            EXPECT_EQ(ini.ReadSection(QStringLiteral("Delete%1").arg(copy)), QStringList()) << copy;
            EXPECT_FALSE(ini.SectionExists(QStringLiteral("Erase%1").arg(copy))) << copy;
        }
        EXPECT_EQ(kept, 2 * c.keys);
    }
}

} // namespace
