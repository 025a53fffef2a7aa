/*
 * Reduces a display matrix or an angle to four entries of -1, 0 or 1 and moves pixels by them.
 * FromDisplayMatrix rounds the fixed-point entries and, where they form no quarter turn, passes
 * the nearest angle to Turn. Apply writes each stored pixel to its turned place.
 */
#include "media/Orientation.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace korvel::media {

namespace {

int RoundUnit(std::int32_t fixed) {
    constexpr std::int32_t kHalf = 1 << 15; // 0.5 in 16.16
    return fixed > kHalf ? 1 : fixed < -kHalf ? -1 : 0;
}

} // namespace

Orientation Orientation::Turn(int degrees, bool mirror) {
    Orientation o;
    // The double remainder brings negative angles into 0 to 359: -90 becomes 270.
    switch (((degrees % 360) + 360) % 360) {
    case 90:
        o.m_a = 0, o.m_b = 1, o.m_c = -1, o.m_d = 0;
        break;
    case 180:
        o.m_a = -1, o.m_b = 0, o.m_c = 0, o.m_d = -1;
        break;
    case 270:
        o.m_a = 0, o.m_b = -1, o.m_c = 1, o.m_d = 0;
        break;
    default:
        break;
    }
    // The mirror comes after the turn and negates the shown x, so only a and c change sign.
    if (mirror) {
        o.m_a = -o.m_a;
        o.m_c = -o.m_c;
    }
    return o;
}

// The matrix maps a stored point (p, q) to the shown point (a p + c q, b p + d q), with a, b in
// matrix[0], matrix[1] and c, d in matrix[3], matrix[4].
Orientation Orientation::FromDisplayMatrix(std::span<const std::int32_t, 9> matrix) {
    Orientation o;
    o.m_a = RoundUnit(matrix[0]);
    o.m_b = RoundUnit(matrix[1]);
    o.m_c = RoundUnit(matrix[3]);
    o.m_d = RoundUnit(matrix[4]);
    const int det = o.m_a * o.m_d - o.m_b * o.m_c;
    // A 40-degree turn rounds to a = b = 1 with a determinant of 2, so it goes on to the angle
    // below.
    const bool axisAligned =
        (o.m_a == 0) == (o.m_d == 0) && (o.m_b == 0) == (o.m_c == 0) && (o.m_a == 0) != (o.m_b == 0);
    if (axisAligned && (det == 1 || det == -1)) {
        return o;
    }
    // Some other angle: the nearest quarter turn.
    const double fixedDet = double(matrix[0]) * matrix[4] - double(matrix[1]) * matrix[3];
    const double degrees = std::atan2(double(matrix[1]), double(matrix[0])) * 180 / std::numbers::pi;
    return Turn(static_cast<int>(std::lround(degrees / 90)) * 90, fixedDet < 0);
}

int Orientation::ClockwiseDegrees() const {
    int a = m_a, b = m_b;
    // The mirror left b alone, so once a is restored the sign of b still tells 90 from 270.
    if (Mirrored()) {
        a = -a;
    }
    if (a == 1) {
        return 0;
    }
    if (a == -1) {
        return 180;
    }
    return b == 1 ? 90 : 270;
}

RgbaImage Orientation::Apply(const RgbaImage& image) const {
    if (IsUpright()) {
        return image;
    }
    const int w = image.width, h = image.height;
    RgbaImage out(SwapsSides() ? h : w, SwapsSides() ? w : h);
    // Each negative entry adds a side less one to keep coordinates from going below zero: a 3 x 2
    // picture turned by 90 degrees has offX = 1, and pixel (0, 0) lands at (1, 0).
    const int offX = (m_a < 0 ? w - 1 : 0) + (m_c < 0 ? h - 1 : 0);
    const int offY = (m_b < 0 ? w - 1 : 0) + (m_d < 0 ? h - 1 : 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image.at(0, y);
        for (int x = 0; x < w; ++x) {
            std::memcpy(out.at(m_a * x + m_c * y + offX, m_b * x + m_d * y + offY), row + std::size_t(x) * 4,
                        4);
        }
    }
    return out;
}

} // namespace korvel::media
