#pragma once

#include <cstdint>
#include <span>

#include "media/RgbaImage.h"

namespace korvel::media {

/// How decoded pictures are turned to stand upright: a whole number of quarter turns, and a
/// mirror. Decoders hand out pictures as stored; a phone clip says in its display matrix how
/// it is to be shown, and the libraries leave applying it to us.
class Orientation {
public:
    Orientation() = default;
    /// From FFmpeg's display matrix (nine 32-bit numbers, 16.16 fixed point in the first two
    /// columns). A matrix that is not a multiple of a quarter turn is rounded to the nearest one.
    static Orientation FromDisplayMatrix(std::span<const std::int32_t, 9> matrix);
    /// A clockwise turn of @p degrees (a multiple of 90), then a left-right mirror if @p mirror.
    static Orientation Turn(int degrees, bool mirror = false);

    bool IsUpright() const { return m_a == 1 && m_b == 0 && m_c == 0 && m_d == 1; }
    /// Whether width and height trade places.
    bool SwapsSides() const { return m_a == 0; }
    /// The clockwise turn, 0, 90, 180 or 270, that with Mirrored() gives this orientation.
    int ClockwiseDegrees() const;
    bool Mirrored() const { return m_a * m_d - m_b * m_c < 0; }

    /// The upright picture.
    RgbaImage Apply(const RgbaImage& image) const;

private:
    // Source pixel (x, y) goes to (a x + c y, b x + d y), moved back into the picture; each
    // entry is -1, 0 or 1 and the four form a rotation or a mirrored one.
    int m_a = 1, m_b = 0, m_c = 0, m_d = 1;
};

} // namespace korvel::media
