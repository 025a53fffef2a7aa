#include <gtest/gtest.h>

#include "gesture/GesturePackageFile.h"
#include "gesture/PackageReadAhead.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

GesturePackage Sample(std::uint8_t fill) {
    GesturePackage package;
    package.button = Bytes(1334, fill);
    package.animation = Bytes(5000, fill);
    package.sound = Bytes(700, fill);
    package.tagLine = "tag";
    return package;
}

// An open takes what was read ahead, once: a later read of the same file, a read with other
// limits and a read of another file each read their file as it is then.
TEST(PackageReadAhead, AnOpenTakesWhatWasReadOnceAndOtherReadsReadTheFile) {
    TempDir dir;
    const auto first = dir / "first.zrb";
    const auto second = dir / "second.zrb";
    const auto other = dir / "other.zrb";
    for (const auto& path : {first, second, other}) {
        ASSERT_TRUE(WriteGesturePackageFile(path, Sample(1), Guid{}));
    }
    const PackageLimits limits;
    PackageReadAhead ahead({first, second, dir / "missing.zrb"}, limits);
    const PackageFileReadResult taken = ahead.Read(first, limits);
    ASSERT_TRUE(taken.ok()) << taken.Reason();
    EXPECT_EQ(taken.parse.package->animation, Sample(1).animation);
    EXPECT_EQ(taken.identity, ReadGesturePackageFile(first, limits).identity);
    ASSERT_TRUE(WriteGesturePackageFile(first, Sample(2), Guid{}));
    const PackageFileReadResult again = ahead.Read(first, limits);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.parse.package->animation, Sample(2).animation);

    const PackageFileReadResult missing = ahead.Read(dir / "missing.zrb", limits);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.Reason(), ReadGesturePackageFile(dir / "missing.zrb", limits).Reason());

    EXPECT_TRUE(ahead.Read(other, limits).ok());
}

TEST(PackageReadAhead, AReadWithOtherLimitsIsNotAnsweredFromTheReadAhead) {
    TempDir dir;
    const auto path = dir / "g.zrb";
    ASSERT_TRUE(WriteGesturePackageFile(path, Sample(1), Guid{}));
    PackageReadAhead ahead({path}, PackageLimits{});
    PackageLimits small;
    small.mediaBytes = 1000; // below the animation's 5000 bytes
    const PackageFileReadResult refused = ahead.Read(path, small);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.parse.error.fault, PackageFault::TooLarge);
    EXPECT_TRUE(ahead.Read(path, PackageLimits{}).ok()) << "the read ahead is still there to take";
}

} // namespace
} // namespace korvel
