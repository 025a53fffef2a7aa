#include "platform/RegularFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/ErrnoText.h"
#include "platform/UniqueFd.h"

namespace korvel {

namespace {

std::string SizeLimitText(std::uint64_t maxBytes) {
    if (maxBytes == kMaxPartFileSize) {
        return "the file is 4 GiB or larger";
    }
    return "the file is larger than " + std::to_string(maxBytes) + " bytes";
}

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
    FileReadResult result;
    OpenedFile file = OpenRegularFile(path);
    if (!file.status) {
        result.status = file.status;
        return result;
    }
    if (file.size > maxBytes) {
        result.status = IoStatus::Failed(SizeLimitText(maxBytes));
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(file.size));
    std::size_t done = 0;
    while (done < result.bytes.size()) {
        const ssize_t n = ::read(file.fd.get(), result.bytes.data() + done, result.bytes.size() - done);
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
