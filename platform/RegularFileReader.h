#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <vector>

#include "platform/IoStatus.h"
#include "platform/UniqueFd.h"

namespace korvel {

/// Largest file the program reads as one part: the package format stores part lengths in 32 bits.
inline constexpr std::uint64_t kMaxPartFileSize = std::numeric_limits<std::uint32_t>::max();

/// A regular file opened for reading, with its size when it was opened.
struct OpenedFile {
    UniqueFd fd;
    std::uint64_t size = 0;
};

/// Opens a file for reading if it is a regular file. A FIFO or device would block or misbehave,
/// so they are refused without being opened.
Result<OpenedFile, IoFailure> OpenRegularFile(const std::filesystem::path& path);

/// A file's bytes, or why they could not be read.
using FileReadResult = Result<std::vector<std::uint8_t>, IoFailure>;

/// Reads a whole regular file into memory. A file larger than @p maxBytes is refused before
/// anything is allocated for it.
FileReadResult ReadRegularFile(const std::filesystem::path& path,
                               std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

/// Reads all file.size bytes of a file that OpenRegularFile opened, with the same limit as
/// ReadRegularFile.
FileReadResult ReadOpenedFile(const OpenedFile& file,
                              std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

/// Reads @p fd (a pipe, a terminal or a file: the tool's standard input) from where it stands to
/// its end. More than @p maxBytes is refused, with the same reason ReadRegularFile gives.
FileReadResult ReadWholeStream(int fd, std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

/// Reads exactly out.size() bytes of @p fd from @p offset on, through interrupted and partial
/// reads. Callers ask only for bytes the file held when they measured it, so an end of file
/// before the last byte means the file shrank meanwhile: that fails, never yields fewer bytes.
IoStatus ReadFileRange(int fd, std::uint64_t offset, std::span<std::uint8_t> out);

} // namespace korvel
