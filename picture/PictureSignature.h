#pragma once

#include <cstdint>
#include <span>

namespace korvel {

/// Whether @p bytes are an animated PNG (APNG): the PNG signature, then an "acTL" chunk before
/// the first "IDAT". Only the chunk headers are read; a chunk that reaches past the bytes ends
/// the walk. Readers that know only PNG show such a file's default image.
bool IsAnimatedPng(std::span<const std::uint8_t> bytes);

/// Whether @p bytes are an animated WebP: RIFF "WEBP" whose first chunk is "VP8X" with its
/// animation flag (0x02) set.
bool IsAnimatedWebP(std::span<const std::uint8_t> bytes);

} // namespace korvel
