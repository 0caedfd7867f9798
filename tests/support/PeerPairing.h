#pragma once

#include "platform/MessageService.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/SettingsLayer.h"
#include "support/PackedValue.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

// A peer holds this analyser for a test's lifetime: its settings record lies over the user's, `peers` puts
// the peer's own values in force. The pairing's end (the user agreed to break it) puts the user's back in
// force, and `follow` shows them as the settings window does.
class TPeerPairing {
public:
    TPeerPairing(const std::function<void(TDeviceSettings &)> &peers, std::function<void()> follow) {
        RemoteLinkPeers().PeerLetsGo = [follow = std::move(follow)] {
            EndSettingsLayer(SettingsLayerKind::Peer);
            if (follow)
                follow();
        };
        BeginSettingsLayer(SettingsLayerKind::Peer);
        LayOver(LaysRecord);
        peers(WritableDeviceSettings());
        WritableDeviceSettings().PeerConnectState = 1;
    }
    ~TPeerPairing() {
        EndSettingsLayer(SettingsLayerKind::Peer);
        RemoteLinkPeers().PeerLetsGo = {};
    }
    TPeerPairing(const TPeerPairing &) = delete;
    TPeerPairing &operator=(const TPeerPairing &) = delete;
};

// An edit of a page that stores as it is typed, made while paired: the record's field it sets, the page's
// editor of it, the user's, the peer's and the typed value, and the edit itself.
struct TPairedEdit {
    const char *road;
    std::function<double(const TDeviceSettings &)> get;
    std::function<void(TDeviceSettings &, double)> set;
    std::function<double()> shown;
    double user, peer, typed;
    std::function<void()> edit;
};

// What the edit left, `boxes` the questions it asked, `before` the record in force before it: the break asked
// once; kept, nothing of the record changed and the peer's value shown again; ended, the pairing gone and the
// typed value the user's, in force and shown.
inline void ExpectPairedEditOutcome(const TPairedEdit &c, bool ended, const std::vector<MessageRequest> &boxes,
                                    const TDeviceSettings &before) {
    ASSERT_EQ(boxes.size(), 1u) << "asked once";
    EXPECT_EQ(boxes[0].text, QStringLiteral("Прервать соединение c удаленным комплексом?"));
    const TDeviceSettings &s = *DeviceSettings;
    if (!ended) {
        EXPECT_EQ(ValueOf(s.PeerConnectState), 1);
        EXPECT_EQ(c.get(s), c.peer) << "nothing stored";
        EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0) << "nothing of the peer's record changed";
        EXPECT_EQ(c.shown(), c.peer) << "the page shows the peer's again";
        return;
    }
    EXPECT_EQ(ValueOf(s.PeerConnectState), 0);
    EXPECT_EQ(SettingsLayer(), SettingsLayerKind::None);
    EXPECT_EQ(c.get(s), c.typed) << "the edit is the user's";
    EXPECT_EQ(c.shown(), c.typed);
}
