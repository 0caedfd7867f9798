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

#include "tests/support/FileWrites.h"
#include "tests/support/TempProgramDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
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
    void Start() {
        form_->Button_Start->click();
        // A few blocks, so that the results are ready.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && SignalKind != 1)
            PumpMessages();
        for (int i = 0; i < 50; ++i)
            PumpMessages();
    }

private:
    TempProgramDir dir_;
    std::unique_ptr<TMainForm> form_;
};

// One entry with two pictures per iteration, the measurement running; the protocol is filed after every
// 20 entries, outside the timing, so that its pages stay of one size.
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
    for (int i = 0; i < 50; ++i)
        PumpMessages();
    int entries = 0;
    for (auto _ : state) {
        program.Form().Button_Protocol->click();
        if (++entries % 20 == 0) {
            state.PauseTiming();
            program.Form().StopMeasurement(QString(), false);
            program.Start();
            state.ResumeTiming();
        }
    }
    program.Form().StopMeasurement(QString(), false);
    state.counters["entries"] = entries;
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

BENCHMARK(BM_ProtocolEntryWithTwoPictures)->Unit(benchmark::kMillisecond)->MinTime(3.0);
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
