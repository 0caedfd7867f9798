/*
 * Connects the protocol writer and the scenario window to the remote link's peer hooks.
 * RegisterProtocolPeers fills the link's protocol callbacks with lambdas over ProtocolState,
 * UnderRemoteControl and the entry and close functions. RegisterScenarioPeerEvents translates each
 * peer event into a scenario event and passes it to one window, until that window closes or is
 * destroyed.
 */
#include "protocols/RemotePeers.h"

#include "engine/evaluation/ProtocolSnapshot.h"
#include "protocols/Form_scn.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "settings/remote/RemoteLinkPeers.h"

namespace {

ScenarioEvent EventOf(TRemoteLinkPeers::PeerEvent event) {
    switch (event) {
    case TRemoteLinkPeers::PeerEvent::Pairing:
        return ScenarioEvent::PeerPairing;
    case TRemoteLinkPeers::PeerEvent::AsksResults:
        return ScenarioEvent::PeerAsksResults;
    case TRemoteLinkPeers::PeerEvent::Results:
        return ScenarioEvent::PeerResults;
    case TRemoteLinkPeers::PeerEvent::RefusedUnpaired:
        return ScenarioEvent::RefusedUnpaired;
    case TRemoteLinkPeers::PeerEvent::RefusesMode:
        // RefusesMode, like any value the cases above do not name, falls through to
        // PeerRefusesMode.
        break;
    }
    return ScenarioEvent::PeerRefusesMode;
}

} // namespace

void RegisterProtocolPeers() {
    TRemoteLinkPeers &peers = RemoteLinkPeers();
    peers.ProtocolOpen = [] { return ProtocolState == 1; };
    peers.ProtocolIsRemote = [] { return UnderRemoteControl == 1; };
    peers.AddProtocolEntry = [](int remote) {
        // A nonzero remote selects the peer's snapshot, zero the local one.
        AddProtocolEntry(remote, remote ? RemoteProtocolSnapshot : LocalProtocolSnapshot, 0, QString(), true);
    };
    peers.CloseProtocol = [](int flag) { CloseProtocol(flag != 0); };
}

void RegisterScenarioPeerEvents(TForm_Scenario *window) {
    RemoteLinkPeers().ScenarioPeerEvent = [window](TRemoteLinkPeers::PeerEvent event) {
        return window->PeerEvent(EventOf(event));
    };
    // Both signals clear the hook, so the link stops calling the window once it has closed or been
    // destroyed.
    const auto clear = [] { RemoteLinkPeers().ScenarioPeerEvent = {}; };
    QObject::connect(window, &TForm_Scenario::Closed, clear);
    QObject::connect(window, &QObject::destroyed, clear);
}
