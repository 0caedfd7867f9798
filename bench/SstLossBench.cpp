// A continuous selective AFC run of the whole program on the simulated instrument, whose link loses the
// same plan point in every pass for a while and nothing for as long, in turns within one run: the passes
// per second of each, their ratio, and the protocol entries the run with the loss wrote. A loss that lasts
// is told once while it lasts (and again each time it comes back, here once per turn), so the run with it
// keeps the pace of the run without.
// The main window runs offscreen on connection type 4 at the 1024 kHz range with B = 0.5 kHz over four
// points. Usage: r9_sst_loss_bench [benchmark options]; R9_BENCH_TURN_SECONDS (default 50) sets how long
// each turn lasts: six turns of each, ten minutes in all by default.
#include "SelectiveSimRun.h"

#include "link/Dspio9.h"
#include "link/Library.h"
#include "platform/MessageService.h"
#include "platform/usb/UsbPort.h"
#include "protocols/ProtocolState.h"
#include "selective/MirvakRun.h"
#include "shell/Main.h"
#include "sim/UsbPortSim.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"

#include "shell/ToldInProtocol.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr int Turns = 6;
constexpr double StartBoundSeconds = 600;
constexpr float Plan[] = {20, 100, 300, 600};
constexpr int LostPlace = 1; // 100 kHz

std::unique_ptr<TMainForm> Form;
QString Folder;
double TurnSeconds = 50;
int PassEnds = 0;

SimInstrument &Instrument() {
    return dynamic_cast<UsbPortSim &>(ProcessUsbPort()).Instrument();
}

void LoseAPoint(bool lose) {
    SimSstFaults faults;
    faults.lost = {lose, LostPlace, 1};
    Instrument().WithApplication([&faults](SimDspApplication &app) { app.SetSelectiveFaults(faults); });
}

// The main window with the simulated instrument opened and a continuous AFC run under way, its pass ends
// counted.
bool StartRun() {
    Form = OpenSelectiveInstrument(Folder, Plan, StartBoundSeconds);
    if (!Form)
        return false;
    MirvakBlock &m = WritableDeviceSettings().Mirvak;
    m.Options = MirvakContinuous;
    // Bands of 0.5 kHz: a pass of 8 ms, some 120 passes a second, so that what the main thread spends at a pass
    // end shows in the pace.
    m.B = 0.5f;
    if (!BeginMirvakRun({}).isEmpty() || !DspIo)
        return false;
    DspIo->OnSstRez = [original = DspIo->OnSstRez](TDspIo9 *io, double re, double im, uint32_t f, uint32_t t,
                                                   int16_t ovr, int16_t end) {
        original(io, re, im, f, t, ovr, end);
        if (end != 0)
            ++PassEnds;
    };
    // The first pass after the selective program's load.
    return WaitInEventLoop([] { return PassEnds > 0; }, StartBoundSeconds);
}

struct TTurns {
    double Seconds = 0;
    int Passes = 0;
};
std::map<bool, TTurns> Measured; // by loss

// The entries the protocol's data page holds that tell something, and the protocol folder's bytes.
std::pair<int, qint64> Protocol() {
    const int entries = int(TToldInProtocol().Newly().size());
    qint64 bytes = 0;
    if (ProtocolState >= 1)
        for (QDirIterator it(QFileInfo(ProtocolFilePaths[DataPage]).absolutePath(), QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            bytes += it.nextFileInfo().size();
    return {entries, bytes};
}

// One turn: the loss set, one pass untimed for the instrument to take it, then the passes of TurnSeconds.
void Turn(bool lose) {
    LoseAPoint(lose);
    const int settled = PassEnds + 2;
    WaitInEventLoop([settled] { return PassEnds >= settled; }, StartBoundSeconds);
    const int from = PassEnds;
    const auto start = std::chrono::steady_clock::now();
    WaitInEventLoop([] { return false; }, TurnSeconds);
    TTurns &turns = Measured[lose];
    turns.Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    turns.Passes += PassEnds - from;
}

void LossAndNoLossInTurns(benchmark::State &state) {
    if (!Form) {
        state.SkipWithError("the continuous run did not start");
        return;
    }
    AlternateSides(
        state, [] { return Measured[false].Seconds + Measured[true].Seconds; },
        [](bool lose) {
            Turn(lose);
            return std::string();
        });
    for (bool lose : {false, true}) {
        const TTurns &t = Measured[lose];
        state.counters[lose ? "loss_passes_per_s" : "whole_passes_per_s"] = t.Seconds > 0 ? t.Passes / t.Seconds : 0;
    }
}

void PrintRatio() {
    const TTurns &whole = Measured[false];
    const TTurns &loss = Measured[true];
    const auto [entries, bytes] = Protocol();
    if (whole.Seconds <= 0 || loss.Seconds <= 0 || whole.Passes <= 0)
        return;
    const double wholeRate = whole.Passes / whole.Seconds;
    const double lossRate = loss.Passes / loss.Seconds;
    std::printf("\ncontinuous AFC run of %d points, %d turns of %.0f s each: %d passes %.1f/s without loss, %d "
                "passes %.1f/s losing the point at %.0f kHz in every pass; with the loss %.3f of without\n"
                "protocol: %d entries that tell something, %.1f kB, over %d passes with the loss\n",
                int(std::size(Plan)), Turns, TurnSeconds, whole.Passes, wholeRate, loss.Passes, lossRate,
                double(Plan[LostPlace]), lossRate / wholeRate, entries, double(bytes) / 1024, loss.Passes);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("R9_USB_BACKEND", "sim", 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (const char *seconds = std::getenv("R9_BENCH_TURN_SECONDS")) {
        const std::string_view text(seconds);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || !(value >= 1 && value <= 3600)) {
            std::fprintf(stderr, "R9_BENCH_TURN_SECONDS=%.40s: seconds from 1 to 3600\n", seconds);
            return 2;
        }
        TurnSeconds = value;
    }
    QApplication app(argc, argv);
    QTemporaryDir folder;
    Folder = folder.path();
    qputenv("R9_PROGRAM_DIR", (Folder + QLatin1Char('/')).toLocal8Bit());
    SetMessageBoxHandler([](const MessageRequest &request) {
        std::printf("message: %s\n", qPrintable(request.text));
        return int(IdNo);
    });
    const bool started = StartRun();
    if (!started)
        std::printf("the continuous run did not start\n");
    benchmark::RegisterBenchmark("SelectiveAfcRun/LossAndNoLossInTurns", LossAndNoLossInTurns)
        ->UseManualTime()
        ->Iterations(Turns)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio();
    benchmark::Shutdown();
    if (Form)
        Form->StopMeasurement(QString(), false);
    Form.reset();
    return started ? 0 : 1;
}
