/*
 * Tests for the parameter-settings, mask, results, scenario-info and pairing records of the remote
 * link, run on the two-analyser fixture. RemoteParamTest saves the settings of every row of the
 * five parameter tables and the mask name list in SetUp and restores them in TearDown, and it
 * empties both mask arrays, because all of these are program-wide and both analysers share them.
 * Each test fills the sender's side and encodes with Sent. It then switches to the peer with
 * ReceiveAtPeer and checks what the parse left in the shared tables, mask arrays, result tables,
 * or the fixture's status and box lists. FindRow picks rows by their descriptor flags, so no test
 * depends on a fixed row position.
 */
#include "RemoteLinkFixture.h"

#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/MaskCodeRange.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/Clock.h"
#include "platform/NoValue.h"
#include "settings/remote/RemoteMessageParts.h"
#include "settings/remote/RemoteParamRecords.h"
#include "settings/remote/RemoteRecords.h"
#include "settings/remote/RemoteResultsBlock.h"
#include "state/DeviceSettingsInForce.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameListWrite.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsResets.h"
#include "support/TextClasses.h"

#include <QScopeGuard>

#include <cstring>
#include <memory>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// The parameter tables, the masks and the result holders are program-wide: each test starts from the
// tables as they were and puts them back.
class RemoteParamTest : public RemoteLinkTest {
protected:
    // The base fixture must run first, because it builds the parameter catalogue whose tables are
    // read below.
    void SetUp() override {
        RemoteLinkTest::SetUp();
        // Rows are saved in kind-then-row order. TearDown walks the same order with one running
        // index, so the two loops must stay identical or rows would get each other's settings
        // back.
        for (int kind = 1; kind <= 5; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int i = 0; i < table.RowCount; ++i)
                savedRows.push_back(table.Rows[i].Settings);
        }
        savedNames = MaskNameList;
        // Each test starts with both mask arrays empty on every slot.
        ClearMasks();
    }
    void TearDown() override {
        // k indexes savedRows in the order SetUp pushed them.
        std::size_t k = 0;
        for (int kind = 1; kind <= 5; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int i = 0; i < table.RowCount; ++i)
                WritableRowSettings(table.Rows[i]) = savedRows[k++];
        }
        WritableMaskNameList() = savedNames;
        ClearMasks();
        // Both protocol snapshots and PeerScenario are filled by incoming results and scenario
        // records, so they are cleared before the base teardown drops messages and handlers.
        ResetProtocolSnapshot(LocalProtocolSnapshot, 0);
        ResetProtocolSnapshot(RemoteProtocolSnapshot, 0);
        PeerScenario = {};
        RemoteLinkTest::TearDown();
    }
    // Resets sides 0 and 1 of every slot in both the in-force and the pending mask arrays; the
    // unique pointers release the masks.
    static void ClearMasks() {
        for (int slot = 0; slot < MaskSlotCount; ++slot)
            for (int side = 0; side < 2; ++side) {
                MaskArray[slot][side].reset();
                PendingMaskArray[slot][side].reset();
            }
    }
    // Clears Analyse on every row, so that only the rows a test marks go into the parameter
    // settings record.
    static void AnalyseNothing() {
        for (int kind = 1; kind <= 5; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int i = 0; i < table.RowCount; ++i)
                WritableRowSettings(table.Rows[i]).Analyse = 0;
        }
    }
    // The first row of the five tables that passes the test, or null.
    template <typename Test> static ParamDescriptor *FindRow(Test test) {
        // Scans kinds 1 to 5 in order and stops at the first matching row. Callers check for
        // nullptr with ASSERT or an if.
        for (int kind = 1; kind <= 5; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int i = 0; i < table.RowCount; ++i)
                if (test(table.Rows[i]))
                    return &table.Rows[i];
        }
        return nullptr;
    }

    // One ParamSettings per row, in kind-then-row order.
    std::vector<ParamSettings> savedRows;
    // The mask name list as it stood before the test.
    QStringList savedNames;
};

// A block of results of a signal kind: the 29-byte header with the kind at byte 8, then the rows.
Bytes ResultsBlock(uint8_t kind, int rows, int extra = 0) {
    // The header is zeros apart from the kind byte.
    Bytes block(std::size_t(SnapshotHeaderSize), 0);
    block[8] = kind;
    for (int i = 0; i < rows; ++i) {
        // Row i holds value (i + 1) x 1.5, second field -i and verdict i % 2. Row 0 is therefore
        // 1.5 with verdict 0, and row 1 is 3.0 with verdict 1, as ResultsTravelBack expects.
        ParamResult row{float(i + 1) * 1.5f, -float(i), uint8_t(i % 2), {}};
        // Each row goes in as the raw bytes of the struct, as the receiver copies it.
        const auto *bytes = reinterpret_cast<const uint8_t *>(&row);
        block.insert(block.end(), bytes, bytes + sizeof row);
    }
    // Trailing 0x5A bytes make a piece of a row when extra is smaller than one row.
    block.insert(block.end(), std::size_t(extra), 0x5A);
    return block;
}

} // namespace

// Header byte 0 stays 0 here. After code 26 come five table counts and one mask count, all zero,
// then one padding byte: 10 bytes in all.
TEST_F(RemoteParamTest, EmptyTablesAndNoMasks) {
    AnalyseNothing();
    EXPECT_EQ(Sent({26}), (Bytes{0, 0, 26, 0, 0, 0, 0, 0, 0, 0}))
        << "one count byte per table and one for the masks, then the padding";
}

// The receiver analyses exactly the rows that arrived, with their flags and norms; a coded norm arrives
// on the row's code grid, a mask template name arrives whole.
TEST_F(RemoteParamTest, ParameterSettingsArriveAtThePeer) {
    // Four kinds of row are exercised: a 2-byte coded norm, a 4-byte float norm, a text norm with
    // a template name, and, if the tables have one, a row allowing no flag at all.
    AnalyseNothing();
    ParamDescriptor *coded = FindRow([](const ParamDescriptor &r) {
        return !r.TextNorms && r.WireBytes == 2 && r.LowerNormAllowed && r.CodeSteps > 0;
    });
    ParamDescriptor *raw =
        FindRow([](const ParamDescriptor &r) { return !r.TextNorms && r.WireBytes == 4 && r.LowerNormAllowed; });
    ParamDescriptor *curve = FindRow([](const ParamDescriptor &r) { return r.TextNorms && r.UpperNormAllowed; });
    ParamDescriptor *bare = FindRow([](const ParamDescriptor &r) {
        return !r.ProtocolAllowed && !r.MarginAllowed && !r.LowerNormAllowed && !r.UpperNormAllowed;
    });
    ASSERT_TRUE(coded);
    ASSERT_TRUE(raw);
    ASSERT_TRUE(curve);
    ParamDescriptor &c = *coded;
    WritableRowSettings(c) = {};
    WritableRowSettings(c).Analyse = 1;
    WritableRowSettings(c).Protocol = 1;
    WritableRowSettings(c).ApplyLower = 1;
    // A point 31.37% up the row's range. It is checked below against its own quantize and
    // dequantize round trip, not against the raw value.
    WritableRowSettings(c).LowerNorm = c.MinValue + (c.MaxValue - c.MinValue) * 0.3137f;
    ParamDescriptor &f = *raw;
    WritableRowSettings(f).Analyse = 1;
    WritableRowSettings(f).ApplyLower = 1;
    WritableRowSettings(f).LowerNorm = 12.3456f;
    ParamDescriptor &m = *curve;
    WritableRowSettings(m).Analyse = 1;
    WritableRowSettings(m).ApplyUpper = 1;
    // The trailing ';' is part of the stored name; UpperMaskName 0 points at this entry.
    WritableMaskNameList() = {QStringLiteral("Верх.9sf;")};
    WritableRowSettings(m).UpperMaskName = 0;
    if (bare)
        WritableRowSettings(*bare).Analyse = 1;
    const Bytes message = Sent({26});

    // The receiver analyses everything and holds other norms and no template names before.
    for (int kind = 1; kind <= 5; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int i = 0; i < table.RowCount; ++i) {
            WritableRowSettings(table.Rows[i]).Analyse = 1;
            WritableRowSettings(table.Rows[i]).LowerNorm = -1;
        }
    }
    WritableRowSettings(m).UpperMaskName = -1;
    // With the list emptied, a name found at index 0 afterwards can only have come from the
    // message.
    WritableMaskNameList().clear();
    // Marks the peer as paired; an unpaired receiver refuses guarded records, as
    // UnpairedReceiverRefusesGuardedRecords shows.
    peer.PeerConnectState = 1;
    ReceiveAtPeer(message);

    int analysed = 0;
    for (int kind = 1; kind <= 5; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int i = 0; i < table.RowCount; ++i)
            analysed += table.Rows[i].Settings->Analyse;
    }
    // Only the sent rows remain analysed: three, or four when a bare row exists.
    EXPECT_EQ(analysed, bare ? 4 : 3);
    EXPECT_EQ(c.Settings->Analyse, 1);
    EXPECT_EQ(c.Settings->ApplyLower, 1);
    double snapped = c.Settings->LowerNorm;
    // The expected norm is the sent value snapped to the row's code grid by the same quantizer the
    // link uses.
    DequantizeByDescriptor(c, snapped, QuantizeByDescriptor(c, c.MinValue + (c.MaxValue - c.MinValue) * 0.3137f));
    EXPECT_FLOAT_EQ(c.Settings->LowerNorm, float(snapped));
    EXPECT_EQ(f.Settings->LowerNorm, 12.3456f) << "a 4-byte norm travels as the float itself";
    // The name arrives whole, ';' included, and lands at index 0 of the emptied list.
    ASSERT_EQ(m.Settings->UpperMaskName, 0);
    EXPECT_EQ(MaskNameList.value(0), QStringLiteral("Верх.9sf;"));
}

// A mask travels over its slot's coding ranges and arrives in the pending array, on its own side.
TEST_F(RemoteParamTest, MasksArriveInThePendingArray) {
    AnalyseNothing();
    const int slot = 5;
    auto mask = std::make_unique<TMASK>();
    // The slot decides the mask's ranges, code steps and wire width, and these govern how its
    // points are coded.
    GetParamDefaultRange(mask->XMin, mask->XMax, slot);
    FindParamDescriptor(mask->YMin, mask->YMax, mask->CodeSteps, mask->WireBytes, slot);
    mask->Upper = 0;
    mask->Active = 1;
    mask->Scale = 150;
    mask->Colour = 0x123456;
    mask->Points = {{0.3, -10.25}, {3.4, -20}, {300, -30.5}};
    mask->Names = {QStringLiteral("Низ.9sf")};
    mask->Paths = {QStringLiteral("/m/Низ.9sf")};
    // A copy is kept before the move, so the checks compare against what was sent.
    const TMASK sent = *mask;
    MaskArray[slot][MaskLowerSide] = std::move(mask);
    const Bytes message = Sent({26});
    // Both analysers share MaskArray, so the sender's mask is dropped before the receive.
    MaskArray[slot][MaskLowerSide].reset();
    peer.PeerConnectState = 1;
    ReceiveAtPeer(message);

    // The mask lands only on the side it was sent from.
    EXPECT_FALSE(PendingMaskArray[slot][MaskUpperSide]);
    const TMASK *got = PendingMaskArray[slot][MaskLowerSide].get();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Upper, 0);
    EXPECT_EQ(got->Active, 1);
    EXPECT_EQ(got->Scale, 150);
    EXPECT_EQ(got->Colour, 0x123456);
    ASSERT_EQ(got->Points.size(), 3u);
    // The y tolerance is one code step when y travels in 2 bytes, (YMax - YMin) / CodeSteps, and
    // otherwise 0.001. x is allowed a relative 2e-4.
    const double yStep = sent.WireBytes == 2 ? (sent.YMax - sent.YMin) / sent.CodeSteps : 0.001;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(got->Points[i].x, sent.Points[i].x, sent.Points[i].x * 2e-4);
        EXPECT_NEAR(got->Points[i].y, sent.Points[i].y, yStep);
    }
    EXPECT_EQ(got->Names, QStringList{QStringLiteral("Низ.9sf")});
    // Paths arrive as bare names, without their folder.
    EXPECT_EQ(got->Paths, QStringList{QStringLiteral("Низ.9sf")});
}

// The passive side answers a results request with its results block; the active side fills the
// peer's result table from the rows, keeps the block whole (the padding byte included) and files it.
TEST_F(RemoteParamTest, ResultsTravelBack) {
    std::vector<int> entries;
    int shown = 0;
    RemoteLinkPeers().AddProtocolEntry = [&](int remote) { entries.push_back(remote); };
    RemoteLinkPeers().ShowRemoteResultTable = [&] { ++shown; };
    // A virtual clock, so the passive side's wait before it answers passes without real time.
    VirtualClock clock(0, 100);
    const Bytes block = ResultsBlock(2, 2);
    // The local snapshot plays the passive side's results: a kind-2 block of two rows.
    LocalProtocolSnapshot.HasData = 1;
    LocalProtocolSnapshot.Results = block;

    // The request arrives at the passive side, which answers after its wait.
    peer.PeerConnectState = 1;
    ReceiveAtPeer({0, 0, 30, 0});
    EXPECT_GE(clock.Ticks(), ResultsRequestWaitMs);
    const Bytes answer = OnLine();
    // The answer is two header bytes, code 31, the ready flag 1, the block, and one padding byte.
    ASSERT_EQ(answer.size(), 2u + 2u + block.size() + 1u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 4), (Bytes{0, 0, 31, 1}));
    EXPECT_EQ(Bytes(answer.begin() + 4, answer.end() - 1), block);
    // The passive side files a local entry, reported with argument 0.
    EXPECT_EQ(entries, std::vector<int>{0}) << "the passive side files its own measurement";
    DropRemoteMessages();

    entries.clear();
    // Row 5 is preset so that its NoValue below proves rows missing from the block are reset, not
    // left as they were.
    RemoteParamResultsSin2[5].Value = 77;
    DeviceSettingsInForce() = &settings;
    ReceiveAtPeer(answer);
    EXPECT_EQ(RemoteSignalKind, 2);
    EXPECT_EQ(RemoteParamResultsSin2[0].Value, 1.5f);
    EXPECT_EQ(RemoteParamResultsSin2[1].Value, 3.0f);
    EXPECT_EQ(RemoteParamResultsSin2[1].Verdict, 1);
    EXPECT_EQ(RemoteParamResultsSin2[5].Value, NoValue) << "rows that did not come are not measured";
    EXPECT_EQ(RemoteProtocolSnapshot.HasData, 1);
    // The stored block includes the padding byte, one more than was built.
    EXPECT_EQ(RemoteProtocolSnapshot.Results.size(), block.size() + 1u);
    // The recorder's copy is the block as it came, byte for byte.
    const QByteArray kept = LastRemoteResultsBlock();
    // The recorder's copy is everything after the 4-byte record head.
    EXPECT_EQ(Bytes(kept.begin(), kept.end()), Bytes(answer.begin() + 4, answer.end()));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(entries, std::vector<int>{1});
    EXPECT_TRUE(boxes.empty());
}

// RemoteSignalKind is preset to 9 in each case, so an unchanged 9 shows that the block's kind was
// not taken.
TEST_F(RemoteParamTest, ResultBlocksAreCopiedByWholeRowsOfTheirKind) {
    struct Case {
        const char *what;
        Bytes block;
        int32_t wantKind;
        float row0, row1;
    } cases[] = {
        {"one whole row and a piece", ResultsBlock(1, 1, 5), 1, 1.5f, NoValue},
        {"kind 6 is kept but copies nothing", ResultsBlock(6, 2), 9, NoValue, NoValue},
        {"a header cut short", Bytes(7, 0), 9, NoValue, NoValue},
    };
    // The first case copies row 0 (1.5) and leaves row 1 at NoValue. Kind 6 and a 7-byte block,
    // which lacks byte 8, both leave the kind at 9 and copy no rows. The block is still stored at
    // its own length, and no padding byte is added, because the message is built by hand.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoteSignalKind = 9;
        Bytes message = {0, 0, 31, 1};
        message.insert(message.end(), c.block.begin(), c.block.end());
        ReceiveAtPeer(message);
        EXPECT_EQ(RemoteSignalKind, c.wantKind);
        EXPECT_EQ(RemoteParamResultsSin[0].Value, c.row0);
        EXPECT_EQ(RemoteParamResultsSin[1].Value, c.row1);
        EXPECT_EQ(RemoteProtocolSnapshot.Results.size(), c.block.size());
    }
}

// Flag byte 0 after code 31 means results not ready.
TEST_F(RemoteParamTest, ResultsNotReady) {
    int arrived = 0;
    // A 41-byte block is kept first, so the check below shows that the not-ready record clears it.
    KeepRemoteResultsBlock(QByteArray(41, '\x01'));
    ReceiveAtPeer({0, 0, 31, 0});
    EXPECT_TRUE(LastRemoteResultsBlock().isEmpty()) << "the recorder keeps no results the tables no longer show";
    // The fixture's box handler records the warning and answers IdOk.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Результаты измерений от удаленного R9 не готовы!"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(arrived, 0);
    // While a scenario run holds this analyser the run takes the results, and nobody is asked.
    RemoteLinkPeers().ScenarioPeerEvent = [&](TRemoteLinkPeers::PeerEvent event) {
        arrived += event == TRemoteLinkPeers::PeerEvent::Results;
        return false;
    };
    boxes.clear();
    ReceiveAtPeer({0, 0, 31, 0});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(arrived, 1);
}

TEST_F(RemoteParamTest, ScenarioInfo) {
    std::vector<int> closed;
    RemoteLinkPeers().ConfigFileName = [] { return QStringLiteral("/r9/Config/my.cfg"); };
    RemoteLinkPeers().CloseProtocol = [&](int flag) { closed.push_back(flag); };
    RemoteLinkPeers().ProtocolIsRemote = [] { return true; };
    const Bytes plain = Sent({250});
    // Flag 0 for no scenario, then the config name without folder or extension, as a length byte 2
    // and "my", then padding.
    EXPECT_EQ(plain, (Bytes{0, 0, 250, 0, 2, 'm', 'y', 0}));
    PeerScenario.Name = QStringLiteral("old");
    ReceiveAtPeer(plain);
    // Without a scenario the receiver sets Number to -1 and clears the old name.
    EXPECT_EQ(PeerScenario.Number, -1);
    EXPECT_TRUE(PeerScenario.Name.isEmpty());
    EXPECT_EQ(PeerScenario.ConfigName, QStringLiteral("my"));
    EXPECT_TRUE(closed.empty()) << "without a scenario the protocol stays open";

    RemoteLinkPeers().RunningScenario = [](TRemoteLinkPeers::ScenarioInfo &info) {
        // Scenario 3, the scenario and config paths, and true. The message carries these as flag
        // 1, number 3, last-row 1, "Scn1" with length 4, "a" with length 1, then padding.
        info = {3, QStringLiteral("/s/Scn1.scn"), QStringLiteral("/c/a.cfg"), true};
        return true;
    };
    DeviceSettingsInForce() = &settings;
    const Bytes running = Sent({250});
    EXPECT_EQ(running, (Bytes{0, 0, 250, 1, 3, 1, 4, 'S', 'c', 'n', '1', 1, 'a', 0}));
    RemoteLinkPeers().RunningScenario = {};
    ReceiveAtPeer(running);
    EXPECT_EQ(PeerScenario.Number, 3);
    EXPECT_EQ(PeerScenario.LastRow, 1);
    EXPECT_EQ(PeerScenario.Name, QStringLiteral("Scn1"));
    EXPECT_EQ(PeerScenario.ConfigName, QStringLiteral("a"));
    // ProtocolIsRemote returns true, so a scenario number new to the receiver closes the protocol
    // with flag 0. The same scenario again does not close it.
    EXPECT_EQ(closed, std::vector<int>{0}) << "a new scenario of the peer closes the remote protocol";
    ReceiveAtPeer(running);
    EXPECT_EQ(closed.size(), 1u) << "the same scenario keeps it";
}

// A peer that takes this analyser over brings its own masks and weighting characteristic; when it lets the
// analyser go, the ones the user had before the pairing are in force again, the peer's gone. A second pairing
// message while paired keeps nothing of the peer's as the user's.
TEST_F(RemoteParamTest, TheUsersMasksAreInForceAgainWhenThePeerLetsGo) {
    // The peer's takeover opens a Peer settings layer over everything, and letting go ends that
    // layer.
    RemoteLinkPeers().PeerTakesOver = [] {
        BeginSettingsLayer(SettingsLayerKind::Peer);
        LayOver(LaysEverything);
    };
    RemoteLinkPeers().PeerLetsGo = [] { EndSettingsLayer(SettingsLayerKind::Peer); };
    RemoteLinkPeers().ResetGraphsAndMasks = ResetGraphsAndMasks;
    // Clears the weighting curve on every exit, including an early return from a failed ASSERT.
    const auto noMasksAfter = qScopeGuard([] { SetWeightingCurve(0, nullptr, nullptr); });
    AnalyseNothing();
    ParamDescriptor *row =
        FindRow([](const ParamDescriptor &r) { return r.TextNorms && r.MaskSlot >= 0 && r.LowerNormAllowed; });
    ASSERT_NE(row, nullptr);
    const int slot = row->MaskSlot;
    WritableRowSettings(*row).Analyse = 1;
    // Masks and weighting named `name`, at level `y`, in force on the row.
    const auto putInForce = [&](const QString &name, double y) {
        auto mask = std::make_unique<TMASK>();
        GetParamDefaultRange(mask->XMin, mask->XMax, slot);
        FindParamDescriptor(mask->YMin, mask->YMax, mask->CodeSteps, mask->WireBytes, slot);
        mask->Upper = 0;
        mask->Active = 1;
        mask->Points = {{0.3, y}, {300, y}};
        mask->Names = {name + QStringLiteral(".9sf")};
        mask->Paths = mask->Names;
        MaskArray[slot][MaskLowerSide] = std::move(mask);
        WritableRowSettings(*row).ApplyLower = 1;
        StoreMaskName(WritableRowSettings(*row).LowerMaskName, name + QStringLiteral(".9sf;"));
        const float x[] = {0.3f, 3.4f};
        const float a[] = {float(y), float(y) + 1};
        ASSERT_TRUE(SetWeightingCurve(2, x, a));
        WritableFileNameList() = {name + QStringLiteral(".9wf")};
        WritableDeviceSettings().WeightingIndex = 0;
    };
    // What is in force now, by the names and levels of the row's mask and the weighting.
    const auto inForce = [&] {
        const TMASK *mask = MaskArray[slot][MaskLowerSide].get();
        return QStringLiteral("%1 %2 | %3 | %4 %5")
            .arg(mask ? mask->Names.join(u';') : QStringLiteral("none"))
            .arg(mask && !mask->Points.empty() ? qRound(mask->Points[0].y) : 0)
            .arg(MaskNameAt(row->Settings->LowerMaskName))
            .arg(WeightingCurve.Count > 0 ? qRound(WeightingCurve.Attenuations[0]) : 0)
            .arg(FileNameList.value(DeviceSettings->WeightingIndex))
            .toStdString();
    };

    DeviceSettingsInForce() = &settings;
    settings.ConnectionType = peer.ConnectionType = 3;
    putInForce(QStringLiteral("Пир"), -30);
    // The sender's pairing carries "Пир" at -30. The let-go message is built with ConnectState 2.
    const Bytes pairing = Sent({Sync_R, ChangeM9_R, ParamSettings_R, PrgParamSettings});
    settings.ConnectState = 2;
    const Bytes letGo = Sent({PrgBreak, Break_R});

    DeviceSettingsInForce() = &peer;
    peer.PeerConnectState = 0;
    // The unpaired receiver's own masks and weighting, at -10, are the user's.
    putInForce(QStringLiteral("Свой"), -10);
    const std::string users = inForce();
    ASSERT_EQ(users, "Свой.9sf -10 | Свой.9sf; | -10 Свой.9wf");
    // The loop pairs once, then twice. Iterations run back to back, so the second starts from the
    // state the first let go of, and it checks that a repeated pairing does not store the peer's
    // as the user's.
    for (int messages : {1, 2}) {
        SCOPED_TRACE(messages);
        // The receiver's own steps run once its reply has gone out.
        for (int i = 0; i < messages; ++i) {
            ReceiveAtPeer(pairing);
            // Runs the program codes the receiver queued behind its reply, as they would run after
            // transmission.
            RunOwnProgram();
            DropRemoteMessages();
        }
        ASSERT_EQ(ValueOf(peer.PeerConnectState), 1);
        EXPECT_EQ(inForce(), "Пир.9sf -30 | Пир.9sf; | -30 Пир.9wf") << "the peer's in force";
        ReceiveAtPeer(letGo);
        DropRemoteMessages();
        ASSERT_EQ(ValueOf(peer.PeerConnectState), 0);
        EXPECT_EQ(inForce(), users);
        EXPECT_EQ(ValueOf(row->Settings->ApplyLower), 1);
    }
}

// The peer looks the masks up by the names a pairing sends it in windows-1251: a name the message cannot carry as
// given, in a mask in force or in a row's norm, is refused before anything goes out, told once naming its
// characters, and no pairing begins.
TEST_F(RemoteParamTest, APairingWhoseMaskNamesTheMessageCannotCarryIsRefusedBeforeSending) {
    AnalyseNothing();
    ParamDescriptor *row =
        FindRow([](const ParamDescriptor &r) { return r.TextNorms && r.MaskSlot >= 0 && r.LowerNormAllowed; });
    ASSERT_NE(row, nullptr);
    WritableRowSettings(*row).Analyse = 1;
    WritableRowSettings(*row).ApplyLower = 1;
    settings.ConnectionType = 3;
    enum class Place { Mask, Norm };
    // Puts the name either in a lower mask in force or in the row's lower norm. It then clears the
    // message, boxes and ConnectState before trying to connect, so each try is judged on its own.
    const auto pairWith = [&](Place place, const QString &name) {
        ClearMasks();
        StoreMaskName(WritableRowSettings(*row).LowerMaskName, place == Place::Norm ? name : QString());
        if (place == Place::Mask) {
            auto mask = std::make_unique<TMASK>();
            mask->Points = {{0.3, -10}, {300, -10}};
            mask->Names = {name};
            mask->Paths = mask->Names;
            MaskArray[row->MaskSlot][MaskLowerSide] = std::move(mask);
        }
        DropRemoteMessages();
        boxes.clear();
        settings.ConnectState = 0;
        ConnectRemote();
    };
    for (const Place place : {Place::Mask, Place::Norm}) {
        SCOPED_TRACE(place == Place::Mask ? "mask" : "norm");
        // The callback returns whether the case held for each generated text.
        ForEachGeneratedText(27, 20, 10, QStringLiteral(";/"), [&](TextClass, const QString &text) {
            const QString name = text + QStringLiteral(".9sf");
            pairWith(place, name);
            const QList<uint> codes = text.toUcs4();
            if (std::all_of(codes.begin(), codes.end(), [](uint code) { return InCp1251(code); }))
                return boxes.empty() && ValueOf(settings.ConnectState) == 1 && !OnLine().empty();
            // Otherwise exactly one box is shown, ConnectState stays 0, and nothing goes out.
            if (boxes.size() != 1 || ValueOf(settings.ConnectState) != 0 || !OnLine().empty())
                return false;
            const QString &told = boxes[0].text;
            // The box must name every character outside windows-1251 and the whole name.
            for (const char32_t code : text.toUcs4())
                if (!InCp1251(code) && !told.contains(QString::fromUcs4(&code, 1)))
                    return false;
            return told.contains(name);
        });
        // A name longer than the message's 255 bytes would arrive cut.
        pairWith(place, QString(300, u'x') + QStringLiteral(".9sf"));
        // 300 'x' plus ".9sf" is 304 bytes, over the 255 a name may take, so it is refused with
        // one box.
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(ValueOf(settings.ConnectState), 0);
    }
}
