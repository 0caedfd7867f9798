#include "platform/FileMove.h"

#include "support/FileSizeLimit.h"
#include "support/KillEachCall.h"
#include "support/OtherFileSystem.h"
#include "support/PermissionsEnforced.h"
#include "support/TempProgramDir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <vector>

namespace {

QStringList Entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Both ends of a move: the source's folder, and the target's on this file system or on another one.
class FileMove : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            other = FolderOnOtherFileSystem(dir.path());
            if (!other)
                GTEST_SKIP() << OtherFileSystemSkipReason();
        } else {
            ASSERT_TRUE(QDir().mkdir(dir.path("to")));
        }
    }
    QString From(const QString &name) const { return dir.path(name); }
    QString To(const QString &name = {}) const { return (other ? other->path() : dir.path("to")) + '/' + name; }

    TempProgramDir dir;
    std::unique_ptr<QTemporaryDir> other;
};

// Small files as well as large ones: a copy of a small file is where a move across file systems used to
// lose it.
TEST_P(FileMove, MovesTheFileWholeWithItsPermissionsAndTime) {
    for (const int size : {0, 100, 20000, 300000}) {
        const QByteArray bytes(size, char('a' + size % 26));
        Write(From("page.html"), bytes);
        ASSERT_TRUE(QFile::setPermissions(From("page.html"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QFileDevice::Permissions permissions = QFile::permissions(From("page.html"));
        const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000);
        {
            QFile file(From("page.html"));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        QString error;
        EXPECT_TRUE(MoveFileSafely(From("page.html"), To("page.html"), &error)) << size << ' ' << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(From("page.html"))) << size;
        EXPECT_EQ(Read(To("page.html")), bytes) << size;
        EXPECT_EQ(QFile::permissions(To("page.html")), permissions) << size;
        EXPECT_EQ(QFileInfo(To("page.html")).lastModified(), time) << size;
        EXPECT_EQ(Entries(To()), QStringList{QStringLiteral("page.html")}) << size;
        ASSERT_TRUE(QFile::remove(To("page.html")));
    }
}

// Nothing is replaced: a file, a folder or a link under the target's name stays, and so does the source.
TEST_P(FileMove, NeverReplacesWhatIsThere) {
    Write(From("page.html"), "new page");
    Write(To("file"), "the user's file");
    ASSERT_TRUE(QDir().mkdir(To("folder")));
    ASSERT_TRUE(QFile::link(To("file"), To("link")));
    ASSERT_TRUE(QFile::link(To("nowhere"), To("dangling")));
    for (const char *name : {"file", "folder", "link", "dangling"}) {
        QString error;
        EXPECT_FALSE(MoveFileSafely(From("page.html"), To(QLatin1String(name)), &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        EXPECT_EQ(Read(From("page.html")), "new page") << name;
    }
    EXPECT_EQ(Read(To("file")), "the user's file");
    EXPECT_EQ(Entries(To()), (QStringList{"dangling", "file", "folder", "link"}));
    EXPECT_EQ(Entries(To("folder")), QStringList());
}

TEST_P(FileMove, AMissingSourceOrTargetFolderMovesNothing) {
    EXPECT_FALSE(MoveFileSafely(From("none.html"), To("none.html")));
    Write(From("page.html"), "page");
    EXPECT_FALSE(MoveFileSafely(From("page.html"), To("missing/page.html")));
    EXPECT_EQ(Read(From("page.html")), "page");
    EXPECT_EQ(Entries(To()), QStringList());
}

// A link is moved as the link, never as the file it points to.
TEST_P(FileMove, ALinkMovesAsALink) {
    Write(From("real.html"), "real");
    ASSERT_TRUE(QFile::link(From("real.html"), From("link.html")));
    ASSERT_TRUE(MoveFileSafely(From("link.html"), To("link.html")));
    EXPECT_FALSE(QFileInfo(From("link.html")).isSymLink());
    EXPECT_TRUE(QFileInfo(To("link.html")).isSymLink());
    EXPECT_EQ(QFileInfo(To("link.html")).symLinkTarget(), From("real.html"));
    EXPECT_EQ(Read(From("real.html")), "real");
}

// A source the program may not remove (its folder write-protected) stays where it was, and no copy of it
// is left at the target.
TEST_P(FileMove, ASourceThatCannotBeRemovedStaysAndLeavesNoCopy) {
    ASSERT_TRUE(QDir().mkdir(From("locked")));
    Write(From("locked/page.html"), "page");
    ASSERT_TRUE(QFile::setPermissions(From("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    bool moved = true;
    RunWithPermissionsEnforced([&] { moved = MoveFileSafely(From("locked/page.html"), To("page.html")); });
    QFile::setPermissions(From("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(moved);
    EXPECT_EQ(Read(From("locked/page.html")), "page");
    EXPECT_EQ(Entries(To()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(SameAndOtherFileSystem, FileMove, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Across" : "Within"; });

// Across file systems a copy that does not fit (a full memory stick, imitated by a file-size limit) fails:
// the source stays whole, and neither the target nor a temporary is left on the other side; a plain copy
// fails the same way.
TEST(FileMoveAcross, ACopyThatDoesNotFitKeepsTheSourceAndLeavesNothing) {
    TempProgramDir dir;
    const auto other = FolderOnOtherFileSystem(dir.path());
    if (!other)
        GTEST_SKIP() << OtherFileSystemSkipReason();
    for (const auto operation : {MoveFileSafely, CopyFileSafely}) {
        for (const int size : {1000, 15000, 100000}) {
            const QByteArray bytes(size, 'p');
            Write(dir.path("page.html"), bytes);
            bool done = true;
            QString error;
            {
                const FileSizeLimit limit(size / 2);
                done = operation(dir.path("page.html"), other->path() + "/page.html", &error);
            }
            EXPECT_FALSE(done) << size;
            EXPECT_FALSE(error.isEmpty()) << size;
            EXPECT_EQ(Read(dir.path("page.html")), bytes) << size;
            EXPECT_EQ(Entries(other->path()), QStringList()) << size;
        }
    }
}

// A folder cannot be copied across by a move: it is refused, saying why, and stays whole.
TEST(FileMoveAcross, AFolderIsRefused) {
    TempProgramDir dir;
    const auto other = FolderOnOtherFileSystem(dir.path());
    if (!other)
        GTEST_SKIP() << OtherFileSystemSkipReason();
    ASSERT_TRUE(QDir().mkdir(dir.path("Temp1")));
    Write(dir.path("Temp1/cnt0.html"), "contents");
    QString error;
    EXPECT_FALSE(MoveFileSafely(dir.path("Temp1"), other->path() + "/Temp1", &error));
    EXPECT_EQ(error, QStringLiteral("Папку или особый файл нельзя перенести на другой диск"));
    EXPECT_EQ(Read(dir.path("Temp1/cnt0.html")), "contents");
    EXPECT_EQ(Entries(other->path()), QStringList());
}

// The system calls of one thread as strace writes them: the call's name, its arguments and its result.
struct TracedCall {
    QString Name;
    QString Arguments;
    long long Result = -1;
};

std::vector<TracedCall> TracedCalls(const QString &log) {
    static const QRegularExpression line(QStringLiteral("^(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)"));
    std::vector<TracedCall> calls;
    for (const QString &text : log.split(u'\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            calls.push_back({match.captured(1), match.captured(2), match.captured(3).toLongLong()});
    }
    return calls;
}

// Whether, after the call at `from` and before the one at `to`, a descriptor opened on `folder` was synced.
bool FolderSyncedBetween(const std::vector<TracedCall> &calls, std::size_t from, std::size_t to,
                         const QString &folder) {
    std::set<long long> folderHandles;
    for (std::size_t i = 0; i < to; ++i) {
        if (calls[i].Name == QLatin1String("openat") && calls[i].Arguments.contains(u'"' + folder + u'"'))
            folderHandles.insert(calls[i].Result);
        if (i > from && calls[i].Name == QLatin1String("fsync") && calls[i].Result == 0 &&
            folderHandles.count(calls[i].Arguments.toLongLong()))
            return true;
    }
    return false;
}

// The first successful call of one of the names whose arguments hold the quoted path; the end when none.
std::size_t FirstCall(const std::vector<TracedCall> &calls, std::initializer_list<const char *> names,
                      const QString &path) {
    for (std::size_t i = 0; i < calls.size(); ++i)
        for (const char *name : names)
            if (calls[i].Name == QLatin1String(name) && calls[i].Result == 0 &&
                calls[i].Arguments.contains(u'"' + path + u'"'))
                return i;
    return calls.size();
}

// Across file systems the target's folder is synced after the copy (or the link) gets its name there and
// before the source goes: after a power cut the target's name is there whenever the source is gone. The
// moves run in this test's own program once more, under strace, which records the main thread's calls in
// order; the environment tells that run what to move.
TEST(FileMoveAcross, TheTargetFolderIsSyncedBeforeTheSourceGoes) {
    const QByteArray probe = qgetenv("R9_FILE_MOVE_PROBE");
    if (!probe.isEmpty()) {
        const QList<QByteArray> paths = probe.split('\n');
        ASSERT_EQ(paths.size(), 4);
        EXPECT_TRUE(MoveFileSafely(QFile::decodeName(paths[0]), QFile::decodeName(paths[1])));
        EXPECT_TRUE(MoveFileSafely(QFile::decodeName(paths[2]), QFile::decodeName(paths[3])));
        return;
    }
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    TempProgramDir dir;
    const auto other = FolderOnOtherFileSystem(dir.path());
    if (!other)
        GTEST_SKIP() << OtherFileSystemSkipReason();
    const QString folder = QDir(other->path()).canonicalPath();
    const QString source = QDir(dir.path()).canonicalPath() + QStringLiteral("/page.html");
    const QString linkSource = QDir(dir.path()).canonicalPath() + QStringLiteral("/link");
    Write(source, "page");
    ASSERT_TRUE(QFile::link(QStringLiteral("page.html"), linkSource));
    const QString target = folder + QStringLiteral("/page.html");
    const QString linkTarget = folder + QStringLiteral("/link");

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("R9_FILE_MOVE_PROBE"),
                       QStringList{source, target, linkSource, linkTarget}.join(u'\n'));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const QString log = dir.path("strace.log");
    run.start(strace,
              {QStringLiteral("-qq"), QStringLiteral("-s"), QStringLiteral("4096"), QStringLiteral("-o"), log,
               QStringLiteral("-e"),
               QStringLiteral("trace=openat,fsync,fdatasync,rename,renameat2,symlink,symlinkat,unlink,unlinkat"),
               QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
               QStringLiteral("--gtest_filter=FileMoveAcross.TheTargetFolderIsSyncedBeforeTheSourceGoes")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (output.contains(QStringLiteral("PTRACE")) || output.contains(QStringLiteral("Operation not permitted")))
        GTEST_SKIP() << "strace may not trace here: " << output.toStdString();
    ASSERT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(Read(target), "page");
    EXPECT_EQ(QFile::symLinkTarget(linkTarget), folder + QStringLiteral("/page.html"));

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<TracedCall> calls = TracedCalls(QString::fromUtf8(file.readAll()));
    const struct { QString Source, Target; } moves[] = {{source, target}, {linkSource, linkTarget}};
    for (const auto &move : moves) {
        SCOPED_TRACE(move.Target.toStdString());
        const std::size_t named = FirstCall(calls, {"rename", "renameat2", "symlink", "symlinkat"}, move.Target);
        const std::size_t removed = FirstCall(calls, {"unlink", "unlinkat"}, move.Source);
        ASSERT_LT(named, calls.size()) << "the target got no name";
        ASSERT_LT(removed, calls.size()) << "the source was not removed";
        EXPECT_LT(named, removed);
        EXPECT_TRUE(FolderSyncedBetween(calls, named, removed, folder));
    }
}

// A write or a move whose syncs fail one at a time, in a child program under the fault shim: every failed
// sync, the folder's after the rename too, fails the call with the sync's error, and what is left on disk is
// the old file or the new one, a move's source always kept.

struct TSyncRun {
    bool Injected = false;
    bool FolderSync = false; // the failed call was the fsync of a watched folder itself
    QString FailedPath;      // the file or folder the failed call was on
    int ExitCode = -1;
    QString Printed;
    QString Told; // what the child told the user (its error output)
};

// Runs the child with the call of the shim's kind ("sync", "unlink", ...) numbered `when` under the watched folders
// failed with `error`.
TSyncRun RunWithFailedCall(const char *kind, int error, const QStringList &arguments, const QStringList &watched,
                           int when) {
    const QString program = QStringLiteral(R9_FOLDER_SYNC_CHILD);
    const QTemporaryDir logs;
    const QString log = logs.filePath(QStringLiteral("calls"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), PreloadFor(program, QStringLiteral(R9_FAULT_SHIM)));
    environment.insert(QStringLiteral("R9_FAULT_DIRS"), watched.join(u':'));
    environment.insert(QStringLiteral("R9_FAULT_KIND"), QString::fromLatin1(kind));
    environment.insert(QStringLiteral("R9_FAULT_WHEN"), QString::number(when));
    environment.insert(QStringLiteral("R9_FAULT_ERRNO"), QString::number(error));
    environment.insert(QStringLiteral("R9_FAULT_LOG"), log);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    child.waitForFinished(120000);
    TSyncRun run;
    run.ExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.Printed = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    run.Told = QString::fromLocal8Bit(child.readAllStandardError());
    QFile file(log);
    file.open(QIODevice::ReadOnly);
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.contains("INJECTED"))
            continue;
        run.Injected = true;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 4)
            run.FailedPath = QString::fromLocal8Bit(fields[4]);
        run.FolderSync = fields.size() > 4 && fields[2] == "fsync" && watched.contains(run.FailedPath);
    }
    return run;
}

// Runs the child with the sync call numbered `when` under the watched folders failed with EIO.
TSyncRun RunWithFailedSync(const QStringList &arguments, const QStringList &watched, int when) {
    return RunWithFailedCall("sync", EIO, arguments, watched, when);
}

// A file replaced whole waits once, on its own bytes: it stands old or new after a power cut without its
// folder's sync, which only a replacement that something done next relies on (Durable) waits for as well.
TEST(FolderSyncFailure, EveryFailedSyncOfAReplacementFailsItAndLeavesTheOldFileOrTheNewOne) {
    for (const bool durable : {false, true}) {
        SCOPED_TRACE(durable ? "durable" : "kept");
        const QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("settings.ini"));
        const QString how = durable ? QStringLiteral("write-durable") : QStringLiteral("write");
        bool folderSyncFailed = false;
        int when = 1;
        for (;; ++when) {
            SCOPED_TRACE(when);
            Write(target, "old");
            const TSyncRun run = RunWithFailedSync({how, target}, {dir.path()}, when);
            if (!run.Injected) {
                EXPECT_EQ(run.ExitCode, 0);
                EXPECT_EQ(Read(target), "new");
                EXPECT_EQ(when, durable ? 3 : 2) << "the waits: the bytes, and the folder only where asked for";
                break;
            }
            EXPECT_EQ(run.ExitCode, 1);
            EXPECT_EQ(run.Printed, QStringLiteral("5"));
            // After the rename the new file stands; the write is still not reported as done.
            if (run.FolderSync) {
                folderSyncFailed = true;
                EXPECT_EQ(Read(target), "new");
            } else {
                EXPECT_EQ(Read(target), "old");
            }
            EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("settings.ini")});
        }
        EXPECT_EQ(folderSyncFailed, durable) << "the folder's sync";
    }
}

// Two files replaced as one set whose commit removes a work file: a failed sync before the commit fails the
// set with the device's error and leaves every file old; one after it (the journal's removal) leaves the set
// done, and is told. No sync failure is passed over, a first write of the journal tried again included.
TEST(FolderSyncFailure, EveryFailedSyncOfAFileSetFailsItOrIsTold) {
    const QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QDir set(dir.filePath(QStringLiteral("set")));
    QDir().mkpath(program);
    QDir().mkpath(set.path());
    const QByteArray savedProgram = qgetenv("R9_PROGRAM_DIR");
    qputenv("R9_PROGRAM_DIR", QFile::encodeName(program));
    bool toldAfterCommit = false;
    for (int when = 1;; ++when) {
        SCOPED_TRACE(when);
        for (const char *name : {"list", "contents", "work"})
            Write(set.filePath(QString::fromLatin1(name)), "old");
        const TSyncRun run = RunWithFailedSync({QStringLiteral("set"), set.path()}, {set.path(), program}, when);
        if (!run.Injected) {
            EXPECT_EQ(run.ExitCode, 0);
            EXPECT_EQ(Read(set.filePath(QStringLiteral("list"))), "new");
            EXPECT_TRUE(run.Told.isEmpty()) << run.Told.toStdString();
            break;
        }
        if (run.ExitCode == 0) {
            toldAfterCommit = true;
            EXPECT_TRUE(run.Told.contains(QStringLiteral("Не могу"))) << "a failed sync passed over";
            EXPECT_EQ(Read(set.filePath(QStringLiteral("list"))), "new");
            EXPECT_EQ(Read(set.filePath(QStringLiteral("contents"))), "new");
        } else {
            EXPECT_EQ(run.Printed, QStringLiteral("5"));
            EXPECT_EQ(Read(set.filePath(QStringLiteral("list"))), "old");
            EXPECT_EQ(Read(set.filePath(QStringLiteral("contents"))), "old");
            EXPECT_EQ(Read(set.filePath(QStringLiteral("work"))), "old");
        }
    }
    EXPECT_TRUE(toldAfterCommit) << "no sync after the commit was seen";
    if (savedProgram.isNull())
        qunsetenv("R9_PROGRAM_DIR");
    else
        qputenv("R9_PROGRAM_DIR", savedProgram);
}

// Two files replaced as one set whose commit removes a work file, each removal failing in turn: after the commit
// the set stands, and an old copy that stays among the user's files is told by its name and the reason (the work
// file that stays is its caller's to tell). The journal stays for the next start to finish.
TEST(FileSetRemovalFailure, AnOldCopyLeftAfterTheCommitIsToldByNameAndReason) {
    const QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QDir set(dir.filePath(QStringLiteral("set")));
    QDir().mkpath(program);
    const QByteArray savedProgram = qgetenv("R9_PROGRAM_DIR");
    qputenv("R9_PROGRAM_DIR", QFile::encodeName(program));
    int keptCopiesLeft = 0;
    for (int when = 1;; ++when) {
        SCOPED_TRACE(when);
        QDir(set.path()).removeRecursively();
        QDir().mkpath(set.path());
        for (const char *name : {"list", "contents", "work"})
            Write(set.filePath(QString::fromLatin1(name)), "old");
        const TSyncRun run =
            RunWithFailedCall("unlink", EACCES, {QStringLiteral("set"), set.path()}, {set.path()}, when);
        if (!run.Injected)
            break;
        ASSERT_EQ(run.ExitCode, 0) << "a removal failed before the commit: " << run.FailedPath.toStdString();
        EXPECT_EQ(Read(set.filePath(QStringLiteral("list"))), "new");
        EXPECT_EQ(Read(set.filePath(QStringLiteral("contents"))), "new");
        if (run.FailedPath.contains(QStringLiteral(".~r9-kept~"))) {
            ++keptCopiesLeft;
            EXPECT_TRUE(QFileInfo::exists(run.FailedPath));
            EXPECT_TRUE(run.Told.contains(QStringLiteral("Не могу удалить файл ") + run.FailedPath))
                << run.Told.toStdString();
            EXPECT_TRUE(run.Told.contains(QStringLiteral("Нет прав на запись"))) << run.Told.toStdString();
            EXPECT_TRUE(Entries(set.path()).join(u' ').contains(QStringLiteral(".r9-journal~")))
                << "no journal left for the next start";
        }
    }
    EXPECT_EQ(keptCopiesLeft, 2) << "the old copies of the list and the contents";
    if (savedProgram.isNull())
        qunsetenv("R9_PROGRAM_DIR");
    else
        qputenv("R9_PROGRAM_DIR", savedProgram);
}

// A move or a copy across file systems: the source is kept on every failure, and the copy is not left.
class FolderSyncFailureAcross : public ::testing::TestWithParam<const char *> {};

TEST_P(FolderSyncFailureAcross, EveryFailedSyncKeepsTheSourceAndLeavesNoCopy) {
    const bool move = QByteArray(GetParam()) == "move";
    const QTemporaryDir dir;
    const auto other = FolderOnOtherFileSystem(dir.path());
    if (!other)
        GTEST_SKIP() << OtherFileSystemSkipReason();
    const QString source = dir.filePath(QStringLiteral("record.dat"));
    const QString target = other->filePath(QStringLiteral("record.dat"));
    bool folderSyncFailed = false;
    for (int when = 1;; ++when) {
        SCOPED_TRACE(when);
        QFile::remove(target);
        Write(source, "recorded");
        const TSyncRun run =
            RunWithFailedSync({QString::fromLatin1(GetParam()), source, target}, {dir.path(), other->path()}, when);
        if (!run.Injected) {
            EXPECT_EQ(run.ExitCode, 0);
            EXPECT_EQ(QFileInfo::exists(source), !move);
            EXPECT_EQ(Read(target), "recorded");
            break;
        }
        folderSyncFailed = folderSyncFailed || run.FolderSync;
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Printed, QStringLiteral("5"));
        EXPECT_EQ(Read(source), "recorded");
        EXPECT_TRUE(Entries(other->path()).isEmpty()) << Entries(other->path()).join(u' ').toStdString();
    }
    EXPECT_TRUE(folderSyncFailed) << "no sync of the target's folder was seen";
}

INSTANTIATE_TEST_SUITE_P(MoveAndCopy, FolderSyncFailureAcross, ::testing::Values("move", "copy"));

} // namespace
