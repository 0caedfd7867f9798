/*
 * Tests for the emulator's signal synthesis. BuildEmulatorBlock fills a caller's sample buffer
 * from a TEmulatorSettings and a TEmulatorState. SynthMultiTone, SynthPrbsTable and SynthSine
 * write one period into the global SynthBuffer, and the tests read it back at once. Block tests
 * check results against integer fixture files, a direct DFT of single bins, or energy sums. Noise
 * depends on the VirtualClock in scope. The settings tests change the global DeviceSettings,
 * EmuGenMode and GenRangeStep, which TakeEmulatorSettings reads and writes, so their fixture puts
 * all three back after each test.
 */
#include "link/EmulatorSynthesis.h"
#include "engine/GeneratorSynthesis.h"
#include "link/Library.h"
#include "platform/Clock.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

#include <gtest/gtest.h>

#include <QFile>

#include "support/Fixtures.h"
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

// Correction entry for unchanged gain: the half-rate sine test uses 4096 as half gain, so 8192 is
// the flat level every table here starts from.
constexpr int16_t FlatCorrection = 8192;

// Reads a fixture of integers separated by any whitespace. simplified() turns newlines and runs of
// spaces into single spaces, so splitting on one space gives one value per word.
std::vector<int> ReadFixture(const char *name) {
    QFile file(FixturePath(QStringLiteral("emulator/%1.txt").arg(QLatin1String(name))));
    std::vector<int> values;
    // A missing fixture gives an empty vector, so the caller's size assertion reports it instead
    // of the comparison reading past the end.
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &word : file.readAll().simplified().split(' '))
        values.push_back(word.toInt());
    return values;
}

// A block of up to 32768 samples, which is the most BuildEmulatorBlock returns even for a larger
// AdcSize. Settings.Block points at this object's own Samples storage.
struct TBlock {
    std::vector<int16_t> Samples = std::vector<int16_t>(32768, 0);
    TEmulatorSettings Settings;

    explicit TBlock(int32_t mode, int32_t n) {
        Settings.GenMode = mode;
        Settings.AdcSize = n;
        // A flat correction table keeps the frequency response from shaping the waveform under
        // test.
        Settings.FreqCorr.fill(FlatCorrection);
        Settings.Block = Samples.data();
    }
    // BuildEmulatorBlock returns how many samples it produced, and only that many are returned.
    // Modes that write nothing therefore hand back whatever Samples already held.
    std::vector<int> Built(TEmulatorState &state) {
        const int32_t n = BuildEmulatorBlock(state, Settings);
        return std::vector<int>(Samples.begin(), Samples.begin() + n);
    }
};

// Reads the first n words of the global SynthBuffer, so it must be called right after the Synth*
// call whose table it checks.
std::vector<int> TableHead(int32_t n) {
    return std::vector<int>(SynthBuffer, SynthBuffer + n);
}

TFreqCorrTable FlatTable() {
    TFreqCorrTable fc;
    fc.fill(FlatCorrection);
    return fc;
}

// Magnitude of bin k of the DFT of x.
double BinMagnitude(const std::vector<int> &x, int32_t k) {
    // A direct DFT sum for one bin, O(N) per bin. A real sine of amplitude A that falls exactly on
    // bin k gives a magnitude of A·N/2. This is why the guard test divides 2·m by 1024.
    std::complex<double> sum;
    for (size_t n = 0; n < x.size(); ++n)
        sum += double(x[n]) * std::polar(1.0, -2 * std::numbers::pi * double(k) * double(n) / double(x.size()));
    return std::abs(sum);
}

// The sum of squares. By Parseval, for a real signal each tone's bins k and N−k together hold
// 2·|X_k|²/N of it.
double Energy(const std::vector<int> &x) {
    double e = 0;
    for (int v : x)
        e += double(v) * v;
    return e;
}

// The settings of the cases in tests/fixtures/emulator/make_expected.py.
struct TFixtureCase {
    const char *Name;
    int32_t Mode;
    float SampleRate, F1, F2, HarmonicStep;
    int16_t ToneCount;
    float Impedance;
    int16_t Code;
    int32_t Samples;
    uint64_t Seed;
    // The largest absolute difference allowed for any sample against the fixture.
    int Tolerance; // codes; the sine's float rounding may differ by one between libraries
};

// Fields in order: name, mode, sample rate, F1, F2, harmonic step, tone count, impedance,
// amplitude code, samples, seed, tolerance. Each row seeds the generator, so the noise part is
// reproducible.
const TFixtureCase FixtureCases[] = {
    {"sin", EmuGenSin, 1000, 3, 0, 0, 0, 600, 9000, 2048, 7, 1},
    {"sin2", EmuGenSin2, 1000, 50, 80, 0, 2, 600, 7000, 1100, 8, 0},
    {"mtts", EmuGenMtts, 1000, 10, 0, 5, 60, 135, 3000, 1024, 9, 0},
    {"prbs", EmuGenRnd, 1000, 0, 0, 0, 0, 600, 16384, 2100, 10, 0},
    {"noise", EmuGenNoise, 1000, 0, 0, 0, 0, 600, 12000, 1500, 0, 0},
    {"idle", EmuGenBlocked, 1000, 0, 0, 0, 0, 600, 0, 1024, 11, 0},
};

TEST(EmulatorSynthesis, BlocksMatchTheIndependentComputation) {
    VirtualClock clock(5500); // the NOISE block seeds itself with the whole seconds of the clock: 5
    for (const TFixtureCase &c : FixtureCases) {
        SCOPED_TRACE(c.Name);
        TBlock block(c.Mode, c.Samples);
        block.Settings.SampleRate = c.SampleRate;
        block.Settings.F1 = c.F1;
        block.Settings.F2 = c.F2;
        block.Settings.HarmonicStep = c.HarmonicStep;
        block.Settings.ToneCount = c.ToneCount;
        block.Settings.GenImpedance = c.Impedance;
        block.Settings.Code = c.Code;
        TEmulatorState state;
        state.Random.Seed(c.Seed);
        const std::vector<int> got = block.Built(state);
        const std::vector<int> expected = ReadFixture(c.Name);
        ASSERT_EQ(got.size(), expected.size());
        // Tracks the worst deviation and where it is, so a failure names one sample with both
        // values.
        int worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (std::abs(got[i] - expected[i]) > worst) {
                worst = std::abs(got[i] - expected[i]);
                at = i;
            }
        }
        EXPECT_LE(worst, c.Tolerance) << "sample " << at << ": " << got[at] << " instead of " << expected[at];
    }
}

TEST(EmulatorSynthesis, MultiToneTablesMatchTheIndependentComputation) {
    struct Case {
        const char *Name;
        int32_t First, Step, Count;
    } cases[] = {
        {"multitone_step1", 4, 1, 40},   // patterned levels, data words of 0
        {"multitone_step3", 10, 3, 300}, // bins would pass 511: the tones stop below it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Rebuilds the global table from a flat correction table, a first bin, a bin step and a
        // tone count. All 1024 words are compared.
        SynthMultiTone(FlatTable(), c.First, c.Step, c.Count);
        EXPECT_EQ(TableHead(1024), ReadFixture(c.Name));
    }
}

TEST(EmulatorSynthesis, MultiToneIsOneAntisymmetricPeriod) {
    SynthMultiTone(FlatTable(), 20, 7, 30);
    const std::vector<int> t = TableHead(1024);
    // Zeros at 0 and 512 plus t[1024−n] = −t[n] make the period an odd function, as a sum of sines
    // with no cosine part would be.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[512], 0);
    for (int n = 1; n < 512; ++n)
        ASSERT_EQ(t[1024 - n], -t[n]) << n;
    // A block repeats the period.
    TBlock block(EmuGenMtts, 4096);
    block.Settings.SampleRate = 1024;
    block.Settings.F1 = 20;
    block.Settings.HarmonicStep = 7;
    block.Settings.ToneCount = 30;
    block.Settings.Code = 16384;
    TEmulatorState state;
    const std::vector<int> x = block.Built(state);
    // At a sample rate of 1024 the 1024-word table repeats exactly four times in 4096 samples, so
    // samples one period apart may differ only by the noise.
    for (int i = 0; i + 1024 < 4096; ++i)
        ASSERT_NEAR(x[i], x[i + 1024], 2) << "only the line noise (a few codes at 600 Ohm) differs";
}

TEST(EmulatorSynthesis, InvertedTonesStartAtHalfATurnByToneNumber) {
    // The tone number is first div step, so the same bin can start either way.
    struct Case {
        int32_t First, Step;
        bool Inverted;
    } cases[] = {{2, 1, true},  {3, 1, false},  {14, 1, true},  {4, 2, true},
                 {7, 7, false}, {511, 1, true}, {500, 1, false}};
    for (const Case &c : cases) {
        SynthMultiTone(FlatTable(), c.First, c.Step, 1);
        EXPECT_EQ(SynthBuffer[1] < 0, c.Inverted) << c.First << "/" << c.Step << ": " << SynthBuffer[1];
        EXPECT_NE(SynthBuffer[1], 0);
    }
}

TEST(EmulatorSynthesis, QuarterSineTable) {
    const auto &q = QuarterSine();
    EXPECT_EQ(q[0], 0);
    // 32767·sin(π/512) ≈ 201.06, so entry 1 is one 512th of a half turn. Entry 256 is the
    // full-scale quarter turn.
    EXPECT_EQ(q[1], 201);
    EXPECT_EQ(q[2], 402);
    EXPECT_EQ(q[256], 32767);
    EXPECT_TRUE(std::is_sorted(q.begin(), q.end()));
}

TEST(EmulatorSynthesis, PrbsIsTheMaximalSequenceOfX10PlusX7PlusOne) {
    SynthPrbsTable(FlatTable());
    std::vector<int> chips;
    // 2046 samples at two per chip give 1023 chips, which is 2^10 − 1, the period of a degree-10
    // maximal sequence.
    for (int n = 0; n < 2046; n += 2) {
        ASSERT_EQ(SynthBuffer[n], SynthBuffer[n + 1]) << "two samples per chip";
        ASSERT_EQ(std::abs(SynthBuffer[n]), 7672);
        chips.push_back(SynthBuffer[n] > 0 ? 1 : 0);
    }
    // Each chip is the XOR of the chips 7 and 10 places before it, the recurrence of x^10 + x^7 +
    // 1. An m-sequence of period 1023 holds 512 ones.
    for (size_t n = 10; n < chips.size(); ++n)
        ASSERT_EQ(chips[n], chips[n - 7] ^ chips[n - 10]) << n;
    EXPECT_EQ(std::count(chips.begin(), chips.end(), 1), 512);
    // An m-sequence agrees with every cyclic shift of itself in exactly one place fewer than it differs.
    for (size_t shift = 1; shift < chips.size(); ++shift) {
        int balance = 0;
        for (size_t n = 0; n < chips.size(); ++n)
            balance += chips[n] == chips[(n + shift) % chips.size()] ? 1 : -1;
        ASSERT_EQ(balance, -1) << shift;
    }
}

TEST(EmulatorSynthesis, SinBlockPeaksInTheRequestedBin) {
    struct Case {
        float SampleRate, F1;
        int32_t Samples;
    } cases[] = {{2048, 123.4f, 4096}, {1000, 3, 1024}, {320, 100, 2048}};
    for (const Case &c : cases) {
        TBlock block(EmuGenSin, c.Samples);
        block.Settings.SampleRate = c.SampleRate;
        block.Settings.F1 = c.F1;
        block.Settings.GenImpedance = 600;
        block.Settings.Code = 10952;
        TEmulatorState state;
        const std::vector<int> x = block.Built(state);
        // The expected bin is round(F1 / rate · N). For example, 123.4 / 2048 · 4096 = 246.8,
        // which gives bin 247.
        const int32_t wanted = int32_t(std::lround(c.F1 / c.SampleRate * c.Samples));
        int32_t peak = 0;
        double best = 0;
        // Starting at 1 skips the DC bin, so the idle offset cannot win. Stopping below N/2 avoids
        // the mirror images.
        for (int32_t k = 1; k < c.Samples / 2; ++k) {
            const double m = BinMagnitude(x, k);
            if (m > best) {
                best = m;
                peak = k;
            }
        }
        EXPECT_EQ(peak, wanted) << c.F1 << " kHz at " << c.SampleRate;
    }
}

TEST(EmulatorSynthesis, SamplesSaturateInsteadOfWrapping) {
    // One tone with the patterned first amplitude (about 3 times the table's) reaches past int16.
    SynthMultiTone(FlatTable(), 1, 1, 1);
    const std::vector<int> t = TableHead(1024);
    // The first half-period stays non-negative and clips at 32767. The second half reaches only
    // −32767, the mirror of the first.
    EXPECT_EQ(*std::max_element(t.begin(), t.begin() + 513), 32767);
    EXPECT_TRUE(std::all_of(t.begin(), t.begin() + 513, [](int v) { return v >= 0; }));
    EXPECT_EQ(*std::min_element(t.begin() + 513, t.end()), -32767);

    // Line noise far beyond the sample range (a damaged impedance) clips at both ends.
    TBlock block(EmuGenSin2, 4096);
    block.Settings.SampleRate = 1000;
    block.Settings.F1 = 10;
    block.Settings.F2 = 20;
    block.Settings.ToneCount = 2;
    block.Settings.GenImpedance = 1e9f;
    TEmulatorState state;
    const std::vector<int> x = block.Built(state);
    EXPECT_EQ(*std::max_element(x.begin(), x.end()), 32767);
    // Noise from an impedance of 1e9 clips to the full int16 range, −32768 included.
    EXPECT_EQ(*std::min_element(x.begin(), x.end()), -32768);

    struct Case {
        double In;
        int Out;
    } cases[] = {{40000.7, 32767}, {-40000.7, -32768}, {1.9, 1}, {-1.9, -1}, {NAN, 0}, {INFINITY, 32767}};
    for (const Case &c : cases)
        EXPECT_EQ(SaturateToInt16(c.In), c.Out) << c.In;
}

TEST(EmulatorSynthesis, OutOfRangeTonesAreGuarded) {
    struct Case {
        int32_t First, Step, Count;
        std::vector<int32_t> Bins; // the tones the table holds; none: silence
    } cases[] = {
        {51, 0, 2, {51}},                    // two tones closer than half a bin
        {60, -9, 2, {60}},                   // second tone below the first
        {600, 1, 5, {}},                     // first tone beyond the table
        {-3, 1, 5, {}},                      // negative frequency
        {10, 3, 0, {}},                      // no tones
        {500, 3, 100, {500, 503, 506, 509}}, // the rest would reach bin 512 and beyond
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << "/" << c.Step << "/" << c.Count);
        SynthMultiTone(FlatTable(), c.First, c.Step, c.Count);
        const std::vector<int> t = TableHead(1024);
        if (c.Bins.empty()) {
            EXPECT_EQ(Energy(t), 0);
            continue;
        }
        // The per-tone amplitude is 10850/√count, so total power does not depend on how many tones
        // survive. For the four tones of the last case this gives 5425.
        const int amplitude = int(10850 / std::sqrt(double(c.Bins.size())));
        double inTones = 0;
        for (int32_t bin : c.Bins) {
            const double m = BinMagnitude(t, bin);
            EXPECT_NEAR(2 * m / 1024, amplitude, amplitude * 0.01) << "bin " << bin;
            inTones += 2 * m * m / 1024;
        }
        // If the energy in the listed bins equals the whole table's energy, no power has leaked to
        // other bins or spurious tones.
        EXPECT_NEAR(inTones, Energy(t), Energy(t) * 0.01) << "nothing outside the tones";
    }
}

TEST(EmulatorSynthesis, SineStepOfHalfTheRateReadsTheLastCorrectionEntry) {
    TFreqCorrTable fc = FlatTable();
    fc[511] = 4096; // half gain at the top entry
    // 0xC0000000 is three quarters of 2^32, so as a 32-bit phase step it puts sample 1 at three
    // quarters of a turn.
    SynthSine(fc, 0xC0000000u, 4);
    EXPECT_EQ(SynthBuffer[0], 0);
    EXPECT_EQ(SynthBuffer[1], -5424) << "three quarters of a turn at half the amplitude";
}

TEST(EmulatorSynthesis, ModesWithoutWaveformHandTheLastBlockOver) {
    // Mode 0 and the selective mode leave the buffer untouched, so the returned block is the ramp
    // written into it first.
    for (int32_t mode : {0, int32_t(EmuGenSelective)}) {
        TBlock block(mode, 1024);
        for (int i = 0; i < 1024; ++i)
            block.Samples[i] = int16_t(i - 500);
        TEmulatorState state;
        const std::vector<int> x = block.Built(state);
        ASSERT_EQ(x.size(), 1024u);
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(x[i], i - 500);
    }
    TBlock none(EmuGenSin, 1024);
    none.Settings.Block = nullptr;
    TEmulatorState state;
    EXPECT_EQ(BuildEmulatorBlock(state, none.Settings), 0) << "no buffer, no block";
    // An AdcSize of 2^20 is clamped to the 32768 the buffer can hold.
    TBlock damaged(EmuGenBlocked, 1 << 20);
    EXPECT_EQ(BuildEmulatorBlock(state, damaged.Settings), 32768) << "a block size from a damaged file is held";
}

TEST(EmulatorSynthesis, SilentAndDamagedSettingsGiveNoiseOnly) {
    struct Case {
        int32_t Mode;
        float SampleRate, F1, F2;
    } cases[] = {{EmuGenSin, 0, 10, 0}, {EmuGenSin2, 0, 10, 20}, {EmuGenSin2, 1000, 700, 800}, {EmuGenMtts, NAN, 1, 1}};
    for (const Case &c : cases) {
        TBlock block(c.Mode, 2048);
        block.Settings.SampleRate = c.SampleRate;
        block.Settings.F1 = c.F1;
        block.Settings.F2 = c.F2;
        block.Settings.HarmonicStep = c.F2;
        block.Settings.ToneCount = 2;
        block.Settings.GenImpedance = 600;
        block.Settings.Code = 16384;
        TEmulatorState state;
        const std::vector<int> x = block.Built(state);
        const int peak =
            std::abs(*std::max_element(x.begin(), x.end(), [](int a, int b) { return std::abs(a) < std::abs(b); }));
        EXPECT_LE(peak, 60) << "mode " << c.Mode << ": line noise of at most N(4) at 600 Ohm";
    }
}

TEST(EmulatorSynthesis, IdleBlockStaysWithinItsOffsetAndNoise) {
    TBlock block(EmuGenBlocked, 32768);
    TEmulatorState state;
    state.Random.Seed(3);
    const std::vector<int> x = block.Built(state);
    // With no waveform the block is an offset plus noise. The bounds 0 to 153 are roughly twice
    // the 76.72 offset, and truncation pulls the mean down to about 76.2.
    EXPECT_GE(*std::min_element(x.begin(), x.end()), 0);
    EXPECT_LE(*std::max_element(x.begin(), x.end()), 153);
    EXPECT_NEAR(std::accumulate(x.begin(), x.end(), 0.0) / x.size(), 76.2, 0.5) << "offset 76.72, truncated";
}

TEST(EmulatorSynthesis, NoiseChangesOncePerSecond) {
    // The clock starts at 10000 ms, whole second 10. Advancing 999 ms keeps it in second 10, and
    // one more millisecond moves it to second 11, which must reseed the noise.
    VirtualClock clock(10000);
    TEmulatorState state;
    TBlock block(EmuGenNoise, 2048);
    block.Settings.Code = 16384;
    const std::vector<int> first = block.Built(state);
    clock.Advance(999);
    EXPECT_EQ(block.Built(state), first) << "same second";
    clock.Advance(1);
    EXPECT_NE(block.Built(state), first) << "next second";
    // Within one block the noise repeats every 1024 samples.
    for (int i = 0; i + 1024 < 2048; ++i)
        ASSERT_EQ(first[i], first[i + 1024]);
}

// Saves and restores the three globals that TakeEmulatorSettings reads and, for GenRangeStep,
// writes. Without this, one test's level or stage would leak into the next.
class EmulatorSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        saved = *DeviceSettings;
        savedMode = EmuGenMode;
        savedStep = GenRangeStep;
    }
    void TearDown() override {
        WritableDeviceSettings() = saved;
        EmuGenMode = savedMode;
        GenRangeStep = savedStep;
    }
    TDeviceSettings saved;
    int32_t savedMode = 0;
    int16_t savedStep = 0;
};

TEST_F(EmulatorSettingsTest, TakesTheChosenWaveformsFieldsAndCode) {
    WritableDeviceSettings().SampleRate = 640;
    WritableDeviceSettings().AdcSize = 4096;
    WritableDeviceSettings().GenImpedance = 135;
    WritableDeviceSettings().Sin2.Level = -12;
    WritableDeviceSettings().Sin2.F1 = 11;
    WritableDeviceSettings().Sin2.F2 = 17;
    // 0x00050002 holds 2 in its low half, so the expected tone count is 2, not 0x50002.
    WritableDeviceSettings().Sin2.Count = 0x00050002; // the tone count is the low 16 bits
    EmuGenMode = EmuGenSin2;
    GenRangeStep = 7;
    int16_t buffer[1];
    const TEmulatorSettings s = TakeEmulatorSettings(buffer);
    EXPECT_NE(GenRangeStep, 7) << "the amplitude code chooses the output stage";
    EXPECT_EQ(s.GenMode, EmuGenSin2);
    EXPECT_EQ(s.AdcSize, 4096);
    EXPECT_EQ(s.SampleRate, 640);
    EXPECT_EQ(s.F1, 11);
    EXPECT_EQ(s.F2, 17);
    EXPECT_EQ(s.ToneCount, 2);
    EXPECT_EQ(s.Block, buffer);
    EXPECT_TRUE(std::all_of(s.FreqCorr.begin(), s.FreqCorr.end(), [](int16_t v) { return v == 8192; }));
    // The expected code comes from GenAmplitude with the same level, impedance and connection
    // settings, so any difference points at TakeEmulatorSettings and not at the amplitude formula.
    const int32_t code = GenAmplitude(-12, 135, DeviceSettings->GenRef, DeviceSettings->ConnectionType,
                                      DeviceSettings->GenLowImpedance, 0.7071f, 7744.159f);
    EXPECT_EQ(s.Code, code);

    EmuGenMode = EmuGenBlocked;
    GenRangeStep = 7;
    // With no waveform the code is 0 and GenRangeStep keeps the 7 set just before.
    EXPECT_EQ(TakeEmulatorSettings(buffer).Code, 0);
    EXPECT_EQ(GenRangeStep, 7) << "no waveform, no output stage";
}

// The emulator's signal follows the level across the output stages its code chooses, on the balanced generator
// (type 3, the stage 30 dB down below the threshold, 14 dB up above the limit), on the BC board's (type 6, its
// 20 dB attenuator) and on the balanced one of type 11 beside the BC board's meter: the code behind the stage's
// gain, at 15, 0 and -25 dBm0, stands 15 and 25 dB apart.
TEST_F(EmulatorSettingsTest, TheSignalFollowsTheLevelAcrossTheOutputStages) {
    const struct {
        int16_t type;
        float ohms;
        std::vector<int16_t> steps; // at 15, 0 and -25 dBm0
    } cases[] = {{3, 150, {-1, 0, 1}}, {6, 75, {-1, 0, 1}}, {11, 150, {-1, 0, 1}}};
    const float levels[] = {15, 0, -25};
    for (const auto &c : cases) {
        WritableDeviceSettings().ConnectionType = c.type;
        WritableDeviceSettings().GenImpedance = c.ohms;
        WritableDeviceSettings().GenLowImpedance = 0;
        EmuGenMode = EmuGenSin;
        std::vector<double> amplitudes;
        for (std::size_t i = 0; i < std::size(levels); ++i) {
            WritableDeviceSettings().Sin.Level = levels[i];
            int16_t buffer[1];
            const TEmulatorSettings s = TakeEmulatorSettings(buffer);
            EXPECT_EQ(GenRangeStep, c.steps[i]) << "type " << c.type << " at " << levels[i];
            // The code times the stage gain is the amplitude actually sent out. The stage step
            // changes from −1 to 0 to 1 across the levels, yet the dB ratios must still match the
            // level differences.
            amplitudes.push_back(s.Code * s.StageGain);
        }
        EXPECT_NEAR(20 * std::log10(amplitudes[0] / amplitudes[1]), 15, 0.01) << "type " << c.type;
        EXPECT_NEAR(20 * std::log10(amplitudes[1] / amplitudes[2]), 25, 0.01) << "type " << c.type;
    }
}

} // namespace
