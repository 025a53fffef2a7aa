/*
 * Makes the benchmarks' input: a GIF sized from trial encodes, and a gesture package wrapped
 * around an animation.
 */
#include "BenchPackages.h"

#include <cstdlib>

#include "gesture/GesturePackageFile.h"
#include "support/GifWriter.h"

namespace korvel::bench {

namespace {

std::vector<std::uint8_t> Encode(int frames) {
    std::vector<test::GifFrameSpec> specs;
    for (int i = 0; i < frames; ++i) {
        // The noise value differs from frame to frame but repeats on every call, so a longer
        // encode begins with the same frame specs as a shorter one.
        specs.push_back({.width = 480, .height = 360, .delay = 5, .noise = static_cast<unsigned>(i + 1)});
    }
    return test::EncodeGif(480, 360, specs);
}

} // namespace

std::vector<std::uint8_t> NoiseAnimation(std::size_t bytes) {
    // Noise frames all take about the same room: two small encodes tell how many are needed.
    const std::size_t one = Encode(1).size();
    // Subtracting the one-frame size cancels what is stored once per file, leaving two frames'
    // bytes.
    const std::size_t perFrame = (Encode(3).size() - one) / 2;
    std::size_t frames = 1;
    if (bytes > one) {
        // Rounds up: with one = 100, perFrame = 90 and bytes = 300, (200 + 89) / 90 adds 3 frames,
        // making 4.
        frames += (bytes - one + perFrame - 1) / perFrame;
    }
    return Encode(static_cast<int>(frames));
}

void WritePackage(const std::filesystem::path& path, std::vector<std::uint8_t> animation) {
    GesturePackage package;
    // A 1 x 1 24-bit BMP.
    package.button = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0, 0,   0, 1, 0,
                      0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0, 0,   0, 0, 0,
                      0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0,  0, 255, 0};
    package.animation = std::move(animation);
    package.sound = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    package.tagLine = "A benchmark gesture";
    if (!WriteGesturePackageFile(path, package, Guid{})) {
        std::abort();
    }
}

} // namespace korvel::bench
