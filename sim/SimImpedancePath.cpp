#include "sim/SimImpedancePath.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

constexpr double RadiansPerTurn = 2 * std::numbers::pi;

// The tone's delay through the converters and their filters, samples, by sample rate (kHz): through the
// balanced socket, and through the BC board's coaxial one (which runs from 320 kHz on only).
struct DelayRow {
    double sampleRateKHz;
    double balanced, coaxial;
};
constexpr DelayRow Delays[] = {
    {10, 127.572197, 0},      {20, 158.146301, 0},      {40, 219.293594, 0},       {80, 341.587219, 0},
    {160, 586.173706, 0},     {320, 51.3452, 51.3112},  {640, 51.9999, 51.9443},   {1280, 52.0807, 52.0507},
    {2560, 52.0304, 51.9695}, {5120, 45.0398, 44.9748}, {10240, 38.3308, 38.2221},
};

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

// The balanced analogue path's phase lead at the ends of its frequency axis, degrees, per input range
// (maximum-level index 0, 1, 2); between the ends a straight line and the bow. At 5120 kHz only the top
// is known, and the path lags there as a delay does.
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

// The generator's output: 7672 converter codes per volt rms into a matched load through the balanced
// socket, where the 600 Ohm output gives 1.0186 times less, and 14748 through the BC board. The meter's
// converter takes 14968 codes per volt through the balanced socket and 15175 through the coaxial one,
// behind its input range's attenuation (dB, by the range's maximum-level index 0 to 3).
constexpr double BalancedDacCodesPerVolt = 7672;
constexpr double Balanced600OhmFactor = 1.0186;
constexpr int Generator600OhmCode = 6;
constexpr double BcDacCodesPerVolt = 14748;
constexpr double BalancedAdcCodesPerVolt = 14968;
constexpr double CoaxialAdcCodesPerVolt = 15175;
constexpr double RangeAttenuationDb[] = {35, 15, -5, -25};
// The meter on the generator's socket reads its tone high: by 0.113 dB on the balanced socket, 0.18 dB on
// the coaxial one.
constexpr double BalancedReadingGainDb = 0.113;
constexpr double CoaxialReadingGainDb = 0.18;

// The generator's output stages (SimOutputStages) each turn a selective item's tone by its own amount, through
// the balanced or the coaxial socket (degrees at Fs / 3.2).
struct StageTurn {
    double balancedDegrees, coaxialDegrees;
};
constexpr StageTurn StageDownTurn = {0.79, 0.79};
constexpr StageTurn StageUpTurn = {-5.36, -5.55};
constexpr StageTurn BcAttenuatorTurn = {0, 0.28};
constexpr double StageFrequencyShare = 1 / 3.2;

// The multitone's route on the balanced socket. Its coupling is a first-order high-pass, jf / (fc + jf), that
// leads a 20 Hz tone by 0.1585 rad: its corner fc is 20 Hz x tan 0.1585 = 3.1968153 Hz (the tone comes through
// 1.3 % weaker). Beyond the converters' delay the route delays the tone a little more, by a fixed time in the
// analogue part and a part of a sample in the converters: sampled at 10 kHz a 3.984 kHz tone leaves it 0.0025 rad
// behind its coupling's lead, sampled at 10240 kHz a 4080 kHz tone 0.2282 rad behind, which two delays give
// 8.781526 ns and 0.0012314503 samples.
constexpr double CouplingCornerKHz = 3.1968153e-3;
constexpr double AnalogueLagMs = 8.781526e-6;
constexpr double ConverterLagSamples = 0.0012314503;

// The output stage's and the input range's own delays on the multitone's route: their phase lead at 800 kHz,
// degrees, through the balanced and the coaxial socket.
struct AnalogueLead {
    double balanced, coaxial;
};
constexpr AnalogueLead StageDownLead = {0.97, 0};    // the DSP board's stage 30 dB down
constexpr AnalogueLead StageUpLead = {-5.09, -4.81}; // 14 dB up
constexpr AnalogueLead BcAttenuatorLead = {0, 0.48};
constexpr AnalogueLead RangeLead[] = {{-1.15, -0.23}, {-7.1, -6.29}, {-0.48, 0.31}}; // maximum-level index 0 to 2
constexpr double AnalogueLeadKHz = 800;

bool SameRate(double a, double b) {
    return std::fabs(a - b) < 0.5;
}

// The connection modes that measure through the BC board's coaxial socket.
bool CoaxialMeter(int mode) {
    return mode == 7 || mode == 8 || mode == 9;
}

int NominalOhms(int generatorCode) {
    switch (generatorCode) {
    case 0:
        return 75;
    case 3:
        return 120;
    case 4:
        return 135;
    case Generator600OhmCode:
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
            if (SameRate(kHz, FactorRates[i]))
                return nominal * row.factors[i];
    }
    return nominal;
}

double DelaySamples(double kHz, bool coaxial) {
    for (const DelayRow &row : Delays)
        if (SameRate(row.sampleRateKHz, kHz))
            return coaxial && row.coaxial > 0 ? row.coaxial : row.balanced;
    return 0;
}

double ReadingGainDb(int mode) {
    if (mode == 3)
        return BalancedReadingGainDb;
    return mode == 8 ? CoaxialReadingGainDb : 0;
}

double DecibelsToFactor(double db) {
    return std::pow(10.0, db / 20);
}

} // namespace

bool SimSstLine::Open() const {
    return !std::isfinite(ohms) && (series || farads <= 0);
}

std::complex<double> SimSstLine::Impedance(double hz) const {
    const double w = RadiansPerTurn * hz;
    if (series)
        return {ohms, farads > 0 ? -1 / (w * farads) : 0};
    if (ohms <= 0)
        return 0;
    return 1.0 / std::complex<double>(std::isfinite(ohms) ? 1 / ohms : 0, w * farads);
}

double SimImpedancePath::PhaseDegrees(double kHz, double bow) const {
    double degrees = stageDegrees * kHz / (StageFrequencyShare * sampleRateKHz);
    if (rangeIndex < 0 || rangeIndex > 2)
        return degrees;
    for (const PhaseRow &row : Phases) {
        if (!SameRate(row.sampleRateKHz, sampleRateKHz))
            continue;
        const double at = std::clamp((kHz - row.first) / (row.last - row.first), 0.0, 1.0);
        const int i = rangeIndex;
        degrees += row.atFirst[i] + (row.atLast[i] - row.atFirst[i]) * at + bow * std::sin(std::numbers::pi * at);
    }
    return degrees;
}

std::complex<double> SimImpedancePath::SpectrumResponse(double kHz) const {
    const double lead = analogueDegrees * kHz / AnalogueLeadKHz * std::numbers::pi / 180 - RadiansPerTurn * kHz * lagMs;
    const std::complex<double> coupling =
        couplingCornerKHz > 0 ? std::complex<double>(0, kHz) / std::complex<double>(couplingCornerKHz, kHz) : 1.0;
    return coupling * std::polar(1.0, lead);
}

SimImpedancePath SimImpedancePathFor(const SimImpedanceSetup &setup) {
    SimImpedancePath path;
    const int mode = setup.connectionMode;
    const bool coaxial = CoaxialMeter(mode);
    const bool bc = SimBcGenerator(mode, setup.relays.relayWord);
    path.sampleRateKHz = setup.sampleRateHz / 1000;
    path.sourceOhms = SourceOhms(NominalOhms(setup.generatorCode), path.sampleRateKHz);
    path.delaySamples = DelaySamples(path.sampleRateKHz, coaxial);
    path.oscillatorLead = path.sampleRateKHz >= OscillatorLeadFrom - 0.5 ? OscillatorLeadSamples : 0;
    // Range codes 3, 0, 1 are the maximum-level indexes 0, 1, 2 (the most sensitive input has none).
    const int code = setup.rangeCode;
    const int range = code == 3 ? 0 : code == 0 ? 1 : code == 1 ? 2 : code == 2 ? 3 : -1;
    path.rangeIndex = range < 3 && !coaxial ? range : -1;
    const double attenuation = range >= 0 ? RangeAttenuationDb[range] : RangeAttenuationDb[2];

    if (!coaxial) {
        path.couplingCornerKHz = CouplingCornerKHz;
        path.lagMs = AnalogueLagMs + ConverterLagSamples / path.sampleRateKHz;
    }
    const auto addLead = [&](const AnalogueLead &lead) {
        path.analogueDegrees += coaxial ? lead.coaxial : lead.balanced;
    };
    if (range >= 0 && range < 3)
        addLead(RangeLead[range]);

    const SimOutputStages stages = SimOutputStagesFor(setup.outputRange, mode, setup.relays);
    path.stageGain = stages.Gain();
    const auto addStage = [&](bool in, const StageTurn &turn, const AnalogueLead &lead) {
        if (!in)
            return;
        path.stageDegrees += coaxial ? turn.coaxialDegrees : turn.balancedDegrees;
        addLead(lead);
    };
    addStage(stages.down, StageDownTurn, StageDownLead);
    addStage(stages.up, StageUpTurn, StageUpLead);
    addStage(stages.bcAttenuator, BcAttenuatorTurn, BcAttenuatorLead);

    const double dacCodesPerVolt =
        bc ? BcDacCodesPerVolt
           : BalancedDacCodesPerVolt * (setup.generatorCode == Generator600OhmCode ? Balanced600OhmFactor : 1);
    path.adcCodesPerVolt = coaxial ? CoaxialAdcCodesPerVolt : BalancedAdcCodesPerVolt;
    path.codesPerCode = std::numbers::sqrt2 / dacCodesPerVolt * path.adcCodesPerVolt * path.stageGain *
                        DecibelsToFactor(ReadingGainDb(mode) - attenuation);
    return path;
}

void SimMultitoneThroughPath(SimWaveform &waveform, int code, int tones, const SimImpedancePath &path,
                             const SimSstLine &line, const SimSstMeter &meter, double sampleRateHz) {
    const double peak = tones > 0 ? code / std::sqrt(double(tones)) * path.codesPerCode : 0;
    for (SimTone &tone : waveform.tones) {
        const double hz = tone.cyclesPerSample * sampleRateHz;
        const std::complex<double> ratio =
            SimImpedanceRatio(line, meter, hz, path.sourceOhms) * path.SpectrumResponse(hz / 1000);
        tone.amplitude = peak * std::abs(ratio);
        const double cycles = tone.phase + std::arg(ratio) / RadiansPerTurn - tone.cyclesPerSample * path.delaySamples;
        tone.phase = cycles - std::floor(cycles);
    }
}

std::complex<double> SimImpedanceRatio(const SimSstLine &line, const SimSstMeter &meter, double hz,
                                       double sourceOhms) {
    const double w = RadiansPerTurn * hz;
    std::complex<double> admittance(1 / meter.shuntOhms, w * meter.shuntFarads);
    if (!line.Open()) {
        const std::complex<double> branch =
            line.Impedance(hz) + std::complex<double>(meter.leadOhms, w * meter.leadHenries);
        if (branch == 0.0)
            return 0;
        admittance += 1.0 / branch;
    }
    const std::complex<double> zp = 1.0 / admittance;
    return 2.0 * zp / (sourceOhms + zp);
}
