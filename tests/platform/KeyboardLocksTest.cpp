#include <gtest/gtest.h>

#include "platform/KeyboardLocks.h"

namespace korvel {
namespace {

TEST(KeyboardLocks, AreAllOffWhereThePlatformCannotTell) {
    EXPECT_EQ(QueryKeyboardLocks(), KeyboardLockState{});
}

TEST(KeyboardLocks, EachIndicatorIsReadFromItsOwnBit) {
    const struct {
        unsigned int mask;
        int caps, num, scroll;
        KeyboardLockState expected;
    } cases[] = {
        // The usual layout: Caps Lock 0, Num Lock 1, Scroll Lock 2.
        {0b000u, 0, 1, 2, {false, false, false}},
        {0b001u, 0, 1, 2, {true, false, false}},
        {0b010u, 0, 1, 2, {false, true, false}},
        {0b100u, 0, 1, 2, {false, false, true}},
        {0b111u, 0, 1, 2, {true, true, true}},
        // Another keyboard numbers them differently; other lit indicators do not count.
        {1u << 31 | 1u << 5, 31, 5, 4, {true, true, false}},
        {0b1000u, 0, 1, 2, {false, false, false}},
        // A keyboard without Scroll Lock, and indexes no indicator can have.
        {~0u, 0, 1, -1, {true, true, false}},
        {~0u, 32, 40, -7, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << std::hex << c.mask << " indexes " << std::dec << c.caps
                                        << "," << c.num << "," << c.scroll);
        EXPECT_EQ(LocksFromIndicators(c.mask, c.caps, c.num, c.scroll), c.expected);
    }
}

} // namespace
} // namespace korvel
