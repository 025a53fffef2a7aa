#include "platform/FileByteSource.h"

<<<<<<< HEAD
#include <cerrno>
#include <unistd.h>

#include "platform/ErrnoText.h"
=======
>>>>>>> fff5fd1
#include "platform/RegularFileReader.h"

namespace korvel {

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::filesystem::path& path, IoStatus& status) {
    OpenedFile file = OpenRegularFile(path);
    status = file.status;
    if (!file.status) {
        return nullptr;
    }
    return std::make_unique<FileByteSource>(std::move(file.fd), file.size);
}

IoStatus FileByteSource::Read(std::span<std::uint8_t> out) {
    if (out.size() > left()) {
        return IoStatus::Failed("read past the end of the file");
    }
<<<<<<< HEAD
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(m_fd.get(), out.data() + done, out.size() - done, static_cast<off_t>(m_nOffset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return IoStatus::Failed(ErrnoText(errno));
        }
        if (n == 0) {
            return IoStatus::Failed("the file became shorter while it was read");
        }
        done += static_cast<std::size_t>(n);
=======
    IoStatus status = ReadFileRange(m_fd.get(), m_nOffset, out);
    if (status) {
        m_nOffset += out.size();
>>>>>>> fff5fd1
    }
    return status;
}

IoStatus FileByteSource::Skip(std::uint64_t count) {
    if (count > left()) {
        return IoStatus::Failed("read past the end of the file");
    }
    m_nOffset += count;
    return IoStatus::Ok();
}

} // namespace korvel
