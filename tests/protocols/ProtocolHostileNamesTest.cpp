// The protocol's pages and pictures are the program's own names in folders other people may write (a shared
// batch result folder, a folder the user files into). Each hostile thing planted under each such name, at each
// moment the program opens it: a link to a user's file is never written through, a pipe never waited on, a
// folder or a huge file never read; the entry or the filing is refused whole, told once naming the file, and
// made once the thing is gone.
#include "ProtocolEntryFixture.h"

#include "ProtocolLinks.h"
#include "platform/FileLock.h"
#include "protocols/PackageWork.h"

#include <QFileInfo>

#include <cerrno>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Thing { Link, Pipe, Folder, Huge };

const char *NameOf(Thing thing) {
    switch (thing) {
    case Thing::Link:
        return "link";
    case Thing::Pipe:
        return "pipe";
    case Thing::Folder:
        return "folder";
    case Thing::Huge:
        return "huge";
    }
    return "";
}

constexpr Thing Things[] = {Thing::Link, Thing::Pipe, Thing::Folder, Thing::Huge};
constexpr qint64 HugeSize = qint64(64) * 1024 * 1024 * 1024; // sparse: it takes no room

// One hostile thing under a name, with the user's file a link leads to; checks that neither changed.
class Planted {
public:
    Planted(Thing thing, const QString &path, const QString &userFile) : thing_(thing), path_(path), user_(userFile) {
        const QByteArray name = QFile::encodeName(path);
        switch (thing) {
        case Thing::Link:
            EXPECT_EQ(::symlink(QFile::encodeName(userFile).constData(), name.constData()), 0);
            break;
        case Thing::Pipe:
            EXPECT_EQ(::mkfifo(name.constData(), 0600), 0);
            break;
        case Thing::Folder:
            EXPECT_EQ(::mkdir(name.constData(), 0700), 0);
            break;
        case Thing::Huge: {
            const int handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            EXPECT_GE(handle, 0);
            EXPECT_EQ(::ftruncate(handle, HugeSize), 0);
            ::close(handle);
            break;
        }
        }
        userBytes_ = ReadUser();
    }

    // The thing is as it was planted, the user's file too; then the thing goes.
    void ExpectUntouchedAndRemove() {
        const QByteArray name = QFile::encodeName(path_);
        struct stat status {};
        ASSERT_EQ(::lstat(name.constData(), &status), 0) << "the planted thing is gone";
        switch (thing_) {
        case Thing::Link:
            EXPECT_TRUE(S_ISLNK(status.st_mode));
            break;
        case Thing::Pipe:
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
            break;
        case Thing::Folder:
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_TRUE(QDir(path_).isEmpty());
            break;
        case Thing::Huge:
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_size, HugeSize);
            break;
        }
        EXPECT_EQ(ReadUser(), userBytes_) << "the user's file changed";
        if (thing_ == Thing::Folder)
            EXPECT_EQ(::rmdir(name.constData()), 0);
        else
            EXPECT_EQ(::unlink(name.constData()), 0);
    }

private:
    QByteArray ReadUser() const {
        QFile file(user_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    Thing thing_;
    QString path_;
    QString user_;
    QByteArray userBytes_;
};

// What a folder's list of files shows of the planted thing alone.
QStringList ListedAsFile(Thing thing, const QString &name) {
    return thing == Thing::Huge || thing == Thing::Link ? QStringList{name} : QStringList{};
}

const QString CannotOpen = QStringLiteral("Не могу открыть файл ");

class ProtocolHostileNamesTest : public ProtocolEntryTest {
protected:
    void SetUp() override {
        ProtocolEntryTest::SetUp();
        userFile = dir.path(QStringLiteral("thesis.doc"));
        dir.write(QStringLiteral("thesis.doc"), "a user's thesis");
    }

    // What was told: the message boxes' texts and, under batch control, the batch log's lines.
    QStringList Told() const {
        QStringList told;
        for (const MessageRequest &message : messages)
            told << message.text;
        return told + FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).split(QStringLiteral("\r\n"));
    }
    void ForgetTold() {
        messages.clear();
        QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
    }
    // The failures told that name the file, as a refusal of it names it, and all failures told.
    int TimesTold(const QString &path) const { return int(Told().filter(CannotOpen + path).size()); }
    int FailuresTold() const { return int(Told().filter(QStringLiteral("Не могу")).size()); }

    // The name an entry of the time gives its picture, learned from such an entry in a folder of its own.
    QString PictureName(TDateTime time) {
        const QString scratch = dir.path(QStringLiteral("scratch/"));
        {
            BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), scratch);
            EntryWithPicture(time);
        }
        const QStringList pictures = QDir(scratch).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        ResetProtocol();
        QDir(scratch).removeRecursively();
        return pictures.value(0);
    }

    QString userFile;
};

// The names an entry writes in the batch result folder: the protocol's three pages, the coming entry's data and
// settings pages and its picture.
std::vector<QString> EntryNames(const QString &picture) {
    return {QStringLiteral("_Start_1.html"),
            QStringLiteral("cnt0_1.html"),
            QStringLiteral("cnt1_1.html"),
            QStringLiteral("150313 102205 _data_1.html"),
            QStringLiteral("150313 102205 _sett_1.html"),
            picture};
}

// Before SAVE_PRT: the entry that opens the protocol is refused whole, its results kept.
TEST_F(ProtocolHostileNamesTest, AnEntryRefusesEveryHostileThingUnderEachOfItsNames) {
    const QString picture = PictureName(March15(10, 22, 5));
    ASSERT_FALSE(picture.isEmpty());
    const QString results = dir.path(QStringLiteral("results/"));
    QDir().mkpath(results);
    for (const Thing thing : Things)
        for (const QString &name : EntryNames(picture)) {
            SCOPED_TRACE(std::string(NameOf(thing)) + " under " + name.toStdString());
            BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
            ForgetTold();
            Planted planted(thing, results + name, userFile);
            TProtocolSnapshot holder;
            ReadyWithPicture(March15(10, 22, 5), holder);
            AddProtocolEntry(0, holder, 0, {});
            EXPECT_EQ(holder.HasData, 1) << "the results wait for another try";
            EXPECT_EQ(ProtocolState, 0);
            EXPECT_EQ(FailuresTold(), 1);
            EXPECT_EQ(TimesTold(results + name), 1);
            EXPECT_EQ(Files(results), ListedAsFile(thing, name)) << "nothing of the entry is left";
            planted.ExpectUntouchedAndRemove();

            AddProtocolEntry(0, holder, 0, {});
            EXPECT_EQ(holder.HasData, 0) << "made once the thing is gone";
            ProtocolComment = QStringLiteral("SAVE_PRT");
            CloseProtocol(false);
            EXPECT_EQ(ProtocolState, 0);
            ExpectLinksResolve({results});
            QDir(results).removeRecursively();
            QDir().mkpath(results);
            ResetProtocol();
        }
}

// A later entry of an open protocol, a page it appends to swapped for the thing after the first entry:
// refused, the protocol left as the first entry made it.
TEST_F(ProtocolHostileNamesTest, ALaterEntryRefusesAPageSwappedForAHostileThing) {
    const QString results = dir.path(QStringLiteral("results/"));
    for (const Thing thing : Things)
        for (const char *page : {"cnt1_1.html", "150313 102205 _data_1.html", "150313 102205 _sett_1.html"}) {
            const QString name = QString::fromLatin1(page);
            SCOPED_TRACE(std::string(NameOf(thing)) + " under " + page);
            BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
            Entry(March15(10, 22, 5));
            ASSERT_EQ(ProtocolState, 1);
            const QString aside = dir.path(QStringLiteral("aside.html"));
            ASSERT_EQ(::rename(QFile::encodeName(results + name).constData(), QFile::encodeName(aside).constData()), 0);
            const auto before = Contents(results);
            ForgetTold();
            Planted planted(thing, results + name, userFile);
            TProtocolSnapshot holder = Ready(March15(10, 22, 9));
            AddProtocolEntry(0, holder, 0, {});
            EXPECT_EQ(holder.HasData, 1);
            EXPECT_EQ(FailuresTold(), 1);
            EXPECT_EQ(TimesTold(results + name), 1);
            planted.ExpectUntouchedAndRemove();
            ASSERT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(results + name).constData()), 0);
            auto after = Contents(results);
            EXPECT_EQ(after.erase(name), 1u);
            auto expected = before;
            expected.erase(name);
            EXPECT_EQ(after, expected) << "the other pages are as the first entry left them";

            AddProtocolEntry(0, holder, 0, {});
            EXPECT_EQ(holder.HasData, 0);
            ProtocolComment = QStringLiteral("SAVE_PRT");
            CloseProtocol(false);
            ExpectLinksResolve({results});
            QDir(results).removeRecursively();
            ResetProtocol();
        }
}

// Before STOP_R9's filing in place: a page the filing fills swapped for the thing. The filing is refused, told
// once, the protocol stays open; it is filed once the page is back. Before the start: no protocol is taken for
// left open behind such a contents page.
TEST_F(ProtocolHostileNamesTest, TheBatchFilingAndTheStartRefuseAHostileThingUnderAPage) {
    const QString results = dir.path(QStringLiteral("results/"));
    for (const Thing thing : Things)
        for (const char *page : {"cnt0_1.html", "cnt1_1.html", "150313 102205 _data_1.html"}) {
            const QString name = QString::fromLatin1(page);
            SCOPED_TRACE(std::string(NameOf(thing)) + " under " + page);
            BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
            Entry(March15(10, 22, 5));
            const QString aside = dir.path(QStringLiteral("aside.html"));
            ASSERT_EQ(::rename(QFile::encodeName(results + name).constData(), QFile::encodeName(aside).constData()), 0);
            ForgetTold();
            Planted planted(thing, results + name, userFile);
            ProtocolComment = QStringLiteral("SAVE_PRT");
            CloseProtocol(false);
            EXPECT_EQ(ProtocolState, 1) << "the protocol stays open";
            EXPECT_EQ(TimesTold(results + name), 1);
            EXPECT_FALSE(ProtocolClosing()) << "the filing's hold is released";
            if (name == QStringLiteral("cnt1_1.html")) {
                // A start finds the thing where a protocol left open would have its contents page.
                const int32_t state = std::exchange(ProtocolState, 0);
                ForgetTold();
                CloseProtocolLeftIn(results);
                EXPECT_EQ(ProtocolState, 0);
                EXPECT_EQ(FailuresTold(), 0);
                ProtocolState = state;
            }
            planted.ExpectUntouchedAndRemove();
            ASSERT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(results + name).constData()), 0);
            CloseProtocol(false);
            EXPECT_EQ(ProtocolState, 0);
            EXPECT_TRUE(Text(results + QStringLiteral("cnt0_1.html")).contains(QStringLiteral("SAVE_PRT")));
            ExpectLinksResolve({results});
            QDir(results).removeRecursively();
            ResetProtocol();
        }
}

// The save dialog's target folder: a page's namesake there is refused and the filing changes nothing; a
// picture's name there is taken, and the picture goes under a free name.
TEST_F(ProtocolHostileNamesTest, TheDialogsFilingRefusesAHostileThingUnderAPageOfTheTarget) {
    const QString picture = PictureName(March15(10, 22, 5));
    ASSERT_FALSE(picture.isEmpty());
    const QString target = dir.path(QStringLiteral("chosen/"));
    for (const Thing thing : Things)
        for (const QString &name : EntryNames(picture)) {
            SCOPED_TRACE(std::string(NameOf(thing)) + " under " + name.toStdString());
            QDir().mkpath(target);
            EntryWithPicture(March15(10, 22, 5));
            const auto work = Contents(Work());
            ForgetTold();
            Planted planted(thing, target + name, userFile);
            FileInto(target, QStringLiteral("отчёт"));
            if (name == picture) {
                EXPECT_EQ(ProtocolState, 0) << "the picture is filed under a free name";
                EXPECT_EQ(FailuresTold(), 0);
            } else {
                EXPECT_EQ(ProtocolState, 1) << "the protocol stays open";
                EXPECT_EQ(Contents(Work()), work);
                EXPECT_EQ(TimesTold(target + name), 1);
                EXPECT_EQ(Files(target), ListedAsFile(thing, name));
            }
            planted.ExpectUntouchedAndRemove();
            if (ProtocolState == 1)
                FileInto(target, QStringLiteral("отчёт"));
            EXPECT_EQ(ProtocolState, 0);
            EXPECT_TRUE(Text(target + QStringLiteral("cnt0_1.html")).contains(QStringLiteral("отчёт")));
            if (name != picture)
                ExpectLinksResolve({target});
            QDir(target).removeRecursively();
            ResetProtocol();
        }
}

// A page under its name that the program may read but must not change, even run as root: a write-protected
// page, another user's, or a page with a second link outside the folder (a user's backup made with hard
// links). The entry, STOP_R9's filing in place and the start's close of a protocol left there each
// refuse it, tell it once by its name, and leave it and the file it shares as they were.
const char *const Unchangeable[] = {"a write-protected page", "another user's page", "a page linked into a backup"};

// Makes the page under the name (a page of its own where none stands) one the program must not change; the
// second link is made at `backup`, outside the folder.
void MakeUnchangeable(std::size_t which, const QString &path, const QString &backup) {
    const QByteArray name = QFile::encodeName(path);
    if (!QFileInfo::exists(path)) {
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("a page");
    }
    if (which == 0)
        ASSERT_EQ(::chmod(name.constData(), 0444), 0);
    else if (which == 1)
        ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
    else
        ASSERT_EQ(::link(name.constData(), QFile::encodeName(backup).constData()), 0);
}

TEST_F(ProtocolHostileNamesTest, AFileTheProgramMayNotChangeIsRefusedWhereverAPageIsWritten) {
    const QString results = dir.path(QStringLiteral("results/"));
    for (std::size_t which = 0; which < std::size(Unchangeable); ++which) {
        if (which == 1 && ::geteuid() != 0)
            continue; // giving a file to another user needs root
        for (const char *page : {"cnt1_1.html", "cnt0_1.html", "150313 102205 _data_1.html"}) {
            const QString name = QString::fromLatin1(page);
            const QString path = results + name;
            SCOPED_TRACE(std::string(Unchangeable[which]) + " under " + page);
            BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
            const QString backup = dir.path(QStringLiteral("backup.html"));

            // The first entry, the thing standing before it.
            QDir().mkpath(results);
            MakeUnchangeable(which, path, backup);
            QByteArray planted = Read(path);
            ForgetTold();
            TProtocolSnapshot holder = Ready(March15(10, 22, 5));
            AddProtocolEntry(0, holder, 0, {});
            if (name.contains(QStringLiteral("_data_"))) {
                // A new protocol's page names are its own: it takes the next ones, and leaves the page there. Its
                // own page, made one the program must not change before the next entry, refuses that entry.
                EXPECT_EQ(holder.HasData, 0) << "the entry stands under the protocol's next page names";
                EXPECT_EQ(FailuresTold(), 0);
                const QString own = results + QStringLiteral("150313 102205-2 _data_1.html");
                ASSERT_TRUE(QFileInfo::exists(own));
                MakeUnchangeable(which, own, dir.path(QStringLiteral("own backup.html")));
                const QByteArray before = Read(own);
                holder = Ready(March15(10, 22, 9));
                AddProtocolEntry(0, holder, 0, {});
                EXPECT_EQ(holder.HasData, 1) << "the results wait for another try";
                EXPECT_EQ(FailuresTold(), 1);
                EXPECT_EQ(TimesTold(own), 1);
                EXPECT_EQ(Read(own), before);
                QFile::remove(dir.path(QStringLiteral("own backup.html")));
            } else {
                EXPECT_EQ(holder.HasData, 1) << "the results wait for another try";
                EXPECT_EQ(FailuresTold(), 1);
                EXPECT_EQ(TimesTold(path), 1);
                EXPECT_EQ(Files(results), QStringList{name}) << "nothing of the entry is left";
            }
            EXPECT_EQ(Read(path), planted);
            QFile::remove(backup);
            QDir(results).removeRecursively();
            ResetProtocol();

            // STOP_R9's filing in place, and the start's close of the protocol left there, which write the list
            // and contents pages (the filing only reads an entry's data page).
            for (const bool start : {false, true}) {
                if (name.contains(QStringLiteral("_data_")))
                    break;
                SCOPED_TRACE(start ? "the start's close" : "STOP_R9's filing");
                Entry(March15(10, 22, 5));
                ASSERT_EQ(ProtocolState, 1);
                const QByteArray filed = Read(path);
                MakeUnchangeable(which, path, backup);
                planted = Read(path);
                ForgetTold();
                ProtocolComment = QStringLiteral("SAVE_PRT");
                if (start) {
                    ProtocolState = 0;
                    CloseProtocolLeftIn(results);
                } else {
                    CloseProtocol(false);
                }
                EXPECT_EQ(ProtocolState, 1) << "the protocol stays open";
                EXPECT_EQ(TimesTold(path), 1);
                EXPECT_EQ(Read(path), planted);
                EXPECT_EQ(QFileInfo::exists(backup) ? Read(backup) : planted, planted) << "the backup changed";
                QFile::remove(backup);
                ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
                QFile back(path);
                ASSERT_TRUE(back.open(QIODevice::WriteOnly));
                back.write(filed);
                back.close();
                CloseProtocol(false);
                EXPECT_EQ(ProtocolState, 0) << "filed once the page is the program's again";
                ExpectLinksResolve({results});
                QDir(results).removeRecursively();
                ResetProtocol();
            }
        }
    }
}

} // namespace

namespace {

// Something other than a lock file under the name of the result folder's lock file (a link to a user's file, a
// pipe, a folder) keeps the folder's lock from being had: every entry and the filing are refused as when the lock
// is busy, each told by that name with what to do, the results staying ready and the protocol open, the thing
// left as it stands; once it is gone they go through. A huge file there is a file like any other to lock: nothing
// is told.
TEST_F(ProtocolHostileNamesTest, AThingUnderTheLockFilesNameRefusesEveryEntryAndTheFilingTold) {
    const QString whatToDo = QStringLiteral("Без блокировки этого файла программа не пишет в папку");
    for (const Thing thing : Things) {
        SCOPED_TRACE(NameOf(thing));
        const bool huge = thing == Thing::Huge;
        const QString results = dir.path(QStringLiteral("results-%1/").arg(QLatin1String(NameOf(thing))));
        QDir().mkpath(results);
        const QString lockFile = results + QLatin1String(kFolderLockName);
        BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
        ForgetTold();
        TProtocolSnapshot first = Ready(March15(10, 22, 5));
        TProtocolSnapshot second = Ready(March15(10, 22, 9));
        {
            Planted planted(thing, lockFile, userFile);
            AddProtocolEntry(0, first, 0, {});
            AddProtocolEntry(0, second, 0, {});
            EXPECT_EQ(first.HasData + second.HasData, huge ? 0 : 2) << "the results stay ready";
            EXPECT_EQ(TimesTold(lockFile), huge ? 0 : 2);
            EXPECT_EQ(Told().filter(whatToDo).size(), huge ? 0 : 2);
            EXPECT_EQ(FailuresTold(), huge ? 0 : 2);
            if (!huge)
                EXPECT_EQ(Files(results), QStringList()) << "an entry written without the lock";
            planted.ExpectUntouchedAndRemove();
        }
        AddProtocolEntry(0, first, 0, {});
        AddProtocolEntry(0, second, 0, {});
        EXPECT_EQ(first.HasData + second.HasData, 0) << "an entry not written once the thing is gone";
        ProtocolComment = QStringLiteral("SAVE_PRT");
        if (!huge) {
            ASSERT_EQ(::unlink(QFile::encodeName(lockFile).constData()), 0);
            ForgetTold();
            const auto pagesOf = [&results] {
                auto pages = Contents(results);
                pages.erase(QLatin1String(kFolderLockName));
                return pages;
            };
            const auto pages = pagesOf();
            Planted planted(thing, lockFile, userFile);
            CloseProtocol(false);
            EXPECT_EQ(ProtocolState, 1) << "filed without the lock";
            EXPECT_EQ(pagesOf(), pages);
            EXPECT_EQ(TimesTold(lockFile), 1);
            EXPECT_EQ(Told().filter(whatToDo).size(), 1);
            planted.ExpectUntouchedAndRemove();
        }
        CloseProtocol(false);
        EXPECT_EQ(ProtocolState, 0) << "not filed";
        EXPECT_EQ(Read(results + QStringLiteral("cnt1_1.html")).count("<tr align=center>"), 2);
        ExpectLinksResolve({results});
        ResetProtocol();
    }
}

} // namespace
