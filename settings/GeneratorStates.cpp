/*
 * Keeps the on/off states of the local generators and of the peer's generators in DeviceSettings,
 * and makes one kind of each side the only one left on. Each local kind has its own GenBlock,
 * reached through WritableGeneratorBlock. The peer's states sit in RemoteGenState, indexed by kind
 * minus 1 from SIN to the block, with NOISE held apart in RemoteNoiseState. HandleRemoteReceipt
 * turns a record the peer acknowledged into state 2 for that generator, clears the others and
 * marks the button.
 */
#include "settings/GeneratorStates.h"

#include "settings/GeneratorCommands.h"
#include "settings/RunLoanEnd.h"
#include "settings/SettingsInterlocks.h"
#include "settings/SettingsWindowButtons.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

namespace {

// Maps a kind to its GenBlock in the writable settings. A number outside the six kinds gives null,
// and every caller here checks for it; GeneratorBlock goes through this too.
GenBlock *WritableGeneratorBlock(int kind) {
    TDeviceSettings &s = WritableDeviceSettings();
    switch (kind) {
    case GenKindSin:
        return &s.Sin;
    case GenKindSin2:
        return &s.Sin2;
    case GenKindMtts:
        return &s.Mtts;
    case GenKindRnd:
        return &s.Rnd;
    case GenKindBlock:
        return &s.Block;
    case GenKindNoise:
        return &s.Noise;
    default:
        return nullptr;
    }
}

} // namespace

const GenBlock *GeneratorBlock(int kind) {
    return WritableGeneratorBlock(kind);
}

int32_t LocalGenState(int kind) {
    const GenBlock *block = GeneratorBlock(kind);
    return block ? block->State : 0;
}

void SetLocalGenState(int kind, int32_t state) {
    if (GenBlock *block = WritableGeneratorBlock(kind))
        block->State = state;
}

int32_t RemoteGenStateOf(int kind) {
    const TDeviceSettings &s = *DeviceSettings;
    if (kind == GenKindNoise)
        return s.RemoteNoiseState;
    // The kind - 1 index relies on the kinds SIN to block lying in the array's order SIN, SIN2,
    // MTTS, RND, block; any other number reads as 0.
    return kind >= GenKindSin && kind <= GenKindBlock ? s.RemoteGenState[kind - 1] : 0;
}

void SetRemoteGenState(int kind, int32_t state) {
    TDeviceSettings &s = WritableDeviceSettings();
    if (kind == GenKindNoise)
        s.RemoteNoiseState = state;
    else if (kind >= GenKindSin && kind <= GenKindBlock)
        s.RemoteGenState[kind - 1] = state;
}

void SelectLocalGenerator(int kind) {
    TDeviceSettings &s = WritableDeviceSettings();
    // Only the other kinds are cleared, so the chosen kind keeps whatever state it had and is not
    // switched on here. The loop mode is then recomputed because it depends on MTTS being on.
    if (kind != GenKindSin)
        s.Sin.State = 0;
    if (kind != GenKindSin2)
        s.Sin2.State = 0;
    if (kind != GenKindMtts)
        s.Mtts.State = 0;
    if (kind != GenKindRnd)
        s.Rnd.State = 0;
    if (kind != GenKindBlock)
        s.Block.State = 0;
    if (kind != GenKindNoise)
        s.Noise.State = 0;
    UpdateMttsLoopMode();
}

void BlockAllGenerators() {
    TDeviceSettings &s = WritableDeviceSettings();
    s.Sin.State = 0;
    s.Sin2.State = 0;
    s.Mtts.State = 0;
    s.Rnd.State = 0;
    s.Noise.State = 0;
    // Block.State is left as it is; only the five other kinds are cleared before the Mode bit is
    // raised and the block command is issued.
    s.Mode |= 0x100;
    BlockGenerator();
}

void SelectRemoteGenerator(int kind) {
    TDeviceSettings &s = WritableDeviceSettings();
    // RemoteGenState holds SIN, SIN2, MTTS, RND and the block in that order; NOISE stands apart.
    static constexpr int Kinds[5] = {GenKindSin, GenKindSin2, GenKindMtts, GenKindRnd, GenKindBlock};
    for (int i = 0; i < 5; ++i)
        if (Kinds[i] != kind)
            s.RemoteGenState[i] = 0;
    if (kind != GenKindNoise)
        s.RemoteNoiseState = 0;
}

void HandleRemoteReceipt(int recordType) {
    struct Receipt {
        int record;
        int kind;
    };
    static constexpr Receipt Generators[] = {{10, GenKindSin}, {11, GenKindSin2},  {12, GenKindMtts},
                                             {13, GenKindRnd}, {14, GenKindBlock}, {17, GenKindNoise}};
    TDeviceSettings &s = WritableDeviceSettings();
    if (recordType == 21)
        return;
    // For example, record 12 sets RemoteGenState[2] to 2, then clears the other four entries and
    // RemoteNoiseState.
    for (const Receipt &receipt : Generators)
        if (receipt.record == recordType) {
            if (receipt.kind == GenKindNoise)
                s.RemoteNoiseState = 2;
            else
                s.RemoteGenState[receipt.kind - 1] = 2;
            SelectRemoteGenerator(receipt.kind);
            MarkRemoteGenButton(receipt.kind);
            return;
        }
    // A type in neither the table nor 21, including 0, falls through to here and marks the peer's
    // block as running.
    s.RemoteGenState[GenKindBlock - 1] = 2;
    SelectRemoteGenerator(GenKindBlock);
    MarkRemoteGenButton(GenKindBlock);
}

void MarkSyncFinished() {
    // Only a SYNC run with a state above 0 is marked; otherwise nothing changes and no loan is
    // ended.
    if (DeviceSettings->SyncGenState > 0) {
        WritableDeviceSettings().SyncGenState = 3;
        // The run has registered its pulses: what it laid goes back.
        EndRunLoan(LoanRun::Sync);
        ShowSyncState();
    }
}
