#include <gtest/gtest.h>

#include "gesture/GesturePackageFile.h"
#include "gesture/PackageReadAhead.h"
#include "support/PackageFixtures.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::SamplePackage;
using test::TempDir;

// An open takes what was read ahead, once: a later read of the same file, a read with other
// limits and a read of another file each read their file as it is then.
TEST(PackageReadAhead, AnOpenTakesWhatWasReadOnceAndOtherReadsReadTheFile) {
    TempDir dir;
    const auto first = dir / "first.zrb";
    const auto second = dir / "second.zrb";
    const auto other = dir / "other.zrb";
    for (const auto& path : {first, second, other}) {
        ASSERT_TRUE(WriteGesturePackageFile(path, SamplePackage("one"), Guid{}));
    }
    const PackageLimits limits;
    PackageReadAhead ahead({first, second, dir / "missing.zrb"}, limits);
    const PackageFileReadResult taken = ahead.Read(first, limits);
    ASSERT_TRUE(taken.ok()) << taken.Reason();
    EXPECT_EQ(taken.parse.package->tagLine, "one");
    EXPECT_EQ(taken.identity, ReadGesturePackageFile(first, limits).identity);
    ASSERT_TRUE(WriteGesturePackageFile(first, SamplePackage("two"), Guid{}));
    const PackageFileReadResult again = ahead.Read(first, limits);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.parse.package->tagLine, "two");

    const PackageFileReadResult missing = ahead.Read(dir / "missing.zrb", limits);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.Reason(), ReadGesturePackageFile(dir / "missing.zrb", limits).Reason());

    EXPECT_TRUE(ahead.Read(other, limits).ok());
}

TEST(PackageReadAhead, AReadWithOtherLimitsIsNotAnsweredFromTheReadAhead) {
    TempDir dir;
    const auto path = dir / "g.zrb";
    ASSERT_TRUE(WriteGesturePackageFile(path, SamplePackage("one"), Guid{}));
    PackageReadAhead ahead({path}, PackageLimits{});
    PackageLimits small;
    small.mediaBytes = 10; // below the animation's size
    const PackageFileReadResult refused = ahead.Read(path, small);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.parse.error.fault, PackageFault::TooLarge);
    EXPECT_TRUE(ahead.Read(path, PackageLimits{}).ok()) << "the read ahead is still there to take";
}

} // namespace
} // namespace korvel
