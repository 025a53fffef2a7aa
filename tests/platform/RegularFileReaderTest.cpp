/*
 * Checks how regular files and streams are read: whole into memory, through an already opened
 * file, piecewise through a byte source, and from a pipe. Each test builds its input in a
 * temporary folder or a pipe, then compares the bytes or the exact reason text of the failure.
 * Opening and reading are separate steps for files, so tests can cut a file or set a stop flag
 * between the two.
 */
#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <variant>

#include <gtest/gtest.h>

#include "package/FileByteSource.h"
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
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);
}

TEST(RegularFileReader, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TempDir dir;
    // No process ever opens the writing end, so a plain blocking open for reading would wait here
    // for good and hang the test instead of failing it.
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
        EXPECT_FALSE(read) << c.path;
        EXPECT_EQ(read.failure().reason(), c.reason) << c.path;
        EXPECT_THROW((void)read.value(), std::bad_variant_access) << "no bytes come with a failure";
    }
}

TEST(RegularFileReader, RefusesAFileAboveTheLimitBeforeReadingIt) {
    TempDir dir;
    test::WriteBytes(dir / "f", std::vector<std::uint8_t>(11, 7));
    // The limit is inclusive: 11 bytes pass a limit of 11 and fail a limit of 10.
    EXPECT_TRUE(ReadRegularFile(dir / "f", 11));
    const auto read = ReadRegularFile(dir / "f", 10);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.failure().reason(), "the file is larger than 10 bytes");
    // The part limit, on a sparse file that takes no disk space.
    const auto big = dir / "big";
    test::WriteBytes(big, {});
    std::filesystem::resize_file(big, kMaxPartFileSize + 1);
    const auto huge = ReadRegularFile(big, kMaxPartFileSize);
    EXPECT_EQ(huge.failure().reason(), "the file is 4 GiB or larger");
}

// A file cut short after it was measured and before its bytes were read is an error for both
// readers, not a shorter result.
TEST(RegularFileReader, AFileThatShrinksWhileItIsReadIsAnError) {
    using Shrink = std::function<void()>;
    const struct {
        const char* name;
        // Both readers are reduced to an IoStatus, so one loop can expect the same failure from
        // each.
        std::function<IoStatus(const std::filesystem::path&, const Shrink&)> read;
    } readers[] = {
        {"whole file",
         [](const std::filesystem::path& path, const Shrink& shrink) {
             const auto file = OpenRegularFile(path);
             // ASSERT_TRUE would not compile here: it returns without a value, and this lambda
             // returns an IoStatus.
             EXPECT_TRUE(file);
             shrink();
             const FileReadResult read = ReadOpenedFile(*file);
             EXPECT_THROW((void)read.value(), std::bad_variant_access) << "no bytes come with a failure";
             return read ? IoStatus() : IoStatus(read.failure());
         }},
        {"byte source",
         [](const std::filesystem::path& path, const Shrink& shrink) {
             const auto source = FileByteSource::Open(path);
             EXPECT_TRUE(source);
             shrink();
             // The buffer is sized after the cut, yet left() has to give the 10 bytes measured at
             // opening; a request for just the bytes kept could be met and would show no error.
             std::vector<std::uint8_t> out(static_cast<std::size_t>((*source)->left()));
             return (*source)->Read(out);
         }},
    };
    for (const auto& reader : readers) {
        // An emptied file, one cut in the middle and one that lacks only its last byte.
        for (const std::uintmax_t keep : {0u, 3u, 9u}) {
            SCOPED_TRACE(std::string(reader.name) + ", " + std::to_string(keep) + " of 10 bytes kept");
            TempDir dir;
            test::WriteBytes(dir / "f", std::vector<std::uint8_t>(10, 7));
            const IoStatus status =
                reader.read(dir / "f", [&] { std::filesystem::resize_file(dir / "f", keep); });
            EXPECT_FALSE(status);
            EXPECT_EQ(status.failure().reason(), "the file shrank while it was read");
        }
    }
}

// A byte source with a stop to look at reads a large request in parts, every byte where it
// belongs, and gives up once the stop is set.
TEST(RegularFileReader, AByteSourceReadsInPartsAndGivesUpWhenStopped) {
    TempDir dir;
    std::vector<std::uint8_t> bytes(2 * FileByteSource::kStopCheckBytes + 12345);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // i * 7 alone repeats every 256 bytes, so blocks put in the wrong place could still
        // compare equal. The second term shifts the pattern by one every 4093 bytes: byte 0 is 0,
        // byte 4096 is 1.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4093);
    }
    test::WriteBytes(dir / "f", bytes);
    // Declared ahead of the sources that look at it, so it outlives them.
    std::atomic<bool> stop = false;
    const auto opened = FileByteSource::Open(dir / "f");
    ASSERT_TRUE(opened);
    FileByteSource& source = **opened;
    source.SetStop(stop);
    // A short first read makes the large one start at offset 5, so file offsets and buffer offsets
    // differ in every part.
    std::vector<std::uint8_t> head(5);
    ASSERT_TRUE(source.Read(head));
    std::vector<std::uint8_t> rest(bytes.size() - head.size());
    ASSERT_TRUE(source.Read(rest));
    head.insert(head.end(), rest.begin(), rest.end());
    EXPECT_EQ(head, bytes);

    const auto reopened = FileByteSource::Open(dir / "f");
    ASSERT_TRUE(reopened);
    FileByteSource* stopped = reopened->get();
    stopped->SetStop(stop);
    stop = true;
    std::vector<std::uint8_t> out(bytes.size());
    const IoStatus givenUp = stopped->Read(out);
    EXPECT_FALSE(givenUp);
    EXPECT_EQ(givenUp.failure().reason(), FileByteSource::kGivenUpText);
    EXPECT_EQ(stopped->left(), bytes.size()) << "nothing counts as read";
}

// A stream (the tool's standard input) is read to its end through many reads; its limit holds to
// the byte, and a stream above it is refused with the file reader's reason.
TEST(RegularFileReader, ReadsAStreamToItsEndWithinItsLimit) {
    // More than a Linux pipe holds by default (64 KiB), so the writer needs its own thread and
    // blocks until the reader takes bytes.
    std::vector<std::uint8_t> bytes(200 * 1024 + 7);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 31);
    }
    const struct {
        // The exact size passes and one byte less is refused; 0 means nothing is allowed, not that
        // there is no limit.
        std::uint64_t limit;
        bool ok;
    } cases[] = {{bytes.size(), true}, {bytes.size() - 1, false}, {kMaxPartFileSize, true}, {0, false}};
    for (const auto& c : cases) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        UniqueFd readEnd(ends[0]);
        // The descriptor is captured by value and closed by the thread; that close is what gives
        // the reader its end of stream.
        std::thread writer([&, fd = ends[1]] {
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        const FileReadResult read = ReadWholeStream(readEnd.get(), c.limit);
        char rest[4096];
        // A refused stream may leave bytes in the pipe. Without draining them the writer could
        // stay blocked in write and join would never return; closing the read end early would
        // raise SIGPIPE instead.
        while (::read(readEnd.get(), rest, sizeof rest) > 0) {
        }
        writer.join();
        EXPECT_EQ(bool(read), c.ok) << c.limit;
        if (c.ok) {
            EXPECT_EQ(*read, bytes);
        } else {
            EXPECT_THROW((void)read.value(), std::bad_variant_access) << "no bytes come with a failure";
            EXPECT_EQ(read.failure().reason(),
                      "the file is larger than " + std::to_string(c.limit) + " bytes");
        }
    }
}

} // namespace
} // namespace korvel
