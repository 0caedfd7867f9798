// A continuous selective AFC run of the whole program on the simulated instrument, whose link loses a plan point
// for a while and nothing for as long, in turns within one run: the passes per second of each, their ratio, and
// the protocol entries and bytes the run with the loss wrote. Two losses, each its own benchmark: the same point
// in every pass with no graph window open, and a loss that comes and goes (every other pass) with the Мирвак AFC
// graph window open, whose pictures each protocol entry writes. A fault that keeps coming back is told once
// (and once more with its count when it has been gone a while), so the run with it keeps the pace of the run
// without.
// The main window runs offscreen on connection type 4 at the 1024 kHz range with B = 0.5 kHz over four
// points. Usage: r9_sst_loss_bench [benchmark options]; R9_BENCH_TURN_SECONDS (default 30) sets how long
// each turn lasts: four turns of each side of each benchmark, eight minutes in all by default. It ends by
// itself: the Stop's protocol question is answered as a user who keeps nothing does.
#include "SelectiveSimRun.h"

#include "link/Dspio9.h"
#include "link/Library.h"
#include "platform/MessageService.h"
#include "platform/usb/UsbPort.h"
#include "protocols/Form_cmt.h"
#include "protocols/ProtocolState.h"
#include "selective/MirvakRun.h"
#include "shell/Main.h"
#include "shell/WindowRegistries.h"
#include "sim/UsbPortSim.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "views/Fgraph.h"

#include "shell/ToldInProtocol.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>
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

constexpr int Turns = 4;
constexpr double StartBoundSeconds = 600;
constexpr float Plan[] = {20, 100, 300, 600};
constexpr int LostPlace = 1; // 100 kHz
constexpr int AfcGraph = 23;

std::unique_ptr<TMainForm> Form;
QString Folder;
double TurnSeconds = 30;
int PassEnds = 0;

// How the link loses the point while a turn loses it: in every pass, or in every other one.
enum class Loss { EveryPass, ComingAndGoing };

SimInstrument &Instrument() {
    return dynamic_cast<UsbPortSim &>(ProcessUsbPort()).Instrument();
}

void LoseAPoint(bool lose, Loss loss) {
    SimSstFaults faults;
    faults.lost = {lose, LostPlace, loss == Loss::EveryPass ? 1u : 2u};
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
std::map<std::pair<Loss, bool>, TTurns> Measured; // by loss and whether the turn loses

// The protocol folder's bytes.
qint64 ProtocolBytes() {
    qint64 bytes = 0;
    if (ProtocolState >= 1)
        for (QDirIterator it(QFileInfo(ProtocolFilePaths[DataPage]).absolutePath(), QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            bytes += it.nextFileInfo().size();
    return bytes;
}

// What each benchmark's turns with the loss wrote into the protocol: its entries that tell something and bytes.
struct TWritten {
    int Entries = 0;
    qint64 Bytes = 0;
};
std::map<Loss, TWritten> Written;
TToldInProtocol Told;

// One turn: the loss set, one pass untimed for the instrument to take it, then the passes of TurnSeconds.
void Turn(Loss loss, bool lose) {
    LoseAPoint(lose, loss);
    const int settled = PassEnds + 2;
    WaitInEventLoop([settled] { return PassEnds >= settled; }, StartBoundSeconds);
    const int from = PassEnds;
    const auto start = std::chrono::steady_clock::now();
    const qint64 bytes = ProtocolBytes();
    Told.Newly();
    WaitInEventLoop([] { return false; }, TurnSeconds);
    TTurns &turns = Measured[{loss, lose}];
    turns.Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    turns.Passes += PassEnds - from;
    TWritten &written = Written[loss];
    written.Entries += int(Told.Newly().size());
    written.Bytes += ProtocolBytes() - bytes;
}

// The Мирвак AFC graph window, open for the benchmark with the loss that comes and goes only.
void ShowAfcGraph(bool shown) {
    if (shown) {
        Form->CurrentIndex = AfcGraph;
        Form->ShowGraphWindow();
    } else if (TForm_Graphic *graph = OpenGraphWindow(AfcGraph)) {
        graph->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void LossAndNoLossInTurns(benchmark::State &state, Loss loss) {
    if (!Form) {
        state.SkipWithError("the continuous run did not start");
        return;
    }
    ShowAfcGraph(loss == Loss::ComingAndGoing);
    AlternateSides(
        state,
        [loss] {
            return Measured[{loss, false}].Seconds + Measured[{loss, true}].Seconds;
        },
        [loss](bool lose) {
            Turn(loss, lose);
            return std::string();
        });
    for (bool lose : {false, true}) {
        const TTurns &t = Measured[{loss, lose}];
        state.counters[lose ? "loss_passes_per_s" : "whole_passes_per_s"] = t.Seconds > 0 ? t.Passes / t.Seconds : 0;
    }
    ShowAfcGraph(false);
}

void PrintRatio(Loss loss) {
    const TTurns &whole = Measured[{loss, false}];
    const TTurns &lossy = Measured[{loss, true}];
    if (whole.Seconds <= 0 || lossy.Seconds <= 0 || whole.Passes <= 0)
        return;
    const double wholeRate = whole.Passes / whole.Seconds;
    const double lossRate = lossy.Passes / lossy.Seconds;
    const TWritten &written = Written[loss];
    std::printf("\ncontinuous AFC run of %d points, %d turns of %.0f s each%s: %d passes %.1f/s without loss, %d "
                "passes %.1f/s losing the point at %.0f kHz %s; with the loss %.3f of without\n"
                "protocol: %d entries that tell something, %.1f kB, written over the %d passes of its turns\n",
                int(std::size(Plan)), Turns, TurnSeconds,
                loss == Loss::ComingAndGoing ? ", the AFC graph window open" : "", whole.Passes, wholeRate,
                lossy.Passes, lossRate, double(Plan[LostPlace]),
                loss == Loss::EveryPass ? "in every pass" : "in every other pass", lossRate / wholeRate,
                written.Entries, double(written.Bytes) / 1024, whole.Passes + lossy.Passes);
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
    for (const auto &[name, loss] : {std::pair{"SelectiveAfcRun/LossInEveryPass", Loss::EveryPass},
                                     std::pair{"SelectiveAfcRun/LossComingAndGoingGraphOpen", Loss::ComingAndGoing}})
        benchmark::RegisterBenchmark(name, LossAndNoLossInTurns, loss)
            ->UseManualTime()
            ->Iterations(Turns)
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio(Loss::EveryPass);
    PrintRatio(Loss::ComingAndGoing);
    benchmark::Shutdown();
    // The Stop asks what becomes of the protocol: nothing is kept.
    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn2->click(); };
    if (Form)
        Form->StopMeasurement(QString(), false);
    Form.reset();
    return started ? 0 : 1;
}
