// Two analysers at the two ends of a simulated line, in one process: each has its own settings record,
// simulated instrument and link, and the test points the program-wide record, link and outgoing message at
// the analyser whose event is being handled, as each program would have them. Everything between the two
// programs passes through the real link code, the simulated instruments and the line.
#include "../link/LinkTestPorts.h"
#include "support/QuietSettings.h"

#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "link/Dspio9.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "settings/remote/RemoteMessageCodec.h"
#include "settings/remote/RemoteTransmissionWatch.h"
#include "sim/SimLineJoin.h"
#include "sim/SimRemoteLine.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/RemoteMessage.h"
#include "state/TextMessages.h"
#include "support/PackedValue.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

struct Analyser {
    TDeviceSettings settings = QuietSettings();
    SimRig rig;
    TDspIo9 link{nullptr, &rig.Port};
    TRemoteMessage message; // its outgoing message while another analyser's event is handled
    std::vector<QString> boxes;
    int ends = 0;                                // transmissions whose end the link reported
    std::vector<std::pair<int, int>> endReports; // {receipt, success} of each
    std::vector<QString> status;                 // what the exchange showed in the status bar
    std::vector<bool> transferShown;             // the settings locked (true) and unlocked (false)
};

class RemoteLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitValueQuantizers();
        BuildParamCatalogue();
        saved = DeviceSettingsInForce();
        ConnectionKind = 1;
        RemoteLinkPeers() = {};
        RemoteLinkPeers().ShowStatusText = [this](const QString &text) {
            if (current)
                current->status.push_back(text);
        };
        ShowMessageTransfer = [this](bool sending) {
            if (current)
                current->transferShown.push_back(sending);
        };
        SetMessageBoxHandler([this](const MessageRequest &request) {
            if (current)
                current->boxes.push_back(request.text);
            return int(IdOk);
        });
        for (Analyser *x : {&a, &b}) {
            x->link.HexFileName = firmware.Path();
            ASSERT_EQ(x->link.Connect(0, false), 0);
            x->link.OnMesOutFin = [this, x](TDspIo9 *, std::int16_t receipt, std::int16_t success) {
                ++x->ends;
                x->endReports.emplace_back(receipt, success);
                Use(*x);
                EndRemoteTransmission(success != 0, receipt);
            };
            x->link.OnMesInp = [this, x](TDspIo9 *, std::int16_t, const std::int16_t *data, std::uint32_t words) {
                Use(*x);
                WritableDeviceSettings().Mode &= ~0x200;
                ParseRemoteMessage(reinterpret_cast<const uint8_t *>(data), int32_t(2 * words));
            };
            x->link.OnMesInpErr = [this, x](TDspIo9 *, std::uint32_t, std::uint32_t) {
                Use(*x);
                RemoteMessageFailed();
            };
        }
        line = std::make_unique<SimRemoteLine>(a.rig.Instrument, b.rig.Instrument);
    }
    void TearDown() override {
        line.reset();
        for (Analyser *x : {&a, &b}) {
            Use(*x);
            DropRemoteMessages();
            x->link.Disconnect();
        }
        current = nullptr;
        DspIo = nullptr;
        RemoteMessage = {};
        DeviceSettingsInForce() = saved;
        SetMessageBoxHandler({});
        ShowMessageTransfer = nullptr;
        RemoteLinkPeers() = {};
        ClearTextMessages();
        ResetProtocolSnapshot(LocalProtocolSnapshot, 0);
        ResetProtocolSnapshot(RemoteProtocolSnapshot, 0);
    }

    void Use(Analyser &x) {
        if (current == &x)
            return;
        if (current)
            current->message = RemoteMessage;
        RemoteMessage = x.message;
        x.message = {};
        DeviceSettingsInForce() = &x.settings;
        DspIo = &x.link;
        current = &x;
    }
    // The analyser's outgoing message, wherever it is kept just now.
    int32_t OutgoingSize(const Analyser &x) const { return current == &x ? RemoteMessage.Size : x.message.Size; }
    // A sends the pairing list; true once both sides hold their states.
    bool Pair() {
        Use(a);
        ConnectRemote();
        return WaitUntil([&] { return a.settings.ConnectState == 2 && b.settings.PeerConnectState == 1; });
    }

    FirmwareFolder firmware;
    Analyser a, b;
    Analyser *current = nullptr;
    std::unique_ptr<SimRemoteLine> line;
    TDeviceSettings *saved = nullptr;
};

} // namespace

// Pairing: the passive side takes the active side's snapped values; "уд.SIN" starts the peer's SIN and the
// receipt marks it running; a text in Cyrillic arrives as typed; either side breaks the link.
TEST_F(RemoteLineTest, PairRemoteSinTextAndBreak) {
    a.settings.GenImpedance = 135;
    a.settings.GenRef = -3.7f;
    a.settings.MeterRef = 4.25f;
    a.settings.Lmin = -70;
    a.settings.ControlLevel = -12.25f;
    a.settings.ControlF1 = 120;
    a.settings.ControlFN = 300;
    a.settings.ExchangeMode = 1;
    a.settings.Sin.Level = -7.3f;
    a.settings.Sin.F1 = 2.5f;
    ASSERT_TRUE(Pair());
    // Packed fields are read by value.
    const auto same = [&](auto read) { EXPECT_EQ(read(b.settings), read(a.settings)); };
    same([](const TDeviceSettings &s) { return float(s.GenImpedance); });
    same([](const TDeviceSettings &s) { return float(s.GenRef); });
    same([](const TDeviceSettings &s) { return float(s.MeterRef); });
    same([](const TDeviceSettings &s) { return float(s.Lmin); });
    same([](const TDeviceSettings &s) { return float(s.ControlLevel); });
    same([](const TDeviceSettings &s) { return float(s.ControlF1); });
    same([](const TDeviceSettings &s) { return float(s.ControlFN); });
    EXPECT_EQ(ValueOf(b.settings.ExchangeMode), 1);
    EXPECT_EQ(ValueOf(b.settings.ConnectState), 0);

    Use(a);
    a.settings.RemoteGenState[0] = 1;
    SendRemoteMessage({10});
    // The receipt and the peer's handling of the message come from two instruments, in either order.
    ASSERT_TRUE(WaitUntil([&] { return a.settings.RemoteGenState[0] == 2 && b.settings.Sin.State > 0; }));
    EXPECT_GT(ValueOf(b.settings.Sin.State), 0) << "the peer's SIN started";
    const float level = b.settings.Sin.Level, frequency = b.settings.Sin.F1;
    EXPECT_NEAR(level, -7.3f, 0.003);
    EXPECT_EQ(frequency, 2.5f);
    EXPECT_EQ(ValueOf(b.settings.ConnectionType), 3) << "the peer's generator joined the line";
    EXPECT_EQ(ValueOf(a.settings.RemoteGenState[4]), 0);

    Use(a);
    OutgoingTextMessage = QStringLiteral("Проверка линии, приём!");
    SendRemoteMessage({240});
    ASSERT_TRUE(WaitUntil([&] { return !IncomingTextMessage.isEmpty(); }));
    EXPECT_EQ(IncomingTextMessage, QStringLiteral("Проверка линии, приём!"));

    // The passive side breaks: both sides end up without a link.
    ASSERT_TRUE(WaitUntil([&] { return OutgoingSize(a) == 0 && OutgoingSize(b) == 0; }));
    Use(b);
    BreakRemoteConnection();
    ASSERT_TRUE(WaitUntil([&] { return b.settings.PeerConnectState == 0 && a.settings.ConnectState == 0; }));
    EXPECT_EQ(ValueOf(a.settings.RemoteGenState[4]), 2);

    // The active side breaks.
    ASSERT_TRUE(Pair());
    Use(a);
    BreakRemoteConnection();
    ASSERT_TRUE(WaitUntil([&] { return b.settings.PeerConnectState == 0 && a.settings.ConnectState == 0; }));
}

// A results request: the peer answers after its wait, and the peer's result table fills from its rows.
TEST_F(RemoteLineTest, ResultsRequestFillsThePeersTable) {
    ASSERT_TRUE(Pair());
    std::vector<uint8_t> block(SnapshotHeaderSize, 0);
    block[8] = 1;
    for (int i = 0; i < 3; ++i) {
        ParamResult row{-20.5f + float(i), float(i), 1, {}};
        const auto *bytes = reinterpret_cast<const uint8_t *>(&row);
        block.insert(block.end(), bytes, bytes + sizeof row);
    }
    LocalProtocolSnapshot.HasData = 1;
    LocalProtocolSnapshot.Results = block;
    RemoteParamResultsSin[2].Value = 0;
    Use(a);
    SendRemoteMessage({30});
    ASSERT_TRUE(WaitUntil([&] { return RemoteProtocolSnapshot.HasData == 1; }, 20));
    EXPECT_EQ(RemoteSignalKind, 1);
    EXPECT_EQ(RemoteParamResultsSin[0].Value, -20.5f);
    EXPECT_EQ(RemoteParamResultsSin[2].Value, -18.5f);
    EXPECT_TRUE(a.boxes.empty());
}

// Faults of the line: a lost pairing message fails the pairing; one cut short is refused at the other end
// as well; a corrupted one is parsed without harm; an end that comes after an abort is not taken.
TEST_F(RemoteLineTest, FaultsOfTheLine) {
    line->ScriptFaults({SimLineFault::Drop, SimLineFault::Truncate, SimLineFault::Corrupt, SimLineFault::FinFirst});
    Use(a);
    ConnectRemote();
    ASSERT_TRUE(WaitUntil([&] { return a.settings.ConnectState == -1; }));
    EXPECT_EQ(ValueOf(b.settings.PeerConnectState), 0);
    EXPECT_EQ(line->DeliveredFromA(), 0);

    b.settings.ConnectState = 1;
    Use(a);
    ConnectRemote();
    ASSERT_TRUE(WaitUntil([&] { return a.settings.ConnectState == -1 && b.settings.ConnectState == -1; }))
        << "the input error ends the other side's pending pairing";

    Use(a);
    ConnectRemote();
    ASSERT_TRUE(WaitUntil([&] { return line->DeliveredFromA() == 1 && a.settings.ConnectState == 2; }));

    ASSERT_TRUE(Pair()) << "an end before the delivery";

    ASSERT_TRUE(WaitUntil([&] { return line->DeliveredFromA() == 2 && OutgoingSize(a) == 0; }));
    line->ScriptFaults({SimLineFault::LateFin});
    Use(a);
    a.settings.ConnectState = 1;
    SendRemoteMessage({25});
    ASSERT_GT(RemoteMessage.Size, 0);
    ASSERT_TRUE(WaitUntil([&] { return line->DeliveredFromA() == 3; }));
    Use(a);
    const int ends = a.ends;
    ASSERT_TRUE(a.link.MsgOutBusy());
    a.link.MesOutAbort();
    DropRemoteMessages();
    WaitUntil([] { return false; }, 4.0);
    EXPECT_EQ(a.ends, ends) << "the stale end was not taken";
    EXPECT_EQ(ValueOf(a.settings.ConnectState), 1);
}

namespace {

// Every exchange that waits for its instrument to report the end of the transmission: the meter settings,
// the results request, a text, a scenario row's request, a generator command whose local program runs
// after the end, the pairing and the break.
struct RemoteAction {
    const char *name;
    std::vector<uint8_t> codes; // empty: "Установить соединение"
};
const RemoteAction RemoteActions[] = {
    {"meter settings", {PrgMeterSettings, ChangeM9_R}},
    {"results", {GetResults_R}},
    {"text", {SendTxt_R}},
    {"scenario row", {GetResults_R, ScenarioInfo_R}},
    {"remote sine with the local one", {PrgStartSin, Sin_R}},
    {"pairing", {}},
    {"break", {PrgBreak, Break_R}},
};

// Virtual time that only the test's thread moves: the link's threads sleep and leave it alone, so the
// instrument and both ends of the link see time pass only as the test advances it or as the program's own
// waits pass it. Those pass it ten times faster than real time, which still leaves what they wait for (an
// acknowledgement) the time to come.
class HeldClock final : public VirtualClock {
public:
    explicit HeldClock(uint32_t start) : VirtualClock(start, 0, Later::InForce) { PutInForce(); }
    void Sleep(uint32_t ms) override {
        if (!InMainThread()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return;
        }
        Advance(ms);
        std::this_thread::sleep_for(std::chrono::microseconds(100 * ms));
    }
};

} // namespace

class RemoteLineEndsTest : public RemoteLineTest {
protected:
    void SetUp() override {
        RemoteLineTest::SetUp();
        clock = std::make_unique<HeldClock>(GetTickCount());
    }

    // A sends the action's message (the pairing and the break from a paired state); its identifier, the
    // receipt the instrument reports.
    int Send(const RemoteAction &action) {
        Use(a);
        statusBefore = a.status.size();
        a.settings.ConnectState = 2;
        a.settings.Sin.State = 0;
        OutgoingTextMessage = QStringLiteral("до связи");
        if (action.codes.empty())
            ConnectRemote();
        else
            SendRemoteMessage(action.codes);
        EXPECT_GT(RemoteMessage.Size, 0) << "the message is on the line";
        EXPECT_TRUE(a.link.MsgOutBusy()) << "the instrument has it";
        return RemoteMessage.Size > 0 ? RemoteMessage.Message[0] : -1;
    }
    // The transmission ended as a failed one: told, the message gone from the line and from the instrument,
    // the watch over it ended, and what comes after the end done (the program run, a pairing failed).
    void ExpectFailedEnd(const RemoteAction &action) {
        const std::vector<QString> shown(a.status.begin() + std::ptrdiff_t(std::min(statusBefore, a.status.size())),
                                         a.status.end());
        EXPECT_NE(std::find(shown.begin(), shown.end(), LoadStr(159)), shown.end()) << "told";
        EXPECT_EQ(OutgoingSize(a), 0);
        EXPECT_FALSE(a.link.MsgOutBusy());
        EXPECT_FALSE(RemoteTransmissionWatched());
        if (action.codes.empty()) {
            EXPECT_EQ(ValueOf(a.settings.ConnectState), -1) << "the pairing failed";
        } else if (action.codes.front() == PrgStartSin) {
            EXPECT_GT(ValueOf(a.settings.Sin.State), 0) << "the local program ran after the end";
        } else if (action.codes.front() == PrgBreak) {
            EXPECT_EQ(ValueOf(a.settings.ConnectState), 0) << "the break ran after the end";
        }
    }

    std::size_t statusBefore = 0;
    // The program's time, kept until both links are closed.
    std::unique_ptr<HeldClock> clock;
};

// The line between two programs' instruments goes while it carries a text: the transmission under way, and each
// one while the line is gone, ends at once as a failed one, with the message's own identifier, and the exchange
// tells it. The line comes back: both instruments join it again and a pairing goes through.
TEST_F(RemoteLineEndsTest, ALineThatEndsFailsEveryTransmission) {
    line.reset();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string socket = folder.filePath(QStringLiteral("line")).toStdString();
    // A late end comes a hundred delays after its message: far beyond the moment the line goes.
    auto overSockets = std::make_unique<SimRemoteLine>(socket, std::chrono::milliseconds(200));
    ASSERT_TRUE(overSockets->Listening());
    SimLineJoin joinA(a.rig.Instrument, socket);
    ASSERT_TRUE(WaitUntil([&] { return overSockets->JoinedEnds() == 1; }));
    SimLineJoin joinB(b.rig.Instrument, socket);
    ASSERT_TRUE(WaitUntil([&] { return overSockets->JoinedEnds() == 2; }));
    ASSERT_TRUE(Pair());

    // The end of the text comes long after its delivery; the line goes in between.
    overSockets->ScriptFaults({SimLineFault::LateFin});
    const int delivered = overSockets->DeliveredFromA();
    const int text = Send({"text", {SendTxt_R}});
    ASSERT_TRUE(WaitUntil([&] { return overSockets->DeliveredFromA() == delivered + 1; }));
    overSockets.reset();
    ASSERT_TRUE(WaitUntil([&] { return a.ends == 2; })) << "the end of the text under way";
    EXPECT_EQ(a.endReports.back(), std::make_pair(text, 0));
    ExpectFailedEnd({"text", {SendTxt_R}});

    for (const RemoteAction &action : RemoteActions) {
        SCOPED_TRACE(action.name);
        const int ends = a.ends;
        const int id = Send(action);
        ASSERT_TRUE(WaitUntil([&] { return a.ends == ends + 1 && OutgoingSize(a) == 0; }));
        EXPECT_EQ(a.endReports.back(), std::make_pair(id, 0));
        ExpectFailedEnd(action);
    }

    overSockets = std::make_unique<SimRemoteLine>(socket, std::chrono::milliseconds(200));
    ASSERT_TRUE(overSockets->Listening());
    ASSERT_TRUE(WaitUntil([&] { return overSockets->JoinedEnds() == 2; }));
    const int ends = a.ends;
    Use(a);
    ConnectRemote();
    ASSERT_TRUE(WaitUntil([&] { return a.ends == ends + 1; }));
    EXPECT_EQ(a.endReports.back().second, 1);
    EXPECT_EQ(ValueOf(a.settings.ConnectState), 2);
    EXPECT_EQ(ValueOf(b.settings.PeerConnectState), 1);
}

// An instrument that never reports the end of a transmission: the exchange waits for it up to its limit on
// the program's clock, then takes the message back from the instrument, unlocks the settings and tells the
// failure; the program that waited for the end runs. An end that comes late is not taken.
TEST_F(RemoteLineEndsTest, ATransmissionWithoutItsEndEndsAtTheLimit) {
    line.reset();
    a.rig.Instrument->WithApplication([](SimDspApplication &app) {
        SimMessageReplies replies;
        replies.answer = false;
        app.SetMessageReplies(replies);
    });
    int powerReports = 0;
    a.link.OnPowerSts = [&](TDspIo9 *, std::int32_t, std::int32_t, std::uint32_t) { ++powerReports; };
    // The instrument lives on in virtual time, reporting its power every second: a report after each step
    // of 10 s keeps the link (which takes 30 s without a packet for a lost instrument) alive.
    const auto pass = [&](uint32_t ms) {
        for (uint32_t passed = 0; passed < ms; passed += 10000) {
            const int before = powerReports;
            clock->Advance(std::min<uint32_t>(10000, ms - passed));
            ASSERT_TRUE(WaitUntil([&] { return powerReports > before; }));
        }
    };

    bool first = true;
    for (const RemoteAction &action : RemoteActions) {
        SCOPED_TRACE(action.name);
        a.transferShown.clear();
        const int ends = a.ends;
        Send(action);
        ASSERT_NO_FATAL_FAILURE(pass(RemoteTransmissionLimitMs - 1000));
        if (first) {
            // The watch looks a few times a second: short of the limit it leaves the message alone.
            WaitUntil([] { return false; }, 1.0);
            EXPECT_GT(OutgoingSize(a), 0);
            EXPECT_TRUE(a.link.MsgOutBusy());
            first = false;
        }
        ASSERT_NO_FATAL_FAILURE(pass(1000));
        ASSERT_TRUE(WaitUntil([&] { return OutgoingSize(a) == 0; }));
        EXPECT_EQ(a.ends, ends) << "the instrument reported nothing";
        EXPECT_EQ(a.transferShown, (std::vector<bool>{true, false})) << "the settings unlocked";
        ExpectFailedEnd(action);
    }
}
