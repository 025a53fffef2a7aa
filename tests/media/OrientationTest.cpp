/*
 * Checks Orientation on both sides: turning pixels, and reading a rotation out of a container's
 * display matrix. Pictures are built with numbered red bytes and read back as a plain list, so a
 * wrong turn shows up as a wrong order of numbers. Matrices are generated from an angle, and the
 * result is compared as clockwise degrees, the opposite sense to the angle that goes in.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "media/Orientation.h"

namespace korvel::media {
namespace {

// A 3 x 2 picture whose pixels are numbered 0 to 5 in the red byte, row by row.
RgbaImage Numbered() {
    RgbaImage image(3, 2);
    for (int i = 0; i < 6; ++i) {
        image.pixels[std::size_t(i) * 4] = static_cast<std::uint8_t>(i);
        image.pixels[std::size_t(i) * 4 + 3] = 255;
    }
    return image;
}

// Steps over whole RGBA pixels and takes the first byte of each, giving the numbers in row order.
std::vector<int> Reds(const RgbaImage& image) {
    std::vector<int> reds;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        reds.push_back(image.pixels[i]);
    }
    return reds;
}

// A display matrix for a rotation of @p degrees anticlockwise, as FFmpeg reports it (rotation=90
// in the rotated fixture is {0, -1, 0; 1, 0, 0} in 16.16).
std::array<std::int32_t, 9> Matrix(double degrees, bool flip = false) {
    const double r = degrees * std::numbers::pi / 180;
    const double c = std::cos(r), s = std::sin(r);
    std::array<std::int32_t, 9> m{};
    m[0] = static_cast<std::int32_t>(std::lround(c * 65536));
    m[1] = static_cast<std::int32_t>(std::lround(-s * 65536));
    m[3] = static_cast<std::int32_t>(std::lround(s * 65536));
    m[4] = static_cast<std::int32_t>(std::lround(c * 65536));
    m[8] = 1 << 30;
    if (flip) {
        m[0] = -m[0];
        m[3] = -m[3];
    }
    return m;
}

TEST(Orientation, TurnsAndMirrorsPictures) {
    struct Case {
        int degrees;
        bool mirror;
        int width, height;
        std::vector<int> reds;
    };
    // 0 1 2
    // 3 4 5
    const Case cases[] = {
        {0, false, 3, 2, {0, 1, 2, 3, 4, 5}},   {90, false, 2, 3, {3, 0, 4, 1, 5, 2}},
        {180, false, 3, 2, {5, 4, 3, 2, 1, 0}}, {270, false, 2, 3, {2, 5, 1, 4, 0, 3}},
        {0, true, 3, 2, {2, 1, 0, 5, 4, 3}},
    };
    // At 90 degrees clockwise the left column, read upwards, becomes the top row: 3 0, then 4 1,
    // then 5 2. The mirrored case reverses each row, giving 2 1 0 and 5 4 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + (c.mirror ? " mirrored" : ""));
        const Orientation o = Orientation::Turn(c.degrees, c.mirror);
        const RgbaImage turned = o.Apply(Numbered());
        EXPECT_EQ(turned.width, c.width);
        EXPECT_EQ(turned.height, c.height);
        EXPECT_EQ(Reds(turned), c.reds);
        EXPECT_EQ(o.ClockwiseDegrees(), c.degrees);
        EXPECT_EQ(o.Mirrored(), c.mirror);
        // Quarter turns swap width and height: 90 and 270 leave 90 after % 180, while 0 and 180
        // leave 0.
        EXPECT_EQ(o.SwapsSides(), c.degrees % 180 != 0);
    }
}

TEST(Orientation, ReadsDisplayMatrices) {
    struct Case {
        double rotation; // anticlockwise, as the container stores it
        int clockwise;
    };
    // The sense is reversed and the angle goes to the nearest quarter turn: 85 anticlockwise is
    // 275 clockwise and becomes 270, and -100 is 100 clockwise and becomes 90.
    const Case cases[] = {{0, 0}, {90, 270}, {-90, 90}, {180, 180}, {270, 90}, {85, 270}, {-100, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const auto m = Matrix(c.rotation);
        EXPECT_EQ(Orientation::FromDisplayMatrix(std::span<const std::int32_t, 9>(m)).ClockwiseDegrees(),
                  c.clockwise);
    }
    // A matrix of zeros holds no direction at all, and is read as no rotation.
    const std::array<std::int32_t, 9> zero{};
    EXPECT_TRUE(Orientation::FromDisplayMatrix(std::span<const std::int32_t, 9>(zero)).IsUpright());
}

} // namespace
} // namespace korvel::media
