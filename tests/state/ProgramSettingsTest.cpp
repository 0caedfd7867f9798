/*
 * Checks the 256-byte image of the program settings record. InitProgramSettings must write the
 * start values at fixed offsets: ten 24-byte recording windows followed by the scalar options. Any
 * image copied in must come back unchanged, and writes through the named members must land at the
 * same offsets.
 */
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"

#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using Image = std::array<uint8_t, 256>;

Image ImageOfProgramSettings() {
    Image image{};
    std::memcpy(image.data(), &ProgramSettings, image.size());
    return image;
}

template <typename T> T ReadAt(const Image &image, size_t offset) {
    T value;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

TEST(ProgramSettings, StartDefaults) {
    // Filling with 0xA5 first means each checked value must have been written by
    // InitProgramSettings, not left from earlier tests.
    std::memset(&WritableProgramSettings(), 0xA5, sizeof ProgramSettings);
    InitProgramSettings();
    const Image image = ImageOfProgramSettings();
    const double start = EncodeDate(2003, 1, 1);
    EXPECT_EQ(DateTimeToText(start), "01.01.2003 00:00:00");
    // Each window is 24 bytes: Enabled as int16 at 0, Start at 8, End at 16, all starting at
    // 01.01.2003.
    for (int n = 0; n < RecordingWindowCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ReadAt<int16_t>(image, 24 * n), 0);
        EXPECT_EQ(ReadAt<double>(image, 24 * n + 8), start);
        EXPECT_EQ(ReadAt<double>(image, 24 * n + 16), start);
    }
    // Precision starts at 2 at offset 240, the value at 248 at 1, and the one-byte value at 250 at
    // 0.
    EXPECT_EQ(ReadAt<int16_t>(image, 240), 2);
    EXPECT_EQ(ReadAt<int16_t>(image, 242), 0);
    EXPECT_EQ(ReadAt<int16_t>(image, 244), 0);
    EXPECT_EQ(ReadAt<int16_t>(image, 246), 0);
    EXPECT_EQ(ReadAt<int16_t>(image, 248), 1);
    EXPECT_EQ(ReadAt<int8_t>(image, 250), 0);
}

// A legacy configuration carries the image with any bytes in the padding; every byte comes back.
TEST(ProgramSettings, ImageRoundTripsByteForByte) {
    Image written{};
    // Multiplying by the odd 37 is a bijection modulo 256, so all 256 bytes differ. A shifted
    // offset therefore cannot read a matching byte by chance.
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<uint8_t>(i * 37 + 11);
    std::memcpy(&WritableProgramSettings(), written.data(), written.size());
    EXPECT_EQ(ImageOfProgramSettings(), written);

    WritableProgramSettings().RecordingWindows[9].Enabled = 1;
    WritableProgramSettings().RecordingWindows[9].End = 12345.5;
    WritableProgramSettings().Precision = 7;
    WritableProgramSettings().AutoProtocol = 1;
    WritableProgramSettings().PlaybackPauseIndex = -3;
    const Image changed = ImageOfProgramSettings();
    // Window 9 starts at 9 × 24 = 216, so Enabled is there and End is at 216 + 16 = 232.
    EXPECT_EQ(ReadAt<int16_t>(changed, 216), 1);
    EXPECT_EQ(ReadAt<double>(changed, 232), 12345.5);
    EXPECT_EQ(ReadAt<int16_t>(changed, 240), 7);
    EXPECT_EQ(ReadAt<int16_t>(changed, 246), 1);
    EXPECT_EQ(ReadAt<int8_t>(changed, 250), -3);
    // Byte 255 lies past every field and must keep the written pattern byte.
    EXPECT_EQ(ReadAt<uint8_t>(changed, 255), written[255]);
    // The record is global, so later tests get the start values back.
    InitProgramSettings();
}

} // namespace
