/*
 * Checks which message is chosen for an incomplete gesture, from the sizes of its parts alone,
 * without a document.
 */
#include <gtest/gtest.h>

#include "gesture/SaveCheck.h"

namespace korvel {
namespace {

TEST(SaveCheck, NamesTheFirstMissingPartInOrder) {
    const struct {
        // The flag is true when the tag line is missing. {1334, 0, 0, true} lacks three parts and
        // names the animation.
        GestureParts parts;
        const char* message;
    } cases[] = {
        {{0, 0, 0, true}, "You must select a Button file before saving."},
        {{1334, 0, 0, true}, "You must select an animation file before saving."},
        {{1334, 10, 0, false}, "You must select a wav file before saving."},
        {{1334, 10, 20, true}, "Please enter a tag line before saving."},
        {{0, 10, 20, false}, "You must select a Button file before saving."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaveCheckMessage(c.parts), c.message);
    }
    EXPECT_FALSE(SaveCheckMessage({1334, 10, 20, false}));
}

} // namespace
} // namespace korvel
