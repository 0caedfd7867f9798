// What the program's atomic writes cost where the user waits for them: one protocol entry of the demo's SIN
// with the oscillogram's and the spectrum's pictures, written on the main thread by the protocol button;
// and how often R9.ini is rewritten whole (each a read, a parse, a write, its sync and a rename) when a
// running measurement with four graph windows and a time diagram is stopped, and when the program is
// closed; "save recording as" of a recording of 200 blocks, its dialog answered with a new name; and a
// configuration saved, then the program closed, with 10 and with 60 windows open, per key written. Writes
// are counted by the kernel's notifications on the program folder. Built against an older checkout of the
// program, the same file gives that code's figures for a side-by-side run. With R9_BENCH_WRITER_MBPS set,
// another process writes that many MB/s to the program folder's file system throughout (bench/OtherWriter.h),
// and with R9_BENCH_WRITER_SYNC=1 it syncs each write as it goes. Run under the file-call shim
// (bench/ShimSyncs.h, R9_FAULT_DIRS naming the temporary folder), the entry's case gives its disk waits
// (fsync, fdatasync) and started write-backs per entry: the first entry of a protocol, which makes its pages
// and the folder's record, apart from the later ones.
#include "bench/EventCount.h"
#include "bench/OtherWriter.h"
#include "bench/ShimSyncs.h"
#include "chart/ChartlibChart.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "link/Emulator.h"
#include "link/Library.h"
#include "platform/Clock.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "protocols/Form_cmt.h"
#include "protocols/ProtocolEntry.h"
#include "shell/Main.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettings.h"
#include "storage/Configuration.h"
#include "storage/StateCfgChoice.h"
#include "storage/Statecfg.h"
#include "storage/recording/SaveRecordingAs.h"
#include "views/Form_parambase.h"
#include "views/Form_parammeter.h"

#include "tests/support/FileWrites.h"
#include "tests/support/TempProgramDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The program in demonstration mode on a fresh folder, message boxes answered Yes, the protocol's comment
// dialogs answered with a comment, the SIN generator on.
class DemoProgram {
public:
    DemoProgram() {
        ProgramName = QString::fromUtf8(DefaultProgramName);
        ConnectionKind = 1;
        InstanceNumber = 1;
        WritableDeviceSettings() = DefaultDeviceSettings();
        SetMessageBoxHandler([](const MessageRequest &) { return IdYes; });
        StateCfgDialogAnswer = [](TForm_StateCfg &dialog) { dialog.BitBtn1->click(); };
        CommentDialogAnswer = [](TForm_Cmt &dialog) {
            dialog.Edit1->setText(QStringLiteral("entry"));
            dialog.BitBtn1->click();
        };
        FreeAnalysisBuffers();
        form_ = std::make_unique<TMainForm>(QStringList{QStringLiteral("/demo")});
        form_->resize(1600, 1000);
        form_->show();
        WritableDeviceSettings().Block.State = 0;
        WritableDeviceSettings().Sin.State = 1;
        WritableDeviceSettings().Sin.F1 = 3.3f;
        WritableDeviceSettings().Mode |= 0x08;
        BuildParamCatalogue();
    }
    ~DemoProgram() {
        form_.reset();
        SetMessageBoxHandler({});
        StateCfgDialogAnswer = {};
        CommentDialogAnswer = {};
    }

    TMainForm &Form() { return *form_; }
    QString IniFile() const { return dir_.path(QStringLiteral("R9.ini")); }
    QString Path(const QString &name) const { return dir_.path(name); }

    void OpenGraph(int kind) {
        form_->CurrentIndex = kind;
        form_->ShowGraphWindow();
    }
    // Starts the measurement and lets a few blocks through, so that the results are ready.
    void Start() {
        form_->Button_Start->click();
        const auto deliver = Emulator->OnAdcArray;
        Emulator->OnAdcArray = [this, deliver](TEmulator *sender, const int16_t *block, uint32_t n, uint32_t t) {
            deliver(sender, block, n, t);
            ++blocks_;
        };
        RunBlocks(10);
    }
    // Pumps until `count` more blocks went through the main window's handler.
    void RunBlocks(int count) {
        const int until = blocks_ + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (blocks_ < until && std::chrono::steady_clock::now() < deadline)
            PumpMessages();
    }

private:
    TempProgramDir dir_;
    std::unique_ptr<TMainForm> form_;
    int blocks_ = 0;
};

// One entry with two pictures per iteration, the measurement running and a few blocks between entries
// (outside the timing), so that each entry has fresh results. The pictures the entries wrote are counted.
void BM_ProtocolEntryWithTwoPictures(benchmark::State &state) {
    DemoProgram program;
    for (int kind : {0, 1}) {
        WritableGraphParamSettings(kind, 1)->Analyse = 1;
        WritableGraphParamSettings(kind, 1)->Protocol = 1;
    }
    WritableDeviceSettings().ConnectionType = 3;
    program.Start();
    for (int kind : {0, 1})
        program.OpenGraph(kind);
    int entries = 0;
    TShimSyncs first;
    TShimSyncs later;
    for (auto _ : state) {
        state.PauseTiming();
        program.RunBlocks(3);
        const TShimSyncs before = ShimSyncs(program.Path({}));
        state.ResumeTiming();
        program.Form().Button_Protocol->click();
        state.PauseTiming();
        const TShimSyncs after = ShimSyncs(program.Path({}));
        TShimSyncs &sum = entries == 0 ? first : later;
        sum.Waits += after.Waits - before.Waits;
        sum.Starts += after.Starts - before.Starts;
        ++entries;
        state.ResumeTiming();
    }
    const double pictures = QDir(ProtocolWorkFolder()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
    state.counters["pictures per entry"] = pictures / entries;
    if (ShimSyncs().Waits >= 0 && entries > 1) {
        state.counters["waits first entry"] = double(first.Waits);
        state.counters["waits per entry"] = double(later.Waits) / (entries - 1);
        state.counters["write-backs per entry"] = double(later.Starts) / (entries - 1);
    }
    program.Form().StopMeasurement(QString(), false);
}

// "Save recording as" where Stop calls it: a recording of 200 blocks made with the record button, its eight
// files copied under a new name in the Data folder. Only the save is timed.
void BM_SaveRecordingAs200Blocks(benchmark::State &state) {
    DemoProgram program;
    program.Start();
    int saves = 0;
    SetChartDialogs({[&](QWidget *, const TSaveDialogRequest &) {
                         return program.Path(QStringLiteral("Data/saved%1.idx").arg(saves));
                     },
                     {},
                     {}});
    for (auto _ : state) {
        state.PauseTiming();
        program.Form().Button_SaveData->click();
        program.RunBlocks(200);
        state.ResumeTiming();
        SaveRecordingAs();
        state.PauseTiming();
        ++saves;
        state.ResumeTiming();
    }
    double bytes = 0;
    for (const QString &file : RecordingTargets(program.Path(QStringLiteral("Data/saved0.idx"))))
        bytes += double(QFileInfo(file).size());
    state.counters["MB saved"] = bytes / 1e6;
    SetChartDialogs({});
    program.Form().StopMeasurement(QString(), false);
}

// The writes of R9.ini at a Stop and at the close, four graph windows and a time diagram open; the time of
// each apart as counters, and under the file-call shim the disk waits each makes in the program folder (and at
// the close those of the program folder's own files: R9.ini's, not the configuration's).
void BM_R9IniWritesAtStopAndClose(benchmark::State &state) {
    double stops = 0, closes = 0, stopMs = 0, closeMs = 0, stopWaits = 0, closeWaits = 0, iniWaits = 0;
    int runs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<DemoProgram>();
        const QString folder = program->Path({});
        program->Start();
        for (int kind : {0, 1, 7, 8})
            program->OpenGraph(kind);
        program->Form().CurrentIndex = 1;
        program->Form().ShowTimeDiagramWindow();
        FileWriteCounter stop(program->IniFile());
        TShimSyncs before = ShimSyncs(folder);
        state.ResumeTiming();
        timer.start();
        program->Form().StopMeasurement(QString(), false);
        stopMs += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        stops += stop.Count();
        stopWaits += double(ShimSyncs(folder).Waits - before.Waits);
        program->Start();
        FileWriteCounter close(program->IniFile());
        before = ShimSyncs(folder);
        const TShimSyncs iniBefore = ShimSyncs(folder, QStringLiteral("R9.ini"));
        state.ResumeTiming();
        timer.start();
        program->Form().close();
        closeMs += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        closes += close.Count();
        closeWaits += double(ShimSyncs(folder).Waits - before.Waits);
        iniWaits += double(ShimSyncs(folder, QStringLiteral("R9.ini")).Waits - iniBefore.Waits);
        program.reset();
        ++runs;
        state.ResumeTiming();
    }
    state.counters["R9.ini writes at Stop"] = stops / runs;
    state.counters["R9.ini writes at close"] = closes / runs;
    state.counters["ms at Stop"] = stopMs / runs;
    state.counters["ms at close"] = closeMs / runs;
    if (ShimSyncs().Waits >= 0) {
        state.counters["waits at Stop"] = stopWaits / runs;
        state.counters["waits at close"] = closeWaits / runs;
        state.counters["R9.ini waits at close"] = iniWaits / runs;
    }
}

// The windows a user can have open at once, in the order they are taken: the graph windows, the time
// diagrams, the measured and the base parameter windows.
std::vector<std::function<void(TMainForm &)>> OpenableWindows() {
    std::vector<std::function<void(TMainForm &)>> windows;
    const auto add = [&windows](int count, QWidget *(TMainForm::*show)()) {
        for (int i = 0; i < count; ++i)
            windows.push_back([i, show](TMainForm &form) {
                form.CurrentIndex = i;
                (form.*show)();
            });
    };
    add(GraphWindowCount, &TMainForm::ShowGraphWindow);
    add(TimeDiagramWindowCount, &TMainForm::ShowTimeDiagramWindow);
    add(MeasParWindowCount, &TMainForm::ShowMeasParWindow);
    add(BaseParWindowCount, &TMainForm::ShowBaseParWindow);
    return windows;
}

// The keys of an INI file, over all its sections.
double KeysOf(const QString &file) {
    TMemIniFile ini(file);
    double keys = 0;
    for (const QString &section : ini.ReadSections())
        keys += double(ini.ReadSection(section).size());
    return keys;
}

// With R9_BENCH_KEEP_FILES naming a folder, the first run's files are copied there as "<windows>-<name>",
// so that the files two builds wrote can be compared byte for byte.
void KeepFile(const QString &file, const QString &folder, int windows, const QString &name) {
    const QString target = folder + u'/' + QString::number(windows) + u'-' + name;
    QFile::remove(target);
    QFile::copy(file, target);
}

struct SaveFigures {
    double saveMs = 0, saveKeys = 0, closeMs = 0, closeKeys = 0;
    double savePasses = 0; // the times the save went over a whole INI document
};

std::map<int, SaveFigures> &SaveResults() {
    static std::map<int, SaveFigures> results;
    return results;
}

// A configuration saved, and the program closed (every window's placement and the layout written into
// R9.ini), with `state.range(0)` windows open, spread over every kind. Each run saves once before the timed
// save, so that R9.ini holds every window's section, as after a day's work. The keys written: the
// configuration's for the save, R9.ini's for the close. A close takes a fixed time besides (a stop lasts at
// least its minimum), so the close is also given beyond that of a close without a window. The windows are
// laid out before either is timed, as in a program that waits for the user; each is timed until the events
// it left are served. Each figure is the fastest of the runs.
void BM_ConfigurationSaveAndCloseWithWindows(benchmark::State &state) {
    const int count = int(state.range(0));
    const auto windows = OpenableWindows();
    // The fastest of the runs: the machine's other work only ever adds.
    SaveFigures &fastest = SaveResults()[count];
    fastest = {1e9, 0, 1e9, 0, 0};
    QElapsedTimer timer;
    const QString keep = qEnvironmentVariable("R9_BENCH_KEEP_FILES");
    bool kept = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<DemoProgram>();
        TEventCount events;
        for (int i = 0; i < count; ++i)
            windows[std::size_t(i) * windows.size() / std::size_t(count)](program->Form());
        events.Settle();
        const QString config = program->Path(QStringLiteral("line.cfg"));
        SaveConfiguration(config, false);
        // The windows laid out and the first save's events served, as the user's idle program has them.
        events.Settle();
        const quint64 passes = IniDocument::WholePassesOnThisThread();
        state.ResumeTiming();
        timer.start();
        SaveConfiguration(config, false);
        events.Settle();
        fastest.saveMs = std::min(fastest.saveMs, double(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        fastest.savePasses = double(IniDocument::WholePassesOnThisThread() - passes);
        fastest.saveKeys = KeysOf(config);
        if (!keep.isEmpty() && !kept) {
            KeepFile(config, keep, count, QStringLiteral("line.cfg"));
            KeepFile(program->IniFile(), keep, count, QStringLiteral("R9-saved.ini"));
        }
        state.ResumeTiming();
        timer.start();
        program->Form().close();
        events.Settle();
        fastest.closeMs = std::min(fastest.closeMs, double(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        fastest.closeKeys = KeysOf(program->IniFile());
        if (!keep.isEmpty() && !std::exchange(kept, true))
            KeepFile(program->IniFile(), keep, count, QStringLiteral("R9-closed.ini"));
        program.reset();
        state.ResumeTiming();
    }
    state.counters["ms save"] = fastest.saveMs;
    state.counters["keys save"] = fastest.saveKeys;
    state.counters["ms close"] = fastest.closeMs;
    state.counters["keys close"] = fastest.closeKeys;
    state.counters["document passes save"] = fastest.savePasses;
}

BENCHMARK(BM_ProtocolEntryWithTwoPictures)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(3);
BENCHMARK(BM_R9IniWritesAtStopAndClose)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveRecordingAs200Blocks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ConfigurationSaveAndCloseWithWindows)
    ->Arg(0)
    ->Arg(10)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto writer = TOtherWriter::FromEnvironment(QDir::tempPath());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::map<int, SaveFigures> &saves = SaveResults();
    if (saves.count(0) && saves.count(10) && saves.count(60)) {
        const double fixedClose = saves.at(0).closeMs;
        std::printf("\n%8s %10s %10s %10s %10s %16s %12s\n", "windows", "save ms", "save keys", "us/key", "close ms",
                    "close beyond ms", "R9.ini keys");
        for (int windows : {10, 60}) {
            const SaveFigures &f = saves.at(windows);
            std::printf("%8d %10.1f %10.0f %10.2f %10.1f %16.1f %12.0f\n", windows, f.saveMs, f.saveKeys,
                        1000 * f.saveMs / f.saveKeys, f.closeMs, f.closeMs - fixedClose, f.closeKeys);
        }
        const SaveFigures &few = saves.at(10), &many = saves.at(60);
        std::printf("per key, 60 windows against 10: save %.2f, close beyond the fixed time %.2f\n",
                    (many.saveMs / many.saveKeys) / (few.saveMs / few.saveKeys),
                    ((many.closeMs - fixedClose) / many.closeKeys) / ((few.closeMs - fixedClose) / few.closeKeys));
    }
    return 0;
}
