/*
 * Checks the conversion between frequencies and 16-bit codes, which depends on the global
 * SampleRate. It tests against a fixture table, across two sample rates, and with no usable rate.
 */
#include "settings/FrequencyCode.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

#include <gtest/gtest.h>

#include "support/Fixtures.h"
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class FrequencyCodes : public ::testing::Test {
protected:
    // Tests write SampleRate into the shared settings. Resetting before and after keeps that value
    // from leaking into other tests.
    void SetUp() override { WritableDeviceSettings() = DefaultDeviceSettings(); }
    void TearDown() override { WritableDeviceSettings() = DefaultDeviceSettings(); }
};

double ParseNumber(const std::string &text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

// The codes of frequency_codes.txt come from quantizer_codes.py, written from the coding rule.
TEST_F(FrequencyCodes, AgreeWithTheIndependentComputation) {
    std::ifstream file(FixturePath(QStringLiteral("catalogue/frequency_codes.txt")).toStdString());
    std::string line;
    int lines = 0;
    while (std::getline(file, line)) {
        SCOPED_TRACE(line);
        std::istringstream fields(line);
        std::string rate, frequency, code, decoded;
        // Each line holds four whitespace-separated fields: rate, frequency, expected code and
        // expected decoded frequency.
        fields >> rate >> frequency >> code >> decoded;
        WritableDeviceSettings().SampleRate = float(ParseNumber(rate));
        EXPECT_EQ(QuantizeFrequency(ParseNumber(frequency)), std::stoul(code));
        EXPECT_DOUBLE_EQ(DequantizeFrequency(uint16_t(std::stoul(code))), ParseNumber(decoded));
        ++lines;
    }
    // If the fixture cannot be opened, the loop reads no lines, so this count is the only check
    // that fails.
    EXPECT_GT(lines, 50);
}

// Each analyser of a pair decodes at its own sample rate.
TEST_F(FrequencyCodes, DecodedAtTheReceiversRate) {
    WritableDeviceSettings().SampleRate = 640;
    const uint16_t code = QuantizeFrequency(40);
    EXPECT_EQ(code, 128);
    WritableDeviceSettings().SampleRate = 320;
    // At half the rate, the same code decodes to half the frequency: 40 at 640 gives 128, and 128
    // at 320 gives 20.
    EXPECT_DOUBLE_EQ(DequantizeFrequency(code), 20);
}

TEST_F(FrequencyCodes, NoSampleRateGivesCodeZero) {
    WritableDeviceSettings().SampleRate = 0;
    // A zero or negative rate gives code 0 rather than a value computed from that rate.
    EXPECT_EQ(QuantizeFrequency(40), 0);
    WritableDeviceSettings().SampleRate = -5;
    EXPECT_EQ(QuantizeFrequency(40), 0);
}
