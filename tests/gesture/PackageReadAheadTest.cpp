#include <atomic>

#include <gtest/gtest.h>

#include "gesture/GesturePackageFile.h"
#include "gesture/PackageReadAhead.h"
#include "package/FileByteSource.h"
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
    ASSERT_TRUE(taken.ok()) << taken.failure().Describe();
    EXPECT_EQ(taken->package.tagLine, "one");
    EXPECT_EQ(taken->identity, ReadGesturePackageFile(first, limits)->identity);
    ASSERT_TRUE(WriteGesturePackageFile(first, SamplePackage("two"), Guid{}));
    const PackageFileReadResult again = ahead.Read(first, limits);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->package.tagLine, "two");

    const PackageFileReadResult missing = ahead.Read(dir / "missing.zrb", limits);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.failure().Describe(),
              ReadGesturePackageFile(dir / "missing.zrb", limits).failure().Describe());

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
    EXPECT_EQ(refused.failure().layout().fault, PackageFault::TooLarge);
    EXPECT_TRUE(ahead.Read(path, PackageLimits{}).ok()) << "the read ahead is still there to take";
}

// A small package starts to read only when the start is known to be the program's: what it
// reads is the file as it is from then on. A large one reads at once, and opens as it was read.
TEST(PackageReadAhead, SmallPackagesWaitForTheRestAndLargeOnesReadAtOnce) {
    TempDir dir;
    const auto small = dir / "small.zrb";
    const auto large = dir / "large.zrb";
    ASSERT_TRUE(WriteGesturePackageFile(small, SamplePackage("before"), Guid{}));
    GesturePackage big = SamplePackage("large");
    big.sound.resize(PackageReadAhead::kEarlyReadBytes + 1000); // a WAV with trailing bytes
    ASSERT_TRUE(WriteGesturePackageFile(large, big, Guid{}));
    const PackageLimits limits;
    PackageReadAhead ahead({small, large}, limits);
    ASSERT_TRUE(WriteGesturePackageFile(small, SamplePackage("after"), Guid{}));
    ahead.StartTheRest();
    const PackageFileReadResult smallRead = ahead.Read(small, limits);
    ASSERT_TRUE(smallRead.ok()) << smallRead.failure().Describe();
    EXPECT_EQ(smallRead->package.tagLine, "after");
    const PackageFileReadResult largeRead = ahead.Read(large, limits);
    ASSERT_TRUE(largeRead.ok()) << largeRead.failure().Describe();
    EXPECT_EQ(largeRead->package.tagLine, "large");
    EXPECT_EQ(largeRead->package.sound, big.sound);
}

// A read given up ends as an unreadable package, and gives the reason.
TEST(PackageReadAhead, AReadGivenUpSaysSo) {
    TempDir dir;
    const auto path = dir / "g.zrb";
    ASSERT_TRUE(WriteGesturePackageFile(path, SamplePackage("one"), Guid{}));
    const std::atomic<bool> stop = true;
    const PackageFileReadResult read = ReadGesturePackageFile(path, PackageLimits{}, stop);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.failure().layout().fault, PackageFault::Unreadable);
    EXPECT_NE(read.failure().Describe().find(FileByteSource::kGivenUpText), std::string::npos)
        << read.failure().Describe();
}

} // namespace
} // namespace korvel
