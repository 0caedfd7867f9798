/*
 * Tests SmbBrowser over libsmbclient without a real server. It covers path-to-URL encoding, the
 * parent of each level, an upload whose file functions are redirected to a local folder, and
 * failures against loopback ports that refuse a connection or never answer. Calls that might hang
 * run on a detached thread through EndsWhileWaiting, so that a hang fails the test instead of
 * blocking it. The last tests check the messages TNetwork_FS and TWin_FS report when a share
 * cannot be reached.
 */
#include "NavigatorTestRig.h"

#include "navigator/SmbBrowser.h"
#include "support/FileSizeLimit.h"
#include "support/SmbLoopback.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <libsmbclient.h>
#include <unistd.h>

namespace {

// Runs `call` on a thread of its own while the main thread waits a generous time for it to end; true when
// it ended. A call that never ends keeps what it shares with the test alive.
bool EndsWhileWaiting(std::function<void()> call) {
    // The flag is shared so that it outlives this function when WaitUntil gives up while the
    // thread is still running.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // The thread is detached and never joined, so whatever call captured must be owned through
    // shared pointers.
    std::thread([call = std::move(call), ended]() mutable {
        call();
        // What the call holds (a client and its Samba context) goes before the test is told, so that it is
        // never freed on this thread while the next test's client sets up Samba's shared state.
        call = nullptr;
        ended->store(true);
    }).detach();
    return WaitUntil([&ended] { return ended->load(); });
}

// The share "\\srv\share" on a local folder: the client's file functions that an upload uses, done on
// the folder's files.
struct FolderShare {
    // A function-local static, because libsmbclient is handed plain function pointers with no user
    // data; the test sets it before the first upload.
    static QString &Root() {
        static QString root;
        return root;
    }
    static QByteArray Local(const char *url) {
        static const QByteArray share("smb://srv/share");
        return QFile::encodeName(Root() + QUrl::fromPercentEncoding(QByteArray(url).mid(share.size())));
    }
    static SMBCFILE *Open(SMBCCTX *, const char *url, int flags, mode_t mode) {
        // The handle is a heap int holding the descriptor, and Close frees it; a failed open
        // returns null and leaves errno as open set it.
        const int fd = ::open(Local(url).constData(), flags | O_CLOEXEC, mode);
        return fd < 0 ? nullptr : reinterpret_cast<SMBCFILE *>(new int(fd));
    }
    static ssize_t Write(SMBCCTX *, SMBCFILE *file, const void *data, size_t size) {
        return ::write(*reinterpret_cast<int *>(file), data, size);
    }
    static int Close(SMBCCTX *, SMBCFILE *file) {
        const int *fd = reinterpret_cast<int *>(file);
        const int result = ::close(*fd);
        delete fd;
        return result;
    }
    static int Rename(SMBCCTX *, const char *from, SMBCCTX *, const char *to) {
        return ::rename(Local(from).constData(), Local(to).constData());
    }
    static int Unlink(SMBCCTX *, const char *url) { return ::unlink(Local(url).constData()); }
    // Passed in through Options, so that the browser's context uses the folder functions in place
    // of its own.
    static void Install(SMBCCTX *ctx) {
        smbc_setFunctionOpen(ctx, Open);
        smbc_setFunctionWrite(ctx, Write);
        smbc_setFunctionClose(ctx, Close);
        smbc_setFunctionRename(ctx, Rename);
        smbc_setFunctionUnlink(ctx, Unlink);
    }
};

// An upload that does not fit on the share (a file-size limit) leaves the file there as it was and no
// temporary beside it; one that fits replaces it whole.
TEST(SmbBrowserUpload, ReplacesTheFileOnTheShareWholeOrNotAtAll) {
    LocalRig rig;
    QTemporaryDir share;
    FolderShare::Root() = share.path();
    // Options carries FolderShare::Install, which points the browser's uploads at the temporary
    // folder.
    SmbBrowser browser(SmbBrowser::Options{700, 0, QString(), FolderShare::Install});
    ASSERT_FALSE(browser.ProviderName().isEmpty());
    QFile old(share.path() + "/a.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    rig.Write("local.txt", QByteArray(3000, 'n'));
    const QString remote = "\\\\srv\\share\\a.txt";
    bool uploaded = true;
    {
        // The limit lives only in this scope, so only the first upload of the 3000-byte file meets
        // its 1000-byte cap.
        const FileSizeLimit limit(1000);
        uploaded = browser.Upload(rig.Path("local.txt"), remote);
    }
    EXPECT_FALSE(uploaded);
    QFile kept(share.path() + "/a.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");
    // Hidden is included so that a temporary file left with a dot name would also show up.
    EXPECT_EQ(QDir(share.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});

    EXPECT_TRUE(browser.Upload(rig.Path("local.txt"), remote));
    QFile replaced(share.path() + "/a.txt");
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), QByteArray(3000, 'n'));
    EXPECT_EQ(QDir(share.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

TEST(SmbBrowserUrl, NavigatorPathsBecomeEncodedUrls) {
    const struct {
        QString path;
        QByteArray url;
    } cases[] = {
        {"", "smb://"},
        {"WORKGROUP", "smb://WORKGROUP"},
        {"\\\\srv", "smb://srv"},
        {"\\\\srv\\share", "smb://srv/share"},
        {"\\\\srv\\share\\", "smb://srv/share"},
        {"\\\\srv\\share\\My Docs\\a%b #1.txt", "smb://srv/share/My%20Docs/a%25b%20%231.txt"},
        {"\\\\srv\\share\\отчёт", "smb://srv/share/%D0%BE%D1%82%D1%87%D1%91%D1%82"},
        {"\\\\user:pw@evil\\share", "smb://user%3Apw%40evil/share"},
        {"\\\\srv\\share\\a/b?c", "smb://srv/share/a%2Fb%3Fc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SmbUrl(c.path), c.url) << c.path.toStdString();
}

TEST(SmbBrowserLevels, ParentsUpToTheTop) {
    SmbBrowser browser;
    ASSERT_FALSE(browser.ProviderName().isEmpty());
    const struct {
        QString remote;
        QString parent;
    } cases[] = {
        {"WORKGROUP", browser.ProviderName()},
        {"\\\\typed", browser.ProviderName()}, // a server the user typed has no known group
        {"\\\\typed\\share", "\\\\typed"},
        {"\\\\typed\\share\\a\\b", "\\\\typed\\share\\a"},
    };
    for (const auto &c : cases) {
        // The "unchanged" start value shows that Parent writes the expected value on success.
        QString parent = "unchanged";
        EXPECT_TRUE(browser.Parent(c.remote, parent)) << c.remote.toStdString();
        EXPECT_EQ(parent, c.parent) << c.remote.toStdString();
    }
    QString parent = "unchanged";
    EXPECT_FALSE(browser.Parent("", parent)) << "the top has no parent";
}

// A refused connection and a name that resolves nowhere fail at once: with a time-out of a day, a call that
// waited for it would not end.
TEST(SmbBrowserErrors, UnreachableServersFailWithoutWaitingForTheTimeout) {
    LoopbackPort closed(false);
    // The time-out is in milliseconds: 24 * 3600 * 1000 = 86,400,000, a full day.
    const auto client = std::make_shared<LoopbackClient>(closed.Port(), 24 * 3600 * 1000);
    for (const QString server : {"\\\\127.0.0.1", "\\\\no-such-server"}) {
        // Outputs start out non-empty, so the test can see that failing calls clear them; the
        // shared Outcome stays alive if the thread hangs.
        struct Outcome {
            bool enumerated = true;
            QStringList shares{"stale"};
            bool listed = true;
            std::vector<NetworkBrowser::Entry> entries = std::vector<NetworkBrowser::Entry>(1);
        };
        const auto outcome = std::make_shared<Outcome>();
        ASSERT_TRUE(EndsWhileWaiting([client, server, outcome] {
            outcome->enumerated = client->browser->Enumerate(server, outcome->shares);
            outcome->listed = client->browser->ListFolder(server + "\\share\\folder", outcome->entries);
        })) << server.toStdString();
        EXPECT_FALSE(outcome->enumerated) << server.toStdString();
        EXPECT_TRUE(outcome->shares.isEmpty());
        EXPECT_FALSE(outcome->listed) << server.toStdString();
        EXPECT_TRUE(outcome->entries.empty());
    }
}

// A server that takes the connection and never answers: the call gives up and fails.
TEST(SmbBrowserErrors, SilentServerEndsWithTheTimeout) {
    // This port accepts the connection and then stays silent, and the client uses its default
    // time-out.
    LoopbackPort silent(true);
    const auto client = std::make_shared<LoopbackClient>(silent.Port());
    const auto listed = std::make_shared<bool>(true);
    ASSERT_TRUE(EndsWhileWaiting([client, listed] {
        std::vector<NetworkBrowser::Entry> entries;
        *listed = client->browser->ListFolder("\\\\127.0.0.1\\share", entries);
    }));
    EXPECT_FALSE(*listed);
}

// For each level — server, share and folder — one ReadDir gives exactly one unavailability
// message, an invalid listing, a dropped connection and no items.
TEST(SmbBrowserErrors, NetworkFileSystemReportsTheDeviceMissing) {
    LocalRig rig;
    LoopbackPort closed(false);
    LoopbackClient client(closed.Port());
    NavigatorListing listing;
    TNetwork_FS fs(&listing, client.browser.get());
    // Building the client and the file system reports nothing.
    EXPECT_TRUE(rig.messages.isEmpty()) << "the client is set up";
    for (const QString path : {"\\\\127.0.0.1", "\\\\127.0.0.1\\share", "\\\\127.0.0.1\\share\\folder"}) {
        rig.messages.clear();
        fs.ReadDir(path);
        EXPECT_EQ(rig.messages, QStringList{"Устройство по " + path + " недоступно!"});
        EXPECT_FALSE(fs.ListValid());
        EXPECT_FALSE(fs.Connected());
        EXPECT_TRUE(listing.Items.empty());
    }
}

TEST(SmbBrowserErrors, OperationsInAnUnreachableShareFailWithTheirMessages) {
    LocalRig rig;
    rig.Write("local.txt", "kept");
    LoopbackPort closed(false);
    LoopbackClient client(closed.Port());
    SmbBrowser &browser = *client.browser;
    const QString share = "\\\\127.0.0.1\\share";
    const QString downloaded = rig.Path("downloaded");
    // With the connection refused, every browser call returns false.
    EXPECT_FALSE(browser.Exists(share + "\\a.txt"));
    EXPECT_FALSE(browser.MakeDir(share + "\\d"));
    EXPECT_FALSE(browser.Remove(share + "\\d", true));
    EXPECT_FALSE(browser.Rename(share + "\\a.txt", share + "\\b.txt"));
    EXPECT_FALSE(browser.Download(share + "\\a.txt", downloaded));
    EXPECT_FALSE(QFileInfo::exists(downloaded)) << "a failed download leaves no file";
    EXPECT_FALSE(browser.Upload(rig.Path("local.txt"), share + "\\a.txt"));

    NavigatorListing local, remote;
    TWin_FS localFs(&local);
    TNetwork_FS remoteFs(&remote, &browser);
    local.SetFileSystem(&localFs);
    remote.SetFileSystem(&remoteFs);
    // Each case must yield exactly one message beginning with the expected text; Delete's message
    // continues after "Err=". Copying a file reports its failure by message yet returns true,
    // while creating a directory returns false.
    const struct {
        std::function<bool()> operation;
        bool result;
        QString message;
    } cases[] = {
        {[&] { return remoteFs.Delete(share + "\\a.txt", 0); }, false, "Не могу удалить файл " + share + "\\a.txt Err="},
        {[&] { return remoteFs.Rename(share + "\\a.txt", share + "\\b.txt"); }, false,
         "Не могу переименовать " + share + "\\a.txt в " + share + "\\b.txt"},
        {[&] { return remoteFs.CopyTo(share + "\\a.txt", "X:\\a.txt", &local, 0); }, true,
         "Не могу прочитать файл " + share + "\\a.txt"},
        {[&] { return localFs.CopyTo("X:\\local.txt", share + "\\a.txt", &remote, 0); }, true,
         "Не могу записать файл " + share + "\\a.txt"},
        {[&] { return localFs.CopyTo("X:", share + "\\d", &remote, 1); }, false,
         "Не могу создать каталог по " + share + "\\d"},
    };
    for (const auto &c : cases) {
        rig.messages.clear();
        EXPECT_EQ(c.operation(), c.result) << c.message.toStdString();
        ASSERT_EQ(rig.messages.size(), 1) << c.message.toStdString();
        EXPECT_TRUE(rig.messages[0].startsWith(c.message)) << rig.messages[0].toStdString();
    }
    EXPECT_FALSE(localFs.TransferComplete()) << "the failed store is not a written copy";
    // Both values start at 1, so only the false result is checked.
    qint64 total = 1;
    qint64 free = 1;
    EXPECT_FALSE(browser.DiskSpace(share, total, free));
    // The failed upload left the local source unchanged.
    EXPECT_EQ(rig.Read("local.txt"), "kept");
}

} // namespace
