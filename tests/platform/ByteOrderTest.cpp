/*
 * Checks the big- and little-endian readers, writers and append functions against values worked
 * out by hand. Reads and writes share one table of cases, so each expected value is used in both
 * directions, while the append functions are checked by building up one buffer.
 */
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ByteOrder.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case reads 2 and 4 bytes at an offset both ways, then writes the values back into a
// block of 0xEE: the field's bytes come back and nothing around them changes.
TEST(ByteOrder, ReadsAndWritesBothOrdersAtAnOffset) {
    struct Case {
        Bytes bytes;
        std::size_t offset;
        std::uint16_t be16, le16;
        std::uint32_t be32, le32;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0, 0x0000, 0x0000, 0x00000000, 0x00000000},
        {{0x12, 0x34, 0x56, 0x78}, 0, 0x1234, 0x3412, 0x12345678, 0x78563412},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        // High bits set in every byte: no sign extension on the way through int.
        {{0x80, 0x81, 0x82, 0x83}, 0, 0x8081, 0x8180, 0x80818283, 0x83828180},
        {{0xAA, 0x00, 0x00, 0x05, 0x36, 0xBB}, 1, 0x0000, 0x0000, 0x00000536, 0x36050000},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, 3, 0x0405, 0x0504, 0x04050607, 0x07060504},
    };
    for (const auto& c : cases) {
        // Names the case in any failure below, as the checks themselves show only values.
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " of " << c.bytes.size());
        EXPECT_EQ(ReadBe16(c.bytes, c.offset), c.be16);
        EXPECT_EQ(ReadLe16(c.bytes, c.offset), c.le16);
        EXPECT_EQ(ReadBe32(c.bytes, c.offset), c.be32);
        EXPECT_EQ(ReadLe32(c.bytes, c.offset), c.le32);

        // Builds the expected block: width bytes from the case at its offset, and 0xEE elsewhere.
        // For offset 1 and width 2, only bytes 1 and 2 differ from the filler.
        const auto expected = [&](std::size_t width) {
            Bytes block(c.bytes.size(), 0xEE);
            std::copy_n(c.bytes.begin() + static_cast<std::ptrdiff_t>(c.offset), width,
                        block.begin() + static_cast<std::ptrdiff_t>(c.offset));
            return block;
        };
        using Out = std::span<std::uint8_t>;
        const struct {
            const char* what;
            // One signature for both widths lets a single loop run all four writers. The 16-bit
            // values are widened to fit and narrowed again in the lambdas, which loses nothing.
            void (*write)(Out, std::size_t, std::uint32_t);
            std::uint32_t value;
            std::size_t width;
        } writes[] = {
            {"Be16", [](Out o, std::size_t at, std::uint32_t v) { WriteBe16(o, at, std::uint16_t(v)); },
             c.be16, 2},
            {"Le16", [](Out o, std::size_t at, std::uint32_t v) { WriteLe16(o, at, std::uint16_t(v)); },
             c.le16, 2},
            {"Be32", [](Out o, std::size_t at, std::uint32_t v) { WriteBe32(o, at, v); }, c.be32, 4},
            {"Le32", [](Out o, std::size_t at, std::uint32_t v) { WriteLe32(o, at, v); }, c.le32, 4},
        };
        for (const auto& w : writes) {
            Bytes block(c.bytes.size(), 0xEE);
            w.write(block, c.offset, w.value);
            EXPECT_EQ(block, expected(w.width)) << w.what;
        }
    }
}

TEST(ByteOrder, AppendsMostSignificantByteFirst) {
    // Starts with a byte already present, which must stay in front. 1334 is 0x536, so it appends
    // 00 00 05 36, and the total is 1 + 4 + 2 + 4 = 11 bytes.
    Bytes out{0x2A};
    AppendBe32(out, 1334);
    AppendBe16(out, 0xFFFE);
    AppendBe32(out, 0xFFFFFFFF);
    EXPECT_EQ(out, (Bytes{0x2A, 0x00, 0x00, 0x05, 0x36, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}));
}

} // namespace
} // namespace korvel
