#pragma once

#include <cstdint>

#include "platform/MulDiv.h"

namespace korvel {

/// HIMETRIC units (hundredths of a millimetre) in one inch.
inline constexpr std::int32_t kHimetricPerInch = 2540;

/// The resolution at which a decoded picture's pixels are measured in HIMETRIC.
inline constexpr std::int32_t kPictureDpi = 96;

/// The HIMETRIC extent of a decoded picture's @p pixels (measured at 96 dpi).
std::int32_t PixelsToHimetric(std::int32_t pixels);

/// Device pixels for a HIMETRIC extent at @p dpi pixels per logical inch, rounded to nearest.
std::int32_t HimetricToPixels(std::int32_t himetric, std::int32_t dpi);

} // namespace korvel
