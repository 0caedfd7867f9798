#include "NavigatorTestRig.h"

#include "navigator/Win_FS.h"
#include "support/FileSizeLimit.h"
#include "support/OtherFileSystem.h"
#include "support/PermissionsEnforced.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Views {
    NavigatorListing left, right;
    TWin_FS leftFs{&left}, rightFs{&right};
    QStringList progress;
    Views() {
        left.SetFileSystem(&leftFs);
        right.SetFileSystem(&rightFs);
        left.OnProgress = [this](NavigatorListing *, const QString &name, int pos) {
            progress << name + " " + QString::number(pos);
        };
    }
};

TEST(WinFs, ListsEntriesWithTheirColumns) {
    LocalRig rig;
    rig.Write("d/a.b.c", "12345");
    rig.Write("d/README", "");
    rig.Write("d/.profile", "x");
    // A name ending in "." is its own entry, never the file without the dot.
    rig.Write("d/a.", "dot");
    QDir().mkpath(rig.Path("d/sub"));
    QFile old(rig.Path("d/README"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    old.setFileTime(QDateTime(QDate(1980, 6, 1), QTime(12, 0)), QFileDevice::FileModificationTime);
    old.close();
    Views v;
    v.leftFs.ReadDir("X:\\d");
    EXPECT_TRUE(v.leftFs.ListValid());
    EXPECT_EQ(v.leftFs.CurrentPath(), "X:\\d");
    QStringList captions = Captions(v.left);
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"../", ".profile", "README", "a.", "a.b.c", "sub/"}));
    for (const NavigatorItem &item : v.left.Items) {
        if (item.Caption == "..") {
            EXPECT_EQ(item.ImageIndex, 4);
            EXPECT_EQ(item.SubItems[3], "X:");
        } else if (item.Caption == "sub") {
            EXPECT_EQ(item.ImageIndex, 3);
            EXPECT_EQ(item.SubItems[3], "X:\\d\\sub");
        } else if (item.Caption == "a.b") {
            EXPECT_EQ(item.SubItems[1], "5");
        } else if (item.Caption == "README") {
            EXPECT_EQ(item.SubItems[2], "01.01.85 00:00") << "dates before 1985 show as its first moment";
        }
    }
    v.leftFs.ReadDir("X:");
    EXPECT_FALSE(Captions(v.left).contains("../")) << "a drive's root has no ..";
}

TEST(WinFs, MissingDirectoryGivesAMessage) {
    LocalRig rig;
    Views v;
    v.leftFs.ReadDir("X:\\nothing\\here");
    EXPECT_FALSE(v.leftFs.ListValid());
    EXPECT_FALSE(v.leftFs.Connected());
    EXPECT_TRUE(v.left.Items.empty());
    EXPECT_EQ(rig.messages, QStringList{"Устройство по X:\\nothing\\ недоступно!"});
}

TEST(WinFs, TextsLoadWithZerosAsAndSaveWithLf) {
    LocalRig rig;
    rig.Write("t.bin", QByteArray("abc\0ef\r\ngh", 10));
    Views v;
    QStringList lines;
    v.leftFs.LoadText("X:\\t.bin", lines);
    EXPECT_EQ(lines, (QStringList{"abc\u0402ef", "gh"})) << "0x80 in windows-1251";
    EXPECT_EQ(v.leftFs.TextBuffer(), QByteArray("abc\x80" "ef\r\ngh\0", 11));
    v.leftFs.SaveText("X:\\s.txt", {"a", "b"});
    EXPECT_EQ(rig.Read("s.txt"), "a\nb\n");
}

TEST(WinFs, DeleteClearsReadOnlyAndWalksTrees) {
    LocalRig rig;
    rig.Write("t/ro.txt", "1");
    rig.Write("t/sub/x.txt", "2");
    ::chmod(rig.Path("t/ro.txt").toLocal8Bit().constData(), 0444);
    Views v;
    EXPECT_TRUE(v.leftFs.Delete("X:\\t", 1));
    EXPECT_FALSE(QFileInfo::exists(rig.Path("t")));
    EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join("|").toStdString();
    EXPECT_FALSE(v.leftFs.Delete("X:\\gone.txt", 0));
    ASSERT_EQ(rig.messages.size(), 1);
    EXPECT_TRUE(rig.messages[0].startsWith("Не могу удалить файл X:\\gone.txt Err="));
}

TEST(WinFs, CopyTreesAndStoreQuestions) {
    LocalRig rig;
    rig.Write("src/a.txt", "A");
    rig.Write("src/in/b.txt", "B");
    rig.Write("dst/a.txt", "old");
    Views v;
    EXPECT_TRUE(v.leftFs.CopyTo("X:\\src", "X:\\copy", &v.right, 1));
    EXPECT_EQ(rig.Read("copy/a.txt"), "A");
    EXPECT_EQ(rig.Read("copy/in/b.txt"), "B");
    EXPECT_TRUE(v.progress.contains("Чтение из X:\\src\\a.txt 0"));
    EXPECT_TRUE(v.progress.contains("Запись в X:\\copy\\a.txt 100"));

    rig.answers = {IdNo};
    EXPECT_TRUE(v.leftFs.CopyTo("X:\\src\\a.txt", "X:\\dst\\a.txt", &v.right, 0));
    EXPECT_EQ(rig.Read("dst/a.txt"), "old");
    EXPECT_FALSE(v.rightFs.LastStoreWritten());
    EXPECT_FALSE(QFileInfo::exists(ExchangeFile()));
    EXPECT_FALSE(CancelAll);
    rig.answers = {IdCancel};
    v.leftFs.CopyTo("X:\\src\\a.txt", "X:\\dst\\a.txt", &v.right, 0);
    EXPECT_TRUE(CancelAll);
    // With the cancel standing, a tree copy makes its folder and copies nothing.
    EXPECT_TRUE(v.leftFs.CopyTo("X:\\src", "X:\\copy2", &v.right, 1));
    EXPECT_TRUE(QFileInfo(rig.Path("copy2")).isDir());
    EXPECT_TRUE(QDir(rig.Path("copy2")).isEmpty());

    // A store whose copy fails (here: the exchange file went) keeps the file it was to replace.
    CancelAll = false;
    rig.messages.clear();
    rig.answers = {IdYes};
    QFile::remove(ExchangeFile());
    v.rightFs.StoreFile("X:\\dst\\a.txt");
    EXPECT_FALSE(v.rightFs.LastStoreWritten());
    EXPECT_EQ(rig.Read("dst/a.txt"), "old");
    EXPECT_EQ(QDir(rig.Path("dst")).entryList(QDir::Files), QStringList{"a.txt"}) << "no copy left beside it";
    EXPECT_EQ(rig.messages.last(), "Не могу записать файл X:\\dst\\a.txt");
    // Answered Yes, the store replaces the file.
    rig.Write("src/ro.txt", "new");
    ::chmod(rig.Path("src/ro.txt").toLocal8Bit().constData(), 0444);
    rig.answers = {IdYes};
    EXPECT_TRUE(v.leftFs.CopyTo("X:\\src\\ro.txt", "X:\\dst\\a.txt", &v.right, 0));
    EXPECT_TRUE(v.rightFs.LastStoreWritten());
    EXPECT_EQ(rig.Read("dst/a.txt"), "new");
    EXPECT_EQ(QDir(rig.Path("dst")).entryList(QDir::Files), QStringList{"a.txt"});

    NavigatorListing nowhere;
    EXPECT_FALSE(v.leftFs.CopyTo("X:\\src\\a.txt", "X:\\z.txt", &nowhere, 0));
    EXPECT_TRUE(ExchangeFile().startsWith(QDir::tempPath())) << "never beside the program";
}

TEST(WinFs, AnUnreadableFileDoesNotEndATreeCopy) {
    LocalRig rig;
    rig.Write("src/a.txt", "A");
    rig.Write("src/bad", "unreadable");
    rig.Write("src/z.txt", "Z");
    ASSERT_EQ(::chmod(rig.Path("src/bad").toLocal8Bit().constData(), 0), 0);
    Views v;
    v.leftFs.BeginTransfer();
    {
        const PermissionsEnforced enforced;
        EXPECT_TRUE(v.leftFs.CopyTo("X:\\src", "X:\\copy", &v.right, 1));
    }
    EXPECT_EQ(rig.Read("copy/a.txt"), "A");
    EXPECT_EQ(rig.Read("copy/z.txt"), "Z") << "the files after the unreadable one are copied";
    EXPECT_FALSE(QFileInfo::exists(rig.Path("copy/bad")));
    EXPECT_EQ(rig.messages, QStringList{"Не могу прочитать файл X:\\src\\bad"});
    EXPECT_FALSE(v.leftFs.TransferComplete()) << "a move must not delete the tree";
}

// Runs `body` on a thread of its own, serving the main thread's events meanwhile (the navigator's messages
// are handed to it): true when it ended within a generous deadline. One that waits on the pipe past it is let
// go by writers that come and go without waiting themselves, so that a hang fails the test and never keeps it.
bool EndsWithoutWaitingOnThePipe(const std::function<void()> &body, const QString &pipe) {
    std::future<void> done = std::async(std::launch::async, body);
    const QDeadlineTimer deadline(20000);
    const auto serveFor = [&done](std::chrono::milliseconds time) {
        QCoreApplication::processEvents();
        return done.wait_for(time) == std::future_status::ready;
    };
    while (!deadline.hasExpired())
        if (serveFor(std::chrono::milliseconds(10)))
            return true;
    while (!serveFor(std::chrono::milliseconds(10))) {
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    return false;
}

// A named pipe is a file that cannot be read, as an unreadable file is: the tree copy names it and copies the
// rest, the text view names it, and neither waits for a writer to come.
TEST(WinFs, APipeIsAFileThatCannotBeRead) {
    LocalRig rig;
    rig.Write("src/a.txt", "A");
    rig.Write("src/z.txt", "Z");
    const QString pipe = rig.Path("src/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    Views v;
    v.leftFs.BeginTransfer();
    EXPECT_TRUE(EndsWithoutWaitingOnThePipe([&] { v.leftFs.CopyTo("X:\\src", "X:\\copy", &v.right, 1); }, pipe));
    EXPECT_EQ(rig.Read("copy/a.txt"), "A");
    EXPECT_EQ(rig.Read("copy/z.txt"), "Z") << "the files after the pipe are copied";
    EXPECT_FALSE(QFileInfo::exists(rig.Path("copy/pipe")));
    EXPECT_EQ(rig.messages, QStringList{"Не могу прочитать файл X:\\src\\pipe"});
    EXPECT_FALSE(v.leftFs.TransferComplete()) << "a move must not delete the tree";

    rig.messages.clear();
    QStringList lines{"before"};
    EXPECT_TRUE(EndsWithoutWaitingOnThePipe([&] { v.leftFs.LoadText("X:\\src\\pipe", lines); }, pipe));
    EXPECT_EQ(rig.messages, QStringList{"Не открыт X:\\src\\pipe"});
    EXPECT_EQ(lines, QStringList{"before"});
}

TEST(WinFs, SearchRenameTrashAndSpace) {
    LocalRig rig;
    rig.Write("s/NOTES.TXT", "");
    rig.Write("s/plain", "");
    rig.Write("s/deep/x.txt", "");
    rig.Write("s/deep/y.doc", "");
    Views v;
    SearchResults found;
    EXPECT_TRUE(v.leftFs.Search("X:\\s", "*.txt", found, false));
    found.sort();
    EXPECT_EQ(found, (QStringList{"X:\\s\\NOTES.TXT", "X:\\s\\deep\\x.txt"}));
    found.clear();
    v.leftFs.Search("X:\\s", "txt", found, false);
    EXPECT_TRUE(found.isEmpty());
    v.leftFs.Search("X:\\s", "*.*", found, false);
    EXPECT_TRUE(found.contains("X:\\s\\plain"));
    EXPECT_TRUE(found.contains("<DIR> X:\\s\\deep"));

    EXPECT_TRUE(v.leftFs.Rename("X:\\s\\plain", "X:\\s\\deep\\moved"));
    EXPECT_TRUE(QFileInfo::exists(rig.Path("s/deep/moved")));
    EXPECT_FALSE(v.leftFs.Rename("X:\\s\\none", "X:\\s\\other")) << "a failed rename says so";

    v.leftFs.ReadDir("X:\\s");
    rig.messages.clear();
    EXPECT_EQ(v.leftFs.TrashCount(), -1);
    EXPECT_EQ(rig.messages, QStringList{"Работа с корзиной для диска X: не предусмотрена."});
    EXPECT_FALSE(v.leftFs.Search("X:\\s", "*.*", found, true));
    const QString before = QDir::currentPath();
    const DiskSpaceInfo space = v.leftFs.GetDiskSpace();
    EXPECT_GT(space.TotalBytes, 0);
    EXPECT_EQ(space.TrashBytes, -1);
    EXPECT_EQ(space.UsedBytes, space.TotalBytes - space.FreeBytes);
    EXPECT_EQ(QDir::currentPath(), before);
}

// A link to another folder goes as the link: neither a delete of the folder that holds it, nor of the
// link itself (a folder row of the listing) walks into the folder it points to, and a link to a file leaves
// that file's permissions as they were.
TEST(WinFs, ALinkToAFolderIsNeverWalkedInto) {
    LocalRig rig;
    rig.Write("other/keep.txt", "keep");
    ::chmod(rig.Path("other/keep.txt").toLocal8Bit().constData(), 0444);
    const QFileDevice::Permissions kept = QFile::permissions(rig.Path("other/keep.txt"));
    rig.Write("t/a.txt", "a");
    ASSERT_TRUE(QFile::link(rig.Path("other"), rig.Path("t/link")));
    ASSERT_TRUE(QFile::link(rig.Path("other/keep.txt"), rig.Path("t/filelink")));
    ASSERT_TRUE(QFile::link(rig.Path("other"), rig.Path("top")));
    Views v;

    EXPECT_TRUE(v.leftFs.Delete("X:\\t", 1));
    EXPECT_FALSE(QFileInfo::exists(rig.Path("t")));
    EXPECT_TRUE(v.leftFs.Delete("X:\\top", 1));
    EXPECT_FALSE(QFileInfo(rig.Path("top")).isSymLink());
    EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join("|").toStdString();
    EXPECT_EQ(rig.Read("other/keep.txt"), "keep");
    EXPECT_EQ(QFile::permissions(rig.Path("other/keep.txt")), kept);
}

// What a link holds, as it was written.
QString LinkText(const QString &path) {
    char text[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return size < 0 ? QString() : QFile::decodeName(QByteArray(text, size));
}

// A link is copied and moved as the link, whatever it points to and wherever it stands in what is copied:
// a copy or a move holds a link with the same text, and never the file's bytes or the folder's tree; the
// file or folder it points to stays as it was. A top-level link to a folder is copied with the folder flag
// its listing row gives it.
TEST(WinFs, LinksAreCopiedAndMovedAsLinks) {
    struct Case {
        const char *name;
        const char *link; // where the link stands
        const char *text; // where it points
    };
    const Case cases[] = {
        {"nested link to a file", "t/link", "../other/keep.txt"},
        {"nested link to a folder", "t/link", "../other"},
        {"nested dangling link", "t/link", "missing"},
        {"top-level link to a file", "link", "other/keep.txt"},
        {"top-level link to a folder", "link", "other"},
        {"top-level dangling link", "link", "nowhere"},
    };
    for (const Case &c : cases) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (move ? ", moved" : ", copied"));
            LocalRig rig;
            rig.Write("other/keep.txt", "keep");
            rig.Write("t/a.txt", "a");
            ASSERT_TRUE(QFile::link(QString::fromLatin1(c.text), rig.Path(c.link)));
            const bool nested = QString::fromLatin1(c.link).contains('/');
            const QString entry = nested ? "X:\\t" : "X:\\link";
            Views v;
            v.leftFs.ReadDir("X:");
            int isDir = 0;
            for (const NavigatorItem &item : v.left.Items)
                if (item.Name() == (nested ? "t" : "link"))
                    isDir = item.IsDir() ? 1 : 0;
            // As the navigator view moves: the tree is copied, and removed only when all of it was written.
            v.leftFs.BeginTransfer();
            EXPECT_TRUE(v.leftFs.CopyTo(entry, "X:\\c", &v.right, isDir));
            if (move && v.leftFs.TransferComplete())
                v.leftFs.Delete(entry, isDir);
            EXPECT_TRUE(v.leftFs.TransferComplete());
            EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join("|").toStdString();

            const QString copied = nested ? rig.Path("c/link") : rig.Path("c");
            EXPECT_TRUE(QFileInfo(copied).isSymLink());
            EXPECT_EQ(LinkText(copied), QString::fromLatin1(c.text));
            if (nested)
                EXPECT_EQ(rig.Read("c/a.txt"), "a");
            EXPECT_EQ(QFileInfo::exists(rig.Path(c.link)) || QFileInfo(rig.Path(c.link)).isSymLink(), !move);
            EXPECT_EQ(rig.Read("other/keep.txt"), "keep");
            EXPECT_EQ(QDir(rig.Path("other")).entryList(QDir::Files), QStringList{"keep.txt"});
        }
    }
}

// A copy onto a medium that holds no links (a network share, the instrument) names each link it leaves
// out, copies the rest, and a move then keeps the source whole.
TEST(WinFs, ALinkIsLeftOutWhereNoLinkCanBeMade) {
    // A local drive standing in for a network share.
    class NoLinks : public TWin_FS {
    public:
        using TWin_FS::TWin_FS;

    protected:
        bool HoldsLinks() const override { return false; }
    };
    LocalRig rig;
    rig.Write("other/keep.txt", "keep");
    rig.Write("t/a.txt", "a");
    ASSERT_TRUE(QFile::link("../other", rig.Path("t/link")));
    NavigatorListing local, share;
    TWin_FS localFs(&local);
    NoLinks shareFs(&share);
    local.SetFileSystem(&localFs);
    share.SetFileSystem(&shareFs);
    localFs.BeginTransfer();
    EXPECT_TRUE(localFs.CopyTo("X:\\t", "X:\\c", &share, 1));
    EXPECT_FALSE(localFs.TransferComplete()) << "a move keeps the source";
    EXPECT_EQ(rig.messages, QStringList{"Ссылка X:\\t\\link не скопирована: X: не хранит ссылок."});
    EXPECT_EQ(rig.Read("c/a.txt"), "a");
    EXPECT_FALSE(QFileInfo::exists(rig.Path("c/link")) || QFileInfo(rig.Path("c/link")).isSymLink());
    EXPECT_TRUE(QFileInfo(rig.Path("t/link")).isSymLink());
}

// A link copied onto a name that is taken is asked about as a file is: No keeps what is there, Yes replaces
// it with the link, a folder of that name is never replaced.
TEST(WinFs, ALinkOntoATakenNameIsAskedAbout) {
    LocalRig rig;
    rig.Write("other/keep.txt", "keep");
    ASSERT_TRUE(QFile::link("other", rig.Path("link")));
    rig.Write("taken", "taken");
    QDir().mkpath(rig.Path("folder/inside"));
    Views v;
    rig.answers = {IdNo, IdYes, IdYes};
    v.leftFs.BeginTransfer();
    v.leftFs.CopyTo("X:\\link", "X:\\taken", &v.right, 1);
    EXPECT_EQ(rig.Read("taken"), "taken");
    EXPECT_FALSE(v.leftFs.TransferComplete());
    v.leftFs.CopyTo("X:\\link", "X:\\taken", &v.right, 1);
    EXPECT_EQ(LinkText(rig.Path("taken")), "other");
    v.leftFs.CopyTo("X:\\link", "X:\\folder", &v.right, 1);
    EXPECT_TRUE(QFileInfo(rig.Path("folder/inside")).isDir());
    EXPECT_FALSE(QFileInfo(rig.Path("folder")).isSymLink());
    EXPECT_EQ(rig.messages.last(), "Не могу записать файл X:\\folder");
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"folder", "link", "other", "taken"}))
        << "no link left beside";
}

// A text saved over a file replaces it whole or not at all: a write-protected file is refused, and a text
// that does not fit (a file-size limit) leaves the old one as it was.
TEST(WinFs, ATextSaveKeepsTheOldFileWhenItCannotReplaceIt) {
    LocalRig rig;
    rig.Write("s.txt", "old");
    rig.Write("ro.txt", "protected");
    ::chmod(rig.Path("ro.txt").toLocal8Bit().constData(), 0444);
    Views v;
    {
        const FileSizeLimit limit(100);
        v.leftFs.SaveText("X:\\s.txt", QStringList(50, QStringLiteral("line")));
    }
    v.leftFs.SaveText("X:\\ro.txt", {"new"});
    EXPECT_EQ(rig.Read("s.txt"), "old");
    EXPECT_EQ(rig.Read("ro.txt"), "protected");
    EXPECT_EQ(rig.messages, (QStringList{"Не создан X:\\s.txt", "Не создан X:\\ro.txt"}));
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    v.leftFs.SaveText("X:\\s.txt", {"new"});
    EXPECT_EQ(rig.Read("s.txt"), "new\n");
}

// A rename onto another drive moves a file whole or not at all, and refuses a folder with the rename's
// message; the folder stays whole where it was.
TEST(WinFs, ARenameOntoAnotherDriveMovesAFileSafelyAndRefusesAFolder) {
    LocalRig rig;
    const auto other = FolderOnOtherFileSystem(rig.dir.path());
    if (!other)
        GTEST_SKIP() << OtherFileSystemSkipReason();
    SetTestDrive('Y', other->path());
    rig.Write("page.html", QByteArray(3000, 'p'));
    rig.Write("Temp1/cnt0.html", "contents");
    Views v;
    bool renamed = true;
    {
        const FileSizeLimit limit(1000);
        renamed = v.leftFs.Rename("X:\\page.html", "Y:\\page.html");
    }
    EXPECT_FALSE(renamed);
    EXPECT_EQ(rig.Read("page.html"), QByteArray(3000, 'p'));
    EXPECT_FALSE(v.leftFs.Rename("X:\\Temp1", "Y:\\Temp1"));
    EXPECT_EQ(rig.Read("Temp1/cnt0.html"), "contents");
    EXPECT_EQ(QDir(other->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(rig.messages, (QStringList{"Не могу переименовать X:\\page.html в Y:\\page.html",
                                         "Не могу переименовать X:\\Temp1 в Y:\\Temp1"}));

    EXPECT_TRUE(v.leftFs.Rename("X:\\page.html", "Y:\\page.html"));
    EXPECT_FALSE(QFileInfo::exists(rig.Path("page.html")));
    QFile moved(other->path() + "/page.html");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray(3000, 'p'));
    SetTestDrive('Y', QString());
}

} // namespace
