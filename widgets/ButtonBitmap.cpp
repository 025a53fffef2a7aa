/*
 * Turns a 16 by 16 image of 0xRRGGBB pixels into an 8-bit indexed bitmap. BitmapToDibBlock builds
 * the header, colour table and pixel rows in one block, and MakeBmpFile puts a file header in
 * front of such a block. The colour table and the pixel indices both come from the one shared
 * palette, so they must keep the same order. Input that is too short gives an empty vector, which
 * MakeBmpFile passes on as empty.
 */
#include "widgets/ButtonBitmap.h"

#include "platform/ByteOrder.h"

namespace korvel {

namespace {

// Fills all 256 entries in order: 16 standard colours, 6 * 6 * 6 = 216 cube colours from index 16,
// and 24 greys from index 232.
std::array<std::uint32_t, 256> MakePalette() {
    std::array<std::uint32_t, 256> palette{};
    const std::uint32_t standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                        0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::size_t i = 0;
    for (const std::uint32_t c : standard) {
        palette[i++] = c;
    }
    for (std::uint32_t r = 0; r < 6; ++r) {
        for (std::uint32_t g = 0; g < 6; ++g) {
            for (std::uint32_t b = 0; b < 6; ++b) {
                // Steps of 51 spread six levels evenly over 0 to 255. For r = 1, g = 2, b = 3 the
                // colour is 0x336699 at index 16 + 36 + 12 + 3 = 67.
                palette[i++] = (r * 51) << 16 | (g * 51) << 8 | (b * 51);
            }
        }
    }
    for (std::uint32_t k = 0; k < 24; ++k) {
        const std::uint32_t grey = 8 + k * 10;
        palette[i++] = grey << 16 | grey << 8 | grey;
    }
    return palette;
}

} // namespace

const std::array<std::uint32_t, 256>& ButtonBitmap::Palette() {
    // Built once, on the first call; later calls return the same array.
    static const std::array<std::uint32_t, 256> palette = MakePalette();
    return palette;
}

std::uint8_t ButtonBitmap::NearestIndex(std::uint32_t rgb) {
    const auto& palette = Palette();
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry always
    // replaces it.
    int bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = palette[static_cast<std::size_t>(i)];
        const int dr = r - static_cast<int>((c >> 16) & 0xFF), dg = g - static_cast<int>((c >> 8) & 0xFF),
                  db = b - static_cast<int>(c & 0xFF);
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie: pure red gives 9, not its
        // duplicate in the cube at 196.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// Information header (little-endian): size 40, width 16, height 16 (bottom row first), planes 1,
// 8 bits a pixel, no compression, image size 256, resolutions 0, colours used 0, important 0.
std::vector<std::uint8_t> ButtonBitmap::BitmapToDibBlock(std::span<const std::uint32_t> pixels) {
    std::vector<std::uint8_t> block(kDibSize, 0);
    if (pixels.size() < kImageSize) {
        return {};
    }
    WriteLe32(block, 0, kHeaderSize);
    WriteLe32(block, 4, kSize);
    WriteLe32(block, 8, kSize);
    WriteLe16(block, 12, 1);
    WriteLe16(block, 14, 8);
    WriteLe32(block, 16, 0);
    WriteLe32(block, 20, kImageSize);
    const auto& palette = Palette();
    // Each colour as blue, green, red and a zero byte: 0x00RRGGBB least significant byte first.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        WriteLe32(block, kHeaderSize + i * 4, palette[i] & 0xFFFFFF);
    }
    const std::size_t rows = kHeaderSize + kColourTableSize;
    for (int y = 0; y < kSize; ++y) {
        // Flips the image vertically: source row 0 lands in the last stored row, 15 * 16 = 240
        // bytes after the first. Rows of 16 bytes are already a multiple of four, so they need no
        // padding.
        const std::size_t row = rows + static_cast<std::size_t>(kSize - 1 - y) * kSize;
        for (int x = 0; x < kSize; ++x) {
            block[row + static_cast<std::size_t>(x)] =
                NearestIndex(pixels[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)]);
        }
    }
    return block;
}

// File header: "BM", file size, two reserved zeros, offset of the pixel rows (14 + 40 + 4 * 256).
std::vector<std::uint8_t> ButtonBitmap::MakeBmpFile(std::span<const std::uint8_t> block) {
    if (block.size() < kHeaderSize) {
        return {};
    }
    std::vector<std::uint8_t> file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    WriteLe32(file, 2, static_cast<std::uint32_t>(14 + block.size()));
    const std::uint32_t headerSize = ReadLe32(block, 0);
    const std::uint32_t bitCount = ReadLe16(block, 14);
    // Four bytes for each of 2^bitCount colours: 8 bits give 4 << 8 = 1024, so the rows start at
    // 14 + 40 + 1024 = 1078. Deeper formats count no table.
    const std::uint32_t tableSize = bitCount <= 8 ? 4u << bitCount : 0;
    WriteLe32(file, 10, 14 + headerSize + tableSize);
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

} // namespace korvel
