/*
 * Loads bytes from regular files and open descriptors into memory, turning system call errors and
 * refused input into an IoFailure with readable text. For a path, the file is opened and measured
 * first, then the size is held against the limit, and only then is a buffer allocated and filled
 * by positioned reads. A stream has no size to ask for beforehand, so its buffer grows in steps
 * and the limit is checked between reads.
 */
#include "platform/RegularFileReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ErrnoText.h"
#include "platform/UniqueFd.h"

namespace korvel {

namespace {

std::string SizeLimitText(std::uint64_t maxBytes) {
    // This limit is 4294967295 bytes, so the smallest refused size, 4294967296, is exactly 4 GiB.
    if (maxBytes == kMaxPartFileSize) {
        return "the file is 4 GiB or larger";
    }
    return "the file is larger than " + std::to_string(maxBytes) + " bytes";
}

const char* const kNoMemoryText = "there is not enough memory to read it";

} // namespace

Result<OpenedFile, IoFailure> OpenRegularFile(const std::filesystem::path& path) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        return IoFailure(ErrnoText(errno));
    }
    if (S_ISDIR(before.st_mode)) {
        return IoFailure("it is a folder, not a file");
    }
    if (!S_ISREG(before.st_mode)) {
        return IoFailure("not a regular file");
    }
    // O_NONBLOCK keeps open() from hanging should the path be swapped for a FIFO after the check.
    OpenedFile file;
    file.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.fd.valid()) {
        return IoFailure(ErrnoText(errno));
    }
    // The path may name something else by now, so the type is checked again on the descriptor. The
    // size comes from it too, and so belongs to the file that will be read.
    struct stat st {};
    if (::fstat(file.fd.get(), &st) != 0) {
        return IoFailure(ErrnoText(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return IoFailure("not a regular file");
    }
    file.size = static_cast<std::uint64_t>(st.st_size);
    return file;
}

FileReadResult ReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    const auto file = OpenRegularFile(path);
    if (!file) {
        return file.failure();
    }
    return ReadOpenedFile(*file, maxBytes);
}

FileReadResult ReadOpenedFile(const OpenedFile& file, std::uint64_t maxBytes) {
    if (file.size > maxBytes) {
        return IoFailure(SizeLimitText(maxBytes));
    }
    // A file may be as large as the limit allows, and more than there is memory for: that is a
    // reason like any other, not the end of the program.
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(file.size));
    } catch (const std::bad_alloc&) {
        return IoFailure(kNoMemoryText);
    }
    // The buffer's length sets how much is read, so bytes appended since the file was opened are
    // left out.
    if (const IoStatus read = ReadFileRange(file.fd.get(), 0, bytes); !read) {
        return read.failure();
    }
    return bytes;
}

FileReadResult ReadWholeStream(int fd, std::uint64_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    for (;;) {
        const std::size_t done = bytes.size();
        if (done > maxBytes) {
            return IoFailure(SizeLimitText(maxBytes));
        }
        // One byte past the limit is enough to know the input is too large.
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, maxBytes - done + 1));
        try {
            bytes.resize(done + room);
        } catch (const std::bad_alloc&) {
            return IoFailure(kNoMemoryText);
        }
        const ssize_t n = ::read(fd, bytes.data() + done, room);
        if (n < 0) {
            if (errno == EINTR) {
                // Drops the room added for this attempt; otherwise the next pass would count its
                // zeros as data.
                bytes.resize(done);
                continue;
            }
            return IoFailure(ErrnoText(errno));
        }
        // Keeps size() equal to the bytes received, since the next pass takes it as its write
        // position. At end of input this removes the whole unused room.
        bytes.resize(done + static_cast<std::size_t>(n));
        if (n == 0) {
            return bytes;
        }
    }
}

IoStatus ReadFileRange(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    // An empty range succeeds without a read. With offset 100 and 10 bytes wanted, a first read of
    // 4 makes the next one ask for 6 bytes at 104; pread leaves the descriptor's own position
    // alone.
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return IoFailure(ErrnoText(errno));
        }
        if (n == 0) {
            return IoFailure("the file shrank while it was read");
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace korvel
