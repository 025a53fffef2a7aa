#include "platform/RegularFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

#include "platform/UniqueFd.h"

namespace korvel {

namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

std::string SizeLimitText(std::uint64_t maxBytes) {
    if (maxBytes == kMaxPartFileSize) {
        return "the file is 4 GiB or larger";
    }
    return "the file is larger than " + std::to_string(maxBytes) + " bytes";
}

} // namespace

FileReadResult ReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    FileReadResult result;
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        result.status = IoStatus::Failed(ErrnoText(errno));
        return result;
    }
    if (S_ISDIR(before.st_mode)) {
        result.status = IoStatus::Failed("it is a folder, not a file");
        return result;
    }
    if (!S_ISREG(before.st_mode)) {
        result.status = IoStatus::Failed("not a regular file");
        return result;
    }
    // O_NONBLOCK keeps open() from hanging should the path be swapped for a FIFO after the check.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        result.status = IoStatus::Failed(ErrnoText(errno));
        return result;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        result.status = IoStatus::Failed(ErrnoText(errno));
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = IoStatus::Failed("not a regular file");
        return result;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxBytes) {
        result.status = IoStatus::Failed(SizeLimitText(maxBytes));
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < result.bytes.size()) {
        const ssize_t n = ::read(fd.get(), result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.status = IoStatus::Failed(ErrnoText(errno));
            result.bytes.clear();
            return result;
        }
        if (n == 0) {
            break; // The file shrank while being read: keep what is there.
        }
        done += static_cast<std::size_t>(n);
    }
    result.bytes.resize(done);
    return result;
}

} // namespace korvel
