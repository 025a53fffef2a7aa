#pragma once

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "gesture/GesturePackageFile.h"
#include "support/GifWriter.h"

namespace korvel::test {

/// A 2 x 2 24-bit BMP, bottom-up: file header, info header, two rows padded to 8 bytes.
inline std::vector<std::uint8_t> BmpBytes() {
    static const std::uint8_t bytes[70] = {
        'B', 'M', 70, 0, 0, 0,  0, 0, 0, 0, 54,  0,  0,   0, 40, 0, 0,   0, 2, 0, 0,   0,  2,
        0,   0,   0,  1, 0, 24, 0, 0, 0, 0, 0,   16, 0,   0, 0,  0, 0,   0, 0, 0, 0,   0,  0,
        0,   0,   0,  0, 0, 0,  0, 0, 0, 0, 255, 0,  255, 0, 0,  0, 255, 0, 0, 0, 255, 255};
    return std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes));
}

/// A WAV file of eight silent 8-bit samples at 8000 Hz, mono: the smallest sound that plays.
inline std::vector<std::uint8_t> WavBytes() {
    static const std::uint8_t bytes[52] = {
        'R', 'I', 'F', 'F', 44, 0, 0,    0,    'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ', 16, 0,
        0,   0,   1,   0,   1,  0, 0x40, 0x1F, 0,    0,    0x40, 0x1F, 0,    0,    1,    0,   8,  0,
        'd', 'a', 't', 'a', 8,  0, 0,    0,    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    return std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes));
}

/// A complete gesture: a small BMP, a two-frame GIF of the given size, a small WAV and the tag
/// line (8-bit bytes).
inline GesturePackage SamplePackage(const std::string& tagLine = "Hello", int gifWidth = 40,
                                    int gifHeight = 30) {
    GesturePackage package;
    package.button = BmpBytes();
    package.animation = EncodeGif(gifWidth, gifHeight,
                                  {{.width = gifWidth, .height = gifHeight, .rgb = 0xFF0000},
                                   {.width = gifWidth, .height = gifHeight, .rgb = 0x00FF00}});
    package.sound = WavBytes();
    package.tagLine = tagLine;
    return package;
}

/// SamplePackage written to @p path.
inline std::string WriteSamplePackage(const std::filesystem::path& path, const std::string& tagLine = "Hello",
                                      int gifWidth = 40, int gifHeight = 30) {
    WriteGesturePackageFile(path, SamplePackage(tagLine, gifWidth, gifHeight), Guid{});
    return path.string();
}

} // namespace korvel::test
