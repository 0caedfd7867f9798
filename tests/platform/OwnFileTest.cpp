// The program's own names in a folder others may write: what stands under such a name is taken only when it is
// a regular file of a protocol's size, through every piece that opens, reads, replaces or changes it in place.
#include "platform/OwnFile.h"
#include "platform/AtomicFile.h"
#include "platform/FileSet.h"
#include "platform/MarkedFile.h"

#include "support/TempProgramDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Encoded(const QString &path) {
    return QFile::encodeName(path);
}

void Write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A hostile thing under a name, the user's file a link leads to beside the folder.
struct THostile {
    const char *What;
    int Refusal; // what the opener tells
    std::function<void(const QString &path, const QString &user)> Plant;
};

const THostile Hostile[] = {
    {"a link to a user's file", ENOTSUP,
     [](const QString &path, const QString &user) { ASSERT_EQ(::symlink(Encoded(user), Encoded(path)), 0); }},
    {"a link to nothing", ENOTSUP,
     [](const QString &path, const QString &user) {
         ASSERT_EQ(::symlink(Encoded(user + QStringLiteral(".new")), Encoded(path)), 0);
     }},
    {"a pipe", ENOTSUP, [](const QString &path, const QString &) { ASSERT_EQ(::mkfifo(Encoded(path), 0600), 0); }},
    {"a folder", ENOTSUP, [](const QString &path, const QString &) { ASSERT_EQ(::mkdir(Encoded(path), 0700), 0); }},
    {"a file larger than any page", EFBIG,
     [](const QString &path, const QString &) {
         const int handle = ::open(Encoded(path), O_WRONLY | O_CREAT | O_EXCL, 0600);
         ASSERT_GE(handle, 0);
         ASSERT_EQ(::ftruncate(handle, kLargestOwnFile + 1), 0);
         ::close(handle);
     }},
};

class OwnFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir.path("shared")));
        dir.write("thesis.doc", "a user's thesis");
    }
    QString Shared(const QString &name) const { return dir.path("shared/" + name); }
    QString User() const { return dir.path("thesis.doc"); }
    // Nothing outside the shared folder changed: the user's file holds its bytes, and no file a dangling link
    // leads to was made.
    void ExpectUserUntouched() const {
        EXPECT_EQ(dir.read("thesis.doc"), "a user's thesis");
        EXPECT_FALSE(QFile::exists(User() + QStringLiteral(".new")));
    }
    // A set refused in the shared folder left no temporary or journal there beside the page and the other file
    // it was to change; the other file is removed for the next round.
    void ExpectNothingLeftOfTheSet() const {
        EXPECT_EQ(
            QDir(Shared(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"other.html", "page.html"}))
            << "no temporary or journal is left";
        QFile::remove(Shared("other.html"));
    }
    // What stands under the name is the thing planted, by its kind.
    static mode_t KindOf(const QString &path) {
        struct stat status {};
        return ::lstat(Encoded(path), &status) == 0 ? status.st_mode & S_IFMT : 0;
    }
    TempProgramDir dir;
};

TEST_F(OwnFileTest, ARegularFileIsOpenedReadAndMadeWhereNothingStands) {
    dir.write("shared/page.html", "a page");
    QByteArray bytes;
    EXPECT_EQ(ReadOwnFile(Shared("page.html"), bytes), 0);
    EXPECT_EQ(bytes, "a page");
    qint64 size = -1;
    EXPECT_EQ(LookAtOwnFile(Shared("page.html"), &size), 0);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(ReadOwnFile(Shared("missing.html"), bytes), ENOENT);
    EXPECT_EQ(OpenOwnFile(Shared("missing.html"), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    const TOwnHandle made(OpenOwnFile(Shared("new.html"), O_WRONLY | O_APPEND | O_CREAT));
    ASSERT_GE(made.Get(), 0);
    EXPECT_EQ(::write(made.Get(), "new", 3), 3);
    EXPECT_EQ(dir.read("shared/new.html"), "new");
}

// Each hostile thing through each piece: opened (to read, to append, to make), read, replaced by an atomic write
// of the program's own name, and changed in place by a file set. Nothing blocks, the thing stays as it was, the
// user's file too, and nothing of the set is left.
TEST_F(OwnFileTest, EveryHostileThingUnderAnOwnNameIsRefusedByEveryPiece) {
    for (const THostile &hostile : Hostile) {
        SCOPED_TRACE(hostile.What);
        const QString name = Shared("page.html");
        hostile.Plant(name, User());
        const mode_t kind = KindOf(name);
        for (const int flags : {O_RDONLY, O_WRONLY | O_APPEND, O_WRONLY | O_APPEND | O_CREAT, O_RDWR}) {
            EXPECT_EQ(OpenOwnFile(name, flags), -1) << flags;
            EXPECT_EQ(errno, hostile.Refusal) << flags;
        }
        QByteArray bytes;
        EXPECT_EQ(ReadOwnFile(name, bytes), hostile.Refusal);
        EXPECT_EQ(LookAtOwnFile(name), hostile.Refusal);

        {
            TAtomicFile replaced(name, TAtomicFile::Target::Own);
            EXPECT_EQ(replaced.Open() ? 0 : replaced.Error(), hostile.Refusal == EFBIG ? 0 : ENOTSUP)
                << "a regular file of any size is the program's to replace";
        }

        dir.write("shared/other.html", "other");
        {
            TFileSet files;
            files.AppendInPlace(Shared("other.html"), " more");
            files.OverwriteInPlace(name, 0, "x", "y");
            files.AppendInPlace(name, "</table>\n");
            EXPECT_FALSE(files.Commit());
            EXPECT_EQ(files.FailedPath(), name);
            EXPECT_EQ(files.FailedError(), hostile.Refusal);
            EXPECT_TRUE(files.TakeBack().isEmpty());
        }
        EXPECT_EQ(dir.read("shared/other.html"), "other") << "the set changed nothing";
        EXPECT_EQ(KindOf(name), kind);
        ExpectUserUntouched();
        ExpectNothingLeftOfTheSet();
        if (kind == S_IFDIR)
            ASSERT_EQ(::rmdir(Encoded(name)), 0);
        else
            ASSERT_EQ(::unlink(Encoded(name)), 0);
    }
}

// A file that grew past the bound after it was opened is refused too, not read on.
TEST_F(OwnFileTest, AReadStopsAtTheBound) {
    dir.write("shared/page.html", "page");
    const TOwnHandle file(OpenOwnFile(Shared("page.html"), O_RDONLY));
    ASSERT_GE(file.Get(), 0);
    dir.write("shared/page.html", "a page that grew");
    QByteArray bytes;
    errno = 0;
    EXPECT_FALSE(ReadMarkedFile(file.Get(), bytes, 4));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(bytes.isEmpty());
}

// The program's own name is replaced as the name itself: a regular file there is replaced, nothing there is
// made, and a link swapped in after the look is replaced as a name, never written through.
TEST_F(OwnFileTest, AnOwnNameIsReplacedItselfNeverThroughALink) {
    dir.write("shared/page.html", "old");
    {
        TAtomicFile file(Shared("page.html"), TAtomicFile::Target::Own);
        ASSERT_TRUE(file.Open());
        file.Device().write("new");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(dir.read("shared/page.html"), "new");
    {
        TAtomicFile file(Shared("made.html"), TAtomicFile::Target::Own);
        ASSERT_TRUE(file.Open());
        file.Device().write("made");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(dir.read("shared/made.html"), "made");
    {
        TAtomicFile file(Shared("page.html"), TAtomicFile::Target::Own);
        ASSERT_TRUE(file.Open());
        file.Device().write("newer");
        ASSERT_TRUE(QFile::remove(Shared("page.html")));
        ASSERT_EQ(::symlink(Encoded(User()), Encoded(Shared("page.html"))), 0);
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(dir.read("shared/page.html"), "newer");
    EXPECT_EQ(KindOf(Shared("page.html")), mode_t(S_IFREG));
    ExpectUserUntouched();
}

// A regular file under an own name that the program may read but must not change: one whose permission bits
// keep everyone from writing it (root too), another user's, or one with a second link (a user's backup made
// with hard links, outside the folder). Every piece that appends, writes in place or replaces refuses it and
// leaves it, and the file its link shares, as they were; reading it is no change.
struct TUnchangeable {
    const char *What;
    int Refusal;
    std::function<void(const QString &path, const QString &user)> Plant;
};

const TUnchangeable Unchangeable[] = {
    {"a write-protected file", EACCES,
     [](const QString &path, const QString &) {
         Write(path, "protected");
         ASSERT_EQ(::chmod(Encoded(path), 0444), 0);
     }},
    {"another user's file", EPERM,
     [](const QString &path, const QString &) {
         Write(path, "another user's");
         ASSERT_EQ(::chown(Encoded(path), 65534, 65534), 0);
     }},
    {"a second link of a file outside the folder", EMLINK,
     [](const QString &path, const QString &user) { ASSERT_EQ(::link(Encoded(user), Encoded(path)), 0); }},
};

TEST_F(OwnFileTest, AFileTheProgramMayNotChangeIsRefusedByEveryPieceThatWrites) {
    for (const TUnchangeable &thing : Unchangeable) {
        SCOPED_TRACE(thing.What);
        if (thing.Refusal == EPERM && ::geteuid() != 0)
            continue; // giving a file to another user needs root
        const QString name = Shared("page.html");
        thing.Plant(name, User());
        const QByteArray before = dir.read("shared/page.html");
        for (const int flags : {O_WRONLY | O_APPEND, O_WRONLY | O_APPEND | O_CREAT, O_RDWR}) {
            errno = 0;
            EXPECT_EQ(OpenOwnFile(name, flags), -1) << flags;
            EXPECT_EQ(errno, thing.Refusal) << flags;
        }
        QByteArray bytes;
        EXPECT_EQ(ReadOwnFile(name, bytes), 0) << "reading it changes nothing";
        EXPECT_EQ(LookAtOwnFile(name), 0);
        {
            TAtomicFile replaced(name, TAtomicFile::Target::Own);
            EXPECT_FALSE(replaced.Open());
            EXPECT_EQ(replaced.Error(), thing.Refusal);
        }
        dir.write("shared/other.html", "other");
        for (const bool append : {true, false}) {
            TFileSet files;
            files.AppendInPlace(Shared("other.html"), " more");
            if (append)
                files.AppendInPlace(name, "</table>\n");
            else
                files.OverwriteInPlace(name, 0, before.left(1), "y");
            EXPECT_FALSE(files.Commit());
            EXPECT_EQ(files.FailedPath(), name);
            EXPECT_EQ(files.FailedError(), thing.Refusal);
            EXPECT_TRUE(files.TakeBack().isEmpty());
        }
        EXPECT_EQ(dir.read("shared/other.html"), "other") << "the set changed nothing";
        EXPECT_EQ(dir.read("shared/page.html"), before);
        ExpectUserUntouched();
        ExpectNothingLeftOfTheSet();
        ASSERT_EQ(::unlink(Encoded(name)), 0);
    }
}

} // namespace
