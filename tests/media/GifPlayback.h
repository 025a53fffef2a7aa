#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "media/RgbaImage.h"

namespace korvel::test {

/// A GIF played the way browsers and the program's animation control play it: each frame drawn
/// over the screen, transparent pixels leaving it as it was, disposal applied after the frame
/// (the area cleared, or the screen put back as it was before the frame).
struct GifPlayback {
    struct Shown {
        media::RgbaImage screen; ///< what shows while the frame does
        int delay = 0;           ///< hundredths
        int disposal = 0;
        int left = 0, top = 0, width = 0, height = 0;
        int colours = 0; ///< entries in the frame's colour table
        int transparentIndex = -1;
    };

    bool ok = false;
    int width = 0;
    int height = 0;
    int loops = -1; ///< the NETSCAPE2.0 loop count, -1 without one
    std::vector<Shown> frames;

    static GifPlayback Play(std::span<const std::uint8_t> bytes);
    /// The sum of the delays.
    int Length() const;
    /// The frame showing at @p hundredths from the start.
    const Shown& At(double hundredths) const;
};

/// PSNR over the colour channels of two pictures of one size (transparent pixels of @p a
/// count as black); 99 when they are equal.
double Psnr(const media::RgbaImage& a, const media::RgbaImage& b);

} // namespace korvel::test
