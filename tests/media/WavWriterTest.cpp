/*
 * Compares the bytes WavWriter produces with ones written out by hand, and follows its frame count
 * through appends, silence, truncation and Finish. Samples may arrive in pieces that end inside a
 * frame: frames() counts whole frames only, and a later Append can complete the one begun. Finish
 * hands over the file and leaves the writer empty.
 */
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "media/WavWriter.h"
#include "platform/WavFormat.h"

namespace korvel::media {
namespace {

TEST(WavWriterTest, WritesTheCanonicalHeaderAndLittleEndianSamples) {
    WavWriter writer(22050, 2);
    // These values show sign and byte order: -1 becomes FF FF, 0x1234 becomes 34 12 and -32768
    // becomes 00 80.
    const std::array<std::int16_t, 4> samples = {1, -1, 0x1234, -32768};
    writer.Append(samples);
    const std::vector<std::uint8_t> wav = writer.Finish();
    const std::vector<std::uint8_t> expected = {
        'R',  'I',  'F',  'F',  44,   0,    0,    0,   'W', 'A', 'V', 'E', // RIFF, 36 + 8 bytes
        'f',  'm',  't',  ' ',  16,   0,    0,    0,   1,   0,   2,   0,   // PCM, 2 channels
        0x22, 0x56, 0,    0,    0x88, 0x58, 1,    0,   4,   0,   16,  0,   // 22050 Hz, 88200 B/s
        'd',  'a',  't',  'a',  8,    0,    0,    0,                       // 8 bytes of samples
        1,    0,    0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80};
    EXPECT_EQ(wav, expected);
    const auto format = WavFormat::Read(wav);
    ASSERT_TRUE(format);
    EXPECT_TRUE(format->Is16BitPcm());
}

TEST(WavWriterTest, LengthFollowsAppendsSilenceAndTruncation) {
    WavWriter writer(8000, 2);
    const std::array<std::int16_t, 3> samples = {5, 6, 7}; // one frame and half of another
    writer.Append(samples);
    EXPECT_EQ(writer.frames(), 1u);
    const std::array<std::int16_t, 1> rest = {8};
    writer.Append(rest); // completes the second frame
    EXPECT_EQ(writer.frames(), 2u);
    writer.AppendSilence(3);
    EXPECT_EQ(writer.frames(), 5u);
    writer.Truncate(10); // longer than it is: nothing changes
    EXPECT_EQ(writer.frames(), 5u);
    writer.Truncate(4);
    const std::vector<std::uint8_t> wav = writer.Finish();
    ASSERT_EQ(wav.size(), WavWriter::kHeaderBytes + 4 * 4);
    // Four frames of two 16-bit channels are 16 bytes, so the lowest byte of each length field is
    // enough to check it.
    EXPECT_EQ(wav[40], 16); // the data chunk's length
    EXPECT_EQ(wav[4], 36 + 16);
    const std::vector<std::uint8_t> data(wav.begin() + WavWriter::kHeaderBytes, wav.end());
    // Samples 5 to 8, then two of the three silent frames; Truncate took the third.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{5, 0, 6, 0, 7, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(WavWriterTest, DropsAPartFrameLeftAtTheEndAndStartsAfreshAfterFinish) {
    WavWriter writer(8000, 2);
    const std::array<std::int16_t, 3> samples = {5, 6, 7};
    writer.Append(samples);
    // Samples 5 and 6 make one frame of 4 bytes. The 7 is left out, and must not turn up in the
    // next file either.
    EXPECT_EQ(writer.Finish().size(), WavWriter::kHeaderBytes + 4);
    EXPECT_EQ(writer.frames(), 0u);
    EXPECT_EQ(writer.Finish().size(), WavWriter::kHeaderBytes);
}

} // namespace
} // namespace korvel::media
