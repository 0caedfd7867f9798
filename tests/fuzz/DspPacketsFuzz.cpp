// Any bytes as the packets the instrument's DSP sends, each as its type (a byte; 127, the break's, is left out),
// its length (a byte) and as many payload bytes as the length says and the input holds. The simulated
// instrument sends them through the real USB link; the packet layer sorts them into its areas (the
// identification image, frame entries with their samples, incoming messages, debug words and the rest)
// and the main thread takes every item as it is handed over. Nothing may crash or read past an area, and
// every item handed over holds no more than its area: at most 32768 samples, 16000 message words, the
// 1024-word identification image.
#include "FuzzApplication.h"

#include "link/DspTestRig.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Reads every word of an item, so that the address sanitizer sees a read past its area.
std::int64_t Sum(const std::int16_t *data, std::uint32_t count) {
    std::int64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        sum += data[i];
    return sum;
}

// The firmware file every link loads, written once.
const FirmwareFolder &Firmware() {
    static const FirmwareFolder folder;
    return folder;
}

// The scripted instrument with the link open and every event of the packet layer checked.
struct DspRig {
    DspRig() {
        if (link.OpenStepped(Firmware().Path()) != 0)
            std::abort();
        link.OnAdcArray = [this](TDspIo9 *, const std::int16_t *data, std::uint32_t n, std::uint32_t) {
            Check(n >= 1 && n <= TDspIo9::FrameSamplesMax);
            sink = sink + Sum(data, n);
        };
        link.OnMesInp = [this](TDspIo9 *, std::int16_t, const std::int16_t *data, std::uint32_t n) {
            Check(n <= TDspIo9::MsgInWords);
            sink = sink + Sum(data, n);
        };
        link.OnDbgVect = [this](TDspIo9 *, const std::int16_t *data, std::uint32_t n) {
            Check(n <= LinkMaxPayload / 2);
            sink = sink + Sum(data, n);
        };
        link.OnIdent = [this](TDspIo9 *, std::uint16_t, std::uint16_t, const char *, const std::int16_t *image) {
            sink = sink + Sum(image, TDspIo9::IdentWordsMax);
        };
        link.OnMesInpProgress = [](TDspIo9 *, std::uint32_t, std::uint32_t) {};
        link.OnMesOutProgress = [](TDspIo9 *, std::uint32_t n, std::uint32_t i) { Check(i <= n); };
    }
    // Sends the packets in order and makes the packet thread's passes until each was handled, handing the
    // main thread what waits whenever a packet has to stay.
    void Play(const std::vector<ScriptPacket> &script) {
        std::size_t sent = 0, handled = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (handled < script.size() && std::chrono::steady_clock::now() < deadline) {
            while (sent < script.size()) {
                const ScriptPacket &packet = script[sent];
                if (!rig.Instrument->SendPacket(packet.type, packet.payload))
                    break;
                ++sent;
            }
            const SteppedDspIo9::PacketStep step = link.Step();
            if (step == SteppedDspIo9::PacketStep::Handled)
                ++handled;
            else if (step == SteppedDspIo9::PacketStep::Held)
                link.DeliverOne(); // the pass posted what waits; its handling frees the area
        }
        link.Deliver();
    }

    StillClock clock;
    volatile std::int64_t sink = 0;
    SimRig rig{ScriptedInstrument()};
    SteppedDspIo9 link{nullptr, &rig.Port};
};

std::vector<ScriptPacket> Packets(const std::uint8_t *data, std::size_t size) {
    std::vector<ScriptPacket> script;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const int type = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        if (type != 0 && type != ScriptBreak)
            script.push_back({type, std::vector<std::uint8_t>(data + at, data + at + length)});
        at += length;
    }
    return script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    EnsureFuzzApplication();
    // Each input meets the packet layer as a newly opened link does: what one input leaves set (a speaker
    // start holds every frame back until the link is opened again) must not hide a path from the next.
    DspRig rig;
    rig.Play(Packets(data, size));
    return 0;
}
