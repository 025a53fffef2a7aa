#pragma once

#include <filesystem>
#include <string>

namespace korvel::test {

/// What WriteClip makes: a steady rate of small grey pictures, each a little lighter than the
/// one before, so that every picture differs.
struct ClipSpec {
    int width = 16;
    int height = 16;
    int rateNum = 25; ///< pictures a second, as a fraction
    int rateDen = 1;
    int pictures = 25;
    std::string container = "mp4"; ///< FFmpeg's muxer name: "mp4", "matroska", ...
    /// Every picture stamped at time 0, as a hostile file may have them (Matroska takes that).
    bool frozenClock = false;
};

/// Writes an MPEG-4 part 2 clip to @p path with FFmpeg's libraries, so that tests make clips of
/// any rate and length in a moment instead of committing them. Answers an empty string, or what
/// failed.
std::string WriteClip(const std::filesystem::path& path, const ClipSpec& spec);

} // namespace korvel::test
