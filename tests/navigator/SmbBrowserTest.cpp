#include "NavigatorTestRig.h"

#include "navigator/SmbBrowser.h"
#include "support/SmbLoopback.h"
#include "support/WaitUntil.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Runs `call` on a thread of its own while the main thread waits a generous time for it to end; true when
// it ended. A call that never ends keeps what it shares with the test alive.
bool EndsWhileWaiting(std::function<void()> call) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread([call = std::move(call), ended] {
        call();
        ended->store(true);
    }).detach();
    return WaitUntil([&ended] { return ended->load(); });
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
    const auto client = std::make_shared<LoopbackClient>(closed.Port(), 24 * 3600 * 1000);
    for (const QString server : {"\\\\127.0.0.1", "\\\\no-such-server"}) {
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
    LoopbackPort silent(true);
    const auto client = std::make_shared<LoopbackClient>(silent.Port());
    const auto listed = std::make_shared<bool>(true);
    ASSERT_TRUE(EndsWhileWaiting([client, listed] {
        std::vector<NetworkBrowser::Entry> entries;
        *listed = client->browser->ListFolder("\\\\127.0.0.1\\share", entries);
    }));
    EXPECT_FALSE(*listed);
}

TEST(SmbBrowserErrors, NetworkFileSystemReportsTheDeviceMissing) {
    LocalRig rig;
    LoopbackPort closed(false);
    LoopbackClient client(closed.Port());
    NavigatorListing listing;
    TNetwork_FS fs(&listing, client.browser.get());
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
    qint64 total = 1;
    qint64 free = 1;
    EXPECT_FALSE(browser.DiskSpace(share, total, free));
    EXPECT_EQ(rig.Read("local.txt"), "kept");
}

} // namespace
