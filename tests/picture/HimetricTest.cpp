/*
 * Checks the conversion between pixels and HIMETRIC units, 2540 to the inch, at fixed values and
 * in a round trip.
 */
#include <gtest/gtest.h>

#include "picture/Himetric.h"

namespace korvel {
namespace {

TEST(Himetric, ConvertsBetweenPixelsAndHimetric) {
    EXPECT_EQ(HimetricToPixels(2540, 96), 96);
    EXPECT_EQ(HimetricToPixels(1270, 96), 48);
    EXPECT_EQ(HimetricToPixels(2540, 120), 120);
    EXPECT_EQ(HimetricToPixels(1270, 144), 72);
    // Results go to the nearest pixel: 13 * 96 / 2540 is just under a half, 14 just over.
    EXPECT_EQ(HimetricToPixels(13, 96), 0); // 0.49 px
    EXPECT_EQ(HimetricToPixels(14, 96), 1); // 0.53 px
    EXPECT_EQ(PixelsToHimetric(96), 2540);
    EXPECT_EQ(PixelsToHimetric(48), 1270);
    EXPECT_EQ(PixelsToHimetric(16), 423); // 423.33
    EXPECT_EQ(PixelsToHimetric(32), 847); // 846.67
}

TEST(Himetric, PixelsSurviveTheRoundTripAt96Dpi) {
    // A pixel is about 26.46 units, so rounding to a whole unit cannot move the result to a
    // neighbouring pixel.
    for (std::int32_t pixels = 0; pixels <= 70000; ++pixels) {
        ASSERT_EQ(HimetricToPixels(PixelsToHimetric(pixels), kPictureDpi), pixels);
    }
}

} // namespace
} // namespace korvel
