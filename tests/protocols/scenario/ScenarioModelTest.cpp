/*
 * Checks the scenario row estimate against hand-worked configurations and the scenario model's row
 * editing, clearing and fixed-width text fields. Each estimate case starts from a fresh Plain
 * record and applies its own Setup lambda. FillRowFromConfig then derives the row's duration and
 * mode class, and the test compares them with the case's numbers. The model tests build a
 * TScenarClass through InsertConfigRow and check how later calls shift, remove or keep its rows
 * and fields.
 */
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioRowEstimate.h"

#include "support/QuietSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A settings record with nothing that lengthens a row: no master, no counting, no remote link.
TDeviceSettings Plain() {
    // Zeroing every feature that adds time leaves only the ADC overhead at index 0, which is 4 s,
    // so each case's arithmetic starts from a known base.
    TDeviceSettings s = QuietSettings();
    s.MasterF.State = 0;
    s.MasterL.State = 0;
    s.EventCounting = 0;
    for (int i = 0; i < 5; ++i)
        s.RemoteGenState[i] = 0;
    s.AveragingInterval = 0;
    s.AdcSizeIndex = 0;
    return s;
}

// The norms are stored as sin, MTTS, noise, but the test passes them to FillRowFromConfig as
// noise, MTTS, sin. Duration is the expected whole seconds.
struct EstimateCase {
    const char *Name;
    void (*Setup)(TDeviceSettings &s);
    float SinNorm, MttsNorm, NoiseNorm;
    int32_t Duration;
    uint8_t ModeClass;
};

// The configurations a scenario row is estimated from, with the times worked out by hand: overhead by
// ADC index 4, 6, 9, 15, 28 s (+2 with a remote link requested, 8 while the peer's PRBS runs), a master's
// points times its interval plus at least 6 s of averaging, counting the longest timer norm.
const EstimateCase EstimateCases[] = {
    {"frequency master over a range: 9 + 10 x 2 + 6",
     [](TDeviceSettings &s) {
         // Source 1 is a range, so RangeN 9 gives 10 points at 2 s each, making 20. ADC index 2
         // adds 9, and averaging 4 is raised to the 6 s minimum, for 35 in all.
         s.MasterF.State = 1;
         s.MasterF.Source = 1;
         s.MasterF.RangeN = 9;
         s.MasterF.Interval = 2;
         s.AveragingInterval = 4;
         s.AdcSizeIndex = 2;
     },
     0, 0, 0, 35, 1},
    {"counting with timer norms 60.9, 0, 30 and a remote link: max(10, 60) + 4 + 2",
     [](TDeviceSettings &s) {
         // The longest norm, 60.9, is cut to 60 and beats averaging 10. ADC index 0 adds 4 and
         // ConnectState 1 adds 2, giving 66.
         s.EventCounting = 1;
         s.AveragingInterval = 10;
         s.AdcSizeIndex = 0;
         s.ConnectState = 1;
     },
     60.9f, 0, 30, 66, 0},
    {"precision analysis while the peer's PRBS runs: 8 whatever the ADC index and link",
     [](TDeviceSettings &s) {
         // With the peer's PRBS running, the overhead is 8 whatever the ADC index 4 and link 2
         // are. Averaging 5 then gives 13, with class 255.
         s.RemoteGenState[3] = 1;
         s.AdcSizeIndex = 4;
         s.ConnectState = 2;
         s.AveragingInterval = 5;
     },
     0, 0, 0, 8 + 5, 255},
    {"both masters on: the frequency master wins",
     [](TDeviceSettings &s) {
         // Only the frequency master counts. RangeN 1 gives 2 points at 3 s, plus overhead 4, plus
         // averaging raised to 6, for 16. The level master's large range adds nothing.
         s.MasterF.State = 1;
         s.MasterF.Source = 1;
         s.MasterF.RangeN = 1;
         s.MasterF.Interval = 3;
         s.MasterL.State = 2;
         s.MasterL.Source = 1;
         s.MasterL.RangeN = 50;
         s.MasterL.Interval = 50;
     },
     0, 0, 0, 4 + 2 * 3 + 6, 1},
    {"level master over its preset list of 4 rows, averaging 20 s",
     [](TDeviceSettings &s) {
         // Source 0 takes the preset list, so RangeN 99 is ignored and SetCount 4 gives 5 points
         // at 5 s. ADC index 1 adds 6 and averaging adds 20, for 51 with class 2.
         s.MasterL.State = 1;
         s.MasterL.Source = 0;
         s.MasterL.SetCount = 4;
         s.MasterL.RangeN = 99;
         s.MasterL.Interval = 5;
         s.AveragingInterval = 20;
         s.AdcSizeIndex = 1;
     },
     0, 0, 0, 6 + 5 * 5 + 20, 2},
    // Bit 1 alone is the reverse order of the preset list, not a range.
    {"frequency master over its list in reverse order",
     [](TDeviceSettings &s) {
         // Source 2 with SetCount 2 gives 3 points at 10 s, and RangeN 99 is not used.
         s.MasterF.State = 1;
         s.MasterF.Source = 2;
         s.MasterF.SetCount = 2;
         s.MasterF.RangeN = 99;
         s.MasterF.Interval = 10;
     },
     0, 0, 0, 4 + 3 * 10 + 6, 1},
    {"range in reverse order",
     [](TDeviceSettings &s) {
         // Source 3 walks the range backwards: RangeN 4 gives 5 points at 1 s.
         s.MasterF.State = 1;
         s.MasterF.Source = 3;
         s.MasterF.RangeN = 4;
         s.MasterF.Interval = 1;
     },
     0, 0, 0, 4 + 5 + 6, 1},
    {"counting where the averaging interval is longer than every timer",
     [](TDeviceSettings &s) {
         // Averaging 100 exceeds the largest norm, 99.99, so it sets the time, and ADC index 3
         // adds 15.
         s.EventCounting = 1;
         s.AveragingInterval = 100;
         s.AdcSizeIndex = 3;
     },
     12, 99.99f, 3, 100 + 15, 0},
    {"counting with negative timer norms only: the averaging interval, at least 5",
     [](TDeviceSettings &s) {
         // Negative norms contribute nothing, and averaging 0 is raised to the 5 s floor.
         s.EventCounting = 1;
         s.AveragingInterval = 0;
     },
     -5, -1, -2, 4 + 5, 0},
    {"counting with timer norms and averaging below 5: 5, time for one snapshot",
     [](TDeviceSettings &s) {
         // Both norm 4.9 and averaging 3 fall below 5, so the floor of 5 applies.
         s.EventCounting = 1;
         s.AveragingInterval = 3;
     },
     4.9f, 1, 2, 4 + 5, 0},
    // A row measures at least as long as the run takes to snapshot its results.
    {"precision analysis of a default configuration, averaging 0: 4 + 5",
     [](TDeviceSettings &s) { s.AveragingInterval = 0; }, 0, 0, 0, 4 + 5, 255},
    {"precision analysis averaging 3 s: 4 + 5", [](TDeviceSettings &s) { s.AveragingInterval = 3; }, 0, 0, 0, 4 + 5,
     255},
    {"precision analysis averaging 6 s: 4 + 6", [](TDeviceSettings &s) { s.AveragingInterval = 6; }, 0, 0, 0, 4 + 6,
     255},
    {"precision analysis with the largest block",
     [](TDeviceSettings &s) {
         // ADC index 4 carries the largest overhead, 28, and averaging 60 is added unchanged.
         s.AdcSizeIndex = 4;
         s.AveragingInterval = 60;
     },
     0, 0, 0, 28 + 60, 255},
    // A damaged file's index outside 0..4 takes the nearest table entry instead of reading beyond it.
    {"ADC index 9 from a damaged file", [](TDeviceSettings &s) { s.AdcSizeIndex = 9; }, 0, 0, 0, 28 + 5, 255},
    {"ADC index -3 from a damaged file", [](TDeviceSettings &s) { s.AdcSizeIndex = -3; }, 0, 0, 0, 4 + 5, 255},
};

// Each case begins from its own Plain copy so that no setting carries over, and SCOPED_TRACE names
// the case that fails.
TEST(ScenarioRowEstimate, DurationAndClassOfEachKindOfConfiguration) {
    for (const EstimateCase &c : EstimateCases) {
        SCOPED_TRACE(c.Name);
        TDeviceSettings s = Plain();
        c.Setup(s);
        ScenarioRow row;
        FillRowFromConfig(row, s, c.NoiseNorm, c.MttsNorm, c.SinNorm);
        EXPECT_EQ(row.Duration, c.Duration);
        EXPECT_EQ(row.ModeClass, c.ModeClass);
    }
}

// All fifteen ADC and link combinations must give 8. The closing check is the ordinary sum: ADC
// index 2 (9) plus link 1 (2) makes 11.
TEST(ScenarioRowEstimate, OverheadOfARunningRemotePrbsIsEight) {
    for (int32_t adc = 0; adc <= 4; ++adc)
        for (int32_t link : {0, 1, 2}) {
            TDeviceSettings s = Plain();
            s.RemoteGenState[3] = 1;
            s.AdcSizeIndex = adc;
            s.ConnectState = link;
            EXPECT_EQ(ConfigOverheadSeconds(s), 8) << adc << " " << link;
        }
    TDeviceSettings s = Plain();
    s.AdcSizeIndex = 2;
    s.ConnectState = 1;
    EXPECT_EQ(ConfigOverheadSeconds(s), 11);
}

TEST(ScenarioRowEstimate, TheRowTakesWhatTheConfigurationHolds) {
    TDeviceSettings s = Plain();
    // 0x10001 loses its high half and reaches the row as 1.
    s.ConnectState = 0x10001; // only the low 16 bits are kept
    s.AveragingInterval = 17;
    s.EventCounting = 1;
    s.AdcSizeIndex = 3;
    ScenarioRow row;
    FillRowFromConfig(row, s, 1.5f, 2.5f, 3.5f);
    EXPECT_EQ(row.RemoteLink, 1);
    EXPECT_EQ(row.NoiseTimerNorm, 1.5f);
    EXPECT_EQ(row.MttsTimerNorm, 2.5f);
    EXPECT_EQ(row.SinTimerNorm, 3.5f);
    EXPECT_EQ(row.AveragingTime, 17);
    EXPECT_EQ(row.CountingMode, 1);
    EXPECT_EQ(row.AdcSizeIndex, 3);
}

// RangeN + 1 times INT32_MAX overflows a 32-bit value, and a 3e9 norm lies beyond one. Both must
// clamp to INT32_MAX rather than wrap.
TEST(ScenarioRowEstimate, ExtremeValuesOfADamagedFileGiveTheLargestTime) {
    TDeviceSettings s = Plain();
    s.MasterF.State = 1;
    s.MasterF.Source = 1;
    s.MasterF.RangeN = INT32_MAX;
    s.MasterF.Interval = INT32_MAX;
    ScenarioRow row;
    FillRowFromConfig(row, s, 0, 0, 0);
    EXPECT_EQ(row.Duration, INT32_MAX);
    s = Plain();
    s.EventCounting = 1;
    FillRowFromConfig(row, s, 3e9f, 0, 0);
    EXPECT_EQ(row.Duration, INT32_MAX);
}

// Compares all sizeof(row) bytes, so any field differing from the template fails.
bool IsTemplate(const ScenarioRow &row) {
    return std::memcmp(&row, &ScenarioRowTemplate, sizeof row) == 0;
}

// A new row and a new scenario must start from these defaults.
TEST(ScenarioModel, ANewRowIsTheTemplate) {
    const ScenarioRow &t = ScenarioRowTemplate;
    EXPECT_EQ(t.ConfigIndex, -1);
    EXPECT_EQ(t.Prt, 1);
    EXPECT_EQ(t.RemotePrt, 0);
    EXPECT_EQ(t.NormOk, 3);
    EXPECT_EQ(t.RemoteNormOk, 3);
    EXPECT_EQ(t.Quality, NoValue);
    EXPECT_EQ(t.RemoteQuality, NoValue);
    EXPECT_EQ(t.LegacyFactor, 1.0f);
    TScenarClass scenario;
    EXPECT_EQ(scenario.RepeatKind, 1);
    EXPECT_EQ(scenario.RepeatCount, 1);
    EXPECT_EQ(scenario.CommentIndex, -1);
}

// Appending at RowCount is allowed. Index 6 past a count of 4, and index -1, are refused and leave
// the count unchanged.
TEST(ScenarioModel, InsertingAtTheFrontShiftsTheRows) {
    TScenarClass scenario;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(InsertConfigRow(scenario, scenario.RowCount()));
        scenario.Rows.back().ConfigIndex = int16_t(10 + i);
    }
    ASSERT_TRUE(InsertConfigRow(scenario, 0));
    ASSERT_EQ(scenario.RowCount(), 4);
    EXPECT_TRUE(IsTemplate(scenario.Rows[0]));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scenario.Rows[std::size_t(i + 1)].ConfigIndex, 10 + i);
    EXPECT_FALSE(InsertConfigRow(scenario, 6));
    EXPECT_FALSE(InsertConfigRow(scenario, -1));
    EXPECT_EQ(scenario.RowCount(), 4);
}

// Deleting the middle of rows 0, 1, 2 leaves 0 and 2.
TEST(ScenarioModel, DeletingAndClearing) {
    TScenarClass scenario;
    ASSERT_TRUE(InsertConfigRow(scenario, 0));
    DeleteConfigRow(scenario, 0);
    EXPECT_EQ(scenario.RowCount(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(InsertConfigRow(scenario, i));
        scenario.Rows.back().ConfigIndex = int16_t(i);
    }
    DeleteConfigRow(scenario, 1);
    ASSERT_EQ(scenario.RowCount(), 2);
    EXPECT_EQ(scenario.Rows[1].ConfigIndex, 2);
    DeleteConfigRow(scenario, 5); // no such row: nothing happens
    EXPECT_EQ(scenario.RowCount(), 2);

    // ClearScenario empties the rows and resets the run position and repeat number, but keeps the
    // name, comment index and repeat kind.
    scenario.Name = QStringLiteral("/s/a.scn");
    scenario.CommentIndex = 4;
    scenario.RepeatKind = 3;
    scenario.CurrentRow = 1;
    scenario.RepeatNumber = 7;
    ClearScenario(scenario);
    EXPECT_EQ(scenario.RowCount(), 0);
    EXPECT_EQ(scenario.CurrentRow, 0);
    EXPECT_EQ(scenario.RepeatNumber, 0);
    EXPECT_EQ(scenario.Name, QStringLiteral("/s/a.scn"));
    EXPECT_EQ(scenario.CommentIndex, 4);
    EXPECT_EQ(scenario.RepeatKind, 3);
}

// With no remote row the result is -1. Only RemotePrt 1 marks a row, so row 2's value 2 is passed
// over.
TEST(ScenarioModel, LastRemoteRow) {
    TScenarClass scenario;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(InsertConfigRow(scenario, i));
    FindLastRemoteRow(scenario);
    EXPECT_EQ(scenario.LastRemoteRow, -1);
    scenario.Rows[1].RemotePrt = 1;
    scenario.Rows[2].RemotePrt = 2; // only 1 counts
    FindLastRemoteRow(scenario);
    EXPECT_EQ(scenario.LastRemoteRow, 1);
}

// The field holds four bytes, one per character, with no terminator. Longer text is cut to four
// characters, shorter text is padded with zero bytes, and FixedText reads up to four bytes or the
// first zero.
TEST(ScenarioModel, FixedTextsAreCutAndNeedNoTerminator) {
    char field[4];
    SetFixedText(field, QStringLiteral("Пауза"));
    EXPECT_EQ(QByteArray(field, 4), QByteArray("\xCF\xE0\xF3\xE7"));
    EXPECT_EQ(FixedText(field), QStringLiteral("Пауз"));
    SetFixedText(field, QStringLiteral("ab"));
    EXPECT_EQ(QByteArray(field, 4), QByteArray("ab\0\0", 4));
    EXPECT_EQ(FixedText(field), QStringLiteral("ab"));
}

} // namespace
