/*
 * Tests a simulated USB port that sits in front of a simulated instrument running on a virtual
 * clock. Rig opens two channels: `a` is switched to MPSSE and carries GPIO bytes and the start
 * pulse, and `b` carries the handshake lines, the boot download and the framed packet link. The
 * tests follow the order the real sequence needs: open both channels, set DTR and RTS, pulse,
 * download, then exchange frames. Each SimConfig field the tests set (battery bits, line rises,
 * boot reply, read chunk, failing calls) changes one step of that sequence.
 */
#include "sim/UsbPortSim.h"
#include "SimHostRig.h"
#include "sim/SimFrameCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds the instrument and the port over it; the port shares the instrument, so tests can check
// the instrument's state directly after driving the port.
struct Rig {
    explicit Rig(SimConfig config = SimConfig())
        : instrument(std::make_shared<SimInstrument>(std::move(config), [this] { return now; })), port(instrument) {}

    void OpenBoth() {
        // The two locations are the instrument's channel pair; `a` and `b` keep their handles for
        // the rest of the test.
        ASSERT_EQ(port.OpenByLocation(0x3011, a), UsbOk);
        ASSERT_EQ(port.OpenByLocation(0x3012, b), UsbOk);
        // Only `a` goes to MPSSE, so the MPSSE bytes written to it are parsed as commands while
        // `b` stays a byte stream.
        ASSERT_EQ(port.SetBitMode(a, 0, UsbBitModeMpsse), UsbOk);
    }
    void Write(UsbHandle h, const Bytes &bytes) {
        std::uint32_t written = 0;
        ASSERT_EQ(port.Write(h, bytes.data(), std::uint32_t(bytes.size()), written), UsbOk);
        ASSERT_EQ(written, bytes.size());
    }
    // Asks how much is queued and reads exactly that much; trimming to `read` keeps a short read
    // from leaving stale zero bytes.
    Bytes ReadAll(UsbHandle h) {
        std::uint32_t waiting = 0;
        EXPECT_EQ(port.GetQueueStatus(h, waiting), UsbOk);
        Bytes bytes(waiting);
        std::uint32_t read = 0;
        EXPECT_EQ(port.Read(h, bytes.data(), waiting, read), UsbOk);
        bytes.resize(read);
        return bytes;
    }
    // 0x83 reads the high GPIO byte and 0x87 flushes the reply at once, so exactly one byte should
    // be waiting; bit 0x08 of it is the battery bit the tests check.
    std::uint8_t HighGpio() {
        Write(a, {0x83, 0x87});
        const Bytes reply = ReadAll(a);
        EXPECT_EQ(reply.size(), 1u);
        return reply.empty() ? 0 : reply[0];
    }
    // Masks to CTS and DSR so the comparisons see only the two lines the DSP drives.
    std::uint32_t Modem() {
        std::uint32_t status = 0;
        EXPECT_EQ(port.GetModemStatus(b, status), UsbOk);
        return status & (UsbModemCts | UsbModemDsr);
    }
    // DTR and RTS must be up first: without them the pulse leaves both lines low. The pulse sets
    // low-byte bit 0x80 (value 0x83, direction 0xFB), clears the high byte, then drops bit 0x80
    // again.
    void RaiseLinesAndPulse() {
        ASSERT_EQ(port.SetDtr(b), UsbOk);
        ASSERT_EQ(port.SetRts(b), UsbOk);
        Write(a, {0x80, 0x83, 0xFB, 0x82, 0x00, 0x07});
        Write(a, {0x80, 0x03, 0xFB});
    }
    void Download() {
        Bytes wire = {0x10, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};          // preamble, bits reversed
        wire.insert(wire.end(), {0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x48, 0x2C}); // one word: 0x12 0x34
        wire.insert(wire.end(), {0x00, 0x00});
        Write(b, wire);
    }

    // Declared before the instrument, so the clock its lambda reads is set up before the
    // instrument is built.
    std::uint32_t now = 0;
    std::shared_ptr<SimInstrument> instrument;
    UsbPortSim port;
    UsbHandle a = 0, b = 0;
};

} // namespace

TEST(UsbPortSim, DeviceListHoldsDecoysAndOnlyTheInstrumentOpens) {
    Rig rig;
    std::uint32_t count = 0;
    ASSERT_EQ(rig.port.CreateDeviceList(count), UsbOk);
    ASSERT_EQ(count, 6u);
    std::vector<UsbDeviceNode> nodes;
    ASSERT_EQ(rig.port.GetDeviceList(nodes), UsbOk);
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[2].description, "Trova R-9_307 0001 A");
    EXPECT_EQ(nodes[2].flags & UsbNodeOpened, UsbNodeOpened);
    EXPECT_EQ(nodes[4].description, "Trova R-9_307 0002 A");
    EXPECT_EQ(nodes[4].flags & UsbNodeOpened, 0u);

    // Each open is tried in order, so the second 0x3011 fails only because the first succeeded.
    const std::pair<std::uint32_t, int> opens[] = {
        {0x1011, UsbDeviceNotOpened},                                                // another converter
        {0x2011, UsbDeviceNotOpened},                                                // busy
        {0x7777, UsbDeviceNotFound},  {0x3011, UsbOk}, {0x3011, UsbDeviceNotOpened}, // already open
    };
    for (const auto &[location, status] : opens) {
        UsbHandle handle = 0;
        EXPECT_EQ(rig.port.OpenByLocation(location, handle), status) << std::hex << location;
        // A handle is non-zero exactly when the open succeeds.
        EXPECT_EQ(handle != 0, status == UsbOk);
        if (status == UsbOk)
            rig.a = handle;
    }
    // The list is rebuilt so that node 4 shows this port's own open.
    ASSERT_EQ(rig.port.CreateDeviceList(count), UsbOk);
    ASSERT_EQ(rig.port.GetDeviceList(nodes), UsbOk);
    EXPECT_EQ(nodes[4].flags & UsbNodeOpened, UsbNodeOpened) << "our own open channel shows as opened";

    // After Close, the old handle fails both in status calls and in a second Close.
    EXPECT_EQ(rig.port.Close(rig.a), UsbOk);
    std::uint32_t status = 0;
    EXPECT_EQ(rig.port.GetModemStatus(rig.a, status), UsbInvalidHandle);
    EXPECT_EQ(rig.port.Close(rig.a), UsbInvalidHandle);
    UsbHandle again = 0;
    EXPECT_EQ(rig.port.OpenByLocation(0x3011, again), UsbOk) << "a closed channel opens again";
}

TEST(UsbPortSim, BatteryBitAndHandshakeLinesFollowTheStartPulse) {
    struct Case {
        bool before, after, dsr, cts;
    };
    // All lines high, then each field false in turn, so each failure shows on its own.
    const Case cases[] = {{true, true, true, true},
                          {false, true, true, true},
                          {true, false, true, true},
                          {true, true, false, true},
                          {true, true, true, false}};
    for (const Case &c : cases) {
        SimConfig config;
        config.batteryBeforePulse = c.before;
        config.batteryAfterPulse = c.after;
        config.dsrRises = c.dsr;
        config.ctsRises = c.cts;
        Rig rig(config);
        rig.OpenBoth();
        EXPECT_EQ((rig.HighGpio() & 0x08) != 0, c.before);
        ASSERT_EQ(rig.port.SetDtr(rig.b), UsbOk);
        ASSERT_EQ(rig.port.SetRts(rig.b), UsbOk);
        // DTR and RTS alone raise nothing while the DSP has not been started.
        EXPECT_EQ(rig.Modem(), 0u) << "the DSP is not running before the start pulse";
        rig.RaiseLinesAndPulse();
        EXPECT_EQ((rig.HighGpio() & 0x08) != 0, c.after);
        EXPECT_EQ(rig.instrument->DspState(), SimInstrument::Dsp::Boot);
        EXPECT_EQ(rig.Modem(), (c.dsr ? UsbModemDsr : 0) | (c.cts ? UsbModemCts : 0));
    }
}

TEST(UsbPortSim, LinesWithoutDtrRtsStayLowAndLoweringRtsStopsTheDsp) {
    Rig rig;
    rig.OpenBoth();
    // The same pulse with DTR and RTS still low leaves both lines low.
    rig.Write(rig.a, {0x80, 0x83, 0xFB, 0x80, 0x03, 0xFB});
    EXPECT_EQ(rig.Modem(), 0u);
    ASSERT_EQ(rig.port.SetDtr(rig.b), UsbOk);
    EXPECT_EQ(rig.Modem(), UsbModemDsr);
    ASSERT_EQ(rig.port.SetRts(rig.b), UsbOk);
    EXPECT_EQ(rig.Modem(), UsbModemDsr | UsbModemCts);
    // Dropping CTS leaves DSR up; clearing RTS then stops the DSP and both lines fall.
    rig.instrument->DropCts();
    EXPECT_EQ(rig.Modem(), UsbModemDsr);
    ASSERT_EQ(rig.port.ClrRts(rig.b), UsbOk);
    EXPECT_EQ(rig.instrument->DspState(), SimInstrument::Dsp::Off);
    EXPECT_EQ(rig.Modem(), 0u);
}

TEST(UsbPortSim, DownloadStartsTheLinkAndFramesTravelBothWays) {
    Rig rig;
    rig.OpenBoth();
    rig.RaiseLinesAndPulse();
    rig.Download();
    // With the default boot reply, the loader answers '3' 0x89 and the DSP runs with the one
    // two-byte record of the download.
    EXPECT_EQ(rig.ReadAll(rig.b), (Bytes{'3', 0x89}));
    ASSERT_EQ(rig.instrument->DspState(), SimInstrument::Dsp::Running);
    const std::vector<SimLoadedRecord> records = rig.instrument->LoadedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].data, (Bytes{0x12, 0x34}));

    rig.Write(rig.b, {0x16, 0x47, 0x87, 0x95, 0x80, 0xD7, 0xA0, 0xD7}); // type 21, sequence 0
    const auto packet = rig.instrument->TakePacket();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->type, 21);
    EXPECT_TRUE(packet->payload.empty());

    ASSERT_TRUE(rig.instrument->SendPacket(7, {1, 0x16, 3}));
    SimFrameDecoder decoder;
    std::vector<SimFrame> frames;
    for (std::uint8_t byte : rig.ReadAll(rig.b))
        if (decoder.Feed(byte) == SimFrameDecoder::Result::Frame)
            frames.push_back(decoder.Frame());
    // The check uses the last frame because other frames may come before it; the data frame
    // carries the payload and acknowledges sequence 0.
    ASSERT_FALSE(frames.empty());
    const SimFrame &last = frames.back();
    EXPECT_FALSE(last.control);
    EXPECT_EQ(last.type, 7);
    EXPECT_EQ(last.payload, (Bytes{1, 0x16, 3}));
    EXPECT_EQ(last.rxLast, 0) << "the frame acknowledges the program's first packet";
    EXPECT_EQ(last.consumed, 0);
}

TEST(UsbPortSim, FailedBootRepliesLeaveTheDspInItsLoader) {
    SimConfig config;
    // Set to '3' 0x88, the boot reply no longer starts the DSP, so it stays in Boot and SendPacket
    // refuses.
    config.bootReply = {'3', 0x88};
    Rig rig(config);
    rig.OpenBoth();
    rig.RaiseLinesAndPulse();
    rig.Download();
    EXPECT_EQ(rig.ReadAll(rig.b), (Bytes{'3', 0x88}));
    EXPECT_EQ(rig.instrument->DspState(), SimInstrument::Dsp::Boot);
    EXPECT_FALSE(rig.instrument->SendPacket(7, {}));
}

TEST(UsbPortSim, ChunkedReadsAndConfiguredFailures) {
    SimConfig config;
    config.readChunk = 5;
    config.failing = {SimCall::SetBaudRate, SimCall::ReadA};
    Rig rig(config);
    rig.OpenBoth();
    rig.RaiseLinesAndPulse();
    rig.Download();
    rig.Write(rig.b, {0x16, 0x47, 0x87, 0x95, 0x80, 0xD7, 0xA0, 0xD7});
    ASSERT_TRUE(rig.instrument->SendPacket(7, Bytes(40, 0x55)));
    std::uint32_t waiting = 0;
    ASSERT_EQ(rig.port.GetQueueStatus(rig.b, waiting), UsbOk);
    // A 40-byte payload is queued, but readChunk 5 caps both the reported queue and a 64-byte read
    // at 5 bytes.
    EXPECT_EQ(waiting, 5u);
    std::uint8_t buffer[64];
    std::uint32_t read = 0;
    ASSERT_EQ(rig.port.Read(rig.b, buffer, sizeof buffer, read), UsbOk);
    EXPECT_EQ(read, 5u);

    // Only the calls listed in `failing` return UsbIoError; a failing read reports 0 bytes, and
    // SetLatencyTimer still reaches the instrument.
    EXPECT_EQ(rig.port.SetBaudRate(rig.b, 921600), UsbIoError);
    EXPECT_EQ(rig.port.Read(rig.a, buffer, 1, read), UsbIoError);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(rig.port.SetLatencyTimer(rig.b, 2), UsbOk);
    EXPECT_EQ(rig.instrument->ChannelSettings(1).latencyMs, 2);
}

TEST(UsbPortSim, MpsseCommandsSplitAcrossWritesAndUnknownOnes) {
    Rig rig;
    rig.OpenBoth();
    // A command split across writes waits for its last byte: 0x82 0x05 gives no reply until 0x07
    // completes it, and the later 0x83 returns 0x05 with the battery bit 0x08.
    rig.Write(rig.a, {0x82, 0x05});
    EXPECT_TRUE(rig.ReadAll(rig.a).empty());
    rig.Write(rig.a, {0x07, 0x83});
    EXPECT_EQ(rig.ReadAll(rig.a), (Bytes{0x05 | 0x08}));
    // 0xAB is not a known opcode and is answered 0xFA 0xAB; 0x20 with length 0x0001 reads two
    // bytes, and 0x22 with 0x07 reads eight bits, which is one byte, all 0xFF.
    rig.Write(rig.a, {0xAB, 0x20, 0x01, 0x00, 0x22, 0x07});
    EXPECT_EQ(rig.ReadAll(rig.a), (Bytes{0xFA, 0xAB, 0xFF, 0xFF, 0xFF}));
    const Bytes written = rig.instrument->ChannelAWritten();
    // Every byte written to `a` is recorded, unknown commands included: 2 + 2 + 6 = 10.
    EXPECT_EQ(written.size(), 10u);
}

// A program run as a process of its own asks its simulated instrument for a fault through the file that
// R9_SIM_FAULT names: once the file is there, the DSP program reports itself hung, once.
TEST(UsbPortSim, TheFaultFileOfTheEnvironmentMakesTheDspReportItselfHung) {
    // Adding the process id keeps parallel runs apart, and removing the file first makes sure no
    // fault is pending at the start.
    const std::string file = testing::TempDir() + "r9_sim_fault_" + std::to_string(getpid());
    std::filesystem::remove(file);
    ASSERT_EQ(setenv(SimFaultVariable, file.c_str(), 1), 0);
    SimHostRig rig;
    // The variable is unset before Connect, so only the rig's construction sees it.
    unsetenv(SimFaultVariable);
    rig.Connect();
    rig.Advance(1500, 10);
    EXPECT_TRUE(rig.Take(511).empty());
    EXPECT_FALSE(rig.Take(7).empty()) << "the DSP program works: its power packets come";
    // Creating the file is what asks for the fault; over the same span that passed quietly before,
    // exactly one packet of type 511 now comes.
    std::ofstream(file).put('\n');
    rig.Advance(1500, 10);
    const std::vector<SimPacket> faults = rig.Take(511);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].payload, (Bytes{0x02, 0x00, 0x00, 0x00}));
    std::filesystem::remove(file);
}
