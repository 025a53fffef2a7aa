/*
 * Checks reading and writing gesture packages as files, beyond the byte layout itself. Saving has
 * to replace an older package completely or, on failure, leave it byte for byte as it was; the
 * tests provoke failures with a replaced write function and with small size limits. On the reading
 * side, a file that is not regular, a cut package and a block above its limit are reported through
 * the same failure type. The summary and the preview still work on files whose blocks are too
 * large for the full read.
 */
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "gesture/GesturePackageFile.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::ReadBytes;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// The fill byte tells packages apart: tests save Sample(1) first and Sample(2) over it, so the
// content shows which of them is on disk.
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
    ASSERT_TRUE(read.ok()) << read.failure().Describe();
    EXPECT_EQ(read->package.animation, Sample(1).animation);
    EXPECT_EQ(read->package.tagLine, "tag");
}

TEST(GesturePackageFile, SavingOverAPackageReplacesItCompletely) {
    TempDir dir;
    const auto path = dir / "g.zrb";
    GesturePackage big = Sample(1);
    // The first package is far longer than the second, so old bytes left behind after the new end
    // would show in the comparison.
    big.animation.resize(100000);
    ASSERT_TRUE(WriteGesturePackageFile(path, big, Guid{}));
    ASSERT_TRUE(WriteGesturePackageFile(path, Sample(2), Guid{}));
    EXPECT_EQ(ReadBytes(path), *SerializeGesturePackage(Sample(2), Guid{}));
}

// Takes the place of write in FileWriteOps and fails as the system call does on a full disk: it
// returns -1 with the reason in errno.
ssize_t DiskFull(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

TEST(GesturePackageFile, AFailedSaveKeepsTheOldPackageAndSaysWhy) {
    TempDir dir;
    const auto path = dir / "g.zrb";
    ASSERT_TRUE(WriteGesturePackageFile(path, Sample(1), Guid{}));
    const Bytes before = ReadBytes(path);
    // Only the write is replaced; fsync and rename are the real ones. If the save went on to
    // rename after the failed write, the old package would be lost.
    const auto status =
        WriteGesturePackageFile(path, Sample(2), Guid{}, FileWriteOps{DiskFull, ::fsync, ::rename});
    EXPECT_FALSE(status);
    EXPECT_EQ(status.failure().reason(), "No space left on device");
    EXPECT_EQ(ReadBytes(path), before);
}

// What the reader refuses the writer does not write: a block beyond the limits fails the save
// with the block named, and the old package stays; at the limits it is written and reads back.
TEST(GesturePackageFile, ABlockBeyondTheReadersLimitsIsNotWritten) {
    TempDir dir;
    const auto path = dir / "g.zrb";
    ASSERT_TRUE(WriteGesturePackageFile(path, Sample(1), Guid{}));
    const Bytes before = ReadBytes(path);
    // The first limit is for the button, the second for the animation and the sound. The sample
    // has a button of 1334 and an animation of 3000 bytes, so each refused case is one byte short.
    const struct {
        PackageLimits limits;
        const char* reason; // empty: written
    } cases[] = {
        {{1333, 3000}, "the button image is 1334 bytes, more than the 1333 bytes a package may hold there"},
        {{1334, 2999}, "the animation is 3000 bytes, more than the 2999 bytes a package may hold there"},
        {{1334, 3000}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        GesturePackage package = Sample(2);
        package.sound.resize(c.limits.mediaBytes); // within; only the animation may be beyond
        const auto status = WriteGesturePackageFile(path, package, Guid{}, {}, c.limits);
        if (!*c.reason) {
            EXPECT_TRUE(status) << status.failure().reason();
            EXPECT_TRUE(ReadGesturePackageFile(path, c.limits).ok());
            continue;
        }
        EXPECT_FALSE(status);
        EXPECT_EQ(status.failure().reason(), c.reason);
        // The refused cases come before the accepted one, so the file still holds Sample(1)
        // whenever this line is reached.
        EXPECT_EQ(ReadBytes(path), before);
    }
    // The last case was written, so the file now holds that package and the earlier bytes no
    // longer serve for comparison.
    const Bytes written = ReadBytes(path);
    GesturePackage loud = Sample(2);
    loud.sound.resize(3001);
    SaveIdentity identity;
    // This call passes a SaveIdentity as well, so the form of the writer that takes one is held to
    // the same limits.
    const auto status = WriteGesturePackageFile(path, loud, Guid{}, identity, {}, {1334, 3000});
    EXPECT_EQ(status.failure().reason(),
              "the sound is 3001 bytes, more than the 3000 bytes a package may hold there");
    EXPECT_EQ(ReadBytes(path), written);
}

TEST(GesturePackageFile, ReadingReportsFileProblemsAndLayoutProblemsAlike) {
    TempDir dir;
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.zrb").c_str(), 0600), 0);
    const auto fifo = ReadGesturePackageFile(dir / "pipe.zrb"); // must not block
    EXPECT_FALSE(fifo.ok());
    EXPECT_EQ(fifo.failure().Describe(), "not a regular file");

    Bytes bytes = *SerializeGesturePackage(Sample(1), Guid{});
    // The button's bytes run from offset 43 to 1377, so a cut at 1000 falls inside them and Button
    // is the field to be named.
    bytes.resize(1000);
    test::WriteBytes(dir / "cut.zrb", bytes);
    const auto cut = ReadGesturePackageFile(dir / "cut.zrb");
    EXPECT_FALSE(cut.ok());
    EXPECT_EQ(cut.failure().Describe(), ParseGesturePackage(bytes).failure().Describe());
    EXPECT_EQ(cut.failure().layout().field, PackageField::Button);
}

// A package whose blocks claim gigabytes that a sparse file really has: the full read refuses
// it before allocating, the summary and the preview pass over what they do not show.
TEST(GesturePackageFile, SparseGiantBlocksAreRefusedOrPassedOverNeverAllocated) {
    TempDir dir;
    const auto path = dir / "sparse.zrb";
    constexpr std::uint64_t kGiant = 0xF0000000; // 3.75 GiB
    Bytes head = *SerializeGesturePackage(Sample(1), Guid{});
    head.resize(1 + 38 + 4 + 1334); // identifier and button
    // The animation's big-endian length, equal to kGiant. Its bytes start right after it, at 1377
    // + 4 = 1381, the offset the message below gives.
    head.insert(head.end(), {0xF0, 0x00, 0x00, 0x00});
    test::WriteBytes(path, head);
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        // Writing far past the end extends the file with a hole, so the sound length lands right
        // behind the animation's bytes without gigabytes being stored.
        ASSERT_GE(fd, 0);
        // The animation's bytes, a sound length of 4 GiB - 1 and its bytes, all holes.
        ASSERT_EQ(::pwrite(fd, "\xff\xff\xff\xff", 4, off_t(head.size() + kGiant)), 4);
        // The file ends exactly where the sound does. Each claimed length is thus covered, and the
        // refusal below can only come from the limit.
        ASSERT_EQ(::ftruncate(fd, off_t(head.size() + kGiant + 4 + 0xFFFFFFFFull)), 0);
        ::close(fd);
    }
    const auto whole = ReadGesturePackageFile(path);
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(whole.failure().layout().fault, PackageFault::TooLarge);
    EXPECT_EQ(whole.failure().layout().field, PackageField::Animation);
    EXPECT_EQ(whole.failure().Describe(),
              "the animation at offset 1381 is too large: it claims 4026531840 bytes, more than "
              "the 1073741824 bytes a package may hold there");

    const auto summary = SummarizeGesturePackageFile(path);
    ASSERT_TRUE(summary.ok()) << summary.failure().Describe();
    EXPECT_EQ(summary->sizes.animation, kGiant);
    EXPECT_EQ(summary->sizes.sound, 0xFFFFFFFFu);

    const auto preview = PreviewGesturePackageFile(path);
    ASSERT_TRUE(preview.ok()) << preview.failure().Describe();
    // The button lies before the giant blocks, so the preview can deliver it without reading them.
    EXPECT_EQ(preview->package.button, Sample(1).button);
}

} // namespace
} // namespace korvel
