/*
 * Reads a regular file from front to back: Open hands out a source only for a file that opened,
 * and Read and Skip then move one shared offset forward.
 */
#include "platform/FileByteSource.h"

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
    // A request larger than the rest is refused whole, not cut short.
    if (out.size() > left()) {
        return IoStatus::Failed("read past the end of the file");
    }
    IoStatus status = ReadFileRange(m_fd.get(), m_nOffset, out);
    if (status) {
        // A failed read leaves the offset where it was.
        m_nOffset += out.size();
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
