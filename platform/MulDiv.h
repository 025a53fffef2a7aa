#pragma once

#include <cstdint>

namespace korvel {

/// number * numerator / denominator with a 64-bit intermediate, rounded to the nearest integer,
/// halves away from zero. A zero denominator or a result outside 32 bits gives -1.
std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator);

} // namespace korvel
