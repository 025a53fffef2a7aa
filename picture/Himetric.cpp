/*
 * Scales lengths between pixels and HIMETRIC through MulDiv.
 */
#include "picture/Himetric.h"

namespace korvel {

std::int32_t PixelsToHimetric(std::int32_t pixels) {
    // 48 pixels give 48 * 2540 / 96 = 1270.
    return MulDiv(pixels, kHimetricPerInch, kPictureDpi);
}

std::int32_t HimetricToPixels(std::int32_t himetric, std::int32_t dpi) {
    return MulDiv(himetric, dpi, kHimetricPerInch);
}

} // namespace korvel
