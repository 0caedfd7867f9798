/*
 * Checks chartlib number and text formatting. The picture formatter is compared against a fixture
 * of independently formatted values; FormatValue and the rounding helpers follow the precision
 * zeros; frequency decimals depend on the device's maximum frequency; clock and date texts are
 * checked too. The tests share two global settings, the precision zeros and DeviceSettings'
 * MaxFrequency, so the fixture restores both after each test.
 */
#include "chartlib/Chartlib.h"

#include "platform/NumberFormat.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

#include <QFile>
#include <QStringList>

#include "support/Fixtures.h"
#include <gtest/gtest.h>

namespace {

// Restores the shared state that these tests change.
class ChartlibFormat : public ::testing::Test {
protected:
    // Runs after every test, so a precision or maximum frequency set in one test cannot change the
    // expected texts of the next. The precision goes back to 2, the value
    // PrecisionZerosIsRebuiltAndClamped expects at its start.
    ~ChartlibFormat() override {
        SetPrecisionZeros(2);
        WritableDeviceSettings().MaxFrequency = savedMaxFrequency_;
    }

private:
    // Read when the fixture is built, before the test body changes the setting.
    float savedMaxFrequency_ = DeviceSettings->MaxFrequency;
};

} // namespace

// Every value and picture of the fixture was formatted by Python's decimal module.
TEST_F(ChartlibFormat, PicturesMatchAnIndependentDecimalFormatter) {
    QFile fixture(FixturePath(QStringLiteral("chartlib/format_picture.txt")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    int checked = 0;
    while (!fixture.atEnd()) {
        // chopped(1) drops each line's trailing newline. Each line holds picture, value and
        // expected text separated by tabs, and lines beginning "# " are skipped as comments.
        const QString line = QString::fromLatin1(fixture.readLine()).chopped(1);
        if (line.startsWith(QLatin1String("# ")))
            continue;
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        const std::optional<double> value = ParseDouble(fields[1]);
        ASSERT_TRUE(value) << line.toStdString();
        EXPECT_EQ(FormatPicture(*value, fields[0]), fields[2]) << line.toStdString();
        ++checked;
    }
    // Requiring more than 1000 checked lines keeps an empty or cut-short fixture from passing
    // silently.
    EXPECT_GT(checked, 1000);
}

TEST_F(ChartlibFormat, NonFiniteValuesGetAText) {
    EXPECT_EQ(FormatPicture(std::numeric_limits<double>::quiet_NaN(), u"0.00"), "NAN");
    EXPECT_EQ(FormatPicture(std::numeric_limits<double>::infinity(), u"0.00"), "INF");
    EXPECT_EQ(FormatPicture(-std::numeric_limits<double>::infinity(), u"0.00"), "-INF");
}

TEST_F(ChartlibFormat, FormatValueFollowsThePrecisionAndSkipsTheSentinel) {
    struct Case {
        int precision;
        double value;
        const char *text;
    };
    // NoValue formats as empty text at any precision. Halves round away from zero, so 1.005 gives
    // 1.01, and a value that rounds to zero loses its minus sign, so -0.004 gives 0.00.
    const Case cases[] = {
        {2, NoValue, ""},   {2, -9999998.9, "-9999998.90"},
        {2, 1.005, "1.01"}, {2, -1.005, "-1.01"},
        {2, 0.004, "0.00"}, {2, -0.004, "0.00"},
        {3, 1.5, "1.500"},  {3, NoValue, ""},
        {0, 2.5, "3"},      {0, -2.5, "-3"},
        {0, 0.4, "0"},      {6, float(12.3456f), "12.345600"},
    };
    for (const Case &c : cases) {
        SetPrecisionZeros(c.precision);
        EXPECT_EQ(FormatValue(c.value), c.text) << c.precision << " " << c.value;
    }
}

TEST_F(ChartlibFormat, PrecisionZerosIsRebuiltAndClamped) {
    // The string holds one '0' per decimal. A negative count gives none, and a very large one
    // stops at 15 characters.
    EXPECT_EQ(PrecisionZeros, "00");
    SetPrecisionZeros(4);
    EXPECT_EQ(PrecisionZeros, "0000");
    SetPrecisionZeros(-3);
    EXPECT_EQ(PrecisionZeros, "");
    SetPrecisionZeros(32767);
    EXPECT_EQ(PrecisionZeros.size(), 15);
}

TEST_F(ChartlibFormat, FormatValueDigitsDropsTrailingZeros) {
    // Rounds to at most the given number of digits, then strips trailing zeros and a bare point:
    // 1.9996 at 3 becomes 2.000 and prints as 2. A count of 0 or below rounds to a whole number.
    EXPECT_EQ(FormatValueDigits(NoValue, 3), "");
    EXPECT_EQ(FormatValueDigits(1.25, 3), "1.25");
    EXPECT_EQ(FormatValueDigits(1.2346, 3), "1.235");
    EXPECT_EQ(FormatValueDigits(1.9996, 3), "2");
    EXPECT_EQ(FormatValueDigits(1.5, 0), "2");
    EXPECT_EQ(FormatValueDigits(1.5, -1), "2");
}

TEST_F(ChartlibFormat, FrequencyDecimalsFollowTheMaximumFrequency) {
    struct Case {
        float maxFrequency;
        double kHz;
        const char *text;
    };
    // Decimals grow as MaxFrequency falls: three above 1000, four from 1000 down to just above
    // 100, five at 100, six at 10. Trailing zeros are dropped, so 12.5 prints as 12.5. NoValue is
    // not skipped here but printed as -9999999.
    const Case cases[] = {
        {2000, 12.5, "12.5"},
        {2000, 12.3456, "12.346"},
        {1000.001f, 12.34565, "12.346"},
        {1000, 12.34565, "12.3457"}, // exactly 1000 kHz takes four decimals
        {100.001f, 12.345655, "12.3457"},
        {100, 12.345655, "12.34566"},
        {50, 12.3456, "12.3456"},
        {10, 0.1234565, "0.123457"},
        {10, NoValue, "-9999999"},
    };
    for (const Case &c : cases) {
        WritableDeviceSettings().MaxFrequency = c.maxFrequency;
        EXPECT_EQ(FormatFrequency(c.kHz), c.text) << c.maxFrequency << " " << c.kHz;
    }
}

TEST_F(ChartlibFormat, RoundFrequencyNudgesUpByATenthOfTheLastDigit) {
    struct Case {
        float maxFrequency;
        double kHz;
        double rounded;
    };
    // The cases sit either side of the nudge. At 1000, 12.34544 plus 0.00001 reaches the half and
    // rounds up to 12.3455, while 12.34539 becomes 12.3454 and stays there.
    const Case cases[] = {
        {2000, 0.00049, 0.001},                             // 0.00059 takes three decimals
        {2000, 0.00039, 0.0},                               // 0.00049 still rounds down
        {2000, 12.3454, 12.346},   {1000, 0.00049, 0.0005}, // exactly 1000 kHz keeps four decimals
        {1000, 12.34544, 12.3455}, {1000, 12.34539, 12.3454}, {500, 12.345649, 12.3457},
        {20, 1.2345649, 1.23457},  {5, 1.23456749, 1.234568},
    };
    for (const Case &c : cases) {
        WritableDeviceSettings().MaxFrequency = c.maxFrequency;
        EXPECT_DOUBLE_EQ(RoundFrequency(c.kHz), c.rounded) << c.maxFrequency << " " << c.kHz;
    }
}

TEST_F(ChartlibFormat, RoundingFunctionsRoundHalvesAwayFromZero) {
    // Halves go away from zero for both signs, and 2.00049 is below the half, so it goes down.
    EXPECT_DOUBLE_EQ(RoundTo3Decimals(2.0005), 2.001);
    EXPECT_DOUBLE_EQ(RoundTo3Decimals(-2.0005), -2.001);
    EXPECT_DOUBLE_EQ(RoundTo3Decimals(2.00049), 2.0);
    EXPECT_DOUBLE_EQ(RoundTo1Decimal(0.25), 0.3);
    EXPECT_DOUBLE_EQ(RoundTo1Decimal(-0.25), -0.3);
    EXPECT_DOUBLE_EQ(RoundTo1Decimal(0.249), 0.2);
    // RoundToPrecision uses as many decimals as the precision zeros, so it follows
    // SetPrecisionZeros: 2.675 becomes 2.68 at 2, and 7.5 becomes 8 at 0.
    SetPrecisionZeros(2);
    EXPECT_DOUBLE_EQ(RoundToPrecision(2.675), 2.68);
    EXPECT_DOUBLE_EQ(RoundToPrecision(-10.004), -10.0);
    SetPrecisionZeros(0);
    EXPECT_DOUBLE_EQ(RoundToPrecision(7.5), 8.0);
}

TEST_F(ChartlibFormat, SecondsToClockPadsEachPartToTwoDigitsWithoutLimit) {
    struct Case {
        int seconds;
        bool withHours;
        const char *text;
    };
    // The leading part is not capped, so 6000 seconds prints as 100:00. Negative seconds print as
    // zero.
    const Case cases[] = {
        {0, false, "00:00"},       {59, false, "00:59"},        {60, false, "01:00"},      {599, false, "09:59"},
        {600, false, "10:00"},     {6000, false, "100:00"},     {3599, true, "00:59:59"},  {3600, true, "01:00:00"},
        {36000, true, "10:00:00"}, {360000, true, "100:00:00"}, {86399, true, "23:59:59"}, {-5, false, "00:00"},
        {-5, true, "00:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SecondsToClock(c.seconds, c.withHours), c.text) << c.seconds << " " << c.withHours;
}

TEST_F(ChartlibFormat, DayCountCountsFromTheFirstOfJanuary2003) {
    // Day 0 gives empty text. Any other count means that many days after 01.01.2003, with a ": "
    // prefix: 365 lands on 01.01.2004 because 2003 has 365 days.
    EXPECT_EQ(DayCountToDateText(0), "");
    EXPECT_EQ(DayCountToDateText(1), ": 02.01.2003");
    EXPECT_EQ(DayCountToDateText(365), ": 01.01.2004");
    EXPECT_EQ(DayCountToDateText(365 + 59), ": 29.02.2004");
    EXPECT_EQ(DayCountToDateText(65535), ": 06.06.2182");
}
