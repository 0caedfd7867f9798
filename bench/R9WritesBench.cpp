// What the program's atomic writes cost where the user waits for them: one protocol entry of the demo's SIN
// with the oscillogram's and the spectrum's pictures, written on the main thread by the protocol button;
// and how often R9.ini is rewritten whole (each a read, a parse, a write, its sync and a rename) when a
// running measurement with four graph windows and a time diagram is stopped, and when the program is
// closed. Writes are counted by the kernel's notifications on the program folder. Built against an older
// checkout of the program, the same file gives that code's figures for a side-by-side run.
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "protocols/Form_cmt.h"
#include "shell/Main.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettings.h"
#include "storage/StateCfgChoice.h"
#include "storage/Statecfg.h"
#include "link/Emulator.h"
#include "link/Library.h"
#include "protocols/ProtocolEntry.h"

#include "tests/support/FileWrites.h"
#include "tests/support/TempProgramDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>

#include <chrono>
#include <memory>

namespace {

// The program in demonstration mode on a fresh folder, message boxes answered Yes, the protocol's comment
// dialogs answered with a comment, the SIN generator on.
class DemoProgram {
public:
    DemoProgram() {
        ProgramName = QString::fromUtf8(DefaultProgramName);
        ConnectionKind = 1;
        InstanceNumber = 1;
        *DeviceSettings = DefaultDeviceSettings();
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
        DeviceSettings->Block.State = 0;
        DeviceSettings->Sin.State = 1;
        DeviceSettings->Sin.F1 = 3.3f;
        DeviceSettings->Mode |= 0x08;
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
        GraphParamSettings[kind][1]->Analyse = 1;
        GraphParamSettings[kind][1]->Protocol = 1;
    }
    DeviceSettings->ConnectionType = 3;
    program.Start();
    for (int kind : {0, 1})
        program.OpenGraph(kind);
    int entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.RunBlocks(3);
        state.ResumeTiming();
        program.Form().Button_Protocol->click();
        ++entries;
    }
    const double pictures = QDir(ProtocolWorkFolder()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
    state.counters["pictures per entry"] = pictures / entries;
    program.Form().StopMeasurement(QString(), false);
}

// The writes of R9.ini at a Stop and at the close, four graph windows and a time diagram open.
void BM_R9IniWritesAtStopAndClose(benchmark::State &state) {
    double stops = 0, closes = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<DemoProgram>();
        program->Start();
        for (int kind : {0, 1, 7, 8})
            program->OpenGraph(kind);
        program->Form().CurrentIndex = 1;
        program->Form().ShowTimeDiagramWindow();
        FileWriteCounter stop(program->IniFile());
        state.ResumeTiming();
        program->Form().StopMeasurement(QString(), false);
        state.PauseTiming();
        stops += stop.Count();
        program->Start();
        FileWriteCounter close(program->IniFile());
        state.ResumeTiming();
        program->Form().close();
        state.PauseTiming();
        closes += close.Count();
        program.reset();
        ++runs;
        state.ResumeTiming();
    }
    state.counters["R9.ini writes at Stop"] = stops / runs;
    state.counters["R9.ini writes at close"] = closes / runs;
}

BENCHMARK(BM_ProtocolEntryWithTwoPictures)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(3);
BENCHMARK(BM_R9IniWritesAtStopAndClose)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
