/*
 * Checks the DSL rate potentials computed from the line response LineAfc and the engine's noise
 * reference, the level and attenuation helpers behind them, and how MeasureDslRates fills result
 * slots according to the parameter table's analyse switches. DslTest builds a flat line of any
 * attenuation and noise level at 10 kHz steps, so each case knows the rate a mode should reach.
 * MaximumAdslRate computes the ADSL ceiling on such a quiet, lossless line.
 */
#include "MttsTestSettings.h"

#include "engine/DslRatePotential.h"
#include "engine/ResultSlots.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"

#include <cmath>

namespace {

// A line response and a noise reference from 0 to 5000 kHz every 10 kHz, at the generator's impedance.
class DslTest : public MttsTest {
protected:
    // count points cover 0 to 10 × (count - 1) kHz: 501 points reach 5000 kHz, 101 reach 1000 and
    // 51 reach 500. The generator impedance is set to the noise reference's 135 Ohm.
    void SetFlatLine(float attenuation, float noiseDbm, int32_t count = 501) {
        TNoiseReference &noise = EngineBuffers.NoiseReference;
        noise.Count = LineAfc.Count = count;
        noise.Impedance = Settings.GenImpedance = 135;
        for (int32_t i = 0; i < count; ++i) {
            noise.Frequencies[i] = LineAfc.Frequencies[i] = 10.0f * i;
            noise.Levels[i] = noiseDbm;
            LineAfc.Attenuation[i] = attenuation;
        }
    }
};

// Rounds the band to whole tones of 4.3125 kHz, then rounds tones × bits × 4 / 32 and multiplies
// by 32. For 138 to 1104 kHz at 9 bits, 966 / 4.3125 = 224 tones and 224 × 9 × 4 / 32 = 252,
// giving 8064.
float MaximumAdslRate(float first, float last, int32_t maxBits) {
    const int32_t tones = static_cast<int32_t>(std::trunc((last - first) / 4.3125f + 0.5f));
    return std::trunc(tones * maxBits * 4.0f / 32 + 0.5f) * 32;
}

const float AdslF[] = {138, 1104};
const float AdslDb[] = {0, 0};
const float Adsl4F[] = {138, 1104, 1622, 2208, 4416};
const float Adsl4Db[] = {0, 0, -10, -11.3f, -11.3f};
const float UpF[] = {25.875f, 138};

TEST_F(DslTest, QuietFlatLineGivesEachModesMaximum) {
    SetFlatLine(0, -150);
    EXPECT_EQ(AdslRatePotential(20.4f, 2, AdslF, AdslDb, 9, true), MaximumAdslRate(138, 1104, 9));
    EXPECT_EQ(AdslRatePotential(20.4f, 2, AdslF, AdslDb, 9, true), 8064);
    EXPECT_EQ(AdslRatePotential(20.4f, 5, Adsl4F, Adsl4Db, 12, true), MaximumAdslRate(138, 4416, 12));
    // 112.125 / 4.3125 = 26 tones and 26 × 6 × 4 / 32 = 19.5, which rounds to 20, giving 640.
    EXPECT_EQ(AdslRatePotential(12.5f, 2, UpF, AdslDb, 6, true), 640);
    EXPECT_EQ(ShdslRatePotential(13.5f, 3, true), 3840);
    EXPECT_EQ(ShdslRatePotential(13.5f, 4, true), 5696);
}

TEST_F(DslTest, ShdslFailsOnAttenuationAlone) {
    // With negligible noise, 58 dB of attenuation already makes the call with 4 fail while the
    // call with 3 still reaches its full 3840. At 61 dB the call with 3 gives 0 as well.
    SetFlatLine(58, -150);
    EXPECT_EQ(ShdslRatePotential(13.5f, 3, true), 3840);
    EXPECT_EQ(ShdslRatePotential(13.5f, 4, true), 0);
    SetFlatLine(61, -150);
    EXPECT_EQ(ShdslRatePotential(13.5f, 3, true), 0);
}

TEST_F(DslTest, RatesNeedTheirInputs) {
    // A response ending at 1000 kHz does not cover ADSL's 1104 kHz.
    SetFlatLine(0, -150, 101);
    EXPECT_EQ(AdslRatePotential(20.4f, 2, AdslF, AdslDb, 9, true), NoValue);
    // This band ends at 138 kHz, inside the 1000 kHz response, so it still reaches its maximum.
    EXPECT_EQ(AdslRatePotential(12.5f, 2, UpF, AdslDb, 6, true), 640);
    // SHDSL.bis tries Nyquist frequencies up to 713 kHz: covered. A response to 500 kHz is not.
    EXPECT_EQ(ShdslRatePotential(13.5f, 4, true), 5696);
    SetFlatLine(0, -150, 51);
    EXPECT_EQ(ShdslRatePotential(13.5f, 4, true), NoValue);
    // With the last argument false, an unknown CableLengthKm makes both rates NoValue.
    CableLengthKm = NoValue;
    EXPECT_EQ(AdslRatePotential(20.4f, 2, AdslF, AdslDb, 9, false), NoValue);
    EXPECT_EQ(ShdslRatePotential(13.5f, 3, false), NoValue);
}

TEST(DslHelpers, LevelSumsAndCorrections) {
    // Two equal levels sum to 10 log10 2, about 3.01 dB above either one.
    EXPECT_NEAR(PowerSumDb(0, 0), 10 * std::log10(2.0), 1e-5);
    // A zero impedance and a pair of equal impedances both give no correction.
    EXPECT_EQ(ImpedanceLevelCorrection(0, 600), 0);
    EXPECT_EQ(ImpedanceLevelCorrection(600, 600), 0);
    // 10 log10((r1 + e)^2 r2 / ((r2 + e)^2 r1)), e the mean of both.
    EXPECT_NEAR(ImpedanceLevelCorrection(600, 150), 10 * std::log10(975.0 * 975 * 150 / (525.0 * 525 * 600)), 1e-5);
    EXPECT_FLOAT_EQ(CableAttenuation(2, 300), 9.9f);
    EXPECT_FLOAT_EQ(CableAttenuation(3, 0.1f), 0.61f);
    // A first argument of 6 gives NoValue.
    EXPECT_EQ(CableAttenuation(6, 300), NoValue);
}

// A pair is computed when either of its rows is analysed; its percentage needs the model rate.
TEST_F(DslTest, RowsFollowTheirAnalyseSwitches) {
    SetFlatLine(0, -150);
    CableLengthKm = 0;
    ParamDescriptor *rows = ParameterTableOf(3).Rows;
    const int32_t firstPair = 31;
    // All 20 slots start at -5, so a slot the measurement leaves alone can be told from one it
    // writes.
    for (int32_t k = 0; k < 20; ++k)
        SetResult(ResultSlot(SlotMttsFirstDslRate + k), -5);
    WritableRowSettings(rows[firstPair]).Analyse = 1;     // ADSL_dn rate
    WritableRowSettings(rows[firstPair + 3]).Analyse = 1; // ADSL2_dn percentage
    MeasureDslRates(SlotMttsFirstDslRate);
    // ADSL_dn reaches the 8064 of a quiet line and slot 1 keeps its -5. Slot 2 holds 224 tones ×
    // 12 bits × 4 / 32 × 32 = 10752, which is written only because the analysed percentage row
    // needs it.
    EXPECT_EQ(ResultValue(SlotMttsFirstDslRate), 8064);
    EXPECT_EQ(ResultValue(ResultSlot(SlotMttsFirstDslRate + 1)), -5);
    EXPECT_EQ(ResultValue(ResultSlot(SlotMttsFirstDslRate + 2)), 10752);
    const float model = AdslRatePotential(20.4f, 2, AdslF, AdslDb, 12, false);
    ASSERT_GT(model, 0);
    // The percentage is the measured rate divided by the cable-model rate at length 0, times 100.
    EXPECT_FLOAT_EQ(ResultValue(ResultSlot(SlotMttsFirstDslRate + 3)), 10752 / model * 100);
    // Slot 4 belongs to no analysed row and keeps its -5.
    EXPECT_EQ(ResultValue(ResultSlot(SlotMttsFirstDslRate + 4)), -5);
}

} // namespace
