// A large scenario in the scenario window as the user has it: the window shown, and each command timed
// until the window has painted what it changed and no event is left to serve. Opening it (the file read
// and every row's configuration read for the grid), saving it, and Start up to the first row executing
// (which saves it first), at 1000 and 3000 rows of one INI configuration. The goal is each of them under
// 1 s at 3000 rows in the optimised build, the 3000-row time at most 3.5 times the 1000-row time.
#include "bench/EventCount.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "protocols/Form_scn.h"
#include "protocols/ScenarClass.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int Sizes[] = {1000, 3000};

TDeviceSettings Settings;

// The program folder with one configuration and a scenario of `rows` rows of it.
class TLargeScenario {
public:
    explicit TLargeScenario(int rows) {
        qputenv("R9_PROGRAM_DIR", folder_.path().toLocal8Bit());
        Settings = DefaultDeviceSettings();
        DeviceSettingsInForce() = &Settings;
        config_ = folder_.path() + QStringLiteral("/line.cfg");
        SaveConfiguration(config_, false);
        QString text = QStringLiteral("[Сценарий]\r\nТип автоповтора сценария=1\r\nИнтервал автоповтора, сек=0\r\n"
                                      "Количество автоповторов=1\r\nКоличество конфигураций=") +
                       QString::number(rows) + QStringLiteral("\r\n");
        for (int i = 1; i <= rows; ++i) {
            const QString key = QStringLiteral("Конфигурация №") + QString::number(i);
            text += key + QStringLiteral(" Имя=line.cfg\r\n") + key + QStringLiteral(" Прт=1\r\n") + key +
                    QStringLiteral(" уд.Прт=0\r\n") + key + QStringLiteral(" Пауза=0\r\n") + key +
                    QStringLiteral(" N строк=0\r\n");
        }
        scenario_ = folder_.path() + QStringLiteral("/large.scn");
        QFile file(scenario_);
        if (file.open(QIODevice::WriteOnly))
            file.write(ToCp1251(text));
        ScenarioWindowHost().MeasurementRunning = [] { return true; };
        ScenarioWindowHost().LoadConfiguration = [](const QString &) { return true; };
        form_ = std::make_unique<TForm_Scenario>(folder_.path() + QStringLiteral("/R9.ini"));
        form_->show();
        events_ = std::make_unique<TEventCount>(form_.get());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(form_->windowHandle() && form_->windowHandle()->isExposed()) &&
               std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Settle();
    }
    ~TLargeScenario() {
        ScenarioRunning = 0;
        events_.reset();
        form_.reset();
        OpenCurrentScenario();
    }

    // False when the window did not paint.
    bool Settle() { return events_->Settle(); }
    bool Open() {
        form_->OpenScenarioFile(scenario_);
        return Settle();
    }
    // An edit has enabled Save.
    void Edit() {
        form_->Modified = true;
        form_->UpdateButtons();
        Settle();
    }
    bool Save() {
        form_->Tlb_SaveClick();
        return Settle();
    }
    // Start, and the steps of the run up to the first row's execution, as the main window's timer makes
    // them; the run is paused after the measured time.
    bool Start() {
        form_->Tlb_StartClick();
        bool painted = Settle();
        for (int step = 0; step < 10 && CurrentScenario->Rows[0].State != 2; ++step) {
            form_->StepScenario();
            painted = Settle() || painted;
        }
        return painted && CurrentScenario->Rows[0].State == 2;
    }
    void Pause() {
        form_->Tlb_PauseClick();
        Settle();
    }
    int Rows() const { return CurrentScenario->RowCount(); }

private:
    QTemporaryDir folder_;
    QString config_;
    QString scenario_;
    std::unique_ptr<TForm_Scenario> form_;
    std::unique_ptr<TEventCount> events_;
};

// Seconds of the fastest of the iterations, per operation and size, for the summary.
std::map<std::string, std::map<int, double>> &Fastest() {
    static std::map<std::string, std::map<int, double>> fastest;
    return fastest;
}

// An operation returns whether the window painted and got where it should.
template <typename Before, typename Operation, typename After>
void Measure(benchmark::State &state, const char *name, Before before, Operation operation, After after) {
    const int rows = int(state.range(0));
    TLargeScenario scenario(rows);
    if (!scenario.Open() || scenario.Rows() != rows) {
        state.SkipWithError("the scenario did not open whole");
        return;
    }
    double best = 1e9;
    for (auto _ : state) {
        before(scenario);
        const auto start = std::chrono::steady_clock::now();
        const bool done = operation(scenario);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
        after(scenario);
        if (!done) {
            state.SkipWithError("the window did not paint or the run did not start");
            return;
        }
    }
    Fastest()[name][rows] = best;
}

void Nothing(TLargeScenario &) {}

void BM_OpenScenario(benchmark::State &state) {
    Measure(
        state, "open", Nothing, [](TLargeScenario &s) { return s.Open(); }, Nothing);
}
void BM_SaveScenario(benchmark::State &state) {
    Measure(
        state, "save", [](TLargeScenario &s) { s.Edit(); }, [](TLargeScenario &s) { return s.Save(); }, Nothing);
}
void BM_StartScenario(benchmark::State &state) {
    Measure(
        state, "start", Nothing, [](TLargeScenario &s) { return s.Start(); }, [](TLargeScenario &s) { s.Pause(); });
}

void Sized(benchmark::internal::Benchmark *b) {
    for (int rows : Sizes)
        b->Arg(rows);
    b->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenScenario)->Apply(Sized);
BENCHMARK(BM_SaveScenario)->Apply(Sized);
BENCHMARK(BM_StartScenario)->Apply(Sized);

} // namespace

int main(int argc, char **argv) {
    // On a display when there is one (for example under xvfb-run), else on Qt's offscreen platform, which
    // paints into memory.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Under batch control no box waits for a person; a scenario that could not be read shows as an error.
    SetMessageBoxHandler([](const MessageRequest &request) {
        std::fprintf(stderr, "message: %s\n", request.text.toUtf8().constData());
        return int(IdOk);
    });
    BuildParamCatalogue();
    OpenCurrentScenario();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-6s %12s %12s %16s\n", "", "1000 rows, s", "3000 rows, s", "3000 / 1000 rows");
    for (const auto &[name, bySize] : Fastest())
        if (bySize.count(1000) && bySize.count(3000))
            std::printf("%-6s %12.3f %12.3f %16.2f\n", name.c_str(), bySize.at(1000), bySize.at(3000),
                        bySize.at(3000) / bySize.at(1000));
    return 0;
}
