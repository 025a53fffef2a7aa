#include "package/FileByteSource.h"

#include <algorithm>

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
    // Without a stop to look at, the whole request is one read.
    const std::size_t part = m_pStop ? kStopCheckBytes : out.size();
    for (std::size_t done = 0; done < out.size(); done += part) {
        if (Stopped()) {
            return IoStatus::Failed(kGivenUpText);
        }
        const std::size_t count = std::min(part, out.size() - done);
        IoStatus status = ReadFileRange(m_fd.get(), m_nOffset + done, out.subspan(done, count));
        if (!status) {
            return status;
        }
    }
    m_nOffset += out.size();
    return IoStatus::Ok();
}

IoStatus FileByteSource::Skip(std::uint64_t count) {
    if (count > left()) {
        return IoStatus::Failed("read past the end of the file");
    }
    m_nOffset += count;
    return IoStatus::Ok();
}

} // namespace korvel
