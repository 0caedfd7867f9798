#include "sim/SimImpedancePath.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

constexpr double RadiansPerTurn = 2 * std::numbers::pi;

// The tone's delay through the converters and their filters, samples, by sample rate (kHz).
struct DelayRow {
    double sampleRateKHz;
    double samples;
};
constexpr DelayRow Delays[] = {{10, 127.572197}, {20, 158.146301}, {40, 219.293594}, {80, 341.587219},
                               {160, 586.173706}, {320, 51.3452},  {640, 51.9999},   {1280, 52.0807},
                               {2560, 52.0304},   {5120, 45.0398}, {10240, 38.3308}};

// From 320 kHz on the DSP starts the measuring oscillator with the generator's block, 1024 samples
// before the window it measures.
constexpr double OscillatorLeadFrom = 320;
constexpr double OscillatorLeadSamples = 1024;

// The generator's actual source resistance over its nominal value, by sample rate (kHz); the rates not
// listed keep the nominal value, and up to 320 kHz the resistance is a rate's own.
struct SourceRow {
    int nominal;
    double lowRate;
    double factors[5]; // at 640, 1280, 2560, 5120 and 10240 kHz
};
constexpr SourceRow Sources[] = {
    {75, 76.949387, {1.0245903, 1.0259918, 1.0259918, 1.0273973, 1.0273973}},
    {100, 101.01009, {1.010101, 1.010101, 1.0094212, 1.0087425, 1.0087425}},
    {120, 120.72434, {1.0060362, 1.0060362, 1.0053619, 1.0046885, 1.0067114}},
    {135, 135.81488, {1.0060362, 1.0060362, 1.0053619, 1.0046885, 1.0060362}},
    {600, 603.01508, {1.0050251, 1.0050251, 1.0050251, 1.0050251, 1.0050251}},
};
constexpr double FactorRates[] = {640, 1280, 2560, 5120, 10240};

// The analogue path's phase lead at the ends of its frequency axis, degrees, per input range (maximum-
// level index 0, 1, 2); between the ends a straight line and the bow.
struct PhaseRow {
    double sampleRateKHz;
    double first, last; // the axis, kHz
    double atFirst[3], atLast[3];
};
constexpr double Lag5120 = 20.0 / 2048.0;
constexpr PhaseRow Phases[] = {
    {2560, 0.04, 1024, {2.499, 2.426, 2.493}, {-3.998, -12.834, -2.386}},
    {5120, 20, 2048, {139.889 * Lag5120, 124.206 * Lag5120, 142.36 * Lag5120}, {139.889, 124.206, 142.36}},
};

// The generator's output: 7672 converter codes per volt rms into a matched load, raised 3.02 times by its
// output path at these rates (the program's level words allow for it, as for the ordinary sine). The
// meter's converter takes 14968 codes per volt behind its input range's attenuation (dB, by the range's
// maximum-level index 0 to 3).
constexpr double DacCodesPerVolt = 7672;
constexpr double OutputPathGain = 3.02;
constexpr double AdcCodesPerVolt = 14968;
constexpr double RangeAttenuationDb[] = {35, 15, -5, -25};
// The meter of the balanced impedance path reads its tone 0.15 dB high (its input across the generator's
// output, and its detector at one item per point).
constexpr double ImpedanceReadingGainDb = 0.15;

int NominalOhms(int generatorCode) {
    switch (generatorCode) {
    case 0:
        return 75;
    case 3:
        return 120;
    case 4:
        return 135;
    case 6:
        return 600;
    default:
        return 100;
    }
}

double SourceOhms(int nominal, double kHz) {
    for (const SourceRow &row : Sources) {
        if (row.nominal != nominal)
            continue;
        if (kHz <= 320.5)
            return row.lowRate;
        for (std::size_t i = 0; i < std::size(FactorRates); ++i)
            if (std::fabs(kHz - FactorRates[i]) < 0.5)
                return nominal * row.factors[i];
    }
    return nominal;
}

bool SameRate(double a, double b) {
    return std::fabs(a - b) < 0.5;
}

} // namespace

double SimImpedancePath::PhaseDegrees(double kHz, double bow) const {
    if (rangeIndex < 0 || rangeIndex > 2)
        return 0;
    for (const PhaseRow &row : Phases) {
        if (!SameRate(row.sampleRateKHz, sampleRateKHz))
            continue;
        const double at = std::clamp((kHz - row.first) / (row.last - row.first), 0.0, 1.0);
        const int i = rangeIndex;
        return row.atFirst[i] + (row.atLast[i] - row.atFirst[i]) * at + bow * std::sin(std::numbers::pi * at);
    }
    return 0;
}

SimImpedancePath SimImpedancePathFor(double sampleRateHz, int rangeCode, int generatorCode) {
    SimImpedancePath path;
    path.sampleRateKHz = sampleRateHz / 1000;
    path.sourceOhms = SourceOhms(NominalOhms(generatorCode), path.sampleRateKHz);
    for (const DelayRow &row : Delays)
        if (SameRate(row.sampleRateKHz, path.sampleRateKHz))
            path.delaySamples = row.samples;
    path.oscillatorLead = path.sampleRateKHz >= OscillatorLeadFrom - 0.5 ? OscillatorLeadSamples : 0;
    // Range codes 3, 0, 1 are the maximum-level indexes 0, 1, 2 (the most sensitive input has none).
    const int range = rangeCode == 3 ? 0 : rangeCode == 0 ? 1 : rangeCode == 1 ? 2 : rangeCode == 2 ? 3 : -1;
    path.rangeIndex = range < 3 ? range : -1;
    const double attenuation = range >= 0 ? RangeAttenuationDb[range] : RangeAttenuationDb[2];
    path.codesPerLevelWord = OutputPathGain / DacCodesPerVolt * std::numbers::sqrt2 * AdcCodesPerVolt *
                             std::pow(10.0, (ImpedanceReadingGainDb - attenuation) / 20);
    return path;
}

std::complex<double> SimImpedanceRatio(const SimSstLine &line, const SimSstMeter &meter, double hz,
                                       double sourceOhms) {
    const double w = RadiansPerTurn * hz;
    std::complex<double> admittance(1 / meter.shuntOhms, w * meter.shuntFarads);
    if (line.ohms <= 0 || std::isfinite(line.ohms) || line.farads > 0) {
        std::complex<double> load(0, 0);
        if (line.ohms > 0) {
            const std::complex<double> y(std::isfinite(line.ohms) ? 1 / line.ohms : 0, w * line.farads);
            load = 1.0 / y;
        }
        const std::complex<double> branch = load + std::complex<double>(meter.leadOhms, w * meter.leadHenries);
        if (branch == 0.0)
            return 0;
        admittance += 1.0 / branch;
    }
    const std::complex<double> zp = 1.0 / admittance;
    return 2.0 * zp / (sourceOhms + zp);
}
