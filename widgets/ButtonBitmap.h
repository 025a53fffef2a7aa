#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korvel {

/// The captured button image: always 16 x 16 pixels at 8 bits per pixel, stored as a BMP of
/// exactly 1334 bytes whose colour table is a fixed 256-colour palette.
class ButtonBitmap {
public:
    static constexpr int kSize = 16;
    static constexpr std::size_t kHeaderSize = 40;
    static constexpr std::size_t kColourTableSize = 256 * 4;
    static constexpr std::size_t kImageSize = kSize * kSize; // rows of 16 bytes need no padding
    static constexpr std::size_t kDibSize = kHeaderSize + kColourTableSize + kImageSize; // 1320
    static constexpr std::size_t kFileSize = 14 + kDibSize;                              // 1334

    /// The fixed palette, as 0xRRGGBB: the 16 standard colours, a 6 x 6 x 6 colour cube and a
    /// ramp of 24 greys.
    static const std::array<std::uint32_t, 256>& Palette();
    /// The palette index nearest to @p rgb (0xRRGGBB), by squared distance in RGB; the lowest
    /// index wins a tie.
    static std::uint8_t NearestIndex(std::uint32_t rgb);

    /// The device-independent block of 16 x 16 pixels (0xRRGGBB, row by row from the top): the
    /// 40-byte information header, the 256-entry colour table (blue, green, red, 0) and the
    /// pixel rows bottom row first. @p pixels must hold 256 values.
    static std::vector<std::uint8_t> BitmapToDibBlock(std::span<const std::uint32_t> pixels);
    /// The BMP file of a block: the 14-byte file header ("BM", file size, reserved, offset of the
    /// pixels) followed by the block. Empty for an empty block.
    static std::vector<std::uint8_t> MakeBmpFile(std::span<const std::uint8_t> block);
};

} // namespace korvel
