#pragma once

#include "sim/SimOutputStage.h"
#include "sim/SimSignalSource.h"

#include <complex>

// The load at the lead ends in the impedance sub-modes: a resistance with a capacitance across it, or in
// series with it. Infinite ohms with no capacitance leaves the ends open; 0 ohms (and no capacitance in
// series) shorts them.
struct SimSstLine {
    double ohms = 600;
    double farads = 0;
    bool series = false;

    bool Open() const;
    // The load's impedance at this frequency; undefined for open ends.
    std::complex<double> Impedance(double hz) const;
};

// The instrument's own side of the impedance meter: the meter's input across the line (its shunt
// resistance and stray capacitance) and the test leads in series between it and the load. The stray
// capacitance and the leads are not the values the program assumes before its calibrations, so that the
// calibrations have something to find.
struct SimSstMeter {
    double shuntOhms = 23000;
    double shuntFarads = 120e-12;
    double leadOhms = 0.4;
    double leadHenries = 0.3e-6;
    // How far the balanced analogue path's phase departs, in the middle of its frequency axis, from a
    // straight line between its values at the axis ends (degrees; the departure is a half sine, none at
    // the ends).
    double pathBow = 0.5;
};

// What the program's commands set up for the impedance path: the mode packet's connection mode (word 0),
// generator impedance code (word 7) and input range code (word 9), the ADC's sample rate, the selective
// set-up's output range word (1 the generator's output stage 30 dB down, -1 14 dB up, 0 direct) and the
// BC board's relays.
struct SimImpedanceSetup {
    double sampleRateHz = 0;
    int connectionMode = 3;
    int generatorCode = 1;
    int rangeCode = -1;
    int outputRange = 0;
    SimBoardRelays relays;
};

// The instrument's impedance path in one set-up: generator and meter on one socket, the balanced one
// (connection mode 3) or the BC board's coaxial one (8).
struct SimImpedancePath {
    double sourceOhms = 0;      // the generator's actual source resistance
    double delaySamples = 0;    // the converters' and filters' delay of the tone
    double oscillatorLead = 0;  // samples the measuring oscillator runs ahead of the window's first sample
    int rangeIndex = -1;        // the balanced path's phase curve (maximum-level index 0 to 2), -1 for none
    double sampleRateKHz = 0;
    // The generator's output stage's phase lead on the selective items' route, degrees, at Fs / 3.2 (the maximum
    // frequency over 1.28); it grows in proportion to the frequency, as a delay's does.
    double stageDegrees = 0;
    // What the generator's output stages do to its voltage (SimOutputStages).
    double stageGain = 1;
    // ADC codes (peak) of a tone of one generator amplitude code (volts rms into a matched load times the
    // converter's codes per volt) into a matched load, through the output stage and the meter's input range.
    double codesPerCode = 0;
    double adcCodesPerVolt = 14968; // the meter's converter through the socket, before its input range
    // The multitone's own route, through the converter's spectrum: on the balanced socket the coupling
    // high-pass (its corner, 0 for none) and a delay beyond the converters' one (`lagMs`); the output stage and
    // the input range delay the tone by their own times (their lead, degrees at 800 kHz).
    double couplingCornerKHz = 0;
    double lagMs = 0;
    double analogueDegrees = 0;

    // The selective item's phase lead of a tone of this frequency through the path, degrees.
    double PhaseDegrees(double kHz, double bow) const;
    // What the multitone's route does to a tone of this frequency beyond the divider and the path's delay.
    std::complex<double> SpectrumResponse(double kHz) const;
};

SimImpedancePath SimImpedancePathFor(const SimImpedanceSetup &setup);

// The generator's multitone through the impedance path onto `line`: each tone of `waveform` (as the
// generator plays it, `code` its amplitude code and `tones` their count) reaches the meter through the
// divider and the path, delayed and turned.
void SimMultitoneThroughPath(SimWaveform &waveform, int code, int tones, const SimImpedancePath &path,
                             const SimSstLine &line, const SimSstMeter &meter, double sampleRateHz);

// The voltage the meter reads over the generator's voltage into a matched load: the generator's EMF
// behind its source resistance drives the meter's input with the leads and the load across it.
std::complex<double> SimImpedanceRatio(const SimSstLine &line, const SimSstMeter &meter, double hz,
                                       double sourceOhms);
