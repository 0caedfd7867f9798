#include "platform/AtomicFile.h"
#include "platform/StartRecovery.h"
#include "platform/IniFile.h"
#include "platform/FileErrorText.h"

#include "support/FileSizeLimit.h"
#include "support/FullFileSystem.h"
#include "support/KilledWrite.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// The cause of a failed write reaches its caller: the file-size limit's EFBIG, a full file system's ENOSPC,
// and through the INI writer's failure too.
TEST(AtomicFile, AFailedWriteTellsItsCause) {
    TempProgramDir dir;
    for (const int size : {1000, 40000}) {
        int error = 0;
        {
            const FileSizeLimit limit(size / 2);
            EXPECT_FALSE(WriteFileAtomically(dir.path("R9.ini"), QByteArray(size, 'n'), &error));
        }
        EXPECT_EQ(error, EFBIG) << size;
    }
    const FullFileSystem full;
    if (!full.Valid())
        GTEST_SKIP() << FullFileSystem::SkipReason();
    ASSERT_TRUE(full.Place(QStringLiteral("R9.ini"), "[R-9]\r\nClientTop=10\r\n"));
    ASSERT_TRUE(full.Fill());
    int error = 0;
    EXPECT_FALSE(WriteFileAtomically(full.Path(QStringLiteral("R9.ini")), QByteArray(40000, 'n'), &error));
    EXPECT_EQ(error, ENOSPC);
    int thrown = 0;
    try {
        TIniFile(full.Path(QStringLiteral("R9.ini")))
            .WriteInteger(QStringLiteral("R-9"), QStringLiteral("ClientTop"), 20);
    } catch (const EIniFileException &e) {
        thrown = e.Error();
    }
    EXPECT_EQ(thrown, ENOSPC);
    QFile ini(full.Path(QStringLiteral("R9.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), "[R-9]\r\nClientTop=10\r\n");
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
    TStartRecovery().Folder(dir.path());
    for (const QString &leftover : leftovers)
        EXPECT_FALSE(QFile::exists(dir.path(leftover))) << leftover.toStdString();
    for (const char *name : users)
        EXPECT_EQ(dir.read(QLatin1String(name)), "the user's copy") << name;
    EXPECT_FALSE(QFile::exists(dir.path("first.cfg")));
}

// A write-protected file (0444: no one may write it) is the user's decision, for root as well: it is not
// replaced, whatever writes it, and the INI writer's failure names the file.
TEST(AtomicFile, AWriteProtectedFileIsNotReplaced) {
    TempProgramDir dir;
    dir.write("R9.ini", "[R-9]\r\nClientTop=10\r\n");
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path("R9.ini"), readOnly));
    const QStringList before = Files(dir);

    EXPECT_FALSE(WriteFileAtomically(dir.path("R9.ini"), "replaced"));
    QString message;
    try {
        TIniFile(dir.path("R9.ini")).WriteInteger(QStringLiteral("R-9"), QStringLiteral("ClientTop"), 20);
    } catch (const EIniFileException &e) {
        message = QString::fromStdString(e.what());
    }
    EXPECT_EQ(message, QStringLiteral("Не могу открыть файл ") + dir.path("R9.ini"));
    EXPECT_EQ(dir.read("R9.ini"), "[R-9]\r\nClientTop=10\r\n");
    // The "user" bits are what the one running the test may do, which for root includes writing.
    const QFileDevice::Permissions runner = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFile::permissions(dir.path("R9.ini")) & ~runner, readOnly & ~runner);
    EXPECT_EQ(Files(dir), before);

    // A file only its group or others may write is writable for root; the owner's own bit decides for the
    // owner.
    ASSERT_TRUE(QFile::setPermissions(dir.path("R9.ini"), readOnly | QFileDevice::WriteOwner));
    EXPECT_TRUE(WriteFileAtomically(dir.path("R9.ini"), "replaced"));
    EXPECT_EQ(dir.read("R9.ini"), "replaced");
}

// A link, or a chain of links, stays a link: the file at its end is replaced (or made where the chain ends
// in nothing), and refused where that file is write-protected. A chain that loops writes nothing.
TEST(AtomicFile, AChainOfLinksIsFollowedToItsEnd) {
    TempProgramDir dir;
    QDir().mkdir(dir.path("Config"));
    dir.write("Config/default1.cfg", "old");
    ASSERT_TRUE(QFile::link(dir.path("Config/default1.cfg"), dir.path("middle.cfg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("middle.cfg"), dir.path("first.cfg"))); // relative
    EXPECT_TRUE(WriteFileAtomically(dir.path("first.cfg"), "new"));
    EXPECT_EQ(dir.read("Config/default1.cfg"), "new");
    EXPECT_TRUE(QFileInfo(dir.path("first.cfg")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.path("middle.cfg")).isSymLink());

    ASSERT_TRUE(QFile::setPermissions(dir.path("Config/default1.cfg"), QFileDevice::ReadOwner));
    EXPECT_FALSE(WriteFileAtomically(dir.path("first.cfg"), "refused"));
    EXPECT_EQ(dir.read("Config/default1.cfg"), "new");
    EXPECT_TRUE(QFileInfo(dir.path("middle.cfg")).isSymLink());

    ASSERT_TRUE(QFile::link(dir.path("Config/missing.cfg"), dir.path("to-missing.cfg")));
    ASSERT_TRUE(QFile::link(dir.path("to-missing.cfg"), dir.path("dangling.cfg")));
    EXPECT_TRUE(WriteFileAtomically(dir.path("dangling.cfg"), "made"));
    EXPECT_EQ(dir.read("Config/missing.cfg"), "made");
    EXPECT_TRUE(QFileInfo(dir.path("to-missing.cfg")).isSymLink());

    ASSERT_TRUE(QFile::link(dir.path("loop-b.cfg"), dir.path("loop-a.cfg")));
    ASSERT_TRUE(QFile::link(dir.path("loop-a.cfg"), dir.path("loop-b.cfg")));
    const QStringList before = Files(dir);
    EXPECT_FALSE(WriteFileAtomically(dir.path("loop-a.cfg"), "nowhere"));
    EXPECT_EQ(Files(dir), before);
    EXPECT_TRUE(QFileInfo(dir.path("loop-a.cfg")).isSymLink());
}

// A name the program shares with another program that writes it (the mailbox) is replaced as a name: another
// user's file there is replaced, a second name of a document leaves the document as it is, a link (to a document,
// to nothing, in a loop) is refused with ENOTSUP and stays, its target untouched and never made.
TEST(AtomicFile, ANameTargetIsReplacedItselfAndALinkThereIsRefused) {
    TempProgramDir dir;
    dir.write("document.txt", "a user's document");
    const auto write = [&](const char *name) {
        int error = 0;
        const bool written = WriteFileAtomically(dir.path(name), "NONE", &error, TAtomicFile::TNames::Durable,
                                                 TAtomicFile::Target::Name);
        return written ? 0 : error;
    };
    dir.write("others.mng", "STOP_R9");
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(dir.path("others.mng")).constData(), 65534, 65534), 0);
    EXPECT_EQ(write("others.mng"), 0);
    EXPECT_EQ(dir.read("others.mng"), "NONE");
    ASSERT_EQ(::link(QFile::encodeName(dir.path("document.txt")).constData(),
                     QFile::encodeName(dir.path("second.mng")).constData()),
              0);
    EXPECT_EQ(write("second.mng"), 0);
    EXPECT_EQ(dir.read("second.mng"), "NONE");
    EXPECT_EQ(write("missing.mng"), 0);
    EXPECT_EQ(dir.read("missing.mng"), "NONE");
    ASSERT_TRUE(QFile::link(dir.path("document.txt"), dir.path("link.mng")));
    ASSERT_TRUE(QFile::link(dir.path("nowhere.txt"), dir.path("dangling.mng")));
    ASSERT_TRUE(QFile::link(dir.path("loop.mng"), dir.path("loop.mng")));
    const QStringList before = Files(dir);
    for (const char *name : {"link.mng", "dangling.mng", "loop.mng"}) {
        EXPECT_EQ(write(name), ENOTSUP) << name;
        EXPECT_TRUE(QFileInfo(dir.path(name)).isSymLink()) << name;
    }
    EXPECT_EQ(Files(dir), before);
    EXPECT_EQ(dir.read("document.txt"), "a user's document");
}

// A second program started in the same folder cleans up at its start while the first one writes: the
// first one's temporary, locked by its writer, is no leftover and stays, and the write goes through. A
// clean-up in another process, or through another open of the file, is refused the lock the same way.
TEST(AtomicFile, AWriteUnderWayIsNoLeftover) {
    TempProgramDir dir;
    dir.write("R9.ini", "old");
    TAtomicFile file(dir.path("R9.ini"));
    ASSERT_TRUE(file.Open());
    ASSERT_EQ(file.Device().write("new"), 3);
    const QStringList during = Files(dir);
    ASSERT_EQ(during.size(), 2);

    TStartRecovery().Folder(dir.path());
    EXPECT_EQ(Files(dir), during);
    const pid_t child = fork();
    if (child == 0) {
        TStartRecovery().Folder(dir.path());
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(Files(dir), during);

    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(dir.read("R9.ini"), "new");
    EXPECT_EQ(Files(dir), QStringList{QStringLiteral("R9.ini")});
}

// A marked name goes only once its lock can be taken: while anyone holds it, the file stays.
TEST(AtomicFile, ALeftoverGoesOnlyOnceItsLockCanBeTaken) {
    TempProgramDir dir;
    const QString leftover = LeaveKilledWrite(dir.path("R9.ini"));
    ASSERT_FALSE(leftover.isEmpty());
    const int held = ::open(QFile::encodeName(dir.path(leftover)).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    TStartRecovery().Folder(dir.path());
    EXPECT_TRUE(QFile::exists(dir.path(leftover)));
    ::close(held);
    TStartRecovery().Folder(dir.path());
    EXPECT_FALSE(QFile::exists(dir.path(leftover)));
}

// A name as long as the disk holds (250 and 255 bytes; Cyrillic letters take two, so a cut of the name for
// its temporary may fall inside one) is written, replaced and read back, and the temporary a killed write
// of it leaves goes at the next start, while a file of the user's whose name begins the same stays.
TEST(AtomicFile, ANameAsLongAsTheDiskHoldsIsWrittenAndItsLeftoverCleaned) {
    const QString cyrillic = QStringLiteral("a") + QString(127, QChar(0x436)); // 1 + 127 * 2 bytes
    for (const QString &name : {QString(250, u'n'), cyrillic}) {
        ASSERT_GE(QFile::encodeName(name).size(), 250);
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        TempProgramDir dir;
        const QString path = dir.path(name);
        int error = -1;
        EXPECT_TRUE(WriteFileAtomically(path, "first", &error)) << FileErrorText(error).toStdString();
        EXPECT_TRUE(WriteFileAtomically(path, "second", &error)) << FileErrorText(error).toStdString();
        EXPECT_EQ(dir.read(name), "second");

        const QString users = name.left(name.size() - 3) + QStringLiteral(".cp");
        dir.write(users, "the user's copy");
        const QString leftover = LeaveKilledWrite(path);
        ASSERT_FALSE(leftover.isEmpty());
        EXPECT_TRUE(IsAtomicWriteTemporary(leftover)) << leftover.toStdString();
        EXPECT_TRUE(leftover.startsWith(name.left(100))) << leftover.toStdString();
        TStartRecovery().Folder(dir.path());
        EXPECT_FALSE(QFile::exists(dir.path(leftover)));
        EXPECT_EQ(dir.read(name), "second");
        EXPECT_EQ(dir.read(users), "the user's copy");
        EXPECT_EQ(Files(dir).size(), 2);
    }
}

} // namespace
