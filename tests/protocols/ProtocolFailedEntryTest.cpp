// An entry that fails while its error box is shown: the box lets events in (the remote link's closes and
// results, timers), and none of them may file a piece of the entry or be taken back with it.
#include "ProtocolEntryFixture.h"

#include "ProtocolLinks.h"

#include "support/FileSizeLimit.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

class FailedEntryTest : public ProtocolEntryTest {
protected:
    // The protocol's first entry at 10:22:05, and the holder of an own entry at 10:22:09 that is to fail:
    // both with a picture (the second one's cannot be saved, as a folder stands at its name), or both
    // without (the second one's data section does not fit on the disk after its contents row did).
    // peerLink: the entries are the peer's control's (its requests for this analyser's results).
    void Prepare(bool picture, TProtocolSnapshot &failing, bool peerLink = false) {
        peerLink_ = peerLink;
        picture_ = picture;
        TProtocolSnapshot first;
        if (picture) {
            ReadyWithPicture(March15(10, 22, 5), first);
            ReadyWithPicture(March15(10, 22, 9), failing);
        } else {
            first = Ready(March15(10, 22, 5));
            failing = Ready(March15(10, 22, 9));
        }
        AddProtocolEntry(0, first, 0, {}, peerLink);
        ASSERT_EQ(ProtocolState, 1);
    }

    // Writes the failing entry. inBox runs once, inside the first message box, as the events the box lets
    // in; the disk has room again by then.
    void WriteFailing(TProtocolSnapshot &holder, const std::function<void()> &inBox) {
        std::optional<FileSizeLimit> limit;
        if (picture_) {
            const QStringList pictures = QDir(Work()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
            ASSERT_EQ(pictures.size(), 1);
            ASSERT_TRUE(QDir().mkpath(
                Work(QString(pictures[0]).replace(QStringLiteral("102205"), QStringLiteral("102209")))));
        } else {
            qint64 largest = 0;
            for (const QFileInfo &info : QDir(Work()).entryInfoList(QDir::Files))
                largest = std::max(largest, info.size());
            limit.emplace(rlim_t(largest + 100));
        }
        bool ran = false;
        SetMessageBoxHandler([&](const MessageRequest &request) {
            messages.push_back(request);
            if (!std::exchange(ran, true)) {
                limit.reset();
                inBox();
            }
            return IdOk;
        });
        AddProtocolEntry(0, holder, 0, {}, peerLink_);
        limit.reset();
        CollectMessages();
        EXPECT_TRUE(ran) << "the entry must fail for this test to mean anything";
    }

    // Starts every case afresh: no protocol, no folders of earlier ones.
    void Fresh() {
        ResetProtocol();
        ASSERT_TRUE(QDir(dir.path(QStringLiteral("Report"))).removeRecursively());
        messages.clear();
    }

    bool picture_ = false;
    bool peerLink_ = false;
};

// A close that the box lets in (the peer's sync files the protocol unattended; under remote control the
// peer's new scenario or the last row files it into Report/Remote) waits for the entry: the filed
// protocol holds the first entry whole and nothing of the failed one, and the next entry opens a
// protocol of its own with all its pages.
TEST_F(FailedEntryTest, ACloseDuringTheErrorBoxFilesNothingOfTheFailedEntry) {
    struct Case {
        const char *name;
        bool picture;
        bool remoteControl;
    };
    const Case cases[] = {
        {"data section, unattended close", false, false},
        {"picture, unattended close", true, false},
        {"data section, under remote control", false, true},
        {"picture, under remote control", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Settings.PeerConnectState = c.remoteControl ? 1 : 0;
        TProtocolSnapshot holder;
        Prepare(c.picture, holder, c.remoteControl);
        WriteFailing(holder, [&c] { CloseProtocol(!c.remoteControl); });
        EXPECT_EQ(ProtocolState, 0) << "the filed protocol stays filed";
        EXPECT_EQ(holder.HasData, 1) << "the results wait for another try";
        const QString filed =
            dir.path(c.remoteControl ? QStringLiteral("Report/Remote/") : QStringLiteral("Report/UnsavedProtocol/"));
        const QString contents = Text(filed + QStringLiteral("cnt1_1.html"));
        EXPECT_EQ(contents.count(QStringLiteral("<tr align=center>")), 1);
        EXPECT_FALSE(contents.contains(QStringLiteral("10:22:09")));
        EXPECT_EQ(contents.count(QStringLiteral("</table>\n")), 1);
        QDir(Work()).removeRecursively(); // the folder at the picture's name
        ExpectLinksResolve({filed});

        Entry(March15(10, 30, 0));
        EXPECT_EQ(ProtocolState, 1);
        EXPECT_TRUE(Text(Work(QStringLiteral("_Start_1.html"))).contains(QStringLiteral("<FRAMESET")));
        EXPECT_TRUE(Text(Work(QStringLiteral("cnt0_1.html"))).contains(QStringLiteral("<LI><A NAME=\"15.03.13_10:30:00__1\">")));
        EXPECT_TRUE(Text(Work(QStringLiteral("cnt1_1.html"))).contains(QStringLiteral("<H5 align=left>")));
        ExpectLinksResolve({Work()});
    }
}

// The peer's results that arrive during the box are offered once: they are kept, not joined to the
// failed entry and taken back with it, and become an entry of their own once it has ended.
TEST_F(FailedEntryTest, PeerResultsArrivingDuringTheErrorBoxBecomeAnEntryAfterIt) {
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture);
        Fresh();
        LastDataTime = March15(10, 23, 0);
        TProtocolSnapshot holder;
        Prepare(picture, holder);
        TProtocolSnapshot peer = Ready(March15(9, 0, 0));
        QString duringBox;
        WriteFailing(holder, [&] {
            AddProtocolEntry(1, peer, 0, {});
            duringBox = Text(Work(QStringLiteral("cnt1_1.html")));
        });
        EXPECT_FALSE(duringBox.contains(QStringLiteral("REMOTE_R9")));
        EXPECT_EQ(peer.HasData, 0);
        EXPECT_EQ(holder.HasData, 1);
        const QString contents = Text(Work(QStringLiteral("cnt1_1.html")));
        EXPECT_EQ(contents.count(QStringLiteral("<tr align=center>")), 2);
        EXPECT_FALSE(contents.contains(QStringLiteral("10:22:09")));
        EXPECT_EQ(contents.count(QStringLiteral("#15.03.13_10:23:00_REMOTE_R9_1\">")), 2); // data and settings
        EXPECT_TRUE(Text(Work(QStringLiteral("150313 102205 _data_1.html")))
                        .contains(QStringLiteral("<A NAME=\"15.03.13_10:23:00_REMOTE_R9_1\">")));
    }
}

// The peer's results kept during the box, whose own entry fails as well (the disk is still full when the
// box ends), wait for the next try as the own results do: the next entry that succeeds writes them too.
TEST_F(FailedEntryTest, KeptPeerResultsWhoseEntryFailsTooWaitForTheNextTry) {
    LastDataTime = March15(10, 23, 0);
    TProtocolSnapshot holder;
    Prepare(false, holder);
    const QString contentsPage = Work(QStringLiteral("cnt1_1.html"));
    TProtocolSnapshot peer = Ready(March15(9, 0, 0));
    int boxes = 0;
    {
        qint64 largest = 0;
        for (const QFileInfo &info : QDir(Work()).entryInfoList(QDir::Files))
            largest = std::max(largest, info.size());
        const FileSizeLimit limit(rlim_t(largest + 100));
        SetMessageBoxHandler([&](const MessageRequest &request) {
            messages.push_back(request);
            if (boxes++ == 0)
                AddProtocolEntry(1, peer, 0, {});
            return IdOk;
        });
        AddProtocolEntry(0, holder, 0, {});
    }
    CollectMessages();
    ASSERT_GE(boxes, 2) << "both entries must fail for this test to mean anything";
    EXPECT_EQ(peer.HasData, 0) << "taken over when they arrived";
    EXPECT_EQ(holder.HasData, 1);
    EXPECT_EQ(Text(contentsPage).count(QStringLiteral("<tr align=center>")), 1);
    EXPECT_FALSE(Text(contentsPage).contains(QStringLiteral("REMOTE_R9")));

    AddProtocolEntry(0, holder, 0, {});
    EXPECT_EQ(holder.HasData, 0);
    const QString contents = Text(contentsPage);
    EXPECT_EQ(contents.count(QStringLiteral("<tr align=center>")), 3);
    EXPECT_TRUE(contents.contains(QStringLiteral("10:22:09")));
    EXPECT_EQ(contents.count(QStringLiteral("#15.03.13_10:23:00_REMOTE_R9_1\">")), 2); // data and settings
    ExpectLinksResolve({Work()});

    Entry(March15(10, 30, 0));
    EXPECT_EQ(Text(contentsPage).count(QStringLiteral("REMOTE_R9")), 2) << "written once";
}

// A piece of the failed entry that cannot be taken back (here the contents page gave way to a folder while
// the box was shown) is reported by name, and the protocol takes no later entry, which would stand after
// that piece; the peer's results wait meanwhile. Once the protocol is closed, the next one takes them.
TEST_F(FailedEntryTest, APieceThatCannotBeTakenBackIsReportedAndStopsLaterEntries) {
    TProtocolSnapshot holder;
    Prepare(false, holder);
    const QString contentsPage = Work(QStringLiteral("cnt1_1.html"));
    const QString aside = Work(QStringLiteral("aside.txt"));
    WriteFailing(holder, [&] {
        ASSERT_TRUE(QFile::rename(contentsPage, aside));
        ASSERT_TRUE(QDir().mkdir(contentsPage));
    });
    const auto reported = std::count_if(messages.begin(), messages.end(), [&](const MessageRequest &m) {
        return m.text.startsWith(QStringLiteral("Не могу восстановить файл ") + contentsPage + u'\n');
    });
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(holder.HasData, 1);

    ASSERT_TRUE(QDir().rmdir(contentsPage));
    ASSERT_TRUE(QFile::rename(aside, contentsPage));
    const QByteArray data = Read(Work(QStringLiteral("150313 102205 _data_1.html")));
    const QByteArray contents = Read(contentsPage);
    messages.clear();
    LastDataTime = March15(10, 23, 0);
    TProtocolSnapshot peer = Ready(March15(9, 0, 0));
    AddProtocolEntry(0, holder, 0, {});
    AddProtocolEntry(1, peer, 0, {});
    EXPECT_EQ(holder.HasData, 1);
    EXPECT_EQ(peer.HasData, 0) << "kept for the next protocol";
    EXPECT_EQ(Read(Work(QStringLiteral("150313 102205 _data_1.html"))), data);
    EXPECT_EQ(Read(contentsPage), contents);
    EXPECT_TRUE(messages.empty());

    CloseProtocol(true);
    EXPECT_EQ(ProtocolState, 1) << "the kept results opened the next protocol";
    EXPECT_TRUE(Text(contentsPage).contains(QStringLiteral("#15.03.13_10:23:00_REMOTE_R9_1\">")));
    AddProtocolEntry(0, holder, 0, {});
    EXPECT_EQ(holder.HasData, 0);
}

} // namespace
