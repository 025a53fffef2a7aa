/*
 * Recolours packed RGB values by a round trip through hue, lightness and saturation. AdjustColor
 * splits a colour with RgbToHls, shifts its lightness and saturation bytes with ShiftByPercent and
 * joins them again with HlsToRgb, which asks HueToChannel for red, green and blue in turn. The
 * functions share no state, but each stage hands on whole bytes, so a fraction cut off in one is
 * lost to the next.
 */
#include "menus/HlsColor.h"

#include <algorithm>

namespace korvel {

namespace {

// Single-precision reciprocals, multiplied rather than divided by.
constexpr float kOver510 = 0.0019607844f;
constexpr float kOver360 = 0.0027777778f;
constexpr float kOver255 = 0.003921569f;
constexpr float kOver60 = 0.016666668f;

// Moves an 8-bit value toward 255 (q > 0) or toward 0 (q < 0) by q percent of the way. A
// percentage outside -100 to 100 stops at the ends rather than spilling into the next byte.
int ShiftByPercent(int value, int percent) {
    percent = std::clamp(percent, -100, 100);
    if (percent > 0) {
        // Integer division drops the fraction: 100 moved by 50 percent gives 100 + 7750 / 100 =
        // 177.
        return value + (255 - value) * percent / 100;
    }
    if (percent < 0) {
        return value * (100 + percent) / 100;
    }
    return value;
}

} // namespace

PackedHls RgbToHls(ColorRef colour) {
    const int red = RedOf(colour);
    const int green = GreenOf(colour);
    const int blue = BlueOf(colour);
    const int max = std::max({red, green, blue});
    const int min = std::min({red, green, blue});

    const float delta = static_cast<float>(max - min);
    const float sum = static_cast<float>(max + min);
    const float lightness = static_cast<float>(static_cast<double>(sum) * kOver510);
    float hue = 0;
    float saturation = 0;
    // Greys skip this block and keep hue and saturation 0, which also keeps the divisors below
    // from being zero.
    if (max != min) {
        const double d = delta;
        const float dRed = static_cast<float>((max - red) / d);
        const float dGreen = static_cast<float>((max - green) / d);
        const float dBlue = static_cast<float>((max - blue) / d);
        saturation = static_cast<float>(lightness > 0.5 ? d / (510.0 - sum) : d / sum);
        // Tested in this order, a later match replacing an earlier one: when two channels share
        // the maximum, blue wins over green and green over red.
        if (red == max) {
            // The 6 keeps the hue positive: red's sector runs from 300 to 420 degrees and is
            // folded back below. Pure red gives (1 + 6 - 1) * 60 = 360, which is not above 360 and
            // so is stored as byte 255, not 0.
            hue = static_cast<float>((static_cast<double>(dBlue) + 6 - dGreen) * 60);
        }
        if (green == max) {
            hue = static_cast<float>((static_cast<double>(dRed) + 2 - dBlue) * 60);
        }
        if (blue == max) {
            hue = static_cast<float>((static_cast<double>(dGreen) + 4 - dRed) * 60);
        }
        if (hue > 360) {
            hue = static_cast<float>(hue - 360.0);
        }
    }
    const auto hueByte = static_cast<PackedHls>(static_cast<double>(hue) * 255 * kOver360);
    const auto lightnessByte = static_cast<PackedHls>(static_cast<double>(lightness) * 255);
    const auto saturationByte = static_cast<PackedHls>(static_cast<double>(saturation) * 255);
    return hueByte | lightnessByte << 8 | saturationByte << 16;
}

ColorRef HlsToRgb(PackedHls hls) {
    const int hueByte = static_cast<int>(hls & 0xFF);
    const int lightnessByte = static_cast<int>(hls >> 8 & 0xFF);
    const int saturationByte = static_cast<int>(hls >> 16 & 0xFF);
    const float hue = static_cast<float>(hueByte * 360 * static_cast<double>(kOver255));
    const float lightness = static_cast<float>(lightnessByte * static_cast<double>(kOver255));
    const float saturation = static_cast<float>(saturationByte * static_cast<double>(kOver255));
    // Without saturation the hue has no meaning, so the lightness byte serves unchanged as all
    // three channels.
    if (saturation == 0) {
        return Rgb(lightnessByte, lightnessByte, lightnessByte);
    }
    const double l = lightness;
    const double s = saturation;
    // m2 is the highest channel value and m1 the lowest; their mean is the lightness.
    const float m2 = static_cast<float>(lightness <= 0.5 ? l * (1 + s) : l + s - l * s);
    const float m1 = static_cast<float>(2 * l - m2);
    // Red and blue read the same hue curve 120 degrees to either side, so the hue passed on is off
    // by at most one turn.
    const float hueRed = static_cast<float>(hue + 120.0);
    const float hueBlue = static_cast<float>(hue - 120.0);
    return Rgb(HueToChannel(m1, m2, hueRed), HueToChannel(m1, m2, hue), HueToChannel(m1, m2, hueBlue));
}

int HueToChannel(float m1, float m2, float hue) {
    if (hue > 360) {
        hue = static_cast<float>(hue - 360.0);
    } else if (hue < 0) {
        hue = static_cast<float>(hue + 360.0);
    }
    const double range = static_cast<double>(m2) - m1;
    float value = m1;
    // The curve climbs from m1 to m2 over 0 to 60 degrees, stays at m2 until 180, falls back by
    // 240 and rests at m1; at 30 or 210 degrees it is halfway.
    if (hue < 60) {
        value = static_cast<float>(m1 + range * hue * kOver60);
    } else if (hue < 180) {
        value = m2;
    } else if (hue < 240) {
        value = static_cast<float>(m1 + range * (240.0 - hue) * kOver60);
    }
    return static_cast<int>(static_cast<double>(value) * 255);
}

ColorRef AdjustColor(ColorRef colour, int lightPercent, int satPercent) {
    const PackedHls hls = RgbToHls(colour);
    const int lightness = ShiftByPercent(static_cast<int>(hls >> 8 & 0xFF), lightPercent);
    // A grey arrives with hue and saturation 0, so a positive satPercent tints a mid grey red.
    const int saturation = ShiftByPercent(static_cast<int>(hls >> 16 & 0xFF), satPercent);
    return HlsToRgb((hls & 0xFF) | static_cast<PackedHls>(lightness) << 8 |
                    static_cast<PackedHls>(saturation) << 16);
}

} // namespace korvel
