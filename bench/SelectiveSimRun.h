#pragma once

#include "link/InstrumentIdent.h"
#include "shell/Main.h"
#include "state/DeviceSettingsWrite.h"

#include "shell/AfcRunSetup.h"
#include "shell/SelectiveSimWindow.h"

#include <QEventLoop>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

// The program's own event loop, as it runs for the user, until done() holds or `seconds` have passed.
inline bool WaitInEventLoop(const std::function<bool()> &done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || std::chrono::steady_clock::now() > deadline)
            loop.quit();
    });
    check.start(2);
    if (!done())
        loop.exec();
    return done();
}

// The main window on the simulated instrument, its programs written into the program folder `folder`,
// shown at the 1024 kHz range with an AFC run over `plan` set (SetAfcRun) and the instrument started; null
// when the instrument did not answer within `seconds`.
inline std::unique_ptr<TMainForm> OpenSelectiveInstrument(const QString &folder, std::span<const float> plan,
                                                          double seconds) {
    if (!WriteSimPrograms(folder))
        return nullptr;
    auto form = std::make_unique<TMainForm>(QStringList{});
    form->resize(1600, 1000);
    form->show();
    form->SetFrequencyPanel(1024);
    SetAfcRun(WritableDeviceSettings(), plan);
    InstrumentIdent.DspFirmwareVersion = -1;
    form->Button_Start->click();
    if (!WaitInEventLoop([] { return InstrumentIdent.DspFirmwareVersion > 0; }, seconds))
        return nullptr;
    return form;
}

// A turn of each side per iteration, the side that goes first alternating, so that both see the same load of the
// machine and neither is always the one after the switch; the iteration is timed by what its turns measured
// (`measured`: the seconds both sides have counted so far). False when a turn failed (`turn` returns why), which
// ends the benchmark with that reason.
inline bool AlternateSides(benchmark::State &state, const std::function<double()> &measured,
                           const std::function<std::string(bool)> &turn) {
    bool onFirst = false;
    for (auto _ : state) {
        const double before = measured();
        for (bool on : {onFirst, !onFirst})
            if (const std::string error = turn(on); !error.empty()) {
                state.SkipWithError(error.c_str());
                return false;
            }
        onFirst = !onFirst;
        state.SetIterationTime(measured() - before);
    }
    return true;
}
