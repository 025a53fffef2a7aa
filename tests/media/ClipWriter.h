#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace korvel::test {

/// A clip made for a test with FFmpeg's own encoders and muxers: pictures of a moving pattern
/// (no two alike), so that a test can make the clip it needs, of any size and in any container,
/// and cut it where it wants without a committed file.
struct ClipSpec {
    std::string format = "mp4";  ///< the muxer: "mp4", "matroska", "webm", "apng", ...
    std::string codec = "mpeg4"; ///< the encoder: "mpeg4", "libvpx", "ffv1", "apng", ...
    int width = 64;
    int height = 48;
    int rate = 10;          ///< pictures a second
    int pictures = 30;      ///< 3 s at 10 a second
    int gop = 5;            ///< pictures from one key picture to the next
    int bFrames = 0;        ///< B-frames in a row at most (no other picture is predicted from them)
    bool fastStart = false; ///< MP4: the index before the pictures instead of after them
    /// Every picture stamped at time 0, as a hostile file may have them (Matroska takes that).
    bool frozenClock = false;
    /// Each picture of one colour, its red 8 x its number (0, 8, 16, ...), so that a test can
    /// tell which picture it was shown; green and blue stay 128.
    bool numbered = false;
    /// With a sound track at this rate (Matroska and MOV): 16-bit PCM, one channel, silent for
    /// the first half of the clip and a square wave of half full scale for the second.
    int soundRate = 0;
    int bitRate = 400'000; ///< bits a second the encoder aims at
    /// Paints picture @p n (RGBA, @p stride bytes a row) instead of the moving pattern.
    std::function<void(int n, std::uint8_t* rgba, int stride)> paint;
    /// Keeps the painted alpha: the encoder's RGBA (or YUVA 4:2:0) format is taken.
    bool alpha = false;
};

class ClipWriter {
public:
    /// Writes the clip to @p path; answers an empty text, or what failed.
    static std::string Write(const std::filesystem::path& path, const ClipSpec& wanted);
};

} // namespace korvel::test
