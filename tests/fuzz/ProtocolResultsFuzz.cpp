// Any bytes as a stored results block (the peer's, as the remote link or a recording brings it, or this
// analyser's): the first byte chooses whose (bit 0 the peer's), the rest is the block. It is decoded and
// filed as an entry of a new protocol, pages and all, and taken into the peer's result table. Nothing may
// crash or read past the block; a block that decodes keeps at most its kind's rows, and the entry
// clears the holder.
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolState.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/MainGlobals.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

struct ProtocolRig {
    ProtocolRig() {
        ProgramVersionText = QStringLiteral("V6.11");
        InstanceNumber = 1;
        InitValueQuantizers();
        BuildParamCatalogue();
        SetMessageBoxHandler([](const MessageRequest &) { return int(IdOk); });
    }
    TDeviceSettings settings = DefaultDeviceSettings();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static ProtocolRig rig;
    rig.settings = DefaultDeviceSettings();
    DeviceSettingsInForce() = &rig.settings;
    const int remote = data[0] & 1;
    const std::vector<uint8_t> block(data + 1, data + size);

    TProtocolHeader header;
    std::vector<ParamResult> results;
    if (DecodeProtocolResults(block, header, results)) {
        Check(header.Kind >= FirstTableKind && header.Kind <= LastTableKind && header.RowCount == block[28]);
        Check(results.size() <= std::size_t(ParameterTableOf(header.Kind).RowCount));
    }

    // Each input opens a protocol of its own in a fresh report folder.
    QDir(ProgramDir() + QStringLiteral("Report")).removeRecursively();
    ProtocolState = 0;
    TProtocolSnapshot holder;
    holder.HasData = 1;
    holder.Results = block;
    AddProtocolEntry(remote, holder, 0, QStringLiteral("fuzz"));
    Check(holder.HasData == 0);

    TakeRemoteResultRows(block.data(), int64_t(block.size()));
    return 0;
}
