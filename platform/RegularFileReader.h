#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/IoStatus.h"
#include "platform/UniqueFd.h"

namespace korvel {

/// Largest file the program reads as one part: the package format stores part lengths in 32 bits.
inline constexpr std::uint64_t kMaxPartFileSize = std::numeric_limits<std::uint32_t>::max();

struct OpenedFile {
    IoStatus status = IoStatus::Ok();
    UniqueFd fd;
    std::uint64_t size = 0;
};

/// Opens a file for reading if it is a regular file. A FIFO or device would block or misbehave,
/// so they are refused without being opened.
OpenedFile OpenRegularFile(const std::filesystem::path& path);

struct FileReadResult {
    IoStatus status = IoStatus::Ok();
    std::vector<std::uint8_t> bytes;
};

/// Reads a whole regular file into memory. A file larger than @p maxBytes is refused before
/// anything is allocated for it.
FileReadResult ReadRegularFile(const std::filesystem::path& path,
                               std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

} // namespace korvel
