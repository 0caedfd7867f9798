/*
 * Runs the reply codes gathered while a received message was parsed. RunProgram walks the codes in
 * order and hands each to RunProgramStep, which starts a generator, blocks it, applies settings or
 * ends the link. Steps only OR bits into Mode, and one SendCommand at the end carries them all.
 * EndRemoteLink and ShowModeNotSupported both mark the peer's generator block as running and block
 * the local generator.
 */
#include "settings/remote/RemoteProgram.h"

#include "link/connection/Tr9sendgetcommand.h"
#include "platform/StringTable.h"
#include "settings/GeneratorCommands.h"
#include "settings/GeneratorStates.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsInterlocks.h"
#include "settings/SettingsRecompute.h"
#include "settings/SettingsWindowButtons.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/GeneratorKind.h"
#include "state/TextMessages.h"

namespace {

TDeviceSettings &Settings() {
    return WritableDeviceSettings();
}

// The peer's generator block is taken as running: after a break, a refusal or a failed transmission.
void MarkPeerBlocked() {
    // RemoteGenState is indexed from zero, so the block kind sits at GenKindBlock - 1; the value 2
    // marks it as running.
    Settings().RemoteGenState[GenKindBlock - 1] = 2;
    SelectRemoteGenerator(GenKindBlock);
    MarkRemoteGenButton(GenKindBlock);
}

// Code 20: the connection type that a received record set is applied and shown; the analysis band stays
// as the peer sent it.
void ApplyReceivedConnectionType() {
    TDeviceSettings &s = Settings();
    CallPeer(RemoteLinkPeers().ShowConnectionType);
    PreviousConnectionType = s.ConnectionType;
    // The band is saved here and restored after ResetMeterBand, so the peer's F0 and F1 survive
    // the reset.
    const float f0 = s.BandF0, f1 = s.BandF1;
    ApplyConnectionTypeRules();
    ResetMeterBand();
    s.BandF0 = f0;
    s.BandF1 = f1;
    RefreshAllPages();
    s.Mode |= 0x101;
}

} // namespace

void EndRemoteLink() {
    TDeviceSettings &s = Settings();
    const TRemoteLinkPeers &peers = RemoteLinkPeers();
    // Only a paired peer is told to let go; both connect states are then zeroed whether or not it
    // was paired.
    if (s.PeerConnectState > 0)
        CallPeer(peers.PeerLetsGo);
    s.ConnectState = 0;
    s.PeerConnectState = 0;
    MarkPeerBlocked();
    BlockGenerator();
    RefreshGenButtons();
    UpdateControlStates();
    ClearTextMessages();
    CallPeer(peers.RefreshTextMessageWindow);
    CallPeer(peers.ShowStatusText, LoadStr(458));
}

void ShowModeNotSupported(const TUnsupportedModes &unsupported) {
    MarkPeerBlocked();
    BlockGenerator();
    // Entries 1, 4 and 5 come from the peer, which refuses the mode asked of it; entry 15 alone is this
    // analyser's own refusal of a request that came unpaired, which no row of its own asked for.
    const bool peerRefuses = unsupported[1] || unsupported[4] || unsupported[5];
    // When no refusal entry and no unpaired entry is set, the text stays empty and that empty
    // string is still passed to ShowStatusText.
    QString text;
    if (peerRefuses)
        text = LoadStr(456);
    else if (unsupported[UnpairedAccess])
        text = LoadStr(457);
    CallPeer(RemoteLinkPeers().ShowStatusText, text);
    // Any case without a peer refusal is reported as RefusedUnpaired, including the case where
    // entry 15 is unset.
    PeerEventGoesOn(peerRefuses ? TRemoteLinkPeers::PeerEvent::RefusesMode
                                : TRemoteLinkPeers::PeerEvent::RefusedUnpaired);
}

void RunProgramStep(uint8_t code, const TUnsupportedModes &unsupported) {
    TDeviceSettings &s = Settings();
    const TRemoteLinkPeers &peers = RemoteLinkPeers();
    switch (code) {
    case PrgStartSin:
        StartSin();
        break;
    case PrgStartSin2:
        StartSin2();
        break;
    case PrgStartMtts:
        StartMtts();
        break;
    case PrgStartRnd:
        StartRnd();
        break;
    case PrgBlock:
        // Steps only add bits to Mode; a message with several codes ends with the union of their
        // bits.
        s.Mode |= 0x100;
        BlockGenerator();
        break;
    case PrgGeneratorSettings:
        s.Mode |= 0x101;
        break;
    case PrgBreak:
        EndRemoteLink();
        break;
    case PrgStartNoise:
        StartNoise();
        break;
    case PrgStartMasterF:
        CallPeer(peers.StartMasterFreq);
        break;
    case PrgStartMasterL:
        CallPeer(peers.StartMasterLev);
        break;
    case PrgConnectionType:
        ApplyReceivedConnectionType();
        break;
    case PrgMeterSettings:
        s.Mode |= 0x101;
        // The first argument tells ApplyBlockSize whether a peer is paired.
        CallPeer(SettingsHost().ApplyBlockSize, s.PeerConnectState > 0, false);
        break;
    case PrgRecompute:
        s.Mode |= 0x100;
        break;
    case PrgParamSettings:
        CallPeer(peers.RefreshParamTables);
        // Graphs and masks are reset only while paired; the tables are refreshed either way.
        if (s.PeerConnectState > 0)
            CallPeer(peers.ResetGraphsAndMasks);
        s.Mode |= 0x100;
        break;
    case PrgRemoteResults:
        RefreshRemoteResults();
        break;
    case PrgNotSupported:
        ShowModeNotSupported(unsupported);
        break;
    default:
        // Codes not listed here are skipped without effect.
        break;
    }
}

void RunProgram(const uint8_t *codes, int32_t count, const TUnsupportedModes &unsupported) {
    for (int32_t i = 0; i < count; ++i)
        RunProgramStep(codes[i], unsupported);
    // Bit 0x1 and the single SendCommand follow every run, even one with a count of zero.
    Settings().Mode |= 0x1;
    SendCommand();
}
