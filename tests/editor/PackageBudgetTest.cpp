#include <gtest/gtest.h>

#include "editor/PackageBudget.h"
#include "gesture/GesturePackage.h"

namespace korvel {
namespace {

constexpr std::size_t kButton = 1334;

std::size_t Fixed(std::size_t tagLine) {
    return static_cast<std::size_t>(GesturePackageBytes({kButton, 0, 0}, tagLine));
}

// The animation gets what the button, the tag line and the least sound leave; the sound gives
// up its format only when the animation would not fit beside it as it is.
TEST(PackageBudget, SharesTheBudgetSoundFirst) {
    const PackageBudget::Parts parts{kButton, 5, 100'000, 25'000};
    const std::size_t budget = 500'000;
    const PackageBudget share(budget, parts);
    EXPECT_EQ(share.AnimationRoom(), budget - Fixed(5) - 25'000);

    const std::size_t besideFull = budget - Fixed(5) - 100'000;
    EXPECT_FALSE(share.SoundToChat(besideFull));
    EXPECT_EQ(share.PackageBytes(besideFull), budget);
    EXPECT_TRUE(share.SoundToChat(besideFull + 1));
    EXPECT_EQ(share.PackageBytes(besideFull + 1), Fixed(5) + 25'000 + besideFull + 1);

    // A sound that may not change (or is no smaller as chat) keeps its format.
    const PackageBudget fixed(budget, {kButton, 5, 100'000, std::nullopt});
    EXPECT_EQ(fixed.AnimationRoom(), besideFull);
    EXPECT_FALSE(fixed.SoundToChat(besideFull + 1));
    const PackageBudget larger(budget, {kButton, 5, 20'000, 40'000});
    EXPECT_EQ(larger.LeastSoundBytes(), 20'000u);

    // No gesture of these parts is smaller than the fixed parts, the least sound and a GIF.
    EXPECT_EQ(share.LeastBudget(), Fixed(5) + 25'000 + PackageBudget::kLeastAnimationBytes);

    // No room at all when the fixed parts and the least sound take the budget.
    EXPECT_FALSE(PackageBudget(Fixed(5) + 25'000, parts).AnimationRoom());
    EXPECT_FALSE(PackageBudget(100, {kButton, 0, 0, std::nullopt}).AnimationRoom());
}

TEST(PackageBudget, SaysTheSecondsThatWouldFit) {
    // 4 s whose smallest animation took 400 kB beside a chat sound of 176 kB + its header.
    const std::size_t sound = 44 + 4 * 44'100;
    const PackageBudget::Parts parts{kButton, 0, 2 * sound, sound};
    const std::size_t perSecond = (400'000 + sound - 44) / 4;
    const std::size_t budget = Fixed(0) + 44 + perSecond * 21 / 10 + 10;
    const auto fits = PackageBudget(budget, parts).FittingSeconds(4, 400'000);
    ASSERT_TRUE(fits.has_value());
    EXPECT_DOUBLE_EQ(*fits, 2.1);
    // Nothing of it fits: not even a tenth of a second.
    EXPECT_FALSE(PackageBudget(Fixed(0) + 100, parts).FittingSeconds(4, 400'000));
}

} // namespace
} // namespace korvel
