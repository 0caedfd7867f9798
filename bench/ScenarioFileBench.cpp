// A large scenario in the scenario window: opening it (the file read and every row's configuration read
// for the grid), saving it, and Start up to the run being on (which saves it first), at 1000 and 3000
// rows of one INI configuration. The goal is each of them under 1 s at 3000 rows in the optimised build,
// the cost growing linearly with the rows: the 3000-row time about three times the 1000-row time.
#include "engine/catalogue/ParamCatalogue.h"
#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "protocols/Form_scn.h"
#include "protocols/ScenarClass.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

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
        DeviceSettings = &Settings;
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
    }
    ~TLargeScenario() {
        ScenarioRunning = 0;
        form_.reset();
        OpenCurrentScenario();
    }

    // What the event loop does once the open returns (laying out the new grid controls, deleting those of
    // the scenario open before) is part of what the user waits for.
    void Open() {
        form_->OpenScenarioFile(scenario_);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Save() {
        form_->Modified = true;
        form_->Tlb_SaveClick();
    }
    void Start() {
        form_->Tlb_StartClick();
        ScenarioRunning = 0;
        form_->Tlb_PauseClick();
    }
    int Rows() const { return CurrentScenario->RowCount(); }

private:
    QTemporaryDir folder_;
    QString config_;
    QString scenario_;
    std::unique_ptr<TForm_Scenario> form_;
};

// Seconds of the fastest of the iterations, per operation and size, for the summary.
std::map<std::string, std::map<int, double>> &Fastest() {
    static std::map<std::string, std::map<int, double>> fastest;
    return fastest;
}

template <typename Operation> void Measure(benchmark::State &state, const char *name, Operation operation) {
    const int rows = int(state.range(0));
    TLargeScenario scenario(rows);
    scenario.Open();
    if (scenario.Rows() != rows) {
        state.SkipWithError("the scenario did not open whole");
        return;
    }
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        operation(scenario);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    Fastest()[name][rows] = best;
}

void BM_OpenScenario(benchmark::State &state) {
    Measure(state, "open", [](TLargeScenario &s) { s.Open(); });
}
void BM_SaveScenario(benchmark::State &state) {
    Measure(state, "save", [](TLargeScenario &s) { s.Save(); });
}
void BM_StartScenario(benchmark::State &state) {
    Measure(state, "start", [](TLargeScenario &s) { s.Start(); });
}

void Sized(benchmark::internal::Benchmark *b) {
    for (int rows : Sizes)
        b->Arg(rows);
    b->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenScenario)->Apply(Sized);
BENCHMARK(BM_SaveScenario)->Apply(Sized);
BENCHMARK(BM_StartScenario)->Apply(Sized);

} // namespace

int main(int argc, char **argv) {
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
