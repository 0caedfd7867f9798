/*
 * Encodes and decodes three records: the parameter settings with their masks, the measurement
 * results, and the running scenario's description. A settings record lists, for each of the five
 * tables, the analysed rows with only the fields each row's descriptor allows, followed by the
 * masks of the low slots. The writer and the reader walk the same descriptors. Reading parses the
 * whole record into temporary rows and masks, and changes nothing unless all of it reads. It then
 * analyses exactly the received rows, reports rows that lost analysis, and stages the masks in
 * PendingMaskArray.
 */
#include "settings/remote/RemoteParamRecords.h"

#include "chartlib/Chartlib.h"
#include "engine/catalogue/MaskCodeRange.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/Cp1251.h"
#include "platform/EventTime.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "settings/SettingsRecompute.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "settings/remote/RemoteResultsBlock.h"
#include "settings/remote/RemoteWire.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The peer's latest scenario description; its LastRow decides whether sending local results also
// files the protocol.
TPeerScenario PeerScenario;

namespace {

// The tables whose settings and results travel: SIN, SIN2, MTTS, RND and NOISE.
constexpr int32_t RemoteTableKinds = 5;
// Masks of the slots below this one travel with the parameter settings.
constexpr int32_t RemoteMaskSlots = 23;
// The point count travels in 16 bits, so a longer mask sends only its first 65535 points.
constexpr uint16_t MaxMaskPoints = 0xFFFF;

// Writes what follows the apply byte: a mask name for text norms, a float for 4 wire bytes, a
// quantized word for 2, and nothing otherwise; ReadNorm makes the same choice.
void WriteNorm(TRemoteWriter &w, const ParamDescriptor &row, float norm, int16_t maskName) {
    if (row.TextNorms) {
        w.Name(MaskNameAt(maskName));
    } else if (row.WireBytes == 4) {
        w.F32(norm);
    } else if (row.WireBytes == 2) {
        w.W16(QuantizeByDescriptor(row, norm));
    }
}

// A norm as it arrived: a mask name or a value.
struct TReceivedNorm {
    uint8_t Apply = 0;
    float Value = 0;
    std::optional<QString> MaskName;
};

// The value starts as the row's current norm, so a text-norm row, or one with no wire bytes, keeps
// it.
TReceivedNorm ReadNorm(TRemoteReader &r, const ParamDescriptor &row, float current) {
    TReceivedNorm norm;
    norm.Apply = r.B();
    norm.Value = current;
    if (row.TextNorms) {
        norm.MaskName = FromCp1251(r.T8());
    } else if (row.WireBytes == 4) {
        norm.Value = r.F32();
    } else if (row.WireBytes == 2) {
        double value = current;
        DequantizeByDescriptor(row, value, r.W16());
        norm.Value = float(value);
    }
    return norm;
}

// A received template name replaces the row's entry, or is added when the row has none yet.
void StoreReceivedMaskName(int16_t &index, const QString &name) {
    // An empty name for a row with no entry yet (index below 0) stores nothing, so no empty entry
    // is made.
    if (index >= 0 || !name.isEmpty())
        StoreMaskName(index, name);
}

// Protocol and Margin start from the row's current settings, so a row that does not carry them
// keeps them.
struct TReceivedRow {
    int32_t Kind;
    int32_t Row;
    uint8_t Protocol;
    uint8_t Margin;
    TReceivedNorm Lower;
    TReceivedNorm Upper;
};

// Layout, read back by ReadRemoteMaskRecord in the same order: slot, side, active, scale, colour,
// point count, points, name count, names. X is quantized logarithmically over XMin..XMax, and Y
// according to WireBytes.
void WriteMask(TRemoteWriter &w, int32_t slot, const TMASK &mask) {
    w.B(uint8_t(slot));
    w.B(mask.Upper);
    w.B(mask.Active);
    w.B(uint8_t(mask.Scale));
    w.I32(mask.Colour);
    const uint16_t count = uint16_t(std::min<std::size_t>(mask.Points.size(), MaxMaskPoints));
    w.W16(count);
    for (uint16_t i = 0; i < count; ++i) {
        const TMaskPoint &point = mask.Points[i];
        w.W16(QuantizeLog65535(mask.XMin, mask.XMax, point.x));
        if (mask.WireBytes == 4)
            w.F32(float(point.y));
        else if (mask.WireBytes == 2)
            w.W16(QuantizeLinear16(mask.YMin, mask.YMax, mask.CodeSteps, point.y));
    }
    // The name count is one byte, so at most 255 names are sent.
    const int names = std::min<int>(int(mask.Names.size()), 255);
    w.B(uint8_t(names));
    for (int i = 0; i < names; ++i)
        w.Name(mask.Names[i]);
}

int32_t PendingSide(uint8_t upper) {
    return upper ? MaskUpperSide : MaskLowerSide;
}

bool LocalResultsReady() {
    return LocalProtocolSnapshot.HasData != 0 && !LocalProtocolSnapshot.Results.empty();
}

} // namespace

// The count byte comes before the rows and counts exactly the rows the loop then writes, so the
// reader knows how many row records follow for each table.
void WriteParamSettings(TRemoteWriter &w) {
    w.B(ParamSettings_R);
    for (int32_t kind = 1; kind <= RemoteTableKinds; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        const auto analysed = std::count_if(table.Rows, table.Rows + table.RowCount,
                                            [](const ParamDescriptor &row) { return row.Settings->Analyse != 0; });
        w.B(uint8_t(analysed));
        for (int32_t i = 0; i < table.RowCount; ++i) {
            const ParamDescriptor &row = table.Rows[i];
            if (!row.Settings->Analyse)
                continue;
            w.B(uint8_t(i));
            if (row.ProtocolAllowed)
                w.B(row.Settings->Protocol);
            if (row.MarginAllowed)
                w.B(row.Settings->ComputeMargin);
            if (row.LowerNormAllowed) {
                w.B(row.Settings->ApplyLower);
                WriteNorm(w, row, row.Settings->LowerNorm, row.Settings->LowerMaskName);
            }
            if (row.UpperNormAllowed) {
                w.B(row.Settings->ApplyUpper);
                WriteNorm(w, row, row.Settings->UpperNorm, row.Settings->UpperMaskName);
            }
        }
    }
    // Masks are counted first because their count precedes them; within each slot, the upper side
    // is written before the lower.
    int masks = 0;
    for (int32_t slot = 0; slot < RemoteMaskSlots; ++slot)
        for (int side : {MaskUpperSide, MaskLowerSide})
            masks += MaskArray[slot][side] != nullptr;
    w.B(uint8_t(masks));
    for (int32_t slot = 0; slot < RemoteMaskSlots; ++slot)
        for (int side : {MaskUpperSide, MaskLowerSide})
            if (const TMASK *mask = MaskArray[slot][side].get())
                WriteMask(w, slot, *mask);
}

// Writes the record as a dry run into a throwaway buffer. The writer's Unkept list then names the
// mask names it could not carry as given, which ConnectRemote checks before anything is sent.
QStringList UnsendableMaskNames() {
    std::vector<uint8_t> bytes;
    TRemoteWriter w(bytes);
    WriteParamSettings(w);
    return w.Unkept();
}

// Ranges and quantization come from this analyser's descriptors for the slot, not from the
// message. A slot at or past MaskSlotCount, or any short read, gives null. Each name also becomes
// one of the mask's paths.
std::unique_ptr<TMASK> ReadRemoteMaskRecord(TRemoteReader &r, int32_t &slot) {
    slot = r.B();
    if (!r.Ok() || slot >= MaskSlotCount)
        return nullptr;
    auto mask = std::make_unique<TMASK>();
    GetParamDefaultRange(mask->XMin, mask->XMax, slot);
    FindParamDescriptor(mask->YMin, mask->YMax, mask->CodeSteps, mask->WireBytes, slot);
    mask->Upper = r.B();
    mask->Active = r.B();
    mask->Scale = r.B();
    mask->Colour = r.I32();
    const uint16_t count = r.W16();
    // Reading stops at the first failed read; the Ok check below then rejects the partial mask.
    for (uint16_t i = 0; i < count && r.Ok(); ++i) {
        TMaskPoint point{};
        point.x = DequantizeLog65535(mask->XMin, mask->XMax, r.W16());
        if (mask->WireBytes == 4)
            point.y = RoundTo3Decimals(r.F32());
        else if (mask->WireBytes == 2)
            point.y = DequantizeLinear16(mask->YMin, mask->YMax, mask->CodeSteps, r.W16());
        else
            point.y = mask->YMin;
        mask->Points.push_back(point);
    }
    const uint8_t names = r.B();
    for (uint8_t i = 0; i < names && r.Ok(); ++i) {
        const QString name = FromCp1251(r.T8());
        mask->Names.append(name);
        mask->Paths.append(name);
    }
    if (!r.Ok())
        return nullptr;
    return mask;
}

// An unknown row index or a bad mask returns false before any setting has been changed.
bool ReadParamSettings(TRemoteReader &r, TRemoteParse &p) {
    std::vector<TReceivedRow> rows;
    for (int32_t kind = 1; kind <= RemoteTableKinds; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        const uint8_t count = r.B();
        for (uint8_t k = 0; k < count && r.Ok(); ++k) {
            const uint8_t index = r.B();
            // The row decides which fields follow: without a row of this number the rest cannot be read.
            if (!r.Ok() || index >= table.RowCount)
                return false;
            const ParamDescriptor &row = table.Rows[index];
            TReceivedRow got{kind, index, row.Settings->Protocol, row.Settings->ComputeMargin, {}, {}};
            if (row.ProtocolAllowed)
                got.Protocol = r.B();
            if (row.MarginAllowed)
                got.Margin = r.B();
            if (row.LowerNormAllowed)
                got.Lower = ReadNorm(r, row, row.Settings->LowerNorm);
            if (row.UpperNormAllowed)
                got.Upper = ReadNorm(r, row, row.Settings->UpperNorm);
            rows.push_back(got);
        }
    }
    std::vector<std::pair<int32_t, std::unique_ptr<TMASK>>> masks;
    const uint8_t maskCount = r.B();
    for (uint8_t i = 0; i < maskCount && r.Ok(); ++i) {
        int32_t slot = 0;
        std::unique_ptr<TMASK> mask = ReadRemoteMaskRecord(r, slot);
        if (!mask)
            return false;
        masks.emplace_back(slot, std::move(mask));
    }
    // Both loops stop quietly on a failed read, so the record is checked here as a whole before it
    // is applied.
    if (!r.Ok())
        return false;

    // Remembers the rows analysed before this record, so that those the peer leaves out can be
    // reported afterwards.
    std::vector<std::pair<int32_t, int32_t>> analysed;
    for (int32_t kind = 1; kind <= RemoteTableKinds; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i) {
            if (table.Rows[i].Settings->Analyse)
                analysed.emplace_back(kind, i);
            // Every row of the five tables is cleared, so any row missing from the record stops
            // being analysed.
            WritableRowSettings(table.Rows[i]).Analyse = 0;
        }
    }
    for (const TReceivedRow &got : rows) {
        ParamDescriptor &row = ParameterTableOf(got.Kind).Rows[got.Row];
        ParamSettings &set = WritableRowSettings(row);
        set.Analyse = 1;
        set.Protocol = got.Protocol;
        set.ComputeMargin = got.Margin;
        if (row.LowerNormAllowed) {
            set.ApplyLower = got.Lower.Apply;
            set.LowerNorm = got.Lower.Value;
            if (got.Lower.MaskName)
                StoreReceivedMaskName(set.LowerMaskName, *got.Lower.MaskName);
        }
        if (row.UpperNormAllowed) {
            set.ApplyUpper = got.Upper.Apply;
            set.UpperNorm = got.Upper.Value;
            if (got.Upper.MaskName)
                StoreReceivedMaskName(set.UpperMaskName, *got.Upper.MaskName);
        }
    }

    // RowAnalysisOff takes a table index one below the kind.
    for (const auto &[kind, i] : analysed)
        if (!ParameterTableOf(kind).Rows[i].Settings->Analyse)
            CallPeer(RemoteLinkPeers().RowAnalysisOff, kind - 1, i);

    // Masks are staged by their side byte; a later mask for the same slot and side replaces an
    // earlier one.
    for (auto &[slot, mask] : masks) {
        const int32_t side = PendingSide(mask->Upper);
        PendingMaskArray[slot][side] = std::move(mask);
    }
    // The parameter settings program code goes into the reply's program, which runs here after the
    // reply is sent.
    p.Reply.push_back(PrgParamSettings);
    return true;
}

// Writes the ready flag and, when ready, the raw local result bytes. Unless the scenario runner
// keeps the protocol to itself, a local entry is then added. When the peer's scenario also reports
// its last row, the protocol is filed as at Stop.
void WriteResults(TRemoteWriter &w) {
    const bool ready = LocalResultsReady();
    w.B(Results_R);
    w.B(ready ? 1 : 0);
    if (!ready)
        return;
    w.Bytes(QByteArray(reinterpret_cast<const char *>(LocalProtocolSnapshot.Results.data()),
                       qsizetype(LocalProtocolSnapshot.Results.size())));
    if (!PeerEventGoesOn(TRemoteLinkPeers::PeerEvent::AsksResults))
        return;
    CallPeer(RemoteLinkPeers().AddProtocolEntry, 0);
    if (PeerScenario.LastRow)
        CallPeer(RemoteLinkPeers().CloseProtocol, 0);
}

bool ReadResults(TRemoteReader &r, TRemoteParse &p) {
    const uint8_t ready = r.B();
    if (!r.Ok())
        return false;
    // The previous remote results are cleared first, so a not-ready answer leaves none behind.
    InvalidateParamResults();
    ResetProtocolSnapshot(RemoteProtocolSnapshot, 0);
    KeepRemoteResultsBlock({});
    RemoteProtocolSnapshot.HasData = ready;
    const bool ownWork = PeerEventGoesOn(TRemoteLinkPeers::PeerEvent::Results);
    if (ready) {
        // The block runs to the end of the message, the padding byte included.
        const QByteArray block = r.Bytes(r.Left());
        RemoteProtocolSnapshot.Results.assign(block.begin(), block.end());
        RemoteProtocolSnapshot.Came = EventTime();
        KeepRemoteResultsBlock(block);
        TakeRemoteResultRows(reinterpret_cast<const uint8_t *>(block.constData()), block.size());
        CallPeer(RemoteLinkPeers().ShowRemoteResultTable);
        if (ownWork)
            CallPeer(RemoteLinkPeers().AddProtocolEntry, 1);
    } else if (ownWork) {
        // The not-ready warning is shown only when the link's own work goes on.
        ShowMessage({QStringLiteral("Результаты измерений от удаленного R9 не готовы!"), LoadStr(7),
                     MsgIcon::Warning, MsgButtons::Ok});
    }
    // The reply program gets its results code whether or not results came.
    p.Reply.push_back(PrgRemoteResults);
    return true;
}

// Layout: a scenario flag; with a scenario, its number, its last-row flag and its file name. A
// configuration name always follows: the row's under a scenario, otherwise the last loaded or
// saved one, or empty without either.
void WriteScenarioInfo(TRemoteWriter &w) {
    TRemoteLinkPeers::ScenarioInfo info;
    const TRemoteLinkPeers &peers = RemoteLinkPeers();
    const bool has = peers.RunningScenario && peers.RunningScenario(info);
    w.B(ScenarioInfo_R);
    w.B(has ? 1 : 0);
    QString config;
    if (has) {
        w.B(uint8_t(info.Number));
        w.B(info.LastRemoteRow ? 1 : 0);
        w.T8(ToCp1251(FileNameWithoutExt(info.FileName)));
        config = info.RowConfigName;
    } else if (peers.ConfigFileName) {
        config = peers.ConfigFileName();
    }
    w.T8(ToCp1251(FileNameWithoutExt(config)));
}

// PeerScenario changes only when the whole record reads. A changed scenario name, while the open
// protocol is written under the peer's control, files that protocol.
bool ReadScenarioInfo(TRemoteReader &r, TRemoteParse &) {
    TPeerScenario got;
    const bool has = r.B() != 0;
    if (has) {
        got.Number = r.B();
        got.LastRow = r.B();
        got.Name = FromCp1251(r.T8());
    }
    got.ConfigName = FromCp1251(r.T8());
    if (!r.Ok())
        return false;
    const QString oldName = PeerScenario.Name;
    PeerScenario = got;
    const TRemoteLinkPeers &peers = RemoteLinkPeers();
    if (has && peers.ProtocolIsRemote && peers.ProtocolIsRemote() && got.Name != oldName)
        CallPeer(peers.CloseProtocol, 0);
    return true;
}
