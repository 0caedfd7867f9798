/*
 * Checks the settings interlocks: what a change of connection type does to the generator and meter
 * impedances, their two flags and the phasogram, when a new maximum frequency is refused with a
 * message, and where the meter band starts or follows the multitone. The fixture turns every
 * message box, every frequency put back on display and every X-range reset into lists and a
 * counter that the tests read. ChangeType sets the previous and the new type together before
 * running the rules, which afterwards leave the new type as the previous one.
 */
#include "settings/SettingsInterlocks.h"

#include "platform/MessageService.h"
#include "settings/InterlockTargets.h"
#include "settings/SettingsFixture.h"
#include "support/PackedValue.h"

#include <QStringList>

namespace {

class SettingsInterlocks : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Each box is recorded by text and caption and answered with IdOk at once, so no dialog
        // waits for a user.
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages << request.text;
            captions << request.caption;
            return int(IdOk);
        });
        // The frequency collected here is the one put back on display after a refusal; the counter
        // counts X-range resets.
        InterlockTargets().ShowMaxFrequency = [this](float F) { shownFrequencies.push_back(F); };
        InterlockTargets().ResetGraphXRanges = [this] { ++xRangeResets; };
    }
    void TearDown() override {
        // Both are emptied before the base tear-down, so no later test calls into lambdas that
        // capture this fixture.
        SetMessageBoxHandler({});
        InterlockTargets() = {};
        SettingsTest::TearDown();
    }
    void ChangeType(int from, int to) {
        PreviousConnectionType = from;
        settings.ConnectionType = int16_t(to);
        ApplyConnectionTypeRules();
    }

    QStringList messages, captions;
    std::vector<float> shownFrequencies;
    int xRangeResets = 0;
};

// Type 10 forces the generator's low-ohm flag; on the way to type 1 the flag is released and the
// 75-Ohm generator impedance becomes 100.
TEST_F(SettingsInterlocks, LeavingAForcingTypeReleasesTheFlagAndLetsTheImpedanceSnap) {
    settings.GenLowImpedance = 1;
    settings.GenImpedance = 75;
    ChangeType(10, 1);
    EXPECT_EQ(settings.GenLowImpedance, 0);
    EXPECT_EQ(ValueOf(settings.GenImpedance), 100.0f);
    EXPECT_EQ(PreviousConnectionType, 1);
}

TEST_F(SettingsInterlocks, AFlagTheUserSetSurvivesAChangeBetweenFreeTypes) {
    settings.GenLowImpedance = 1;
    settings.GenImpedance = 150;
    ChangeType(5, 6);
    EXPECT_EQ(settings.GenLowImpedance, 1);
    EXPECT_EQ(ValueOf(settings.GenImpedance), 150.0f);
    settings.MeterHighImpedance = 1;
    settings.MeterImpedance = 300;
    settings.GenImpedance = 130;
    // With the meter's high-ohm flag set, moving from 2 to 5 leaves the meter at 300 Ohm and the
    // generator at 130.
    ChangeType(2, 5);
    EXPECT_EQ(ValueOf(settings.MeterImpedance), 300.0f);
    EXPECT_EQ(ValueOf(settings.GenImpedance), 130.0f); // still free: the low-ohm flag stays
}

TEST_F(SettingsInterlocks, TypeThreeGivesTheMeterTheGeneratorImpedanceUnlessThisSideSetUpALink) {
    settings.GenImpedance = 130;
    settings.MeterImpedance = 600;
    // Type 3 moves the 130-Ohm generator to 135, copies that to the meter, sets the meter's
    // high-ohm flag and clears the generator's low-ohm flag.
    ChangeType(5, 3);
    EXPECT_EQ(ValueOf(settings.GenImpedance), 135.0f);
    EXPECT_EQ(ValueOf(settings.MeterImpedance), 135.0f);
    EXPECT_EQ(settings.MeterHighImpedance, 1);
    EXPECT_EQ(settings.GenLowImpedance, 0);

    settings.MeterImpedance = 600;
    // With ConnectState 2 and the peer's state 0, the meter keeps its own 600 Ohm.
    settings.ConnectState = 2;
    settings.PeerConnectState = 0;
    ChangeType(5, 3);
    EXPECT_EQ(ValueOf(settings.MeterImpedance), 600.0f);
    // Controlled by the peer the meter follows the generator again.
    settings.PeerConnectState = 1;
    ChangeType(5, 3);
    EXPECT_EQ(ValueOf(settings.MeterImpedance), 135.0f);
}

TEST_F(SettingsInterlocks, EachTypeSetsItsFlagsAndImpedances) {
    // Type 3 is left out here because the test above covers it. For example, type 4 sets both
    // flags and puts 124 Ohm on both sides.
    const struct {
        int type;
        float gen, meter;
        int genLow, meterHigh;
    } cases[] = {
        // From type 5 with both flags clear, 130 Ohm generator and 600 Ohm meter.
        {0, 130, 600, 0, 0},  {1, 135, 600, 0, 0},  {2, 130, 600, 0, 0},  {4, 124, 124, 1, 1},
        {5, 135, 600, 0, 0},  {6, 75, 600, 0, 0},   {7, 130, 75, 0, 0},   {8, 75, 75, 0, 1},
        {9, 75, 75, 0, 0},    {10, 75, 75, 1, 1},   {11, 135, 75, 0, 0},  {12, 75, 600, 0, 0},
    };
    for (const auto &c : cases) {
        settings.GenImpedance = 130;
        settings.MeterImpedance = 600;
        settings.GenLowImpedance = 0;
        settings.MeterHighImpedance = 0;
        ChangeType(5, c.type);
        EXPECT_EQ(ValueOf(settings.GenImpedance), c.gen) << c.type;
        EXPECT_EQ(ValueOf(settings.MeterImpedance), c.meter) << c.type;
        EXPECT_EQ(settings.GenLowImpedance, c.genLow) << c.type;
        EXPECT_EQ(settings.MeterHighImpedance, c.meterHigh) << c.type;
    }
}

TEST_F(SettingsInterlocks, OnlyTypesZeroAndSevenKeepThePhasogram) {
    for (int type = 0; type <= 12; ++type) {
        settings.Phasogram = 1;
        // Each case starts from type 7 with the phasogram on.
        ChangeType(7, type);
        EXPECT_EQ(settings.Phasogram, type == 0 || type == 7 ? 1 : 0) << type;
    }
}

TEST_F(SettingsInterlocks, HighMaximumFrequencyIsRefusedForAnUnmatchedConnectedImpedance) {
    // Type 5 with a 150-Ohm generator: the fixture's 1024 kHz may not be raised to 2048, the
    // message names the generator with its value, and 1024 goes back on display.
    settings.ConnectionType = 5;
    settings.GenImpedance = 150;
    settings.MeterImpedance = 135;
    EXPECT_FALSE(CheckMaxFrequencyChange(2048));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Невозможна установка максимальной частоты более 1024 кГц\nпри значениях "
                                          "импедансов генератора или измерителя выше 135 Ом\nв согласованном режиме."
                                          "\nНеобходимо изменить:\n        Импеданс генератора [150 Ом]"));
    EXPECT_EQ(captions[0], QStringLiteral("Внимание!"));
    EXPECT_EQ(shownFrequencies, std::vector<float>{1024});

    settings.MeterImpedance = 600;
    settings.GenImpedance = 150.3f; // shown as the value typed, not its double expansion
    // With both impedances too high, each is listed on its own line, the generator first.
    EXPECT_FALSE(CheckMaxFrequencyChange(4096));
    EXPECT_TRUE(messages[1].endsWith(QStringLiteral("[150.3 Ом]\n        Импеданс измерителя [600 Ом]")))
        << messages[1].toStdString();
    settings.GenImpedance = 150;

    messages.clear();
    settings.ConnectionType = 2; // the generator is not on the line
    settings.MeterImpedance = 135;
    EXPECT_TRUE(CheckMaxFrequencyChange(2048));
    settings.ConnectionType = 5;
    // The generator's low-ohm flag lifts the refusal even with the 150-Ohm generator.
    settings.GenLowImpedance = 1;
    EXPECT_TRUE(CheckMaxFrequencyChange(2048));
    settings.GenLowImpedance = 0;
    // A request of 1024 kHz is not above the limit, so even a 1500-Ohm meter passes and no message
    // is shown.
    settings.MeterImpedance = 1500;
    EXPECT_TRUE(CheckMaxFrequencyChange(1024));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsInterlocks, LowMaximumFrequencyIsRefusedWithTheLargestSpectrumSize) {
    // A sample rate of 320 kHz at size index 4 gives the resolution 320 / 32768 = 0.009765625 kHz
    // quoted in the message; lowering 128 to 64 is refused and 128 goes back on display.
    settings.MaxFrequency = 128;
    settings.SampleRate = 320;
    settings.AdcSizeIndex = 4;
    EXPECT_FALSE(CheckMaxFrequencyChange(64));
    ASSERT_EQ(messages.size(), 1);
    // 320 kHz / 32768 = 0.009765625 kHz
    EXPECT_EQ(messages[0], QStringLiteral("Невозможно изменение максимальной частоты с 128 кГц на 64 кГц\nпри "
                                          "значении разрешения спектра равном 0.009765625 кГц\nУвеличьте значение "
                                          "разрешения спектра."));
    EXPECT_EQ(shownFrequencies, std::vector<float>{128});
    // 80 kHz passes at the same size, and one size index lower lets 64 through.
    EXPECT_TRUE(CheckMaxFrequencyChange(80));
    settings.AdcSizeIndex = 3;
    EXPECT_TRUE(CheckMaxFrequencyChange(64));
}

TEST_F(SettingsInterlocks, CoaxialTypesStartTheBandAtThreeHundredHertz) {
    // Band values are in kHz: for coaxial type 6 the band runs from 0.3 up to the maximum of 4,
    // while for type 5 it starts at the sample rate over 1024, that is 10 / 1024.
    settings.MaxFrequency = 4;
    settings.SampleRate = 10;
    settings.ConnectionType = 6;
    ResetMeterBand();
    EXPECT_FLOAT_EQ(settings.BandF0, 0.3f);
    EXPECT_FLOAT_EQ(settings.BandF1, 4);
    settings.ConnectionType = 5;
    ResetMeterBand();
    EXPECT_FLOAT_EQ(settings.BandF0, 10.0f / 1024);
    // LimitLowFrequency raises 0.1 to 0.3 only for type 7 here; type 5 keeps 0.1, and 0.5 is
    // already above the floor.
    EXPECT_FLOAT_EQ(LimitLowFrequency(0.1f), 0.1f);
    settings.ConnectionType = 7;
    EXPECT_FLOAT_EQ(LimitLowFrequency(0.1f), 0.3f);
    EXPECT_FLOAT_EQ(LimitLowFrequency(0.5f), 0.5f);
}

TEST_F(SettingsInterlocks, WithTheMttsOnOneSocketTheBandFollowsTheMultitone) {
    settings.BandF0 = 1;
    settings.BandF1 = 1024;
    settings.Mtts.F1 = 10;
    settings.Mtts.F2 = 500;
    // Only types 3 and 4 with the multitone on (state 1 or 2) move the band to the multitone's
    // F1..F2, here 10..500, and reset the X ranges once; type 5, state 0 and type 8 leave the band
    // at 1..1024.
    const struct {
        int type, state;
        bool follows;
    } cases[] = {{3, 1, true}, {4, 2, true}, {5, 1, false}, {3, 0, false}, {8, 1, false}};
    for (const auto &c : cases) {
        settings.BandF0 = 1;
        settings.BandF1 = 1024;
        settings.ConnectionType = int16_t(c.type);
        settings.Mtts.State = c.state;
        xRangeResets = 0;
        UpdateBandForMtts();
        EXPECT_EQ(ValueOf(settings.BandF0), c.follows ? 10.0f : 1.0f) << c.type << " " << c.state;
        EXPECT_EQ(ValueOf(settings.BandF1), c.follows ? 500.0f : 1024.0f) << c.type << " " << c.state;
        EXPECT_EQ(xRangeResets, c.follows ? 1 : 0) << c.type << " " << c.state;
    }
}

} // namespace
