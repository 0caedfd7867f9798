#include "SimHostRig.h"

#include "sim/SimDspApplication.h"
#include "sim/SimLinkPeer.h"
#include "sim/SimPacketBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

// The selective program measures while its output has room and starts the point under way over when it
// has none. A sample block waiting for the link with its header and sample packets is one frame of that
// output, however many packets carry it. Here the program's end of the link stops reading for a while, so
// that what waits stays put, on a virtual clock.

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t SampleRate = 2560000; // Hz: the rate of a maximum frequency of 1024 kHz
constexpr std::uint32_t SamplesPerMs = SampleRate / 1000;
// One band of 62.5 Hz, 16 ms: a block of the largest size with its wait for the 1024-sample grid completes
// within one window, so that it is queued before the window under way ends.
constexpr std::uint32_t WindowSamples = 40960;
constexpr std::uint32_t BandWord = 104858;                                          // 2^32 / 40960, rounded
constexpr std::uint32_t PlanWords[] = {167772160, 335544320, 503316480, 671088640}; // 100 to 400 kHz
constexpr int LinkRing = 7;      // packets the link carries before an acknowledgement
constexpr int ItemsPerPoint = 3; // AFC: the point and its neighbour bands
constexpr std::uint32_t SelectiveFrameKind = 135;

std::uint32_t Le(const Bytes &bytes, std::size_t at, int size) {
    EXPECT_LE(at + std::size_t(size), bytes.size());
    return at + std::size_t(size) <= bytes.size() ? SimReadLe(bytes.data() + at, size) : 0;
}

// The DSP program with its end of the link and the program's end, back to back. While the program reads,
// each millisecond exchanges frames until both ends are quiet; while it does not, nothing crosses and the
// DSP runs on: its link takes seven packets, the rest wait in its output.
class ReaderRig {
public:
    ReaderRig() : app(Config(), [this] { return now; }) { app.Start(true); }

    void Exchange() {
        SimHostRig::Exchange(
            host, false,
            [this](const Bytes &out) {
                device.Receive(out.data(), out.size());
                app.Service(device);
                Bytes in;
                while (device.Transmit(in)) {
                }
                return in;
            },
            received);
    }
    void Advance(std::uint32_t ms) {
        for (std::uint32_t done = 0; done < ms; ++done) {
            ++now;
            if (reading)
                Exchange();
            else
                app.Service(device);
        }
    }
    void Send(int type, const Bytes &payload) {
        ASSERT_TRUE(reading);
        ASSERT_TRUE(host.Queue(type, payload));
        Exchange();
    }
    std::size_t Windows() const { return app.Selective().Windows().size(); }
    const SimSstWindow &Window(std::size_t i) const { return app.Selective().Windows().at(i); }

    std::uint32_t now = 0; // first: the ends read the clock as they are built
    SimDspApplication app;
    SimLinkPeer device{[this] { return now; }};
    SimLinkPeer host{[this] { return now; }};
    bool reading = true;
    std::vector<SimPacket> received;

private:
    static SimDspConfig Config() {
        SimDspConfig config;
        config.sampleRate = SampleRate;
        return config;
    }
};

// A continuous AFC run over four points, one band per window.
void StartRun(ReaderRig &rig) {
    Bytes setup;
    SimAppendLe(setup, BandWord, 4);
    SimAppendLe(setup, WindowSamples, 4);
    for (std::uint32_t word : {2u, 0u, 0u, 0u, 1u, 1000u, 0u, 0u}) // p3 continuous, p4 AFC, p7 1 ms, p8
        SimAppendLe(setup, word, 2);
    SimAppendLe(setup, std::size(PlanWords), 2);
    SimAppendLe(setup, 0, 2); // no shift
    SimAppendLe(setup, 0, 4);
    Bytes entries;
    for (std::uint32_t word : PlanWords)
        SimAppendLe(entries, word, 4);
    rig.Send(18, setup);
    rig.Send(19, entries);
}

Bytes BlockSizePacket(int samples) {
    Bytes payload;
    SimAppendLe(payload, std::uint32_t(samples), 2);
    payload.resize(8, 0); // no SYNC, no edge, no delay
    return payload;
}

// What the program's end received, in order: a frame of samples (its Nadc and the samples that came with
// it), the points' items of a selective frame (their frequency words; a pass's end item left out), and the
// other packets.
struct Arrival {
    enum Kind { Block, Items, Other } kind;
    int nadc = 0, samples = 0;
    std::vector<std::uint32_t> words;
};
std::vector<Arrival> Arrivals(const std::vector<SimPacket> &packets) {
    std::vector<Arrival> arrivals;
    for (const SimPacket &packet : packets) {
        if (packet.type == 4 && Le(packet.payload, 6, 2) == SelectiveFrameKind) {
            Arrival items{Arrival::Items, 0, 0, {}};
            for (std::size_t record = 12; record + 24 <= packet.payload.size(); record += 24)
                if (Le(packet.payload, record + 22, 2) == 0)
                    items.words.push_back(Le(packet.payload, record, 4));
            arrivals.push_back(items);
        } else if (packet.type == 4) {
            arrivals.push_back(Arrival{Arrival::Block, int(Le(packet.payload, 4, 2)), 0, {}});
        } else if (packet.type == 5 && !arrivals.empty() && arrivals.back().kind == Arrival::Block) {
            arrivals.back().samples += int(packet.payload.size() / 2);
        } else {
            arrivals.push_back(Arrival{Arrival::Other, 0, 0, {}});
        }
    }
    return arrivals;
}

struct Row {
    const char *name;
    int blockSize;      // the block size set as the program stops reading; 0 none
    bool linkTaken;     // a message from the far analyser took the link first, so that the block waits whole
    int measuredUnread; // points measured while the program does not read
};

// Stops reading right after a point was measured, with what the row names waiting in the output by the
// time the next window is complete, and reads again well after the program must have held. The points
// measured meanwhile follow one another sample for sample; the first point after the hold starts no
// earlier than the reading, and the next ones follow it while blocks flow; every item measured reaches the
// program, and the block that waited arrives whole, before the next point's items.
void CheckRow(const Row &row) {
    ReaderRig rig;
    rig.Advance(20);
    ASSERT_NO_FATAL_FAILURE(StartRun(rig));
    const std::uint32_t deadline = rig.now + 1000;
    while (rig.Windows() < 2 && rig.now < deadline)
        rig.Advance(1);
    ASSERT_EQ(rig.Windows(), 2u);
    const std::size_t before = rig.Windows();
    const std::uint64_t end = rig.Window(before - 1).first + WindowSamples;
    const std::size_t arrivedBefore = Arrivals(rig.received).size();
    if (row.blockSize > 0)
        ASSERT_NO_FATAL_FAILURE(rig.Send(5, BlockSizePacket(row.blockSize)));
    rig.reading = false;
    if (row.linkTaken)
        rig.app.DeliverMessage(7, Bytes(LinkRing * 256 - 20, 0x5A)); // exactly seven packets
    rig.Advance(20 * WindowSamples / SamplesPerMs);

    const std::size_t measured = rig.Windows() - before;
    EXPECT_EQ(measured, std::size_t(row.measuredUnread));
    for (std::size_t i = 0; i < measured; ++i)
        EXPECT_EQ(rig.Window(before + i).first, end + i * WindowSamples) << "point " << i << " started over";

    rig.reading = true;
    const std::uint64_t resumed = std::uint64_t(rig.now + 1) * SamplesPerMs;
    rig.Advance(4 * WindowSamples / SamplesPerMs);
    const std::size_t after = before + measured;
    ASSERT_GE(rig.Windows(), after + 3) << "measuring goes on once the output is read";
    EXPECT_GE(rig.Window(after).first, resumed) << "nothing is measured from samples it had no room for";
    for (std::size_t i = after + 1; i < rig.Windows(); ++i)
        EXPECT_EQ(rig.Window(i).first, rig.Window(i - 1).first + WindowSamples) << "point " << i << " started over";

    // Every item of every point measured reached the program, in plan order.
    const std::vector<Arrival> arrivals = Arrivals(rig.received);
    std::vector<std::uint32_t> words;
    int blocks = 0;
    for (const Arrival &a : arrivals) {
        words.insert(words.end(), a.words.begin(), a.words.end());
        blocks += a.kind == Arrival::Block;
    }
    ASSERT_GE(words.size(), ItemsPerPoint * rig.Windows());
    for (std::size_t p = 0; p < rig.Windows(); ++p)
        EXPECT_EQ(words[ItemsPerPoint * p], PlanWords[p % std::size(PlanWords)]) << "point " << p;
    if (row.blockSize == 0)
        return;
    EXPECT_GT(blocks, 2) << "blocks flow while the program reads";
    std::size_t at = arrivedBefore;
    int others = 0;
    while (at < arrivals.size() && arrivals[at].kind == Arrival::Other) {
        ++others;
        ++at;
    }
    ASSERT_LT(at, arrivals.size());
    EXPECT_EQ(arrivals[at].kind, Arrival::Block);
    EXPECT_EQ(arrivals[at].nadc, row.blockSize);
    EXPECT_EQ(arrivals[at].samples, row.blockSize) << "every sample of the block arrived";
    EXPECT_EQ(others, row.linkTaken ? LinkRing : 0);
}

} // namespace

// The output holds eight frames and measures the ninth; the link carries seven packets before it. The
// instrument takes blocks of 1024 to 32768 samples.
TEST(SimSelectiveOutput, AWaitingSampleBlockIsOneFrameOfTheEightTheProgramMeasuresBeside) {
    const Row rows[] = {
        {"points alone", 0, false, LinkRing + 9},
        {"points alone behind a full link", 0, true, 9},
        {"the smallest block whole", 1024, true, 8},
        {"a block of 2048 whole", 2048, true, 8},
        {"the largest block whole", 32768, true, 8},
        {"the smallest block, its header on the link", 1024, false, 9},
        {"a block of 2048, its header on the link", 2048, false, 9},
        {"the largest block, its header on the link", 32768, false, 9},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CheckRow(row);
    }
}

// The link loses the end item of every other pass, from the first: the frame that carried it arrives cut short
// (its record count names one record more than it holds), which is all the program hears of that pass's end;
// the other passes end as ever, and the run goes on measuring every point.
TEST(SimSelectiveOutput, AnEndItemTheLinkLosesLeavesItsFrameCutShort) {
    ReaderRig rig;
    SimSstFaults faults;
    faults.endLost = {true, -1, 2};
    rig.app.SetSelectiveFaults(faults);
    rig.Advance(20);
    ASSERT_NO_FATAL_FAILURE(StartRun(rig));
    constexpr std::size_t Passes = 4;
    const std::uint32_t deadline = rig.now + 5000;
    while (rig.Windows() < Passes * std::size(PlanWords) + 1 && rig.now < deadline)
        rig.Advance(1);
    rig.Advance(2 * WindowSamples / SamplesPerMs);
    std::vector<std::size_t> endsAfter; // per end item carried, the points measured before it
    std::vector<std::size_t> cutAfter;  // per frame cut short, the same
    std::size_t points = 0;
    for (const SimPacket &packet : rig.received) {
        if (packet.type != 4 || Le(packet.payload, 6, 2) != SelectiveFrameKind)
            continue;
        const std::size_t held = (packet.payload.size() - 12) / 24;
        for (std::size_t r = 0; r < held; ++r) {
            const std::size_t record = 12 + r * 24;
            if (Le(packet.payload, record + 22, 2) == 2)
                endsAfter.push_back(points);
            else if (Le(packet.payload, record + 4, 4) != 0)
                ++points; // a point's last item carries its time stamp
        }
        if (Le(packet.payload, 8, 2) > held)
            cutAfter.push_back(points);
    }
    ASSERT_GE(points, Passes * std::size(PlanWords));
    const std::size_t n = std::size(PlanWords);
    EXPECT_EQ(cutAfter, (std::vector<std::size_t>{n, 3 * n})) << "the lost end items of passes 0 and 2";
    EXPECT_EQ(endsAfter, (std::vector<std::size_t>{2 * n, 4 * n})) << "the end items of passes 1 and 3";
}
