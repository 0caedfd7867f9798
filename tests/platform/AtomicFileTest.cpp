#include "platform/AtomicFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QSaveFile>

#include <gtest/gtest.h>

namespace {

QStringList Files(const TempProgramDir &dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A file-size limit makes the write fail as a full disk does: a text within the save file's write buffer
// (the error shows only when the buffer is written out) and one beyond it, over an old file and as a new one.
TEST(AtomicFile, AWriteThatDoesNotFitLeavesTheOldFileOrNoneAndNoTemporary) {
    for (const int size : {1000, 40000}) {
        for (const bool existing : {true, false}) {
            TempProgramDir dir;
            if (existing)
                dir.write("R9.ini", "[R-9]\r\nClientTop=10\r\n");
            const QStringList before = Files(dir);
            bool written = true;
            {
                const FileSizeLimit limit(size / 2);
                written = WriteFileAtomically(dir.path("R9.ini"), QByteArray(size, 'n'));
            }
            EXPECT_FALSE(written) << size << ' ' << existing;
            EXPECT_EQ(Files(dir), before) << size << ' ' << existing;
            if (existing) {
                EXPECT_EQ(dir.read("R9.ini"), "[R-9]\r\nClientTop=10\r\n") << size;
            }
        }
    }
}

TEST(AtomicFile, AWriteThatFitsReplacesTheFileWhole) {
    TempProgramDir dir;
    dir.write("R9.ini", "old");
    bool written = false;
    {
        const FileSizeLimit limit(4096);
        written = WriteFileAtomically(dir.path("R9.ini"), QByteArray(4096, 'n'));
    }
    EXPECT_TRUE(written);
    EXPECT_EQ(dir.read("R9.ini"), QByteArray(4096, 'n'));
    EXPECT_EQ(Files(dir), QStringList{QStringLiteral("R9.ini")});
}

// Pictures and copies go through a save file of their own, committed the same way.
TEST(AtomicFile, ASaveFileWhoseBytesDidNotReachTheDiskIsNotCommitted) {
    TempProgramDir dir;
    dir.write("picture.jpg", "old picture");
    QSaveFile file(dir.path("picture.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    bool committed = true;
    {
        const FileSizeLimit limit(100);
        ASSERT_EQ(file.write(QByteArray(1000, 'p')), 1000); // kept in the buffer
        committed = CommitWhenWritten(file);
    }
    EXPECT_FALSE(committed);
    file.cancelWriting();
    EXPECT_EQ(dir.read("picture.jpg"), "old picture");
}

// What a write killed before its rename leaves is the target's name, a dot and six random letters of both
// cases. Only such a copy of a file that is there and matches the filters goes.
TEST(AtomicFile, LeftoversOfKilledWritesGoAndEverythingElseStays) {
    struct Case {
        const char *name;
        bool removed;
    };
    const Case cases[] = {
        {"cnt0_1.html.iKxFzQ", true},
        {"R9.ini.OYRjQr", true},
        {"cnt1_1.html.abcdeF", true},
        {"R9.ini.backup", false},
        {"R9.ini.Backup", false},
        {"R9.ini.BACKUP", false},
        {"R9.ini.OYR1Qr", false},
        {"R9.ini.OYRjQrx", false},
        {"R9.ini.OYRjQ", false},
        {"gone.html.iKxFzQ", false},
        {"notes.txt.iKxFzQ", false},
        {"cnt0_1.html", false},
        {"R9.ini", false},
        {"cnt0_1.html.iKxFzQ.jpg", false},
    };
    TempProgramDir dir;
    for (const Case &c : cases)
        dir.write(QString::fromLatin1(c.name), "text");
    dir.write("cnt1_1.html", "page");
    dir.write("notes.txt", "a file of the user's, not matched by the filters");
    RemoveAtomicWriteLeftovers(dir.path(), {QStringLiteral("*.html"), QStringLiteral("R9.ini")});
    for (const Case &c : cases)
        EXPECT_EQ(QFile::exists(dir.path(QString::fromLatin1(c.name))), !c.removed) << c.name;
}

} // namespace
