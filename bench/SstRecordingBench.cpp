// A selective AFC pass of the whole program on the simulated instrument, with Запись off and on, measured
// in one run, a pass of each in turn after an untimed pass that loads the selective program: the points the
// passes measured per second of real time, and the share that recording keeps.
// The main window runs offscreen on connection type 4 at the 1024 kHz range with B = 0.1 kHz; Запись is
// pressed before the page's Start, as a user does. Usage: r9_sst_recording_bench [benchmark options].
#include "SelectiveSimRun.h"

#include "platform/MessageService.h"
#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"
#include "shell/Main.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/recording/CutRecording.h"
#include "storage/recording/RecordStreams.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PlanPoints = 40;
constexpr double PassBoundSeconds = 600;

std::unique_ptr<TMainForm> Form;
QString Folder;

// The main window with the simulated instrument opened and an AFC plan of PlanPoints frequencies.
bool OpenInstrument() {
    std::vector<float> plan;
    for (int i = 0; i < PlanPoints; ++i)
        plan.push_back(float(10 + 10 * i));
    Form = OpenSelectiveInstrument(Folder, plan, 60);
    return Form != nullptr;
}

struct TPasses {
    double Seconds = 0;
    double Points = 0;
    int Count = 0;
};
std::map<bool, TPasses> Passes; // by recording

// One pass from the page's Start to its end, with Запись pressed before it or not, counted into `passes`
// when given; an empty text when it ran, else why not.
std::string RunPass(bool recording, TPasses *passes) {
    if (RecordingOn != recording)
        Form->Button_SaveData->click();
    const auto start = std::chrono::steady_clock::now();
    const QString refusal = BeginMirvakRun({});
    if (!refusal.isEmpty())
        return refusal.toStdString();
    if (!WaitInEventLoop([] { return DeviceSettings->Mirvak.RunState == 3; }, PassBoundSeconds))
        return "the pass did not end";
    if (passes) {
        passes->Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        passes->Points += MirvakWorkArrays.PointCount;
        ++passes->Count;
    }
    return {};
}

// The first pass loads the selective program into the instrument, seconds that no later pass spends: it
// runs untimed, before either side is measured.
std::string LoadSelectiveProgram() {
    return RunPass(false, nullptr);
}

// A pass with Запись and one without per iteration, in alternating order.
void SelectivePasses(benchmark::State &state) {
    if (!Form) {
        state.SkipWithError("the simulated instrument did not open");
        return;
    }
    if (const std::string error = LoadSelectiveProgram(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!AlternateSides(
            state, [] { return Passes[false].Seconds + Passes[true].Seconds; },
            [](bool recording) { return RunPass(recording, &Passes[recording]); }))
        return;
    if (RecordingOn)
        Form->Button_SaveData->click();
    for (bool recording : {false, true}) {
        const TPasses &p = Passes[recording];
        state.counters[recording ? "on_points_per_s" : "off_points_per_s"] = p.Seconds > 0 ? p.Points / p.Seconds : 0;
    }
}

void PrintRatio() {
    const TPasses &off = Passes[false];
    const TPasses &on = Passes[true];
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(Folder + QStringLiteral("/Data")).entryInfoList(QDir::Files)) {
        bytes += file.size();
        std::printf("  %s %lld\n", qPrintable(file.fileName()), file.size());
    }
    std::printf("recording files: %.1f kB\n", double(bytes) / 1024);
    if (off.Seconds <= 0 || on.Seconds <= 0 || off.Points <= 0)
        return;
    const double offRate = off.Points / off.Seconds;
    const double onRate = on.Points / on.Seconds;
    std::printf("\nselective AFC passes of %d points, after an untimed pass that loads the program: %d passes "
                "%.1f points/s without recording, %d passes %.1f with; with recording %.3f of without\n",
                PlanPoints, off.Count, offRate, on.Count, onRate, onRate / offRate);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("R9_USB_BACKEND", "sim", 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QTemporaryDir folder;
    Folder = folder.path();
    QDir(Folder).mkpath(QStringLiteral("Data"));
    qputenv("R9_PROGRAM_DIR", Folder.toLocal8Bit());
    SetMessageBoxHandler([](const MessageRequest &request) {
        std::printf("message: %s\n", qPrintable(request.text));
        return int(IdNo);
    });
    const bool opened = OpenInstrument();
    if (!opened)
        std::printf("the simulated instrument did not open\n");
    benchmark::RegisterBenchmark("SelectiveAfcPass/RecordingOffAndOnAlternating", SelectivePasses)
        ->UseManualTime()
        ->Iterations(6)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio();
    benchmark::Shutdown();
    // The recording is the benchmark's own: it ends without the question where to keep it.
    CloseRecordFiles();
    EndRecordingMark();
    if (Form)
        Form->StopMeasurement(QString(), false);
    Form.reset();
    return opened ? 0 : 1;
}
