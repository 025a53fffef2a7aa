/*
 * Brings file contents into memory and reports each failure as a status with a readable reason.
 * For a path, the file is checked, opened and measured first, and the measured size then decides
 * both the limit check and the buffer. A stream has no size to ask for, so its buffer grows chunk
 * by chunk instead. Failed reads hand back no partial bytes.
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

// The first wording is exact for its limit: kMaxPartFileSize is 2^32 - 1, so anything larger is at
// least 4 GiB.
std::string SizeLimitText(std::uint64_t maxBytes) {
    if (maxBytes == kMaxPartFileSize) {
        return "the file is 4 GiB or larger";
    }
    return "the file is larger than " + std::to_string(maxBytes) + " bytes";
}

const char* const kNoMemoryText = "there is not enough memory to read it";

} // namespace

OpenedFile OpenRegularFile(const std::filesystem::path& path) {
    OpenedFile file;
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        file.status = IoStatus::Failed(ErrnoText(errno));
        return file;
    }
    if (S_ISDIR(before.st_mode)) {
        file.status = IoStatus::Failed("it is a folder, not a file");
        return file;
    }
    if (!S_ISREG(before.st_mode)) {
        file.status = IoStatus::Failed("not a regular file");
        return file;
    }
    // O_NONBLOCK keeps open() from hanging should the path be swapped for a FIFO after the check.
    file.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.fd.valid()) {
        file.status = IoStatus::Failed(ErrnoText(errno));
        return file;
    }
    // The path may name another file by now, so the type is checked again and the size taken from
    // the descriptor, which stays with the file that was opened.
    struct stat st {};
    if (::fstat(file.fd.get(), &st) != 0) {
        file.status = IoStatus::Failed(ErrnoText(errno));
        file.fd.reset();
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.status = IoStatus::Failed("not a regular file");
        file.fd.reset();
        return file;
    }
    file.size = static_cast<std::uint64_t>(st.st_size);
    return file;
}

FileReadResult ReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    const OpenedFile file = OpenRegularFile(path);
    if (!file.status) {
        FileReadResult result;
        result.status = file.status;
        return result;
    }
    return ReadOpenedFile(file, maxBytes);
}

// Check file.status before calling, as ReadRegularFile does: a failed OpenedFile has size 0 and
// would come back here as a successful empty read.
FileReadResult ReadOpenedFile(const OpenedFile& file, std::uint64_t maxBytes) {
    FileReadResult result;
    if (file.size > maxBytes) {
        result.status = IoStatus::Failed(SizeLimitText(maxBytes));
        return result;
    }
    // A file may be as large as the limit allows, and more than there is memory for: that is a
    // reason like any other, not the end of the program.
    try {
        result.bytes.resize(static_cast<std::size_t>(file.size));
    } catch (const std::bad_alloc&) {
        result.bytes = {};
        result.status = IoStatus::Failed(kNoMemoryText);
        return result;
    }
    // Reading by offset leaves the descriptor's own position alone, so the same OpenedFile can be
    // read more than once. Bytes appended after the size was measured are not picked up.
    result.status = ReadFileRange(file.fd.get(), 0, result.bytes);
    if (!result.status) {
        result.bytes.clear();
    }
    return result;
}

FileReadResult ReadWholeStream(int fd, std::uint64_t maxBytes) {
    FileReadResult result;
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    for (;;) {
        const std::size_t done = result.bytes.size();
        if (done > maxBytes) {
            result.bytes.clear();
            result.status = IoStatus::Failed(SizeLimitText(maxBytes));
            return result;
        }
        // One byte past the limit is enough to know the input is too large.
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, maxBytes - done + 1));
        try {
            result.bytes.resize(done + room);
        } catch (const std::bad_alloc&) {
            result.bytes = {};
            result.status = IoStatus::Failed(kNoMemoryText);
            return result;
        }
        const ssize_t n = ::read(fd, result.bytes.data() + done, room);
        if (n < 0) {
            if (errno == EINTR) {
                // The unfilled room is dropped before retrying, because the next pass takes the
                // vector's size as the count of bytes received.
                result.bytes.resize(done);
                continue;
            }
            result.status = IoStatus::Failed(ErrnoText(errno));
            result.bytes.clear();
            return result;
        }
        // A read may return less than the room offered, as pipes and terminals often do, so the
        // vector is cut back to what arrived. Only a count of 0 ends the loop.
        result.bytes.resize(done + static_cast<std::size_t>(n));
        if (n == 0) {
            return result;
        }
    }
}

// An empty span succeeds without touching the descriptor, which is how an empty file is read.
IoStatus ReadFileRange(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // Both the target and the file offset advance by done: if 100 bytes are wanted from offset
        // 50 and 30 arrive, the next call asks for 70 from offset 80.
        const ssize_t n =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return IoStatus::Failed(ErrnoText(errno));
        }
        if (n == 0) {
            return IoStatus::Failed("the file shrank while it was read");
        }
        done += static_cast<std::size_t>(n);
    }
    return IoStatus::Ok();
}

} // namespace korvel
