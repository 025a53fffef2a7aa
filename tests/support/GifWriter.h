#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace korvel::test {

/// One frame to encode: a rectangle of one solid colour (or a pattern when @p pattern is set),
/// optionally with its corner pixel transparent.
struct GifFrameSpec {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::uint32_t rgb = 0xFF0000; ///< the frame's colour, 0xRRGGBB
    int delay = 10;               ///< hundredths of a second
    int disposal = 0;
    bool control = true; ///< write a graphic control extension
    bool transparentCorner = false;
    bool pattern = false; ///< vertical stripes of four colours instead of one colour
    bool interlace = false;
    unsigned noise = 0; ///< nonzero: pixels of 16 colours picked by a hash of this seed
};

/// Encodes GIF data with giflib: a global colour table holding every frame's colours, the frames
/// as given, and a trailer. Used to make fixtures of known content in tests and benchmarks.
std::vector<std::uint8_t> EncodeGif(int screenWidth, int screenHeight,
                                    const std::vector<GifFrameSpec>& frames);

} // namespace korvel::test
