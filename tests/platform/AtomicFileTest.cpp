#include "platform/AtomicFile.h"

#include "support/FileSizeLimit.h"
#include "support/KilledWrite.h"
#include "support/TempProgramDir.h"

#include <QDir>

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

// Pictures and copies write through the file themselves, committed the same way.
TEST(AtomicFile, AFileWhoseBytesDidNotReachTheDiskIsNotCommitted) {
    TempProgramDir dir;
    dir.write("picture.jpg", "old picture");
    bool committed = true;
    {
        TAtomicFile file(dir.path("picture.jpg"));
        ASSERT_TRUE(file.Open());
        const FileSizeLimit limit(100);
        ASSERT_EQ(file.Device().write(QByteArray(1000, 'p')), 1000); // kept in the buffer
        committed = file.Commit();
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(dir.read("picture.jpg"), "old picture");
    EXPECT_EQ(Files(dir), QStringList{QStringLiteral("picture.jpg")});
}

// The new file keeps the permissions of the one it replaces; a first write gets those of any new file.
TEST(AtomicFile, TheReplacedFilesPermissionsAreKept) {
    TempProgramDir dir;
    dir.write("R9.ini", "old");
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                         QFileDevice::WriteUser;
    ASSERT_TRUE(QFile::setPermissions(dir.path("R9.ini"), own));
    ASSERT_TRUE(WriteFileAtomically(dir.path("R9.ini"), "new"));
    EXPECT_EQ(QFile::permissions(dir.path("R9.ini")), own);
    ASSERT_TRUE(WriteFileAtomically(dir.path("first.cfg"), "new"));
    EXPECT_TRUE(QFile::permissions(dir.path("first.cfg")) & QFileDevice::ReadOwner);
    EXPECT_TRUE(QFile::permissions(dir.path("first.cfg")) & QFileDevice::WriteOwner);
}

// A write killed before its rename leaves its temporary file; the clean-up removes exactly those, whether
// their file is there or was being written for the first time, and never a copy a person made, however it
// is named.
TEST(AtomicFile, OnlyTheLeftoversOfKilledWritesGo) {
    TempProgramDir dir;
    const char *users[] = {"notes.cfg.savedA", "line3.cfg.MyCopy", "report.html.OldOne", "photo.jpg.myCopy",
                           "m.msk.ToKeep",     "R9.ini.OldOne",    "R9.ini.OYRjQr",      "R9.ini.backup",
                           "R9.ini.~r9-write~", "R9.ini.~r9-write~0123ABCD", "R9.ini"};
    for (const char *name : {"notes.cfg", "line3.cfg", "report.html", "photo.jpg", "m.msk"})
        dir.write(QLatin1String(name), "the user's file");
    for (const char *name : users)
        dir.write(QLatin1String(name), "the user's copy");
    QStringList leftovers;
    for (const char *name : {"R9.ini", "notes.cfg", "first.cfg", "a.scn"})
        leftovers << LeaveKilledWrite(dir.path(QLatin1String(name)));
    for (const QString &leftover : leftovers) {
        ASSERT_FALSE(leftover.isEmpty());
        EXPECT_TRUE(IsAtomicWriteTemporary(leftover)) << leftover.toStdString();
        EXPECT_TRUE(QFile::exists(dir.path(leftover)));
    }
    for (const char *name : users)
        EXPECT_FALSE(IsAtomicWriteTemporary(QLatin1String(name))) << name;
    RemoveAtomicWriteLeftovers(dir.path());
    for (const QString &leftover : leftovers)
        EXPECT_FALSE(QFile::exists(dir.path(leftover))) << leftover.toStdString();
    for (const char *name : users)
        EXPECT_EQ(dir.read(QLatin1String(name)), "the user's copy") << name;
    EXPECT_FALSE(QFile::exists(dir.path("first.cfg")));
}

} // namespace
