#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include "gesture/GesturePackageFile.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::ReadBytes;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

GesturePackage Sample(std::uint8_t fill) {
    GesturePackage package;
    package.button = Bytes(1334, fill);
    package.animation = Bytes(3000, fill);
    package.sound = Bytes(700, fill);
    package.tagLine = "tag";
    return package;
}

TEST(GesturePackageFile, WritesAndReadsBackAPackage) {
    TempDir dir;
    const auto path = dir / "g.zrb";
    ASSERT_TRUE(WriteGesturePackageFile(path, Sample(1), Guid{}));
    const auto read = ReadGesturePackageFile(path);
    ASSERT_TRUE(read.ok()) << read.Reason();
    EXPECT_EQ(read.parse.package->animation, Sample(1).animation);
    EXPECT_EQ(read.parse.package->tagLine, "tag");
}

TEST(GesturePackageFile, SavingOverAPackageReplacesItCompletely) {
    TempDir dir;
    const auto path = dir / "g.zrb";
    GesturePackage big = Sample(1);
    big.animation.resize(100000);
    ASSERT_TRUE(WriteGesturePackageFile(path, big, Guid{}));
    ASSERT_TRUE(WriteGesturePackageFile(path, Sample(2), Guid{}));
    EXPECT_EQ(ReadBytes(path), *SerializeGesturePackage(Sample(2), Guid{}));
}

ssize_t DiskFull(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

TEST(GesturePackageFile, AFailedSaveKeepsTheOldPackageAndSaysWhy) {
    TempDir dir;
    const auto path = dir / "g.zrb";
    ASSERT_TRUE(WriteGesturePackageFile(path, Sample(1), Guid{}));
    const Bytes before = ReadBytes(path);
    const auto status =
        WriteGesturePackageFile(path, Sample(2), Guid{}, FileWriteOps{DiskFull, ::fsync, ::rename});
    EXPECT_FALSE(status);
    EXPECT_EQ(status.reason(), "No space left on device");
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(GesturePackageFile, ReadingReportsFileProblemsAndLayoutProblemsAlike) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.zrb").c_str(), 0600), 0);
    const auto fifo = ReadGesturePackageFile(dir / "pipe.zrb"); // must not block
    EXPECT_FALSE(fifo.ok());
    EXPECT_EQ(fifo.Reason(), "not a regular file");

    Bytes bytes = *SerializeGesturePackage(Sample(1), Guid{});
    bytes.resize(1000);
    test::WriteBytes(dir / "cut.zrb", bytes);
    const auto cut = ReadGesturePackageFile(dir / "cut.zrb");
    EXPECT_FALSE(cut.ok());
    EXPECT_EQ(cut.Reason(), ParseGesturePackage(bytes).error.Describe());
    EXPECT_EQ(cut.parse.error.field, PackageField::Button);
}

} // namespace
} // namespace korvel
