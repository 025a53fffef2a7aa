/*
 * Serves sequential reads from an open file by keeping its own offset, checking each request
 * against the size taken at opening; Skip moves the offset without touching the file.
 */
#include "package/FileByteSource.h"

#include <algorithm>

#include "platform/RegularFileReader.h"

namespace korvel {

Result<std::unique_ptr<FileByteSource>, IoFailure> FileByteSource::Open(const std::filesystem::path& path) {
    auto file = OpenRegularFile(path);
    if (!file) {
        return file.failure();
    }
    return std::make_unique<FileByteSource>(std::move(file->fd), file->size);
}

IoStatus FileByteSource::Read(std::span<std::uint8_t> out) {
    if (out.size() > left()) {
        return IoFailure("read past the end of the file");
    }
    // Without a stop to look at, the whole request is one read.
    const std::size_t part = m_pStop ? kStopCheckBytes : out.size();
    // With a stop set, 10 MiB is read as 4, 4 and 2 MiB, with a look at the stop before each part.
    for (std::size_t done = 0; done < out.size(); done += part) {
        if (Stopped()) {
            return IoFailure(kGivenUpText);
        }
        const std::size_t count = std::min(part, out.size() - done);
        IoStatus status = ReadFileRange(m_fd.get(), m_nOffset + done, out.subspan(done, count));
        if (!status) {
            return status;
        }
    }
    // Moved once all parts have arrived, so a failed read keeps its position, though out may be
    // partly filled.
    m_nOffset += out.size();
    return IoStatus();
}

IoStatus FileByteSource::Skip(std::uint64_t count) {
    if (count > left()) {
        return IoFailure("read past the end of the file");
    }
    m_nOffset += count;
    return IoStatus();
}

} // namespace korvel
