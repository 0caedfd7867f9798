#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock of a folder another holder has: taken once the holder lets it go within the wait, refused with
// EWOULDBLOCK when the holder keeps it past the wait; a folder nobody holds is taken at once.
TEST(FileLock, AHolderIsWaitedForOnlyAsLongAsTheWait) {
    const QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const auto open = [&folder] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
    enum class Holder { None, LetsGoSoon, KeepsIt };
    for (const Holder holder : {Holder::None, Holder::LetsGoSoon, Holder::KeepsIt}) {
        SCOPED_TRACE(int(holder));
        const int held = open();
        ASSERT_GE(held, 0);
        if (holder != Holder::None)
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        std::thread lettingGo;
        if (holder == Holder::LetsGoSoon)
            lettingGo = std::thread([held] { ::flock(held, LOCK_UN); });
        const int waiting = open();
        // A generous wait for the holder that lets go; a short one for the holder that keeps it.
        EXPECT_EQ(LockWithin(waiting, holder == Holder::KeepsIt ? 200 : 60000),
                  holder == Holder::KeepsIt ? EWOULDBLOCK : 0);
        if (lettingGo.joinable())
            lettingGo.join();
        ::close(waiting);
        ::close(held);
    }
}

} // namespace

namespace {

QString LockFileOf(const QTemporaryDir &dir) {
    return dir.filePath(QLatin1String(kFolderLockName));
}

// Whether another open of the path can take its lock now: false while a holder keeps it.
bool Free(const QString &path, int flags) {
    const int handle = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    EXPECT_GE(handle, 0) << path.toStdString();
    const bool free = ::flock(handle, LOCK_EX | LOCK_NB) == 0;
    ::close(handle);
    return free;
}

// A folder's lock is the lock of its lock file, made there, which a network share carries to the other
// computers; the folder itself stays unlocked, as a lock on it would reach no other computer. Given up with the
// holder.
TEST(FileLock, AFoldersLockIsHeldOnItsLockFile) {
    const QTemporaryDir dir;
    {
        const TFileLock lock(dir.path(), TFileLock::Kind::Folder);
        ASSERT_TRUE(lock.Held()) << lock.Error();
        EXPECT_EQ(lock.Path(), LockFileOf(dir));
        EXPECT_FALSE(Free(LockFileOf(dir), O_RDONLY));
        EXPECT_TRUE(Free(dir.path(), O_RDONLY | O_DIRECTORY));
    }
    EXPECT_TRUE(Free(LockFileOf(dir), O_RDONLY));
}

// A lock file the program may not write (write-protected, root held to the bits too; one with a second link) is
// still locked, opened for reading: nothing is written into it.
TEST(FileLock, ALockFileTheProgramMayNotWriteIsStillLocked) {
    for (const bool secondLink : {false, true}) {
        SCOPED_TRACE(secondLink ? "second link" : "write-protected");
        const QTemporaryDir dir;
        QFile made(LockFileOf(dir));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.close();
        if (secondLink)
            ASSERT_EQ(::link(QFile::encodeName(LockFileOf(dir)).constData(),
                             QFile::encodeName(dir.filePath(QStringLiteral("backup"))).constData()),
                      0);
        else
            ASSERT_EQ(::chmod(QFile::encodeName(LockFileOf(dir)).constData(), 0444), 0);
        const TFileLock lock(dir.path(), TFileLock::Kind::Folder);
        EXPECT_TRUE(lock.Held()) << lock.Error();
        EXPECT_FALSE(Free(LockFileOf(dir), O_RDONLY));
    }
}

// Something that is no lock file under its name (another program's or user's doing in a shared folder) gives no
// lock and is left as it stands: a link is not followed (its target is neither made nor locked), a pipe is not
// waited on, a folder is not taken. The holder tells why, apart from a missing folder, a busy lock and a file
// system that gives no locks at all, the one refusal work may go on without.
TEST(FileLock, SomethingElseUnderTheLockFilesNameIsRefusedAndLeftAlone) {
    enum class Thing { Link, DanglingLink, Pipe, Folder };
    for (const Thing thing : {Thing::Link, Thing::DanglingLink, Thing::Pipe, Thing::Folder}) {
        SCOPED_TRACE(int(thing));
        const QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("user's file"));
        const QByteArray name = QFile::encodeName(LockFileOf(dir));
        if (thing == Thing::Link) {
            QFile user(target);
            ASSERT_TRUE(user.open(QIODevice::WriteOnly));
            user.close();
        }
        switch (thing) {
        case Thing::Link:
        case Thing::DanglingLink:
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
            break;
        case Thing::Pipe:
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
            break;
        case Thing::Folder:
            ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
            break;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(name.constData(), &before), 0);
        const TFileLock lock(dir.path(), TFileLock::Kind::Folder);
        EXPECT_FALSE(lock.Held());
        EXPECT_FALSE(lock.Refused());
        EXPECT_EQ(lock.Error(), ENOTSUP);
        struct stat after {};
        ASSERT_EQ(::lstat(name.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(QFileInfo::exists(target), thing == Thing::Link) << "a link's target made";
        if (thing == Thing::Link) {
            EXPECT_TRUE(Free(target, O_RDONLY)) << "a link's target locked";
        }
    }
    const QTemporaryDir dir;
    const TFileLock missing(dir.filePath(QStringLiteral("not there")), TFileLock::Kind::Folder);
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_FALSE(missing.Refused());
}

} // namespace

namespace {

// How the lock file is open in this process: the flags /proc shows for the descriptor on it, -1 when none is.
int OpenFlagsOf(const QString &path) {
    const QString wanted = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        if (fd.symLinkTarget() != wanted)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd.fileName());
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line.startsWith("flags:"))
                return int(line.mid(6).trimmed().toInt(nullptr, 8));
    }
    return -1;
}

// Users share a result folder: the lock file is made writable by each class of users the folder lets write,
// whatever the umask (a network share locks only a file open for writing), readable by all, and in the folder's
// group; a folder only its owner writes gets one only its owner writes.
TEST(FileLock, ALockFileIsMadeWritableByEveryoneTheFolderLetsWrite) {
    const mode_t umask = ::umask(077);
    struct Case {
        mode_t folder;
        mode_t lockFile;
    };
    for (const Case c : {Case{0755, 0644}, Case{0775, 0664}, Case{01777, 0666}, Case{0757, 0646}}) {
        SCOPED_TRACE(c.folder);
        const QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        ASSERT_EQ(::chmod(folder.constData(), c.folder), 0);
        // Another group than the maker's, where the test may give the folder one (root may).
        const gid_t group = ::geteuid() == 0 ? 4321 : ::getegid();
        ASSERT_EQ(::chown(folder.constData(), uid_t(-1), group), 0);
        {
            const TFileLock lock(dir.path(), TFileLock::Kind::Folder);
            ASSERT_TRUE(lock.Held()) << lock.Error();
        }
        struct stat made {};
        ASSERT_EQ(::stat(QFile::encodeName(LockFileOf(dir)).constData(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, c.lockFile);
        if (c.folder & S_IWGRP)
            EXPECT_EQ(made.st_gid, group);
    }
    ::umask(umask);
}

// Another user's lock file that this user may write is opened for writing, as a network share locks only a file
// open for writing (one this user may not write is still locked, opened for reading: see above).
TEST(FileLock, AnotherUsersLockFileIsOpenedForWritingWhereItMayBe) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the lock file another owner needs root";
    const QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(LockFileOf(dir));
    const int made = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    ::close(made);
    ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(name.constData(), 0666), 0);
    const TFileLock lock(dir.path(), TFileLock::Kind::Folder);
    ASSERT_TRUE(lock.Held()) << lock.Error();
    EXPECT_EQ(OpenFlagsOf(LockFileOf(dir)) & O_ACCMODE, O_RDWR);
    EXPECT_FALSE(Free(LockFileOf(dir), O_RDONLY));
}

} // namespace
