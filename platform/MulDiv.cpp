/*
 * Scales one 32-bit number by a ratio of two others, working on unsigned magnitudes and putting
 * the sign back last, so one rounding step serves both signs.
 */
#include "platform/MulDiv.h"

#include <limits>

namespace korvel {

std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator) {
    if (denominator == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    // Magnitudes fit easily: |product| <= 2^62 and |denominator| <= 2^31.
    const std::uint64_t magnitude = static_cast<std::uint64_t>(product < 0 ? -product : product);
    const std::uint64_t divisor =
        static_cast<std::uint64_t>(denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator);
    // Half the divisor is added before the truncating division: 7 * 1 / 2 gives (7 + 1) / 2 = 4,
    // and -7 gives -4.
    const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
    const std::int64_t result =
        negative ? -static_cast<std::int64_t>(quotient) : static_cast<std::int64_t>(quotient);
    if (result > std::numeric_limits<std::int32_t>::max() ||
        result < std::numeric_limits<std::int32_t>::min()) {
        return -1;
    }
    return static_cast<std::int32_t>(result);
}

} // namespace korvel
