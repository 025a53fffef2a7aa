#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "media/MediaResult.h"
#include "platform/RegularFileReader.h"

namespace korvel::media {

/// Where an import reads its bytes: a regular file, read where the decoder asks (a clip is not
/// read into memory whole), or bytes the caller already holds. Reads at an offset never move
/// shared state, so several readers (a probe, then each trial of a conversion) can share one
/// source. Copies share the open file.
class MediaSource {
public:
    /// Opens @p path if it is a regular file smaller than @p maxBytes (the program reads no
    /// part of 4 GiB or more).
    static MediaResult<MediaSource> OpenFile(const std::filesystem::path& path,
                                             std::uint64_t maxBytes = kMaxPartFileSize);
    /// Runs @p work on the file at @p path opened as OpenFile opens it, or fails as opening it did:
    /// the path form of the engine's entry points.
    template <typename Work>
    static auto OnFile(const std::filesystem::path& path, Work&& work)
        -> decltype(work(std::declval<const MediaSource&>())) {
        auto source = OpenFile(path);
        if (!source) {
            return source.failure();
        }
        return work(*source);
    }
    /// Bytes in memory; they are borrowed and must outlive the source and its copies.
    static MediaSource FromBytes(std::span<const std::uint8_t> bytes);

    std::uint64_t Size() const { return m_nSize; }

    /// Reads up to out.size() bytes at @p offset: the count read (0 at the end), or -1 on a
    /// read error.
    std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const;
    /// The first @p count bytes, or fewer when the source is shorter (empty on a read error).
    std::vector<std::uint8_t> Head(std::size_t count) const;
    /// All the bytes, for decoders that need them in memory; refused above @p maxBytes.
    MediaResult<std::vector<std::uint8_t>> ReadAll(std::uint64_t maxBytes) const;

private:
    MediaSource() = default;

    std::shared_ptr<UniqueFd> m_fd;
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_nSize = 0;
};

} // namespace korvel::media
