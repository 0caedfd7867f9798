// Redraw of a spectrum graph window with its value table, offscreen, as a share of the demo mode's
// 50 ms cadence: ten open windows must keep up with it, so one redraw should stay under 3 ms, and one
// window maximised on a large screen (1600x1000) under 2.5 ms.
#include "chart/Chart.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"
#include "views/Fgraph.h"

#include "LargeOffscreenScreen.h"
#include "ProcessUsage.h"
#include "state/DeviceSettingsInForce.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double DemoCadence = 0.05; // s
constexpr int Bins = 16384;

TDeviceSettings Settings;

void SetUpSpectrum() {
    Settings = DefaultDeviceSettings();
    Settings.SampleRate = 10240;
    Settings.MaxFrequency = 4096;
    Settings.AdcSize = 2 * Bins;
    Settings.SpectrumStep = Settings.SampleRate / Settings.AdcSize;
    Settings.SpectrumStepIndex = 1;
    Settings.PresentationStep = Settings.SpectrumStep;
    Settings.BandF0 = 10;
    Settings.BandF1 = 4096;
    DeviceSettingsInForce() = &Settings;
    BuildParamCatalogue();
    AllocAnalysisBuffers(false);
    SpectrumTableMinStep = 0;
    SignalKind = 1;
    EngineBuffers.ToneBin1 = 1000;
    EngineBuffers.DisplayPointCount = Bins;
    for (int i = 0; i < Bins; ++i) {
        EngineBuffers.FrequencyAxis[i] = Settings.SpectrumStep * float(i);
        EngineBuffers.PowerSpectrum[i] = -90.0f + 10.0f * float(std::sin(i * 0.01)) + (i == 1000 ? 80.0f : 0.0f);
    }
}

void BM_SpectrumWindowRedraw(benchmark::State &state) {
    SetUpSpectrum();
    TForm_Graphic window(1);
    // Sized after it is shown: showing restores the window's placement.
    window.show();
    QApplication::processEvents();
    window.resize(int(state.range(0)), int(state.range(1)));
    QApplication::processEvents();
    const std::vector<float> floor(EngineBuffers.PowerSpectrum, EngineBuffers.PowerSpectrum + Bins);
    double seconds = 0;
    double eventSeconds = 0;
    double processSeconds = 0; // every thread's CPU time: Qt composites large pictures on a thread pool
    int block = 0;
    for (auto _ : state) {
        // A new spectrum each time, as the demo mode delivers it: every bin moves a little.
        ++block;
        for (int i = 0; i < Bins; ++i)
            EngineBuffers.PowerSpectrum[i] = floor[std::size_t(i)] + 0.1f * float((i * 7919 + block * 104729) % 61);
        const double processStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        window.RedrawGraph();
        const auto redrawn = std::chrono::steady_clock::now();
        // What the event loop paints after the redraw: the chart's widget and the value table's cells.
        QApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(end - start).count();
        eventSeconds += std::chrono::duration<double>(end - redrawn).count();
        processSeconds += ProcessCpuSeconds() - processStart;
    }
    state.counters["chart_points"] = window.Series()->Count();
    state.counters["window_width"] = window.width();
    state.counters["screen_width"] = QGuiApplication::primaryScreen()->geometry().width();
    state.counters["chart_width"] = window.Chart1->ChartWidth();
    state.counters["table_rows_shown"] =
        window.Table1->isVisible()
            ? window.Table1->height() / std::max(window.Table1->verticalHeader()->defaultSectionSize(), 1)
            : 0;
    if (state.iterations() > 0)
        state.counters["share_of_demo_cadence"] = seconds / double(state.iterations()) / DemoCadence;
    if (state.iterations() > 0)
        state.counters["cpu_share_of_demo_cadence"] = processSeconds / double(state.iterations()) / DemoCadence;
    if (seconds > 0)
        state.counters["event_loop_part"] = eventSeconds / seconds;
}
BENCHMARK(BM_SpectrumWindowRedraw)->Args({800, 600})->Args({1600, 1000})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    UseLargeOffscreenScreen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
