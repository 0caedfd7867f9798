#pragma once

#include <complex>

// The load at the lead ends in the impedance sub-modes: a resistance in parallel with a capacitance.
// Infinite ohms with no capacitance leaves the ends open; 0 ohms shorts them.
struct SimSstLine {
    double ohms = 600;
    double farads = 0;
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
    // How far the analogue path's phase departs, in the middle of its frequency axis, from a straight line
    // between its values at the axis ends (degrees; the departure is a half sine, none at the ends).
    double pathBow = 0.5;
};

// The balanced impedance path of the instrument at one sample rate, input range and generator impedance
// (the codes of the mode packet).
struct SimImpedancePath {
    double sourceOhms = 0;      // the generator's actual source resistance
    double delaySamples = 0;    // the converters' and filters' delay of the tone
    double oscillatorLead = 0;  // samples the measuring oscillator runs ahead of the window's first sample
    int rangeIndex = -1;        // the phase curve of the input range (maximum-level index 0 to 2), -1 for none
    double sampleRateKHz = 0;
    // ADC codes (peak) of the tone of one level word into a matched load, through the meter's input range.
    double codesPerLevelWord = 0;

    // The path's phase lead of a tone of this frequency, degrees.
    double PhaseDegrees(double kHz, double bow) const;
};

// sampleRateHz of the ADC, rangeCode and generatorCode as the mode packet gives them (words 9 and 7).
SimImpedancePath SimImpedancePathFor(double sampleRateHz, int rangeCode, int generatorCode);

// The voltage the meter reads over the generator's voltage into a matched load: the generator's EMF
// behind its source resistance drives the meter's input with the leads and the load across it.
std::complex<double> SimImpedanceRatio(const SimSstLine &line, const SimSstMeter &meter, double hz,
                                       double sourceOhms);
