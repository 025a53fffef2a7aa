#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include "platform/AtomicFileWriter.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

std::size_t EntriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicFileWriter, ReplacesTheWholeFileAndKeepsItsPermissions) {
    TempDir dir;
    const auto target = dir / "g.zrb";
    WriteBytes(target, Bytes(5000, 'o'));
    ::chmod(target.c_str(), 0640);
    const Bytes head = {'n', 'e'}, tail = {'w'};
    const std::span<const std::uint8_t> pieces[] = {head, tail};
    ASSERT_TRUE(WriteFileAtomically(target, pieces));
    EXPECT_EQ(ReadBytes(target), (Bytes{'n', 'e', 'w'})); // never longer than its own content
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriter, ANewFileGetsTheUmaskDefaults) {
    TempDir dir;
    const mode_t old = ::umask(022);
    EXPECT_TRUE(WriteFileAtomically(dir / "new.bin", Bytes{1, 2, 3}));
    ::umask(old);
    EXPECT_EQ(ModeOf(dir / "new.bin"), 0644u);
}

TEST(AtomicFileWriter, SavingThroughALinkReplacesItsTarget) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteBytes(dir / "real" / "g.zrb", Bytes{'o', 'l', 'd'});
    std::filesystem::create_symlink("real/g.zrb", dir / "link.zrb");
    ASSERT_TRUE(WriteFileAtomically(dir / "link.zrb", Bytes{'n', 'e', 'w'}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.zrb"));
    EXPECT_EQ(ReadBytes(dir / "real" / "g.zrb"), (Bytes{'n', 'e', 'w'}));
}

TEST(AtomicFileWriter, RefusesTargetsThatAreNotRegularFiles) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.zrb");
    EXPECT_FALSE(WriteFileAtomically(dir / "folder.zrb", Bytes{1}));
    // A device must never be replaced by a rename, however it is named.
    const auto status = WriteFileAtomically("/dev/null", Bytes{1});
    EXPECT_FALSE(status);
    EXPECT_EQ(status.reason(), "not a regular file");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_FALSE(WriteFileAtomically(dir / "missing-folder" / "g.zrb", Bytes{1}));
}

ssize_t FailingWrite(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}
ssize_t ShortThenFailingWrite(int fd, const void* data, std::size_t size) {
    static int calls = 0;
    if (++calls % 2 == 1) {
        return ::write(fd, data, size > 3 ? 3 : size); // a partial write, then the disk fills
    }
    errno = ENOSPC;
    return -1;
}
int FailingFsync(int) {
    errno = EIO;
    return -1;
}
int FailingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

TEST(AtomicFileWriter, AFailedWriteLeavesTheOldFileByteIdentical) {
    struct Case {
        const char* what;
        FileWriteOps ops;
        const char* reason;
    };
    const Case cases[] = {
        {"write", {FailingWrite, ::fsync, ::rename}, "No space left on device"},
        {"partial write", {ShortThenFailingWrite, ::fsync, ::rename}, "No space left on device"},
        {"fsync", {::write, FailingFsync, ::rename}, "Input/output error"},
        {"rename", {::write, ::fsync, FailingRename}, "Invalid cross-device link"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto target = dir / "g.zrb";
        const Bytes old(4096, 0x5A);
        WriteBytes(target, old);
        const auto status = WriteFileAtomically(target, Bytes(10000, 0x11), c.ops);
        EXPECT_FALSE(status) << c.what;
        EXPECT_EQ(status.reason(), c.reason) << c.what;
        EXPECT_EQ(ReadBytes(target), old) << c.what;
        EXPECT_EQ(EntriesIn(dir.path()), 1u) << c.what << ": the temporary file is left behind";
    }
}

} // namespace
} // namespace korvel
