/*
 * Holds one process-wide registry of peer entries; without a scenario entry, every peer event goes
 * on.
 */
#include "settings/remote/RemoteLinkPeers.h"

TRemoteLinkPeers &RemoteLinkPeers() {
    static TRemoteLinkPeers peers;
    return peers;
}

bool PeerEventGoesOn(TRemoteLinkPeers::PeerEvent event) {
    const auto &scenario = RemoteLinkPeers().ScenarioPeerEvent;
    return !scenario || scenario(event);
}
