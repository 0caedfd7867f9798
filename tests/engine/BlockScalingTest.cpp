/*
 * Checks the block scaling step, the single-power level conversion and the life cycle of the
 * analysis buffers, all through the EngineBuffers and Settings shared by the EngineTest fixture.
 * ScaleBlock is checked for the sign and gain it applies, the time axis it writes and where its
 * overload threshold lies. PowerToDbm0 is checked for its floor and for how the meter and
 * generator impedances, the connection type and the meter reference shift a level. The buffer test
 * puts its own settings in force through TRecordInForce, calls AllocAnalysisBuffers twice before
 * FreeAnalysisBuffers, and then allocates once more without demo mode.
 */
#include "EngineTestSettings.h"

#include "engine/LevelConversion.h"
#include "engine/PrbsReference.h"
#include "engine/SampleScaling.h"

#include <cmath>
#include <limits>

namespace {

using BlockScaling = EngineTest;

TEST_F(BlockScaling, InvertsTheSignAndScalesByTheConnectionsDivisor) {
    struct Case {
        int16_t type;
        float codesPerVolt;
    };
    // Only the divisor changes with the type. With MeterScaleLevel -5 the gain is 10^(-5/20) /
    // divisor, for example 0.5623 / 14968, about 3.757e-5, for type 0.
    const Case cases[] = {{0, 14968}, {3, 14968}, {6, 14968}, {7, 15175}, {9, 15175}, {11, 15175}, {12, 14968}};
    EngineBuffers.MeterScaleLevel = -5;
    EngineBuffers.AdcSampleBuffer[0] = 1000;
    EngineBuffers.AdcSampleBuffer[1] = -2000;
    for (const Case &c : cases) {
        Settings.ConnectionType = c.type;
        ScaleBlock(2048);
        const float gain = std::pow(10.0f, -0.25f) / c.codesPerVolt;
        EXPECT_FLOAT_EQ(EngineBuffers.SampleGain, gain) << "type " << c.type;
        EXPECT_FLOAT_EQ(EngineBuffers.SampleVolts[0], -1000 * gain) << "type " << c.type;
        EXPECT_FLOAT_EQ(EngineBuffers.SampleVolts[1], 2000 * gain) << "type " << c.type;
    }
    // The time axis steps by 1000/2560 = 0.390625 per sample, so sample 2047 sits at about 799.6.
    EXPECT_FLOAT_EQ(EngineBuffers.SampleTimeAxis[1], 1000.0f / 2560);
    EXPECT_FLOAT_EQ(EngineBuffers.SampleTimeAxis[2047], 2047 * 1000.0f / 2560);
}

TEST_F(BlockScaling, ClipsOnlyBeyondTheThreshold) {
    struct Case {
        int16_t code;
        int16_t overload;
    };
    // The threshold lies between magnitudes 26028 and 26029 and holds for both signs, and -32768,
    // the most negative int16, also counts. Only the last sample of the block is set, so the whole
    // block must be scanned.
    for (const Case c : {Case{26028, 0}, Case{-26028, 0}, Case{26029, 1}, Case{-26029, 1}, Case{-32768, 1}}) {
        std::fill(EngineBuffers.AdcSampleBuffer, EngineBuffers.AdcSampleBuffer + 2048, int16_t{0});
        EngineBuffers.AdcSampleBuffer[2047] = c.code;
        ScaleBlock(2048);
        EXPECT_EQ(EngineBuffers.OverloadFlag, c.overload) << c.code;
    }
    // A code past the block does not count.
    EngineBuffers.AdcSampleBuffer[2047] = 0;
    EngineBuffers.AdcSampleBuffer[2048] = 30000;
    ScaleBlock(2048);
    EXPECT_EQ(EngineBuffers.OverloadFlag, 0);
}

using PowerLevel = EngineTest;

TEST_F(PowerLevel, FloorsPowersThatGiveNoLevel) {
    // Zero, negative, vanishingly small, NaN and infinite powers all map to LevelFloor.
    const float powers[] = {0, -5, 1e-20f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (float p : powers)
        EXPECT_EQ(PowerToDbm0(p), LevelFloor) << p;
    // A zero meter impedance floors even a large power.
    Settings.MeterImpedance = 0;
    EXPECT_EQ(PowerToDbm0(1e9f), LevelFloor);
}

TEST_F(PowerLevel, GeneratorImpedanceAndCorrectionOfTypes3And8) {
    Settings.MeterImpedance = 600;
    Settings.GenImpedance = 150;
    Settings.ConnectionType = 0;
    const float p = 1e8f;
    const float atMeter = PowerToDbm0(p);
    Settings.MeterImpedance = 150;
    const float atGenerator = PowerToDbm0(p);
    EXPECT_NEAR(atGenerator - atMeter, 10 * std::log10(4.0), 1e-4); // a quarter of the impedance
    Settings.MeterImpedance = 600;
    Settings.ConnectionType = 3;
    // Types 3 and 8 take the level at the generator impedance even though MeterImpedance is back
    // at 600, then subtract a fixed 0.113 or 0.18 dB.
    EXPECT_NEAR(PowerToDbm0(p), atGenerator - 0.113f, 1e-4);
    Settings.ConnectionType = 8;
    EXPECT_NEAR(PowerToDbm0(p), atGenerator - 0.18f, 1e-4);
    Settings.ConnectionType = 4;
    Settings.MeterRef = -10;
    // Under type 4 with MeterRef -10 the level comes out 10 dB above atMeter, which was taken
    // under type 0 with the fixture's reference.
    EXPECT_NEAR(PowerToDbm0(p), atMeter + 10, 1e-4);
}

TEST(AnalysisBuffers, AllocateOnceAndFreeEverything) {
    TDeviceSettings settings = DefaultDeviceSettings();
    TRecordInForce inForce;
    inForce.Put(settings);
    settings.AdcSize = 8192;
    EXPECT_FALSE(AnalysisBuffersReady());
    // The return value is the block size in force, read from the settings put in force above.
    ASSERT_EQ(AllocAnalysisBuffers(true), 8192);
    EXPECT_TRUE(AnalysisBuffersReady());
    ASSERT_NE(EngineBuffers.EmulatorAdcBuffer, nullptr);
    EngineBuffers.AdcSampleBuffer[MaxBlockSize - 1] = 7;
    int16_t *const first = EngineBuffers.AdcSampleBuffer;
    settings.AdcSize = 32768;
    EXPECT_EQ(AllocAnalysisBuffers(true), 32768);
    EXPECT_EQ(EngineBuffers.AdcSampleBuffer, first) << "a second call only notes the block size";
    EXPECT_EQ(EngineBuffers.AdcSampleBuffer[MaxBlockSize - 1], 7);
    // The PRBS index lists are filled at allocation, with 1024 indexes split between the positive
    // and negative lists.
    EXPECT_EQ(EngineBuffers.PrbsPositiveCount + EngineBuffers.PrbsNegativeCount, 1024);
    FreeAnalysisBuffers();
    EXPECT_FALSE(AnalysisBuffersReady());
    EXPECT_EQ(EngineBuffers.AdcSampleBuffer, nullptr);
    EXPECT_EQ(EngineBuffers.Reflectograms[3], nullptr);
    EXPECT_EQ(EngineBuffers.PrbsPositiveIndexes, nullptr);

    // Allocation works again after a free.
    ASSERT_EQ(AllocAnalysisBuffers(false), 32768);
    EXPECT_EQ(EngineBuffers.EmulatorAdcBuffer, nullptr) << "only demo mode has the emulator's buffer";
    FreeAnalysisBuffers();
}

} // namespace
