#pragma once

#include <cstdint>

namespace korvel {

/// An RGB colour as the menus keep it: byte 0 red, byte 1 green, byte 2 blue, byte 3 zero.
using ColorRef = std::uint32_t;

/// A colour in HLS space packed the same way: byte 0 hue (0 to 255 for 0 to 360 degrees), byte 1
/// lightness, byte 2 saturation (0 to 255 each), byte 3 zero.
using PackedHls = std::uint32_t;

constexpr ColorRef Rgb(int red, int green, int blue) {
    return static_cast<ColorRef>(red & 0xFF) | static_cast<ColorRef>(green & 0xFF) << 8 |
           static_cast<ColorRef>(blue & 0xFF) << 16;
}
constexpr int RedOf(ColorRef colour) {
    return static_cast<int>(colour & 0xFF);
}
constexpr int GreenOf(ColorRef colour) {
    return static_cast<int>(colour >> 8 & 0xFF);
}
constexpr int BlueOf(ColorRef colour) {
    return static_cast<int>(colour >> 16 & 0xFF);
}

/// Converts to packed HLS. Intermediate values are kept in single precision and every expression
/// is evaluated in double precision, with single-precision reciprocals multiplied in and every
/// conversion to an integer truncated: the menus' colours depend on these exact results.
PackedHls RgbToHls(ColorRef colour);

/// Converts packed HLS back to RGB, by the same precision rules. A conversion there and back may
/// move a channel by one (pure red comes back as 254, 0, 0).
ColorRef HlsToRgb(PackedHls hls);

/// One RGB channel for hue @p hue (degrees, brought into 0 to 360 once) between @p m1 and @p m2;
/// the caller keeps the low byte.
int HueToChannel(float m1, float m2, float hue);

/// @p colour with its lightness moved by @p lightPercent and then its saturation by
/// @p satPercent (each -100 to 100): a positive percentage moves the value that share of the way
/// to 255, a negative one that share of the way to 0. +100 lightness gives white, -100 black,
/// -100 saturation grey. The hue stays.
ColorRef AdjustColor(ColorRef colour, int lightPercent, int satPercent);

} // namespace korvel
