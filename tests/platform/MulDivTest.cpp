/*
 * Checks MulDiv, which computes number * numerator / denominator on 32-bit integers, for its
 * rounding, its sign handling and its error value.
 */
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "platform/MulDiv.h"

namespace korvel {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// 5 * 1 / -2 is -2.5 and gives -3. 100000 * 100000 is 10^10, which no longer fits in 32 bits
// although the quotient does. 7 * 3 / kMin is so close to zero that it rounds to 0.
TEST(MulDiv, RoundsHalvesAwayFromZeroWithA64BitIntermediate) {
    struct Case {
        std::int32_t number, numerator, denominator, result;
    };
    const Case cases[] = {
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        {5, 1, -2, -3},
        {-5, -1, -2, -3},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {100000, 100000, 100000, 100000},
        {kMin, 1, 1, kMin},
        {kMin, kMin, kMin, kMin},
        {kMax, kMax, kMax, kMax},
        {7, 3, kMin, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(MulDiv, GivesMinusOneForZeroDenominatorAndOverflow) {
    EXPECT_EQ(MulDiv(5, 7, 0), -1);
    EXPECT_EQ(MulDiv(kMax, 2, 1), -1);
    // Negating kMin gives 2^31, one more than kMax.
    EXPECT_EQ(MulDiv(kMin, -1, 1), -1);
    EXPECT_EQ(MulDiv(kMin, 2, 1), -1);
}

} // namespace
} // namespace korvel
