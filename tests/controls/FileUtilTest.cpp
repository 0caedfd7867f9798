/*
 * Checks the file helpers against real files in a temporary folder that the fixture creates fresh
 * for each test. It covers path text rules, copies with progress and modification times, moves
 * that may fall back to copying, sizes, dates, attributes, deletion by mask, clearing folder trees
 * and record locks. Each test writes its inputs through Write, runs a helper, and compares the
 * outcome with Read, so a file that cannot be opened shows up as the marker text rather than as
 * empty contents. The move test needs a second file system and a size limit, and it skips itself
 * when no such folder is found.
 */
#include "controls/FileUtil.h"
#include "controls/LibraryErrors.h"
#include "support/FileSizeLimit.h"
#include "support/OtherFileSystem.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

class FileUtilTest : public testing::Test {
protected:
    // Removed with its contents when the fixture is destroyed, so each test starts with an empty
    // folder.
    QTemporaryDir temp;

    QString Path(const QString &name) const { return temp.filePath(name); }
    // Creates any parent folders first, so names such as "d/a.tmp" work. A failed open only
    // records a test failure and still returns the path.
    QString Write(const QString &name, const QByteArray &bytes) const {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The marker text cannot equal the contents of any pattern, including the empty one, so in the
    // size-0 copy case a target that was never created still fails the comparison.
    static QByteArray Read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Each byte depends on its position, so a copy that drops, repeats or shifts a chunk does not
    // compare equal.
    static QByteArray Pattern(int size) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        return bytes;
    }
};

// The cases expect NormalDir to append '/' only when no separator ends the path, even after
// backslashes ("C:\Data" gives "C:\Data/"). A bare "C:" and the empty string are left alone.
// RemoveBackSlash strips one trailing separator but keeps a root such as "C:\", "\" or "/".
TEST_F(FileUtilTest, PathTexts) {
    struct Case {
        const char *path, *normal, *noSlash;
    };
    const Case cases[] = {
        {"", "", ""},
        {"C:", "C:", "C:"},
        {"C:\\", "C:\\", "C:\\"},
        {"C:\\Data", "C:\\Data/", "C:\\Data"},
        {"C:\\Data\\", "C:\\Data\\", "C:\\Data"},
        {"\\", "\\", "\\"},
        {"/", "/", "/"},
        {"/tmp/data", "/tmp/data/", "/tmp/data"},
        {"c", "c/", "c"}, // no drive letters here: a one-letter folder
    };
    for (const Case &c : cases) {
        // A failing check then names the path of the case it came from.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NormalDir(QString::fromLatin1(c.path)), QString::fromLatin1(c.normal));
        EXPECT_EQ(RemoveBackSlash(QString::fromLatin1(c.path)), QString::fromLatin1(c.noSlash));
    }
    // A plain name and a backslash drive path are accepted; brackets, a pipe and an empty string
    // are rejected.
    EXPECT_TRUE(ValidFileName(QStringLiteral("a.txt")));
    EXPECT_FALSE(ValidFileName(QStringLiteral("a[1].txt")));
    EXPECT_TRUE(ValidFileName(QStringLiteral("C:\\dir\\a.txt")));
    EXPECT_FALSE(ValidFileName(QString()));
    EXPECT_FALSE(ValidFileName(QStringLiteral("a|b")));
}

TEST_F(FileUtilTest, CopiesWholeFilesWithTheirTimeIntoNewFolders) {
    // Sizes around the 8192-byte buffer: an exact multiple ends after one empty read.
    for (const int size : {0, 1, 8191, 8192, 16384, 20000}) {
        SCOPED_TRACE(size);
        const QString source = Write(QStringLiteral("src.bin"), Pattern(size));
        // Moves the time three days back and subtracts the current millisecond count, which brings
        // it close to a whole second. The check below compares whole seconds only.
        const QDateTime stamp = QDateTime::currentDateTime().addDays(-3).addMSecs(-QDateTime::currentMSecsSinceEpoch() % 1000);
        {
            // The time is set through its own handle, which closes at the end of this block before
            // the copy reads the file.
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        // The folders a/b/c do not exist yet, and the size in the name gives each iteration its
        // own target.
        const QString target = Path(QStringLiteral("a/b/c/copy%1.bin").arg(size));
        QProgressBar progress;
        CopyFile(source, target, &progress);
        EXPECT_EQ(Read(target), Pattern(size));
        EXPECT_EQ(QFileInfo(target).lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch());
        // The test expects CopyFile to set the maximum to the byte count and to reset the value to
        // 0 once it is done.
        EXPECT_EQ(progress.maximum(), size);
        EXPECT_EQ(progress.value(), 0); // reset at the end
    }
    // Into an existing directory, under the source's name.
    const QString source = Write(QStringLiteral("one.txt"), "one");
    QDir().mkpath(Path(QStringLiteral("into")));
    // The target is an existing folder, so the copy is expected to land under the source's name
    // inside it.
    CopyFile(source, Path(QStringLiteral("into")));
    EXPECT_EQ(Read(Path(QStringLiteral("into/one.txt"))), QByteArray("one"));
}

TEST_F(FileUtilTest, CopyFailuresNameTheirFileAndLeaveNoHalfFile) {
    try {
        CopyFile(Path(QStringLiteral("missing")), Path(QStringLiteral("x")));
        // Reached only if the copy returned instead of throwing.
        FAIL();
    } catch (const EFOpenError &error) {
        // The message carries the full path of the source that could not be opened.
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot open file %1").arg(Path(QStringLiteral("missing"))));
    }
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("x"))));

    // A read-only destination is kept unless overwriting it was asked for.
    const QString source = Write(QStringLiteral("new.txt"), "new");
    const QString target = Write(QStringLiteral("old.txt"), "old");
    // Owner read only, which HasAttr reports as faReadOnly.
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    EXPECT_TRUE(HasAttr(target, faReadOnly));
    // With the third argument false the read-only target is refused with EFCreateError, and its
    // old contents stay.
    EXPECT_THROW(CopyFileEx(source, target, false, false), EFCreateError);
    EXPECT_EQ(Read(target), QByteArray("old"));
    CopyFileEx(source, target, true, false);
    EXPECT_EQ(Read(target), QByteArray("new"));
    // Only the final file is left in the folder: no temporary beside it.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(FileUtilTest, MovesRenameOrCopyAndSayWhenNothingMoved) {
    const QString source = Write(QStringLiteral("m.txt"), "moved");
    // A rename within the same folder; the source must be gone afterwards.
    EXPECT_TRUE(MoveFile(source, Path(QStringLiteral("m2.txt"))));
    EXPECT_EQ(Read(Path(QStringLiteral("m2.txt"))), QByteArray("moved"));
    EXPECT_FALSE(QFileInfo::exists(source));
    // A rename into a folder that does not exist fails; the copy creates the folder.
    EXPECT_TRUE(MoveFile(Path(QStringLiteral("m2.txt")), Path(QStringLiteral("deep/er/m3.txt"))));
    EXPECT_EQ(Read(Path(QStringLiteral("deep/er/m3.txt"))), QByteArray("moved"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("m2.txt"))));
    // A missing source does nothing and raises nothing.
    EXPECT_FALSE(MoveFileEx(Path(QStringLiteral("none.txt")), Path(QStringLiteral("n.txt")), true));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("n.txt"))));
}

// Onto another file system that fills up: the move fails (here by the copy's error) and the source stays
// whole; nothing, not even an empty file, is left under the destination's name.
TEST_F(FileUtilTest, AMoveOntoAFullOtherFileSystemKeepsTheSource) {
    // A null result means no folder on a second file system is available, and the test is skipped.
    const auto other = FolderOnOtherFileSystem(temp.path());
    if (!other)
        GTEST_SKIP() << OtherFileSystemSkipReason();
    // One size fits within a single 8192-byte buffer and the other spans several.
    for (const int size : {3000, 40000}) {
        const QString source = Write(QStringLiteral("m.txt"), Pattern(size));
        const QString target = other->filePath(QStringLiteral("m.txt"));
        bool moved = true;
        {
            // Half the size (1500 of 3000, 20000 of 40000) makes the copy fail partway. The limit
            // lives only in this block, so the retry at the end runs without it.
            const FileSizeLimit limit(size / 2);
            try {
                moved = MoveFile(source, target);
            } catch (const ELibraryError &) {
                moved = false;
            }
        }
        EXPECT_FALSE(moved) << size;
        EXPECT_EQ(Read(source), Pattern(size)) << size;
        // Hidden is included so that a leftover temporary file with a dot name would also fail the
        // check.
        EXPECT_EQ(QDir(other->path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << size;
        EXPECT_TRUE(MoveFile(source, target)) << size;
        EXPECT_EQ(Read(target), Pattern(size)) << size;
        EXPECT_FALSE(QFileInfo::exists(source)) << size;
        // Clears the target name so the next size moves onto an empty folder.
        ASSERT_TRUE(QFile::remove(target));
    }
}

TEST_F(FileUtilTest, SizesDatesAndAttributes) {
    const QString file = Write(QStringLiteral("s.bin"), Pattern(1234));
    EXPECT_EQ(GetFileSize(file), 1234);
    // A folder and a missing path both give -1.
    EXPECT_EQ(GetFileSize(temp.path()), -1);
    EXPECT_EQ(GetFileSize(Path(QStringLiteral("none"))), -1);
    EXPECT_EQ(FileDateTime(Path(QStringLiteral("none"))), NullDate);
    // Both values count in days, so 1.0 / 24 allows one hour either way.
    EXPECT_NEAR(FileDateTime(file), Now(), 1.0 / 24);
    EXPECT_TRUE(HasAttr(temp.path(), faDirectory));
    EXPECT_FALSE(HasAttr(file, faDirectory));
    EXPECT_TRUE(DirExists(temp.path()));
    EXPECT_FALSE(DirExists(file));
    // The trailing slash is accepted and every missing level is created.
    ForceDirectories(Path(QStringLiteral("p/q/r/")));
    EXPECT_TRUE(DirExists(Path(QStringLiteral("p/q/r"))));
    // An existing long path comes back unchanged, and a missing file gives an empty name.
    EXPECT_EQ(ShortToLongPath(file), file);
    EXPECT_TRUE(ShortToLongFileName(Path(QStringLiteral("none"))).isEmpty());
}

TEST_F(FileUtilTest, DeletingByMasksAndClearingTrees) {
    Write(QStringLiteral("d/a.tmp"), "a");
    Write(QStringLiteral("d/b.tmp"), "b");
    Write(QStringLiteral("d/keep.txt"), "k");
    Write(QStringLiteral("e/c.log"), "c");
    // Only the names matching the mask are deleted; keep.txt stays.
    EXPECT_TRUE(DeleteFiles(Path(QStringLiteral("d/*.tmp"))));
    EXPECT_EQ(QDir(Path(QStringLiteral("d"))).entryList(QDir::Files), QStringList{"keep.txt"});
    // A first mask without matches fails, and the second one is not processed.
    EXPECT_FALSE(DeleteFilesEx({Path(QStringLiteral("d/*.none")), Path(QStringLiteral("e/*.log"))}));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("e/c.log"))));
    // An empty list of masks counts as success.
    EXPECT_TRUE(DeleteFilesEx({}));

    Write(QStringLiteral("tree/x/y/z.txt"), "z");
    const QString readOnly = Write(QStringLiteral("tree/ro.txt"), "r");
    // Clearing must also remove a file the owner cannot write.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    // With false the folder itself stays. The check that follows looks only at the files directly
    // inside it.
    EXPECT_TRUE(ClearDir(Path(QStringLiteral("tree")), false));
    EXPECT_TRUE(DirExists(Path(QStringLiteral("tree"))));
    EXPECT_TRUE(QDir(Path(QStringLiteral("tree"))).isEmpty(QDir::Files));
    EXPECT_TRUE(ClearDir(Path(QStringLiteral("tree")), true));
    EXPECT_FALSE(DirExists(Path(QStringLiteral("tree"))));
    // A folder that does not exist gives false.
    EXPECT_FALSE(ClearDir(Path(QStringLiteral("none")), true));
}

TEST_F(FileUtilTest, RecordLocks) {
    const QString file = Write(QStringLiteral("lock.bin"), Pattern(100));
    // FileLock works on a raw POSIX descriptor, so the file is opened with open(2) rather than
    // through QFile.
    const int fd = ::open(file.toLocal8Bit().constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Locking and unlocking the first ten bytes return 0; an invalid descriptor gives a nonzero
    // result.
    EXPECT_EQ(FileLock(fd, 0, 10), 0);
    EXPECT_EQ(FileUnlock(fd, 0, 10), 0);
    EXPECT_NE(FileLock(-1, 0, 10), 0);
    ::close(fd);
}

} // namespace
