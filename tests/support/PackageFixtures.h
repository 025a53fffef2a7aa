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

/// A complete gesture: a small BMP, a two-frame GIF of the given size, a WAV header and the tag
/// line (8-bit bytes).
inline GesturePackage SamplePackage(const std::string& tagLine = "Hello", int gifWidth = 40,
                                    int gifHeight = 30) {
    GesturePackage package;
    package.button = BmpBytes();
    package.animation = EncodeGif(gifWidth, gifHeight,
                                  {{.width = gifWidth, .height = gifHeight, .rgb = 0xFF0000},
                                   {.width = gifWidth, .height = gifHeight, .rgb = 0x00FF00}});
    package.sound = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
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
