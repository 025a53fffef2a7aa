/*
 * Pins the integer results of the colour conversion in three steps: RGB to packed hue, lightness
 * and saturation and back, the hue-to-channel formula beneath it, and AdjustColor, which shifts
 * lightness and saturation by percentages. Expected values are exact because each component is cut
 * to a byte, so a changed rounding shows up as a difference of one. Colours are compared or
 * reported through Describe, which makes a failure readable as three channels.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "menus/HlsColor.h"

namespace korvel {
namespace {

struct Hls {
    int hue, lightness, saturation;
};

// Hue sits in the lowest byte, lightness in bits 8 to 15 and saturation in bits 16 to 23. The
// shift binds tighter than the mask, so each field is moved down before it is cut to eight bits.
Hls Unpack(PackedHls hls) {
    return {static_cast<int>(hls & 0xFF), static_cast<int>(hls >> 8 & 0xFF),
            static_cast<int>(hls >> 16 & 0xFF)};
}

std::string Describe(ColorRef colour) {
    return "(" + std::to_string(RedOf(colour)) + ", " + std::to_string(GreenOf(colour)) + ", " +
           std::to_string(BlueOf(colour)) + ")";
}

// The exact results the menus' colours rest on; a rounding or precision slip moves them by one.
TEST(HlsColor, ConvertsToHlsAndBackExactly) {
    struct Case {
        ColorRef rgb;
        Hls hls;
        ColorRef back;
    };
    // Hue is an angle scaled to 0..255: green at 120 degrees gives 120 * 255 / 360 = 85. Red is
    // stored as the full turn, 255, while greys have hue 0. A pure colour's lightness of 127.5 is
    // cut to 127, which is why 255 comes back as 254.
    const Case cases[] = {
        {Rgb(255, 0, 0), {255, 127, 255}, Rgb(254, 0, 0)},
        {Rgb(0, 255, 0), {85, 127, 255}, Rgb(0, 254, 0)},
        {Rgb(0, 0, 255), {170, 127, 255}, Rgb(0, 0, 254)},
        {Rgb(128, 128, 128), {0, 128, 0}, Rgb(128, 128, 128)},
        {Rgb(255, 255, 255), {0, 255, 0}, Rgb(255, 255, 255)},
        {Rgb(0, 0, 0), {0, 0, 0}, Rgb(0, 0, 0)},
        {Rgb(212, 208, 200), {28, 206, 31}, Rgb(211, 207, 200)},
        {Rgb(10, 36, 106), {158, 58, 211}, Rgb(10, 37, 105)},
    };
    for (const Case& c : cases) {
        const PackedHls hls = RgbToHls(c.rgb);
        const Hls got = Unpack(hls);
        EXPECT_EQ(got.hue, c.hls.hue) << Describe(c.rgb);
        EXPECT_EQ(got.lightness, c.hls.lightness) << Describe(c.rgb);
        EXPECT_EQ(got.saturation, c.hls.saturation) << Describe(c.rgb);
        // The top byte must stay zero, since the packed value holds three components only.
        EXPECT_EQ(hls >> 24, 0u);
        EXPECT_EQ(Describe(HlsToRgb(hls)), Describe(c.back)) << Describe(c.rgb);
    }
}

TEST(HlsColor, GreysComeBackUnchanged) {
    for (int level = 0; level <= 255; ++level) {
        const PackedHls hls = RgbToHls(Rgb(level, level, level));
        ASSERT_EQ(Unpack(hls).hue, 0) << level;
        ASSERT_EQ(Unpack(hls).saturation, 0) << level;
        ASSERT_EQ(HlsToRgb(hls), Rgb(level, level, level)) << level;
    }
}

TEST(HlsColor, HueToChannelFollowsTheFourSegments) {
    struct Case {
        float hue;
        int channel;
    };
    // m1 = 0.2, m2 = 0.8: rising below 60, m2 to 180, falling to 240, m1 beyond.
    const Case cases[] = {
        {0, 51},    {30, 127}, {60, 204}, {179, 204}, {180, 204},
        {210, 127}, {240, 51}, {359, 51}, {-30, 51}, // wraps to 330
        {390, 127},                                  // wraps to 30
        {360, 51},                                   // exactly 360 stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HueToChannel(0.2f, 0.8f, c.hue), c.channel) << c.hue;
    }
}

TEST(AdjustColor, MovesLightnessAndSaturationByPercentages) {
    struct Case {
        ColorRef colour;
        int light, sat;
        ColorRef result;
    };
    const ColorRef face = Rgb(212, 208, 200);
    const ColorRef highlight = Rgb(10, 36, 106);
    // A positive percentage covers that share of the way to 255, a negative one that share of the
    // way to 0. For highlight by 70, -57, lightness goes from 58 to 58 + 197 * 0.70 = 195 and
    // saturation from 211 to 211 * 0.43 = 90, which converts to (173, 185, 216).
    const Case cases[] = {
        {face, 75, 0, Rgb(243, 242, 240)},
        {face, 20, 0, Rgb(219, 216, 210)},
        {face, -18, 0, Rgb(178, 171, 157)},
        {face, 100, 0, Rgb(255, 255, 255)},
        {face, -100, 0, Rgb(0, 0, 0)},
        {face, 0, 0, Rgb(211, 207, 200)}, // only the round trip
        {highlight, 70, -57, Rgb(173, 185, 216)},
        {highlight, 50, -50, Rgb(115, 138, 196)},
        {highlight, 50, -66, Rgb(128, 144, 183)},
        {highlight, 0, -100, Rgb(58, 58, 58)},
        {Rgb(192, 192, 192), 75, 0, Rgb(239, 239, 239)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(AdjustColor(c.colour, c.light, c.sat)), Describe(c.result))
            << Describe(c.colour) << " by " << c.light << ", " << c.sat;
    }
}

TEST(AdjustColor, FullPercentagesGiveTheEnds) {
    // Steps of 15 land on both 0 and 255, so the corners of the colour cube are among the 18
    // values per channel.
    for (int red = 0; red <= 255; red += 15) {
        for (int green = 0; green <= 255; green += 15) {
            for (int blue = 0; blue <= 255; blue += 15) {
                const ColorRef colour = Rgb(red, green, blue);
                ASSERT_EQ(AdjustColor(colour, 100, 0), Rgb(255, 255, 255)) << Describe(colour);
                ASSERT_EQ(AdjustColor(colour, -100, 0), Rgb(0, 0, 0)) << Describe(colour);
                const ColorRef grey = AdjustColor(colour, 0, -100);
                ASSERT_TRUE(RedOf(grey) == GreenOf(grey) && GreenOf(grey) == BlueOf(grey))
                    << Describe(colour);
            }
        }
    }
}

TEST(AdjustColor, PercentagesBeyondAHundredStopAtTheEnds) {
    // Otherwise the shifted byte would spill into its neighbour in the packed value.
    EXPECT_EQ(AdjustColor(Rgb(10, 36, 106), 250, 0), AdjustColor(Rgb(10, 36, 106), 100, 0));
    EXPECT_EQ(AdjustColor(Rgb(10, 36, 106), 0, 300), AdjustColor(Rgb(10, 36, 106), 0, 100));
    EXPECT_EQ(AdjustColor(Rgb(10, 36, 106), -250, 0), Rgb(0, 0, 0));
}

} // namespace
} // namespace korvel
