#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/ByteSource.h"
#include "platform/FileIdentity.h"
#include "platform/UniqueFd.h"

namespace korvel {

/// A ByteSource over a regular file, read with one system call per request, so that a reader
/// can read each block of a package straight into the buffer that keeps it.
class FileByteSource final : public ByteSource {
public:
    /// Opens @p path for reading; only regular files are opened (see OpenRegularFile).
    static Result<std::unique_ptr<FileByteSource>, IoFailure> Open(const std::filesystem::path& path);

    FileByteSource(UniqueFd fd, std::uint64_t size)
        : m_fd(std::move(fd)), m_nSize(size), m_identity(FileIdentity::OfOpenFile(m_fd.get())) {}

    /// Which file was opened, and which version of it: the identity it had when it was opened.
    const std::optional<FileIdentity>& Identity() const { return m_identity; }

    /// Makes every read from now on give up, failing with kGivenUpText, once @p stop is set; a
    /// large read looks at it between parts of kStopCheckBytes. @p stop must outlive the source.
    void SetStop(const std::atomic<bool>& stop) { m_pStop = &stop; }
    static constexpr std::size_t kStopCheckBytes = std::size_t{4} << 20;
    static constexpr const char* kGivenUpText = "the read was given up";

    std::uint64_t left() const override { return m_nSize - m_nOffset; }
    IoStatus Read(std::span<std::uint8_t> out) override;
    IoStatus Skip(std::uint64_t count) override;

private:
    bool Stopped() const { return m_pStop && m_pStop->load(std::memory_order_relaxed); }

    UniqueFd m_fd;
    std::uint64_t m_nSize;
    std::uint64_t m_nOffset = 0;
    std::optional<FileIdentity> m_identity;
    const std::atomic<bool>* m_pStop = nullptr;
};

} // namespace korvel
