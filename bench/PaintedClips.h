#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SampleClips.h"
#include "media/RgbaImage.h"

namespace korvel::bench {

/// One kind of clip the GIF benchmarks paint: the sample's kind, its frame rate, and whether its
/// pictures hold still for stretches (a screen recording's pauses).
struct PaintedKind {
    const char* name;
    test::SampleKind sample;
    int rate;
    bool stills;
};

/// A clip painted by a benchmark and encoded with FFmpeg's libraries, with the pictures it was
/// painted from, as a GIF can show them (alpha cut at half).
struct PaintedClip {
    std::filesystem::path path;
    std::vector<media::RgbaImage> pictures;
    int rate = 0;
    int width = 0;
    int height = 0;
};

/// A GIF's bytes and its quality against the pictures it was made from.
struct GifQuality {
    std::size_t bytes = 0;
    double psnr = 0; ///< every original picture against what shows at its time
    /// Every stored frame against the original picture it shows, at its start: the pictures'
    /// own quality, whatever the frame rate gave up.
    double framePsnr = 0;
    int frames = 0;
    int width = 0;
    int height = 0;
    bool ok = false;
};

/// The clips the GIF benchmarks convert, and the measure of what each tool makes of them.
class PaintedClips {
public:
    static const std::array<PaintedKind, 5> kKinds;

    /// Paints @p kind at @p width x @p height for @p seconds and writes it into @p dir; none
    /// (with the reason on stderr) when FFmpeg's libraries could not write it.
    static std::optional<PaintedClip> Make(const PaintedKind& kind, int width, int height, double seconds,
                                           const std::filesystem::path& dir);

    /// @p gif played as a viewer plays it, its picture at each original picture's time against
    /// that picture: the PSNR of all of them together (transparent pixels count as black). A GIF
    /// smaller than the pictures is scaled back up to their size first, by one fixed scaler
    /// (swscale's bicubic), so that GIFs of different sizes are judged alike.
    static GifQuality Measure(std::span<const std::uint8_t> gif, const PaintedClip& clip);

    /// FFmpeg's palettegen/paletteuse GIF of @p clip at @p rate frames a second, scaled to
    /// @p width pixels across (lanczos, proportions kept) when one is given; run as a whole
    /// process, written into @p dir.
    static GifQuality Ffmpeg(const PaintedClip& clip, const std::filesystem::path& dir, int rate,
                             std::optional<int> width = std::nullopt);

    static std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
};

} // namespace korvel::bench
