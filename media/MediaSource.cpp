/*
 * Gives the importers one way to read bytes, whether they come from an open file or from memory.
 * ReadAt is the base: it clips each request to the size noted at creation and picks the origin by
 * whether a descriptor is held. Head and ReadAll loop over it until their buffer is full, since
 * one read may give less than asked.
 */
#include "media/MediaSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace korvel::media {

MediaResult<MediaSource> MediaSource::OpenFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    auto opened = OpenRegularFile(path);
    if (!opened) {
        return MediaFailure(MediaError::Unreadable, opened.failure().reason());
    }
    OpenedFile& file = *opened;
    if (file.size > maxBytes) {
        // The plain limit has its sentence in MediaErrorText already; only a caller's own limit
        // needs to be named.
        if (maxBytes == kMaxPartFileSize) {
            return MediaFailure(MediaError::FileTooLarge);
        }
        return MediaFailure(MediaError::FileTooLarge, "larger than " + std::to_string(maxBytes) + " bytes");
    }
    MediaSource source;
    // Shared, so copies of the source use one descriptor, which closes with the last of them.
    source.m_fd = std::make_shared<UniqueFd>(std::move(file.fd));
    source.m_nSize = file.size;
    return source;
}

MediaSource MediaSource::FromBytes(std::span<const std::uint8_t> bytes) {
    MediaSource source;
    // Only a view: the caller must keep the bytes alive as long as this source or a copy is used.
    source.m_bytes = bytes;
    source.m_nSize = bytes.size();
    return source;
}

std::int64_t MediaSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset >= m_nSize || out.empty()) {
        return 0;
    }
    // The check above keeps the subtraction from wrapping. With 10 bytes in the source, offset 8
    // and room for 16, count is 2.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), m_nSize - offset));
    if (!m_fd) {
        std::memcpy(out.data(), m_bytes.data() + offset, count);
        return static_cast<std::int64_t>(count);
    }
    for (;;) {
        // pread takes its own offset and leaves the descriptor's position alone, so copies sharing
        // it do not disturb each other.
        const ssize_t n = ::pread(m_fd->get(), out.data(), count, static_cast<off_t>(offset));
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR && errno != EAGAIN) {
            return -1;
        }
    }
}

std::vector<std::uint8_t> MediaSource::Head(std::size_t count) const {
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(count, m_nSize)));
    std::size_t done = 0;
    while (done < head.size()) {
        const std::int64_t n = ReadAt(done, std::span(head).subspan(done));
        if (n <= 0) {
            // An error discards even what was read before it, so that Probe can tell it by the
            // empty result; an early end keeps the bytes so far.
            head.resize(n < 0 ? 0 : done);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return head;
}

MediaResult<std::vector<std::uint8_t>> MediaSource::ReadAll(std::uint64_t maxBytes) const {
    // Checked before allocating, so an oversized file costs no memory. Exactly maxBytes is still
    // accepted.
    if (m_nSize > maxBytes) {
        return MediaFailure(MediaError::TooLarge,
                            "the file is larger than " + std::to_string(maxBytes) + " bytes");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m_nSize));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::int64_t n = ReadAt(done, std::span(bytes).subspan(done));
        if (n < 0) {
            return MediaFailure(MediaError::Unreadable, std::generic_category().message(errno));
        }
        if (n == 0) {
            bytes.resize(done); // the file shrank while it was read
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

} // namespace korvel::media
