/*
 * Decodes the program's commands into the instrument state the simulator keeps. Take updates one
 * group of fields per command type and ignores any other type. The readers derive the sample rate
 * and the generator's waveform from what is held. Waveform combines the generator setting with the
 * output-stage gain of its range, the connection mode and the relays, so a later mode or relay
 * command changes the result without a new generator packet.
 */
#include "sim/SimCommandState.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr int GridPoints = 1024;
constexpr double TopSampleRate = 10240000; // Hz, sample-rate code 0
constexpr double CodeFullScale = 16384;    // Q14
constexpr double SinePeak = 10850;
constexpr double MultiTonePeak = 10850;
constexpr double PrbsChipPeak = 7672;
constexpr double NoisePerUnit = 7832.0 / 4096;

// The harmonics of the multitone that the DSP starts at half a turn: bit n of these bytes, most
// significant bit first; harmonic n is the line at n times the line spacing.
constexpr std::array<std::uint8_t, 64> HalfTurnHarmonics = {
    33,  39,  138, 132, 34,  194, 206, 117, 184, 3,   161, 43,  173, 145, 208, 123, 242, 78,  85,  127, 114, 22,
    219, 36,  133, 2,   113, 53,  107, 250, 81,  192, 17,  113, 69,  100, 234, 195, 192, 249, 186, 177, 85,  99,
    29,  239, 17,  72,  72,  230, 102, 201, 242, 107, 12,  243, 28,  173, 15,  10,  122, 0,   192, 15};

// The start phase of harmonic n in cycles: 0 or a half.
double HarmonicStartPhase(int n) {
    // Harmonics past the table's 512 bits start at phase 0.
    if (n < 0 || n >= int(HalfTurnHarmonics.size()) * 8)
        return 0;
    // Byte n / 8, bit 7 - n % 8: for n = 10 that is byte 1 masked with 0x20.
    return (HalfTurnHarmonics[std::size_t(n / 8)] >> (7 - n % 8)) & 1 ? 0.5 : 0.0;
}

// The field's value is truncated to int.
int I(const SimCommand &command, std::string_view name) {
    return int(command.Field(name));
}

} // namespace

void SimCommandState::Take(const SimCommand &command) {
    const SimCommand &c = command;
    switch (c.type) {
    // A mode packet resets the relay word to -1 and keeps all of its fields in order as the mode
    // words.
    case 2:
        relay_ = -1;
        mode_.clear();
        for (const SimField &field : c.fields)
            mode_.push_back(int(field.value));
        break;
    case 4:
        relay_ = I(c, "relay");
        break;
    case 5:
        blockSize_ = I(c, "n");
        break;
    case 6: {
        SimGeneratorSetting g;
        g.kind = I(c, "kind");
        g.range = I(c, "range");
        g.code = I(c, "code");
        g.length = I(c, "length");
        g.calibration = {I(c, "k0"), I(c, "k1"), I(c, "k2")};
        if (g.kind == 3) {
            g.first = I(c, "first");
            g.step = I(c, "step");
        } else {
            // Only non-multitone kinds take a phase step; a multitone keeps first and step
            // instead, and the other member stays at its default.
            g.phaseStep = std::uint32_t(c.Field("phase_step"));
        }
        generator_ = g;
        break;
    }
    case 7:
        meterKind_ = I(c, "kind");
        break;
    case 8:
        // An abort marks the message incomplete but keeps its body, so later body packets are
        // ignored until a new header arrives.
        ++messageAborts_;
        message_.complete = false;
        break;
    case 9:
        messageMode_ = I(c, "exchange");
        break;
    case 10:
        // A new header replaces the whole message, with an empty body and not complete.
        message_ = SimMessage{I(c, "id"),
                              I(c, "counter"),
                              I(c, "reliable"),
                              I(c, "total"),
                              I(c, "range"),
                              I(c, "code"),
                              I(c, "first"),
                              I(c, "width"),
                              {I(c, "k0"), I(c, "k1"), I(c, "k2")},
                              {},
                              false};
        break;
    case 11:
        // Body bytes are appended only while the message is incomplete and a header has announced
        // words. Example: totalWords 74 completes once 128 bytes (64 words) plus the 10 header
        // words are counted.
        if (!message_.complete && message_.totalWords > 0) {
            message_.body.insert(message_.body.end(), c.payload.begin(), c.payload.end());
            message_.complete = int(message_.body.size() / 2) + 10 >= message_.totalWords;
        }
        break;
    case 17:
        syncOn_ = I(c, "on");
        syncEdgeMode_ = I(c, "edge_mode");
        break;
    case SimRelayRegisterWrite:
        relayRegister_ = I(c, "value");
        break;
    default:
        break;
    }
}

double SimCommandState::SampleRate() const {
    // Codes outside 0 to 10, or no second mode word, give 0.
    if (mode_.size() < 2 || mode_[1] < 0 || mode_[1] > 10)
        return 0;
    // Example: code 3 gives 10240000 / 8 = 1280000 Hz.
    return TopSampleRate / double(1 << mode_[1]);
}

SimWaveform SimCommandState::Waveform() const {
    // Example: code 8192 gives half the stage gain.
    const double scale =
        generator_.code / CodeFullScale * SimOutputStagesFor(generator_.range, ConnectionMode(), Relays()).Gain();
    SimWaveform waveform;
    switch (generator_.kind) {
    case 1:
        // The 32-bit phase step divided by 2^32 gives the frequency in cycles per sample.
        waveform.tones.push_back(SimTone{SinePeak * scale, generator_.phaseStep / 4294967296.0, 0});
        break;
    case 2:
        waveform.noiseScale = NoisePerUnit * scale;
        break;
    case 3: {
        // Example: 4 tones each peak at trunc(10850 / 2) = 5425.
        const double peak = generator_.length > 0 ? std::trunc(MultiTonePeak / std::sqrt(generator_.length)) : 0;
        // The first tone's harmonic number is its grid position over the spacing; it indexes the
        // start phases.
        const int firstHarmonic = generator_.step > 0 ? generator_.first / generator_.step : 0;
        for (int i = 0; i < generator_.length; ++i) {
            const int position = generator_.first + i * generator_.step;
            // Tones stop at the first position beyond 512, half the sample rate; a tone at
            // position p has the frequency p / 1024 of the sample rate.
            if (position < 0 || position > GridPoints / 2)
                break;
            waveform.tones.push_back(
                SimTone{peak * scale, double(position) / GridPoints, HarmonicStartPhase(firstHarmonic + i)});
        }
        break;
    }
    case 4:
        waveform.prbsAmplitude = PrbsChipPeak * scale;
        break;
    default:
        break;
    }
    return waveform;
}
