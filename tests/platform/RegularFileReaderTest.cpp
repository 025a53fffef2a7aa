#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "platform/FileByteSource.h"
#include "platform/RegularFileReader.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::TempDir;

TEST(RegularFileReader, ReadsAWholeFile) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF};
    test::WriteBytes(dir / "f", bytes);
    const auto read = ReadRegularFile(dir / "f");
    ASSERT_TRUE(read.status);
    EXPECT_EQ(read.bytes, bytes);
}

TEST(RegularFileReader, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    const struct {
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {dir / "fifo", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir / "folder", "it is a folder, not a file"},
        {dir / "missing", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto read = ReadRegularFile(c.path);
        EXPECT_FALSE(read.status) << c.path;
        EXPECT_EQ(read.status.reason(), c.reason) << c.path;
        EXPECT_TRUE(read.bytes.empty());
    }
}

TEST(RegularFileReader, RefusesAFileAboveTheLimitBeforeReadingIt) {
    TempDir dir;
    test::WriteBytes(dir / "f", std::vector<std::uint8_t>(11, 7));
    EXPECT_TRUE(ReadRegularFile(dir / "f", 11).status);
    const auto read = ReadRegularFile(dir / "f", 10);
    EXPECT_FALSE(read.status);
    EXPECT_EQ(read.status.reason(), "the file is larger than 10 bytes");
    // The part limit, on a sparse file that takes no disk space.
    const auto big = dir / "big";
    test::WriteBytes(big, {});
    std::filesystem::resize_file(big, kMaxPartFileSize + 1);
    const auto huge = ReadRegularFile(big, kMaxPartFileSize);
    EXPECT_EQ(huge.status.reason(), "the file is 4 GiB or larger");
}

// A file cut short after it was measured and before its bytes were read is an error for both
// readers, not a shorter result.
TEST(RegularFileReader, AFileThatShrinksWhileItIsReadIsAnError) {
    using Shrink = std::function<void()>;
    const struct {
        const char* name;
        std::function<IoStatus(const std::filesystem::path&, const Shrink&)> read;
    } readers[] = {
        {"whole file",
         [](const std::filesystem::path& path, const Shrink& shrink) {
             const OpenedFile file = OpenRegularFile(path);
             EXPECT_TRUE(file.status);
             shrink();
             const FileReadResult read = ReadOpenedFile(file);
             EXPECT_TRUE(read.bytes.empty());
             return read.status;
         }},
        {"byte source",
         [](const std::filesystem::path& path, const Shrink& shrink) {
             IoStatus status = IoStatus::Ok();
             const auto source = FileByteSource::Open(path, status);
             EXPECT_TRUE(status);
             shrink();
             std::vector<std::uint8_t> out(static_cast<std::size_t>(source->left()));
             return source->Read(out);
         }},
    };
    for (const auto& reader : readers) {
        for (const std::uintmax_t keep : {0u, 3u, 9u}) {
            SCOPED_TRACE(std::string(reader.name) + ", " + std::to_string(keep) + " of 10 bytes kept");
            TempDir dir;
            test::WriteBytes(dir / "f", std::vector<std::uint8_t>(10, 7));
            const IoStatus status =
                reader.read(dir / "f", [&] { std::filesystem::resize_file(dir / "f", keep); });
            EXPECT_FALSE(status);
            EXPECT_EQ(status.reason(), "the file shrank while it was read");
        }
    }
}

} // namespace
} // namespace korvel
