/*
 * Puts the stored generator state back in force after a configuration load. When a link is stored
 * and a connection kind is set, one local and one remote code are chosen. The masters come first,
 * then the first running kind in RestartOrder, else the block. Buttons are marked and both codes
 * go to the peer in one remote message. Otherwise the peer states are cleared and the first stored
 * run is started locally. Every step goes through the services the upper layers register in the
 * shared static instance. Either path ends with one SendCommand.
 */
#include "storage/GeneratorRestart.h"

#include "link/connection/Tr9sendgetcommand.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/GeneratorKind.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "state/RemoteMessage.h"
#include "storage/ServiceCall.h"

namespace {

// A generator kind with its local and remote button codes, in the order the restart looks for the
// running one.
struct TRestartKind {
    int Kind;
    uint8_t LocalCode, RemoteCode;
};
// Search order: SIN, SIN2, RND, MTTS, NOISE, with each remote code ten above its local one. If
// SIN2 and RND both run, SIN2 wins and gives local code 1 and remote code 11.
constexpr TRestartKind RestartOrder[] = {
    {GenKindSin, 0, 10}, {GenKindSin2, 1, 11}, {GenKindRnd, 3, 13}, {GenKindMtts, 2, 12}, {GenKindNoise, 7, 17}};
constexpr uint8_t LocalBlockCode = 4, RemoteBlockCode = 14;
constexpr uint8_t LocalMasterFreqCode = 8, LocalMasterLevCode = 9;
constexpr uint8_t RemoteMasterFreqCode = 18, RemoteMasterLevCode = 19;

// A kind not listed here, GenKindBlock included, maps to the Block settings.
const GenBlock &LocalBlock(int kind) {
    switch (kind) {
    case GenKindSin:
        return DeviceSettings->Sin;
    case GenKindSin2:
        return DeviceSettings->Sin2;
    case GenKindMtts:
        return DeviceSettings->Mtts;
    case GenKindRnd:
        return DeviceSettings->Rnd;
    case GenKindNoise:
        return DeviceSettings->Noise;
    default:
        return DeviceSettings->Block;
    }
}

// The peer's state of a kind: RemoteGenState (SIN, SIN2, MTTS, RND, block) or RemoteNoiseState.
int RemoteStateIndex(int kind) {
    // Gives an index into RemoteGenState: 0 to 3 for the four kinds and 4 for any other kind.
    // Noise gives -1 because its state lives in RemoteNoiseState.
    switch (kind) {
    case GenKindSin:
        return 0;
    case GenKindSin2:
        return 1;
    case GenKindMtts:
        return 2;
    case GenKindRnd:
        return 3;
    case GenKindNoise:
        return -1;
    default:
        return 4;
    }
}

int32_t RemoteState(int kind) {
    const int i = RemoteStateIndex(kind);
    return i < 0 ? DeviceSettings->RemoteNoiseState : DeviceSettings->RemoteGenState[i];
}

void SetRemoteState(int kind, int32_t state) {
    const int i = RemoteStateIndex(kind);
    (i < 0 ? WritableDeviceSettings().RemoteNoiseState : WritableDeviceSettings().RemoteGenState[i]) = state;
}

// Priority is MasterF, then MasterL, then RestartOrder, then the block. If MasterF.State is 0 and
// MasterL.State is 2, the level state is shown and 9 is returned. Mirvak and sync runs are not
// looked at here.
uint8_t ChooseLocal(TGeneratorRestartServices &services) {
    if (DeviceSettings->MasterF.State > 0) {
        CallService(services.ShowMasterFreqState);
        return LocalMasterFreqCode;
    }
    if (DeviceSettings->MasterL.State > 0) {
        CallService(services.ShowMasterLevState);
        return LocalMasterLevCode;
    }
    for (const TRestartKind &k : RestartOrder)
        if (LocalBlock(k.Kind).State > 0) {
            CallService(services.MarkLocalGenButton, k.Kind);
            return k.LocalCode;
        }
    CallService(services.MarkLocalGenButton, int(GenKindBlock));
    return LocalBlockCode;
}

// The masters return their codes with no service call. A running peer kind is selected, which
// zeroes the other peer states, and its button is marked.
uint8_t ChooseRemote(TGeneratorRestartServices &services) {
    if (DeviceSettings->MasterF.State > 0)
        return RemoteMasterFreqCode;
    if (DeviceSettings->MasterL.State > 0)
        return RemoteMasterLevCode;
    for (const TRestartKind &k : RestartOrder)
        if (RemoteState(k.Kind) > 0) {
            // A stored state such as 2 is written back as 1.
            SetRemoteState(k.Kind, 1);
            CallService(services.SelectRemoteGenerator, k.Kind);
            CallService(services.MarkRemoteGenButton, k.Kind);
            return k.RemoteCode;
        }
    CallService(services.MarkRemoteGenButton, int(GenKindBlock));
    return RemoteBlockCode;
}

// The priority runs masters, Mirvak, sync, then the generators, and BlockGenerator is used when
// nothing runs. It points at the chosen entry so that only one CallService is needed.
void StartFirstStored(TGeneratorRestartServices &services) {
    const std::function<void()> *start = &services.BlockGenerator;
    if (DeviceSettings->MasterF.State > 0)
        start = &services.StartMasterFreq;
    else if (DeviceSettings->MasterL.State > 0)
        start = &services.StartMasterLev;
    else if (DeviceSettings->Mirvak.RunState > 0)
        start = &services.StartMirvak;
    else if (DeviceSettings->SyncGenState > 0)
        start = &services.StartSync;
    else if (DeviceSettings->Sin.State > 0)
        start = &services.StartSin;
    else if (DeviceSettings->Sin2.State > 0)
        start = &services.StartSin2;
    else if (DeviceSettings->Rnd.State > 0)
        start = &services.StartRnd;
    else if (DeviceSettings->Mtts.State > 0)
        start = &services.StartMtts;
    else if (DeviceSettings->Noise.State > 0)
        start = &services.StartNoise;
    CallService(*start);
}

} // namespace

// A function-local static, so the entries registered at start are the ones every later restart
// sees.
TGeneratorRestartServices &GeneratorRestartServices() {
    static TGeneratorRestartServices services;
    return services;
}

void RestartGeneratorsAfterLoad() {
    TGeneratorRestartServices &services = GeneratorRestartServices();
    WritableDeviceSettings().PeerConnectState = 0;
    // ORs bits into Mode and leaves the others as they are.
    WritableDeviceSettings().Mode |= 0x801;
    // The link path needs both a positive stored ConnectState and a nonzero ConnectionKind.
    if (DeviceSettings->ConnectState > 0 && ConnectionKind != 0) {
        // Both choices are made before the message, which carries them. ChooseRemote also rewrites
        // RemoteGenState.
        const uint8_t local = ChooseLocal(services);
        const uint8_t remote = ChooseRemote(services);
        WritableDeviceSettings().ConnectState = 1;
        // The remote code is followed by the local one at the end. With SIN2 stored at both ends
        // the message ends in 21, 11, 20, 1.
        CallService(services.SendRemoteMessage, std::vector<uint8_t>{255, 15, 23, 26, 27, 21, remote, 20, local});
    } else {
        WritableDeviceSettings().ConnectState = 0;
        for (int i = 0; i < 4; ++i) // the peer's SIN, SIN2, MTTS and RND; its block state stays
            WritableDeviceSettings().RemoteGenState[i] = 0;
        WritableDeviceSettings().RemoteNoiseState = 0;
        WritableDeviceSettings().Mode |= 0x101;
        StartFirstStored(services);
    }
    // One SendCommand after either branch issues everything raised above.
    SendCommand();
    if (RecordingOn)
        RecordChangeMask |= 0x01;
}

// Acts only while the PendingMessage bit is set in Mode.
void DropUnsentRemoteMessage() {
    if (DeviceSettings->Mode & PendingMessage)
        ClearRemoteMessage(RemoteMessage);
}
