#pragma once

#include "ImpedanceSetup.h"
#include "MainFixture.h"
#include "SimulatedInstrument.h"

#include "engine/EngineBuffers.h"
#include "engine/ImpedanceMeasurement.h"
#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "settings/SettingsInterlocks.h"
#include "shell/Main.h"
#include "shell/StatusBar2.h"
#include "sim/SimDspApplication.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

// The MTTS impedance meter run on the simulated instrument: a set-up, the load at the lead ends, and the blocks
// the link hands over.

// The instrument's time of the last change of the lead ends: blocks that began before it may still be on their
// way (the instrument's frame queued, the link's), and a busy machine hands them over after the change.
inline uint32_t &EndsChangedAt() {
    static uint32_t time = 0;
    return time;
}

// Notes the signal kind of every block the link hands over that began after the last change of the lead ends.
inline void WatchKinds(std::vector<int32_t> &kinds) {
    EndsChangedAt() = 0;
    const auto deliver = DspIo->OnAdcArray;
    DspIo->OnAdcArray = [&kinds, deliver](TDspIo9 *sender, const int16_t *samples, uint32_t n, uint32_t t) {
        deliver(sender, samples, n, t);
        if (t > EndsChangedAt())
            kinds.push_back(SignalKind);
    };
}

// How far the meter calibrates itself in a set-up: not at all (its loads are read uncalibrated only), on both
// ends, or on neither while it tries: a comb that stops below 0.08 of the sample rate leaves the band the
// calibrations adjust the model from unheard, so the meter stays not calibrated and says which ends are
// still to be calibrated.
enum class MttsCalibration { None, Full, BelowBand };

// One set-up of the MTTS impedance meter (the level is the multitone's), the comb's top (kHz), how far the
// meter calibrates itself there, and whether the set-up is run only in the sweep over every maximum frequency.
struct MttsImpedanceSetup : ImpedanceSetup {
    float bandTop;
    MttsCalibration calibration;
    bool sweepOnly = false;
    float lmin = -60; // the recognition's minimum level, dBm0
};

// A few whole blocks measured on the new line at the lead ends.
inline bool Settle(SimInstrument &sim, std::vector<int32_t> &kinds, const SimSstLine &line) {
    sim.WithApplication([&](SimDspApplication &app) {
        app.SetSelectiveLine(line);
        EndsChangedAt() = app.Now();
    });
    kinds.clear();
    return WaitUntil([&] { return kinds.size() >= 3; }, 60);
}

// The calibration as the settings window's apply starts it, with the ends open, then shorted; a wait a busy machine
// let run out before a block came is started again.
inline void CalibrateOnOpenThenShortedEnds(SimInstrument &sim, std::vector<int32_t> &kinds) {
    ASSERT_TRUE(Settle(sim, kinds, {std::numeric_limits<double>::infinity(), 0}));
    for (int tries = 0; tries < 10 && ImpedanceCalState != 3; ++tries) {
        UpdateMttsLoopMode();
        ASSERT_TRUE(WaitUntil([] { return ImpedanceCalState == 3 || ImpedanceCalState == -2; }, 60));
    }
    ASSERT_EQ(ImpedanceCalState, 3);
    ASSERT_TRUE(Settle(sim, kinds, {0, 0}));
    ASSERT_TRUE(WaitUntil([] { return ImpedanceModel.Calibrated; }, 60)) << ImpedanceCalState;
}

// Sets up the MTTS impedance meter (its comb from Fs / 256 up to the set-up's top, on 600 Ohm) and starts.
inline void StartMttsImpedance(TMainForm &form, SimInstrument &sim, const MttsImpedanceSetup &setup,
                               std::vector<int32_t> &kinds, const std::vector<MessageRequest> &messages) {
    TDeviceSettings &d = WritableDeviceSettings();
    // A maximum frequency above 1100 kHz takes no generator above 135 Ohm: the impedances follow it.
    d.GenImpedance = d.MeterImpedance = 75;
    form.SetFrequencyPanel(setup.maxFrequency);
    ASSERT_TRUE(form.ApplySampleRate(false)) << setup.name;
    d.Block.State = 0;
    d.ConnectionType = setup.connectionType;
    d.GenImpedance = d.MeterImpedance = setup.ohms;
    d.GenLowImpedance = d.MeterHighImpedance = 0;
    d.MaxLevelIndex = setup.maxLevelIndex;
    d.AutoMaxLevel = 0;
    d.Mtts.State = 2;
    d.Mtts.Step = d.SampleRate / 256;
    d.Mtts.F1 = d.Mtts.Step;
    d.BandF1 = setup.bandTop;
    d.Mtts.Count = static_cast<int32_t>(d.BandF1 / d.Mtts.Step);
    d.Mtts.Level = setup.level;
    d.BandF0 = d.Mtts.F1;
    d.Lmin = setup.lmin;
    sim.WithApplication([&](SimDspApplication &app) { app.SetSelectiveLine({600, 0}); });
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << setup.name << ": " << messages[0].text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion == 1044; }, 30)) << setup.name;
    WatchKinds(kinds);
}
