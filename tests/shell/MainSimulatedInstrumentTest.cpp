#include "MainFixture.h"
#include "MttsImpedanceRun.h"
#include "SimulatedInstrument.h"
#include "StopDuringArrangement.h"

#include "engine/EngineBuffers.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/ResultArrays.h"
#include "engine/ResultSlots.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "link/Dspio9.h"
#include "link/Ft_spi.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/CommandWait.h"
#include "platform/usb/UsbPort.h"
#include "settings/SettingsInterlocks.h"
#include "shell/StatusBar2.h"
#include "sim/SimDspApplication.h"
#include "sim/UsbPortSim.h"
#include "state/DeviceSettingsWrite.h"
#include "state/SettingsLoadState.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace {

class SimulatedInstrumentTest : public MainWindowTest {
protected:
    // The main window started on the simulated instrument.
    TMainForm &StartOnInstrument() {
        dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
        TMainForm &form = Start();
        messages.clear();
        return form;
    }

    // ... set to measure the generator's SIN tone.
    TMainForm &StartForSin() {
        TMainForm &form = StartOnInstrument();
        WritableDeviceSettings().Block.State = 0;
        WritableDeviceSettings().Sin.State = 1;
        return form;
    }

    // ... shown at 800x600 with its status bar's first panel named, where the meter's texts are read as the user
    // sees them.
    TMainForm &StartShownWithStatusBar() {
        TMainForm &form = StartOnInstrument();
        form.resize(800, 600);
        form.show();
        form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
        return form;
    }
};

// Start against the simulated instrument: the identification arrives, the configuration goes out as
// commands the instrument accepts, the blocks of the generator's signal reach the engine, and Stop says
// goodbye and leaves no link objects.
TEST_F(SimulatedInstrumentTest, StartMeasuresAndStopEndsTheConnection) {
    SimInstrument &sim = Instrument();
    TMainForm &form = StartForSin();
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    ASSERT_NE(DspIo, nullptr);
    ASSERT_NE(FtSpi, nullptr);
    EXPECT_FALSE(form.Button_Start->isEnabled());
    EXPECT_TRUE(MeasurementRunning);

    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion == 1044; }, 30));
    EXPECT_TRUE(form.Timer_PowerStatus->isActive());

    std::vector<int32_t> kinds;
    WatchKinds(kinds);
    ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 8; }, 60)) << kinds.size() << " blocks";
    EXPECT_EQ(kinds.back(), 1);
    EXPECT_NE(form.Panel_Time->text(), QStringLiteral("00:00:00"));

    sim.WithApplication([](SimDspApplication &app) {
        EXPECT_TRUE(app.Violations().empty());
        const SimCommandState &state = app.Checker().Commands();
        EXPECT_EQ(state.Generator().kind, 1); // the sine
        EXPECT_EQ(state.BlockSize(), 2048);
        EXPECT_FALSE(state.ModeWords().empty());
    });

    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_EQ(DspIo, nullptr);
    EXPECT_EQ(FtSpi, nullptr);
    EXPECT_TRUE(form.Button_Start->isEnabled());
    EXPECT_FALSE(form.Button_Break->isEnabled());
    EXPECT_FALSE(MeasurementRunning);
    // The generators were blocked before the goodbye.
    sim.WithApplication([](SimDspApplication &app) {
        EXPECT_EQ(app.Checker().Commands().Generator().kind, 0);
        EXPECT_TRUE(app.ShutDown());
        EXPECT_TRUE(app.Violations().empty());
    });
    EXPECT_TRUE(messages.empty());
}

class SimulatedInstrumentStopTest : public SimulatedInstrumentTest, public ::testing::WithParamInterface<NestedStop> {};

// A Stop (or the close of the main window) that a message pump carries out while the link hands over the
// block that changed the signal kind ends the connection as the tool bar's Stop does, and the link goes
// only once its hand-over returned.
TEST_P(SimulatedInstrumentStopTest, DuringTheHandOverOfABlockItEndsTheConnection) {
    SimInstrument &sim = Instrument();
    TMainForm &form = StartForSin();
    const StopDuringArrangement stop(form, GetParam());
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    ASSERT_NE(DspIo, nullptr);

    ASSERT_TRUE(WaitUntil([&] { return stop.Posted() && form.Button_Start->isEnabled(); }));
    EXPECT_TRUE(stop.StoppedInside());
    EXPECT_EQ(DspIo, nullptr);
    EXPECT_EQ(FtSpi, nullptr);
    EXPECT_FALSE(MeasurementRunning);
    PumpMessages();
    sim.WithApplication([](SimDspApplication &app) {
        EXPECT_TRUE(app.ShutDown());
        EXPECT_TRUE(app.Violations().empty());
    });
    // Its question at most, and no fault told.
    EXPECT_EQ(messages.size(), GetParam().asks ? 1u : 0u);
    for (const MessageRequest &message : messages)
        EXPECT_EQ(message.buttons, MsgButtons::YesNo) << message.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(NestedStops, SimulatedInstrumentStopTest, ::testing::ValuesIn(NestedStops),
                         [](const auto &info) { return std::string(info.param.name); });

// The instrument opened anew (a change of its firmware does it) by a message pump inside the hand-over of a
// block: the old link leaves at once and goes once its hand-over returned, and the new one measures on.
TEST_F(SimulatedInstrumentTest, AReopenDuringTheHandOverOfABlockMeasuresOnWithTheNewLink) {
    SimInstrument &sim = Instrument();
    TMainForm &form = StartForSin();
    const StopDuringArrangement reopen(form, {"Reopen", [](TMainForm &f) { f.ReopenInstrument(); }, false});
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();

    ASSERT_TRUE(WaitUntil([&] { return reopen.Posted() && reopen.ReplacedInside(); }));
    ASSERT_NE(DspIo, nullptr);
    EXPECT_NE(FtSpi, nullptr);
    EXPECT_TRUE(MeasurementRunning);
    std::vector<int32_t> kinds;
    WatchKinds(kinds);
    ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 2; })) << kinds.size() << " blocks";

    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    PumpMessages();
    sim.WithApplication([](SimDspApplication &app) {
        EXPECT_TRUE(app.ShutDown());
        EXPECT_TRUE(app.Violations().empty());
    });
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
}

// A close that comes while an instrument command waits inside it (the batch run's end is a posted close,
// and a wait serves posted work) leaves the link to that command and closes the program after it.
TEST_F(SimulatedInstrumentTest, ACloseDuringACommandWaitsForItsEnd) {
    Instrument();
    dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
    TMainForm &form = Start();
    form.show();
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    form.Button_Start->click();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion == 1044; }, 30));
    const TFT_SPI *const spi = FtSpi;
    ASSERT_NE(spi, nullptr);
    {
        const HeldLinkMessages command;
        QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
        ServeWindows();
        EXPECT_EQ(FtSpi, spi);
        EXPECT_TRUE(MeasurementRunning);
        EXPECT_TRUE(form.isVisible());
    }
    ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }, 30));
    EXPECT_EQ(FtSpi, nullptr);
    EXPECT_FALSE(MeasurementRunning);
}

// A fault the instrument reports ends the power readings at once: the link has closed its port with the
// report, so a reading before the requested Stop (on a busy machine a power tick can come first) would
// only fail and tell the user a second time of the one fault.
TEST_F(SimulatedInstrumentTest, AFaultReportIsToldOnceAndEndsThePowerReadings) {
    SimInstrument &sim = Instrument();
    dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
    TMainForm &form = Start();
    messages.clear();
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    form.Button_Start->click();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion == 1044; }, 30));
    ASSERT_TRUE(form.Timer_PowerStatus->isActive());
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();

    // The main tick that carries out the requested Stop is held back, as a loaded machine may hold it.
    form.Timer1->stop();
    constexpr std::int16_t DspHung = 2;
    sim.WithApplication([](SimDspApplication &app) { app.ReportFault(DspHung, 0); });
    ASSERT_TRUE(WaitUntil([&] { return !messages.empty(); }));
    // A power reading that still comes shows its failure within a second.
    EXPECT_TRUE(WaitUntil([&] { return messages.size() > 1 || !form.Timer_PowerStatus->isActive(); }));
    EXPECT_FALSE(form.Timer_PowerStatus->isActive());

    form.Timer1->start();
    ASSERT_TRUE(WaitUntil([] { return !MeasurementRunning; }));
    ASSERT_EQ(messages.size(), 1u) << messages[1].text.toStdString();
    EXPECT_EQ(messages[0].text, QStringLiteral("Зависание DSP"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(DspIo, nullptr);
}

// Random-event counting from Start to the rows: the program switches the instrument's watch on for the
// running SIN tone, the simulated instrument reports each merge interval, every other one below the
// minimum-signal norm, and the SIN rows count the events and their share of time.
TEST_F(SimulatedInstrumentTest, MeterFramesCountRandomEventsOfTheRunningKind) {
    SimInstrument &sim = Instrument();
    dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
    sim.WithApplication([](SimDspApplication &app) {
        // Power 0 is the floor of -160 dBm0: an event; the largest power is held at the block's level.
        app.SetMeterEvents([](std::int16_t, std::uint32_t interval) {
            SimMeterRecord record;
            record.SGNcomm = interval % 2 ? 0x40000000 : 0;
            record.NSEcomm = 1;
            record.SNRcomm = 1;
            return record;
        });
    });
    TMainForm &form = Start();
    messages.clear();
    TDeviceSettings &s = WritableDeviceSettings();
    s.Block.State = 0;
    s.Sin.State = 1;
    s.Sin.F1 = 40; // bin 64 of the watch's 1024-point grid at 640 kHz
    s.EventMergeInterval = 0.2f;
    WritableEventApply(EventSinMinSignal) = 1;
    WritableEventNorm(EventSinMinSignal) = -100;
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return SignalKind == 1 && ResultValue(SlotSinFrequency) != NoValue; }, 60));

    s.EventCounting = 1;
    s.Mode |= 0x400;
    SendCommand();
    const ParameterTable sinRows = ParameterTableOf(1);
    const float &timer = sinRows.Rows[17].Result.Value;
    const float &events = sinRows.Rows[19].Result.Value;
    const float &percent = sinRows.Rows[20].Result.Value;
    ASSERT_EQ(timer, 0) << "the start resets the rows";
    ASSERT_TRUE(WaitUntil([&] { return events >= 3; }, 60)) << events;
    EXPECT_GT(timer, 0.8f);
    EXPECT_GT(percent, 25);
    EXPECT_LT(percent, 75);
    EXPECT_NE(sinRows.Rows[18].Result.Value, NoValue);

    sim.WithApplication([](SimDspApplication &app) {
        EXPECT_TRUE(app.Violations().empty());
        bool watched = false;
        for (const SimCommand &command : app.Checker().Log())
            if (command.type == 7 && command.Field("kind") == 1) {
                watched = true;
                EXPECT_EQ(command.Field("setting"), 125); // 0.2 s in blocks of 1024 samples at 640 kHz
                EXPECT_EQ(command.Field("w3"), 126);      // the tone's positions around bin 64
                EXPECT_EQ(command.Field("w4"), 130);
            }
        EXPECT_TRUE(watched);
        app.SetMeterEvents({});
    });
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_TRUE(messages.empty());
}

// The own multitone on a line to measure, looped back by the simulated instrument on an ideal flat path:
// the comb is measured below the real link code, with a flat response and, since every line starts at
// its harmonic's phase, a flat group delay. The path has none of the balanced socket's coupling, whose lead the
// program takes out: the group delay is referred to 100 kHz and looked at from 10 kHz on, where that lead's is
// below 0.005 us.
TEST_F(SimulatedInstrumentTest, MultitoneIsMeasuredFlat) {
    Instrument();
    dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
    TMainForm &form = Start();
    messages.clear();
    TDeviceSettings &d = WritableDeviceSettings();
    d.Block.State = 0;
    d.ConnectionType = 2;
    d.AfcRef = 0;
    d.GvpRef = 100;
    d.Mtts.State = 1;
    d.Mtts.Step = d.SampleRate / 256;
    d.Mtts.F1 = d.Mtts.Step;
    d.Mtts.Count = static_cast<int32_t>(d.BandF1 / d.Mtts.Step);
    d.Mtts.Level = -10;
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion == 1044; }, 30));

    std::vector<int32_t> kinds;
    WatchKinds(kinds);
    ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 6; }, 60)) << kinds.size() << " blocks";
    EXPECT_EQ(kinds.back(), 3);
    const int32_t lines = LineResultCount();
    EXPECT_GT(lines, 10);
    int32_t delays = 0;
    for (int32_t i = 0; i < lines; ++i) {
        EXPECT_NEAR(ResultArrays.Attenuation[i], 0, 0.1) << i;
        if (ResultArrays.GroupDelay[i] != NoValue) {
            ++delays;
            if (ResultArrays.Frequency[i] >= 10)
                EXPECT_NEAR(ResultArrays.GroupDelay[i], 0, 0.05) << i;
        }
    }
    EXPECT_GT(delays, lines - 3);
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
}

constexpr double Open = std::numeric_limits<double>::infinity();

// Both sockets, the 135, 600 and coaxial 75 Ohm generators, the output stage 14 dB up (type 3 from +3 dBm at
// 135 Ohm, type 8 from +3 dBm), the BC board's attenuator (type 8 below -24.7 dBm), sample rates from 640 to
// 5120 kHz and the input ranges 0 to 2. The levels keep an open end within the input range and a short above
// the line's noise. Two set-ups are read uncalibrated only. With the 600 Ohm generator the meter takes ends for
// open only where they read above 25 times its impedance, which the instrument's stray capacitance allows up
// to some 100 kHz. At Fs
// 5120 kHz a comb up to 240 kHz stays below the calibrations' band; the other set-up there runs the comb up to
// the maximum frequency. From 4 to 64 kHz (the voice band and above it) the balanced socket's coupling high-pass
// leads the low lines most; there, and at 128 kHz and 4 MHz, the comb runs up to the maximum frequency. Behind
// the 600 Ohm generator in the voice band, and behind the BC board's attenuator, shorted ends total less than the
// recognition's minimum level of -60 dBm0 by default: every block is taken for noise, and the meter calibrates
// itself there with Lmin at -100 dBm0, where the short's lines stand well above the noise. The sweep over every maximum
// frequency the meter allows adds the set-ups marked for it.
constexpr MttsImpedanceSetup MttsImpedanceSetups[] = {
    {{"t8-75-m10-640-r2", 8, 75, -10, 256, 2}, 240, MttsCalibration::Full},
    {{"t3-135-m10-640-r2", 3, 135, -10, 256, 2}, 240, MttsCalibration::Full},
    {{"t3-135-p3-5120-r1", 3, 135, 3, 2048, 1}, 240, MttsCalibration::BelowBand},
    {{"t3-600-m12-640-r2", 3, 600, -12, 256, 2}, 240, MttsCalibration::None},
    {{"t3-135-m10-2560-r1", 3, 135, -10, 1024, 1}, 240, MttsCalibration::Full},
    {{"t8-75-m25-2560-r2", 8, 75, -25, 1024, 2}, 240, MttsCalibration::None},
    {{"t8-75-m25-2560-r2-lmin", 8, 75, -25, 1024, 2}, 240, MttsCalibration::Full, false, -100},
    {{"t8-75-p5-5120-r0", 8, 75, 5, 2048, 0}, 640, MttsCalibration::Full},
    {{"t3-135-m10-10-r2", 3, 135, -10, 4, 2}, 4, MttsCalibration::Full},
    {{"t3-600-m12-40-r2", 3, 600, -12, 16, 2}, 16, MttsCalibration::None},
    {{"t3-600-m12-10-r2", 3, 600, -12, 4, 2}, 4, MttsCalibration::None, true},
    {{"t3-600-m12-10-r2-lmin", 3, 600, -12, 4, 2}, 4, MttsCalibration::Full, false, -100},
    {{"t3-135-m10-20-r2", 3, 135, -10, 8, 2}, 8, MttsCalibration::Full, true},
    {{"t3-135-m10-40-r2", 3, 135, -10, 16, 2}, 16, MttsCalibration::Full, true},
    {{"t3-135-m10-80-r2", 3, 135, -10, 32, 2}, 32, MttsCalibration::Full, true},
    {{"t3-600-m12-160-r2", 3, 600, -12, 64, 2}, 64, MttsCalibration::None, true},
    {{"t3-135-m10-160-r2", 3, 135, -10, 64, 2}, 64, MttsCalibration::Full, true},
    {{"t3-135-m10-320-r2", 3, 135, -10, 128, 2}, 128, MttsCalibration::Full, true},
    {{"t8-75-m10-1280-r2", 8, 75, -10, 512, 2}, 240, MttsCalibration::Full, true},
    {{"t3-135-m10-10240-r2", 3, 135, -10, 4096, 2}, 4096, MttsCalibration::Full, true},
};

// The MTTS impedance meter end to end on the simulated instrument, whose multitone in connection types 3
// and 8 drives its lead ends through the generator's source resistance, over a table of set-ups. In each,
// known loads (all but the open, the short and 10 kOhm) are read before any calibration; where the meter
// calibrates itself, the lead ends are left open and then shorted until it has, and the loads are read again
// (an open and 10 kOhm lie beyond what the calibrated meter reads). Every comb line's R and X, the
// generator's code and output-stage step and the model's values go to R9_MTTS_IMPEDANCE_DUMP;
// check_mtts_impedance.py computes what each load must read with numpy.
TEST_F(SimulatedInstrumentTest, MttsImpedanceReadsKnownLoadsAfterItsCalibration) {
    SimInstrument &sim = Instrument();
    dir.write(QStringLiteral("r9_307.i00"), ":0400100012345678D8\r\n:00000001FF\r\n");
    TMainForm &form = Start();
    messages.clear();
    const QString path = qEnvironmentVariable("R9_MTTS_IMPEDANCE_DUMP");
    QFile file(path);
    if (!path.isEmpty()) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    }
    QTextStream out(&file);
    out.setRealNumberPrecision(12);
    SimSstMeter meter;
    sim.WithApplication([&](SimDspApplication &app) { meter = app.Selective().Meter(); });
    out << "meter " << meter.shuntOhms << ' ' << meter.shuntFarads << ' ' << meter.leadOhms << ' ' << meter.leadHenries
        << ' ' << meter.pathBow << '\n';

    TDeviceSettings &d = WritableDeviceSettings();
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
    const SimSstLine loads[] = {{Open, 0}, {0, 0}, {50, 0}, {600, 0}, {10000, 0}, {1000, 10e-9}, {100, 100e-9, true}};
    std::vector<int32_t> kinds;
    const auto settle = [&](const SimSstLine &line) { return Settle(sim, kinds, line); };
    const auto dump = [&](const char *name, const SimSstLine &line) {
        out << "pass " << name << ' ' << line.ohms << ' ' << line.farads << ' ' << int(line.series) << ' '
            << ImpedanceCalState << '\n';
        for (int32_t i = 0; i < LineResultCount(); ++i)
            out << "line " << ResultArrays.Frequency[i] << ' ' << ResultArrays.Resistance[i] << ' '
                << ResultArrays.Reactance[i] << '\n';
        const TImpedanceModel &m = ImpedanceModel;
        out << "model " << m.Rp << ' ' << m.Cp << ' ' << m.Rs << ' ' << m.Ls << ' ' << int(m.Calibrated) << '\n';
    };
    // Starts the meter's wait for its ends, as the settings window's apply does, and waits until `done`. The status
    // bar gives that wait ten block times, which a busy machine may spend on a few blocks: a wait that ran out
    // (state -2, nothing shown) is started again, up to a generous deadline.
    const auto armed = [&](const std::function<bool()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (std::chrono::steady_clock::now() < deadline) {
            UpdateMttsLoopMode();
            kinds.clear();
            if (!WaitUntil([&] { return done() || ImpedanceCalState == -2; }, 60))
                return false;
            if (ImpedanceCalState != -2)
                return true;
        }
        return false;
    };
    // Without the numeric check the run is a smoke test of its first set-up: the table's time is spent
    // where its readings are checked.
    const std::size_t setups = path.isEmpty() ? 1 : std::size(MttsImpedanceSetups);
    const bool sweep = qEnvironmentVariableIntValue("R9_MTTS_IMPEDANCE_ALL") == 1;
    for (const MttsImpedanceSetup &setup : std::span(MttsImpedanceSetups, setups)) {
        if (setup.sweepOnly && !sweep)
            continue;
        ASSERT_NO_FATAL_FAILURE(StartMttsImpedance(form, sim, setup, kinds, messages));
        ASSERT_TRUE(settle(loads[3])) << setup.name;
        int code = 0;
        sim.WithApplication([&](SimDspApplication &app) { code = app.Checker().Commands().Generator().code; });
        out << "setup " << setup.name << ' ' << d.ConnectionType << ' ' << d.SampleRate << ' ' << d.GenImpedance << ' '
            << d.Mtts.Level << ' ' << int(d.MaxLevelIndex) << ' ' << d.GenRef << ' ' << code << ' ' << GenRangeStep
            << '\n';
        // Open or shorted ends, or a load the meter takes for open ends, would start its calibration. The
        // status bar stops waiting for the ends after ten block times: each load and the calibration start
        // afresh, as the settings window's apply starts them, once the lead ends hold what they are to read.
        for (const SimSstLine &load : {loads[2], loads[3], loads[5], loads[6]}) {
            ASSERT_TRUE(settle(load)) << setup.name;
            ASSERT_TRUE(armed([&] { return kinds.size() >= 3; })) << setup.name;
            EXPECT_FALSE(ImpedanceModel.Calibrated) << setup.name;
            dump("uncalibrated", load);
        }
        if (setup.calibration == MttsCalibration::None) {
            ASSERT_TRUE(form.StopMeasurement(QString(), false)) << setup.name;
            continue;
        }
        if (setup.calibration == MttsCalibration::BelowBand) {
            // More blocks than either calibration takes: the status bar tells the ends still to be calibrated
            // instead of the meter reading on its reset model.
            bool first = true;
            for (const auto &[ends, text] : {std::pair{SimSstLine{Open, 0}, "Измеритель импеданса не калиброван в ХХ"},
                                             std::pair{SimSstLine{0, 0}, "Измеритель импеданса не калиброван в КЗ"}}) {
                ASSERT_TRUE(settle(ends)) << setup.name;
                if (std::exchange(first, false)) {
                    ASSERT_TRUE(armed([&] { return kinds.size() >= 10; })) << setup.name;
                } else {
                    ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 10; }, 60)) << setup.name;
                }
                form.Timer1Timer();
                EXPECT_EQ(form.StatusBar2->PanelText(3), QString::fromUtf8(text)) << setup.name;
                dump("notcalibrated", ends);
            }
            ASSERT_TRUE(form.StopMeasurement(QString(), false)) << setup.name;
            continue;
        }
        ASSERT_TRUE(settle({Open, 0})) << setup.name;
        ASSERT_TRUE(armed([] { return ImpedanceCalState == 3; })) << setup.name << ' ' << ImpedanceCalState;
        ASSERT_TRUE(settle({0, 0})) << setup.name;
        ASSERT_TRUE(WaitUntil([] { return ImpedanceModel.Calibrated; }, 60)) << setup.name << ' ' << ImpedanceCalState;
        for (const SimSstLine &load : loads) {
            ASSERT_TRUE(settle(load)) << setup.name;
            dump("z", load);
        }
        sim.WithApplication([&](SimDspApplication &app) { EXPECT_TRUE(app.Violations().empty()) << setup.name; });
        ASSERT_TRUE(form.StopMeasurement(QString(), false)) << setup.name;
    }
    out.flush();
}

// The status bar waits ten block times for open or shorted lead ends; a user who measures a load first lets the
// wait run out. The meter is then still not calibrated and says so, with how to calibrate it: it is not marked
// calibrated on its reset model, it reads the load the way it read it while it waited (5 kOhm with 1 nF across,
// beyond the 25 times 135 Ohm a calibrated meter reads at the low lines), and no ends put on afterwards calibrate
// it (a 5 Ohm loop would pass for shorted ends, 10 kOhm for open ones) until the user starts a calibration again
// in the settings window. Its calibration is told as long as it holds, after the state's own text was shown once.
TEST_F(SimulatedInstrumentTest, AWaitForTheEndsThatRanOutLeavesTheMeterNotCalibrated) {
    SimInstrument &sim = Instrument();
    TMainForm &form = StartShownWithStatusBar();
    std::vector<int32_t> kinds;
    const MttsImpedanceSetup setup{{"t3-135-m10-640-r2", 3, 135, -10, 256, 2}, 240, MttsCalibration::Full};
    ASSERT_NO_FATAL_FAILURE(StartMttsImpedance(form, sim, setup, kinds, messages));
    const SimSstLine load{5000, 1e-9};
    ASSERT_TRUE(Settle(sim, kinds, load));
    UpdateMttsLoopMode();
    ASSERT_EQ(ImpedanceCalState, 1);
    ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 3; }, 60));
    const float waiting = ResultArrays.ImpedanceModulus[0];
    ASSERT_NE(waiting, NoValue);
    ASSERT_TRUE(WaitUntil([] { return ImpedanceCalState == -2; }, 120)) << "the wait never ran out";
    // Started again at once, as a second apply starts it, the wait is timed afresh: the tick that ended the last one
    // does not end the new one too.
    UpdateMttsLoopMode();
    form.Timer1Timer();
    EXPECT_EQ(ImpedanceCalState, 1) << "a wait started again ran out at once";
    ASSERT_TRUE(WaitUntil([] { return ImpedanceCalState == -2; }, 120)) << "the wait started again never ran out";
    kinds.clear();
    ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 3; }, 60));
    const QString notCalibrated =
        QStringLiteral("Измеритель импеданса не калиброван: нажмите \"Установить\" в настройках");
    form.Timer1Timer();
    EXPECT_EQ(form.StatusBar2->PanelText(3), notCalibrated);
    EXPECT_EQ(form.Panel3Style(notCalibrated, 0).background, QColor(Qt::yellow));
    EXPECT_FALSE(ImpedanceModel.Calibrated);
    EXPECT_NEAR(ResultArrays.ImpedanceModulus[0], waiting, 0.01 * waiting) << ResultArrays.Frequency[0] << " kHz";
    SaveScreenshot(form, QStringLiteral("mtts_impedance_wait_ran_out"));
    for (const SimSstLine &ends : {SimSstLine{5, 0}, SimSstLine{10000, 0}, SimSstLine{Open, 0}, SimSstLine{0, 0}}) {
        ASSERT_TRUE(Settle(sim, kinds, ends));
        ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 10; }, 120)) << ends.ohms;
        form.Timer1Timer();
        EXPECT_EQ(form.StatusBar2->PanelText(3), notCalibrated) << ends.ohms;
        EXPECT_EQ(ImpedanceCalState, -2) << ends.ohms;
        EXPECT_FALSE(ImpedanceModel.Calibrated) << ends.ohms;
    }

    // The user's new calibration, as the settings window's apply starts it.
    ASSERT_NO_FATAL_FAILURE(CalibrateOnOpenThenShortedEnds(sim, kinds));
    const QString calibrated = QStringLiteral("Измеритель импеданса откалиброван");
    form.Timer1Timer();
    EXPECT_EQ(form.StatusBar2->PanelText(3), calibrated);
    EXPECT_EQ(form.Panel3Style(calibrated, 0).background, QColor(Qt::green));
    EXPECT_EQ(ImpedanceCalState, -2);
    ASSERT_TRUE(Settle(sim, kinds, load));
    form.Timer1Timer();
    EXPECT_EQ(form.StatusBar2->PanelText(3), calibrated);
    EXPECT_EQ(form.Panel3Style(calibrated, 0).background, QColor(Qt::green));
    EXPECT_EQ(ResultArrays.ImpedanceModulus[0], NoValue) << "a calibrated meter reads 5 kOhm";
    SaveScreenshot(form, QStringLiteral("mtts_impedance_calibration_holds"));
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_TRUE(messages.empty());
}

// Behind the 600 Ohm generator in the voice band, and behind the BC board's attenuator, shorted ends total less than
// the recognition's minimum level (Lmin, -60 dBm0 by default): every block is taken for noise and no step of the
// short's calibration comes. The status bar says so, with the ends' level and what to do, and no longer that the
// short is still to come; with Lmin lowered and the calibration started again (the meter page's "Установить" does
// both) the meter calibrates.
TEST_F(SimulatedInstrumentTest, ShortedEndsUnderLminAreToldWithWhatToDo) {
    SimInstrument &sim = Instrument();
    TMainForm &form = StartShownWithStatusBar();
    std::vector<int32_t> kinds;
    // Each set-up with the level its shorted ends total, dBm0, as bounds.
    const struct {
        MttsImpedanceSetup setup;
        double above, below;
    } setups[] = {
        {{{"t3-600-m12-10-r2", 3, 600, -12, 4, 2}, 4, MttsCalibration::Full}, -80, -60},
        {{{"t8-75-m25-2560-r2", 8, 75, -25, 1024, 2}, 240, MttsCalibration::Full}, -70, -60},
    };
    for (const auto &[setup, above, below] : setups) {
        SCOPED_TRACE(setup.name);
        WritableDeviceSettings().Lmin = -60;
        ASSERT_NO_FATAL_FAILURE(StartMttsImpedance(form, sim, setup, kinds, messages));
        // The wait for the ends is started again as the settings window's apply starts it, until the open ends'
        // part of the calibration is done.
        const auto calibrateOpenEnds = [&] {
            for (int tries = 0; tries < 10 && ImpedanceCalState != 3; ++tries) {
                UpdateMttsLoopMode();
                if (!WaitUntil([] { return ImpedanceCalState == 3 || ImpedanceCalState == -2; }, 60))
                    return false;
            }
            return ImpedanceCalState == 3;
        };
        ASSERT_TRUE(Settle(sim, kinds, {Open, 0}));
        ASSERT_TRUE(calibrateOpenEnds());
        ASSERT_TRUE(Settle(sim, kinds, {0, 0}));
        ASSERT_TRUE(WaitUntil([&] { return kinds.size() >= 10; }, 120));
        EXPECT_EQ(kinds.back(), 5) << "shorted ends taken for noise";
        EXPECT_EQ(ImpedanceCalState, 3);
        form.Timer1Timer();
        const QString text = form.StatusBar2->PanelText(3);
        const QString told = QStringLiteral("Измеритель импеданса: сигнал ");
        ASSERT_TRUE(text.startsWith(told)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(" дБм0 ниже Lmin -60, уменьшите Lmin"))) << text.toStdString();
        const double level = text.mid(told.size()).section(QLatin1Char(' '), 0, 0).toDouble();
        EXPECT_LT(level, below) << text.toStdString();
        EXPECT_GT(level, above) << text.toStdString();
        EXPECT_EQ(form.Panel3Style(text, 0).background, QColor(Qt::yellow));
        SaveScreenshot(form, QStringLiteral("mtts_impedance_short_under_lmin_") + QLatin1String(setup.name));

        // Lmin lowered, the calibration started again: open, then shorted ends calibrate the meter.
        WritableDeviceSettings().Lmin = -100;
        ASSERT_TRUE(Settle(sim, kinds, {Open, 0}));
        ASSERT_TRUE(calibrateOpenEnds());
        ASSERT_TRUE(Settle(sim, kinds, {0, 0}));
        ASSERT_TRUE(WaitUntil([] { return ImpedanceModel.Calibrated; }, 60)) << ImpedanceCalState;
        form.Timer1Timer();
        EXPECT_EQ(form.StatusBar2->PanelText(3), QStringLiteral("Измеритель импеданса откалиброван"));
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }
    EXPECT_TRUE(messages.empty());
}

} // namespace
