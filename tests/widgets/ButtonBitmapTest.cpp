/*
 * Pins down the exact bytes of the button's BMP file, the choice of palette colours and the size
 * texts of the property sheet. The bitmap test turns 256 RGB pixels into a DIB block and then a
 * file, and reads the headers back as little-endian numbers. The other two tests run tables of
 * inputs and expected results.
 */
#include <vector>

#include <gtest/gtest.h>

#include "editor/PropertyTexts.h"
#include "widgets/ButtonBitmap.h"

namespace korvel {
namespace {

// Reads a little-endian number by starting at its highest byte: the file's first two bytes, 0x42
// and 0x4D, give 0x4D42.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = v << 8 | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

TEST(ButtonBitmap, WritesTheSixteenBySixteenEightBitBmpFieldByField) {
    std::vector<std::uint32_t> pixels(256, 0xFFFFFF);
    pixels[0] = 0xFF0000;   // top-left
    pixels[255] = 0x0000FF; // bottom-right
    const auto bmp = ButtonBitmap::MakeBmpFile(ButtonBitmap::BitmapToDibBlock(pixels));
    // 14 bytes of file header, 40 of info header, 256 * 4 of colour table and 16 * 16 pixels make
    // 1334. The ASSERT keeps the fixed offsets below inside the vector.
    ASSERT_EQ(bmp.size(), 1334u);
    const struct {
        std::size_t offset;
        int width;
        std::uint32_t value;
    } fields[] = {
        {0, 2, 0x4D42}, {2, 4, 1334}, {6, 2, 0},  {8, 2, 0},  {10, 4, 1078}, {14, 4, 40},
        {18, 4, 16},    {22, 4, 16},  {26, 2, 1}, {28, 2, 8}, {30, 4, 0},    {34, 4, 256},
        {38, 4, 0},     {42, 4, 0},   {46, 4, 0}, {50, 4, 0},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(Le(bmp, f.offset, f.width), f.value) << "offset " << f.offset;
    }
    // Colour table entries are blue, green, red, 0; the pixel rows start at 1078, bottom row first.
    const auto& palette = ButtonBitmap::Palette();
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(bmp[54 + i * 4 + 3], 0);
        EXPECT_EQ(bmp[54 + i * 4 + 2], (palette[i] >> 16) & 0xFF);
    }
    const auto colourOf = [&](std::size_t pixelOffset) { return palette[bmp[1078 + pixelOffset]]; };
    EXPECT_EQ(colourOf(15 * 16 + 0), 0xFF0000u) << "the top row is stored last";
    EXPECT_EQ(colourOf(0 * 16 + 15), 0x0000FFu) << "the bottom row is stored first";
    // Offset 100 is stored row 6, column 4, one of the pixels left white.
    EXPECT_EQ(colourOf(100), 0xFFFFFFu);
}

TEST(ButtonBitmap, MapsEachPixelToTheNearestColourOfTheFixedTable) {
    const struct {
        std::uint32_t rgb, want;
    } cases[] = {
        {0xC0C0C0, 0xC0C0C0}, {0x00FF00, 0x00FF00}, {0x336699, 0x336699}, // in the table
        {0xEFEFEF, 0xEEEEEE}, {0x010203, 0x000000}, {0xFE0000, 0xFF0000}, // nearest
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ButtonBitmap::Palette()[ButtonBitmap::NearestIndex(c.rgb)], c.want) << std::hex << c.rgb;
    }
}

// Sizes are divided by 1000 and rounded down, and the total is rounded only after adding the
// bytes: 1334 + 15999 + 999 + 10 = 18342 gives 18 KB, though the parts show 15 KB and 0 KB.
TEST(PropertyTexts, ShowsBytesAndWholeThousands) {
    const struct {
        std::uint32_t button, animation, sound, tag;
        PropertyTexts want;
    } cases[] = {
        {0, 0, 0, 0, {"0 Bytes", "0 KB", "0 KB", "0 Bytes", "0 KB"}},
        {1334, 15999, 999, 10, {"1334 Bytes", "15 KB", "0 KB", "10 Bytes", "18 KB"}},
        {0, 1999, 1000, 0, {"0 Bytes", "1 KB", "1 KB", "0 Bytes", "2 KB"}},
        // Above 2 GiB nothing turns negative, and the total does not wrap at 4 GiB.
        {1334,
         3'000'000'000u,
         3'000'000'000u,
         5,
         {"1334 Bytes", "3000000 KB", "3000000 KB", "5 Bytes", "6000001 KB"}},
    };
    for (const auto& c : cases) {
        const PropertyTexts texts = PropertyTexts::Format(c.button, c.animation, c.sound, c.tag);
        EXPECT_EQ(texts.buttonSize, c.want.buttonSize);
        EXPECT_EQ(texts.animationSize, c.want.animationSize);
        EXPECT_EQ(texts.soundSize, c.want.soundSize);
        EXPECT_EQ(texts.tagLineSize, c.want.tagLineSize);
        EXPECT_EQ(texts.totalSize, c.want.totalSize);
    }
}

} // namespace
} // namespace korvel
