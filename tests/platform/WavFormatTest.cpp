/*
 * Checks how a WAV file's format and sample position are read, using files built in memory byte by
 * byte. Small writers append tags and little-endian numbers, chunk builders use them, and a last
 * step joins the chunks behind a 12-byte RIFF header. The tests pass the result, whole or cut
 * short, to WavFormat::Read and compare the fields it finds, or expect no value. Chunk order
 * matters, since a format that comes after the samples counts as not found.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/WavFormat.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& out, const std::string& tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}
void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
// Low half first, so 44100 (0xAC44) becomes the bytes 44 AC 00 00.
void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A negative subFormat gives the plain 16-byte body. Any other value gives the extensible 40-byte
// one, where the real format code follows in the extension and tag is expected to be 0xFFFE.
Bytes FmtChunk(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits, int subFormat = -1) {
    Bytes chunk;
    Put(chunk, "fmt ");
    Put32(chunk, subFormat < 0 ? 16 : 40);
    Put16(chunk, tag);
    Put16(chunk, channels);
    Put32(chunk, rate);
    Put32(chunk, rate * channels * bits / 8);
    Put16(chunk, channels * bits / 8);
    Put16(chunk, bits);
    if (subFormat >= 0) {
        // Counts the extension bytes after this field: 2 + 4 + 2 + 14 = 22, which with the 16 and
        // this field's own 2 makes the 40 declared above.
        Put16(chunk, 22);
        Put16(chunk, bits);
        Put32(chunk, 3);
        Put16(chunk, static_cast<unsigned>(subFormat));
        const std::uint8_t guidRest[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        chunk.insert(chunk.end(), guidRest, guidRest + 14);
    }
    return chunk;
}

Bytes Chunk(const std::string& tag, std::size_t size) {
    Bytes chunk;
    Put(chunk, tag);
    Put32(chunk, static_cast<std::uint32_t>(size));
    // RIFF chunks start at even offsets, so an odd body gets a pad byte that the size field leaves
    // out: size 3 takes 8 + 3 + 1 = 12 bytes.
    chunk.resize(chunk.size() + size + (size & 1), 0);
    return chunk;
}

Bytes Riff(const std::vector<Bytes>& chunks, const std::string& riff = "RIFF",
           const std::string& form = "WAVE") {
    Bytes file;
    Put(file, riff);
    Put32(file, 0); // the RIFF length is not needed to find the format
    Put(file, form);
    for (const Bytes& chunk : chunks) {
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

struct FormatCase {
    const char* name;
    Bytes file;
    bool found;
    // For an extensible file this is the sub-format, not 0xFFFE; it is not compared when found is
    // false.
    unsigned tag;
    bool is16BitPcm;
};

TEST(WavFormatTest, ReadsTheFormatChunkWhereverItIs) {
    const FormatCase cases[] = {
        {"16-bit PCM", Riff({FmtChunk(1, 2, 44100, 16), Chunk("data", 4)}), true, 1, true},
        {"8-bit PCM", Riff({FmtChunk(1, 1, 8000, 8), Chunk("data", 4)}), true, 1, false},
        {"24-bit PCM", Riff({FmtChunk(1, 1, 8000, 24)}), true, 1, false},
        {"float", Riff({FmtChunk(3, 1, 8000, 32)}), true, 3, false},
        {"mu-law", Riff({FmtChunk(7, 1, 8000, 8)}), true, 7, false},
        {"extensible 16-bit PCM", Riff({FmtChunk(0xFFFE, 2, 48000, 16, 1)}), true, 1, true},
        {"extensible float", Riff({FmtChunk(0xFFFE, 2, 48000, 32, 3)}), true, 3, false},
        {"after an odd-sized chunk", Riff({Chunk("JUNK", 3), FmtChunk(1, 1, 8000, 16)}), true, 1, true},
        {"no channels", Riff({FmtChunk(1, 0, 8000, 16)}), true, 1, false},
        {"rate 0", Riff({FmtChunk(1, 1, 0, 16)}), true, 1, false},
        {"samples before the format", Riff({Chunk("data", 4), FmtChunk(1, 1, 8000, 16)}), false, 0, false},
        {"big-endian RIFX", Riff({FmtChunk(1, 1, 8000, 16)}, "RIFX"), false, 0, false},
        {"not WAVE", Riff({FmtChunk(1, 1, 8000, 16)}, "RIFF", "WEBP"), false, 0, false},
        {"no format chunk", Riff({Chunk("LIST", 10)}), false, 0, false},
        {"a chunk running past the end", Riff({Chunk("JUNK", 2)}), false, 0, false},
        {"too short", Bytes{'R', 'I', 'F', 'F'}, false, 0, false},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.file;
        if (std::string(c.name) == "a chunk running past the end") {
            // Offset 16 is the low byte of the chunk's size, after the 12-byte header and the
            // 4-byte tag; only 2 body bytes really follow.
            file[16] = 0xFF; // the JUNK chunk claims 255 bytes
        }
        const std::optional<WavFormat> format = WavFormat::Read(file);
        ASSERT_EQ(format.has_value(), c.found);
        if (format) {
            EXPECT_EQ(format->formatTag, c.tag);
            EXPECT_EQ(format->Is16BitPcm(), c.is16BitPcm);
        }
    }
}

TEST(WavFormatTest, FindsWhereTheSamplesAreAfterTheFormat) {
    const Bytes file = Riff({FmtChunk(1, 2, 44100, 16), Chunk("LIST", 5), Chunk("data", 8)});
    const auto format = WavFormat::Read(file);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->blockAlign, 4);
    // RIFF header 12, format chunk 8 + 16, LIST chunk 8 + 5 + 1 pad, then the data chunk's own
    // header 8: the samples start at 58.
    EXPECT_EQ(format->dataOffset, 12u + 24 + 14 + 8);
    EXPECT_EQ(format->dataBytes, 8u);
    // The samples' header beyond the bytes read: the format alone.
    const auto head = WavFormat::Read(std::span(file).first(12 + 24 + 4));
    // The cut falls right after the LIST tag, before its size, yet the complete format chunk ahead
    // of it must still be reported.
    ASSERT_TRUE(head);
    EXPECT_EQ(head->dataBytes, 0u);
    EXPECT_EQ(head->dataOffset, 0u);
}

TEST(WavFormatTest, AFormatChunkCutOffIsNotRead) {
    const Bytes file = Riff({FmtChunk(1, 2, 44100, 16)});
    for (std::size_t size = 0; size < file.size(); ++size) {
        EXPECT_FALSE(WavFormat::Read(std::span(file).first(size))) << size;
    }
    const Bytes extensible = Riff({FmtChunk(0xFFFE, 2, 48000, 16, 1)});
    // Losing just the last GUID byte must be enough to reject the chunk, although the sub-format
    // code itself is still there.
    EXPECT_FALSE(WavFormat::Read(std::span(extensible).first(extensible.size() - 1)));
}

} // namespace
} // namespace korvel
