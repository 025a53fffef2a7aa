#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "media/AnimationReport.h"
#include "media/ClipEdit.h"
#include "media/FrameQuantiser.h"
#include "media/FrameSource.h"
#include "media/MediaProbe.h"
#include "media/MediaResult.h"
#include "media/MediaSource.h"

namespace korvel::media {

/// The bounds a GIF is held to, each only when given. A GIF within all the bounds given (or
/// when none is) is the animation as it is: the importer answers MediaError::StoredAsIs. One
/// beyond any of them is converted as a clip is, with the bounds given alone: the size and the
/// length it has stay where no bound is given. Only what the user asks for explicitly (the
/// tool's options) sets them, never a stored setting, so a GIF picked in the program is always
/// stored byte for byte.
struct GifBounds {
    std::optional<int> maxSide;
    std::optional<double> maxSeconds;
    std::optional<std::size_t> maxBytes;

    bool Any() const { return maxSide || maxSeconds || maxBytes; }
};

/// What a byte budget gives up, in turn, until the GIF fits.
enum class BudgetOrder {
    SizeFirst,  ///< the pixels, then the frame rate, then the colours: the GIF's own budget
    PixelsLast, ///< the frame rate (to 10 fps), the colours (to 64), and only then the pixels (to
                ///< 240 on the shorter side, or the pictures' own): a whole gesture's budget, which
                ///< keeps the pictures readable
};

/// How a clip or animated picture becomes a GIF.
struct AnimationOptions {
    int maxSide = 480;      ///< pixels on the longer side, at most; smaller pictures keep their size
    double maxSeconds = 10; ///< the part of the clip taken, from its start
    std::optional<std::size_t> maxBytes; ///< the GIF's size at most, reached as budgetOrder says
    BudgetOrder budgetOrder = BudgetOrder::SizeFirst;
    GifBounds gif;        ///< when a GIF is converted too, and how
    unsigned threads = 0; ///< threads quantising frames; 0 uses the program's shared pool
    DecodeLimits limits;
    FrameQuantiser::Settings quantiser;
    /// The span, crop, speed, direction and overlay; a default edit changes nothing. With an
    /// edit, a GIF is converted too (its own size and length where no bound is given).
    ClipEdit edit;
};

/// A finished conversion.
struct AnimationImport {
    std::vector<std::uint8_t> gif;
    AnimationReport report;
};

/// What a conversion would store, foreseen from a trial encoding of a sample of the span.
struct AnimationEstimate {
    int width = 0; ///< the stored pictures' size
    int height = 0;
    int frames = 0;       ///< the GIF's frames
    double seconds = 0;   ///< its playing time
    double frameRate = 0; ///< frames a second
    int colours = 0;      ///< colours a frame at most
    std::size_t bytes = 0;
    bool lowered = false;    ///< a byte budget lowered the size, rate or colours to these
    bool storedAsIs = false; ///< a GIF kept byte for byte: the figures are the file's own
    bool sampled = false;    ///< a sample was encoded, not the whole span
};

/// The first picture of a clip or an animated picture.
struct FirstPicture {
    RgbaImage picture;                   ///< upright, in sRGB, with the source's alpha
    MediaKind kind = MediaKind::Unknown; ///< Clip, AnimatedPicture or Gif
};

/// Told how far a conversion is (0 to 1); answers false to cancel it.
using ImportProgress = std::function<bool(double fraction)>;

/// Turns a clip (MP4, WebM, MOV, ...) or an animated picture (WebP, APNG, and a GIF beyond the
/// bounds the user gave) into a looping GIF.
///
/// Pictures are decoded in order and scaled as they are decoded, so that only the frames kept,
/// at their stored size, are ever held; each frame is quantised to its own palette on the
/// thread pool while decoding goes on, and written as soon as the frames before it are. With a
/// byte budget, the first encoding is a trial: its bytes per pixel and frame predict the first
/// smaller size, and further encodings bisect towards the best one that fits.
class AnimationImporter {
public:
    static MediaResult<AnimationImport> Import(const std::filesystem::path& path,
                                               const AnimationOptions& options,
                                               const ImportProgress& progress = {});
    static MediaResult<AnimationImport> Import(const MediaSource& source, const AnimationOptions& options,
                                               const ImportProgress& progress = {});

    /// What Import() would store for @p options, in a fraction of its time: a few short pieces
    /// spread through the span are encoded by the same stages as one short clip, and their bytes
    /// scaled up to the span's frames (the first frame and the changes where one piece meets the
    /// next counted once). A short span is encoded whole. With a byte budget the budget's search
    /// runs on the estimates, so it says what the budget would give; it fails as Import() does
    /// (a bad edit, a budget too small, @p progress answering false).
    static MediaResult<AnimationEstimate> Estimate(const MediaSource& source, const AnimationOptions& options,
                                                   const ImportProgress& progress = {});
    static MediaResult<AnimationEstimate> Estimate(const std::filesystem::path& path,
                                                   const AnimationOptions& options,
                                                   const ImportProgress& progress = {});

    /// The first picture of the clip or animated picture in @p source, at most @p maxSide pixels
    /// on its longer side (smaller ones keep their size), decoded as a conversion decodes it;
    /// only that picture is decoded. A still picture fails with MediaError::StillPicture, a
    /// file without pictures as a conversion fails.
    static MediaResult<FirstPicture> FirstPictureOf(const MediaSource& source, int maxSide,
                                                    const DecodeLimits& limits = {});

    /// The picture showing @p seconds after the first picture of the clip or animated picture
    /// in @p source (a GIF too), upright, at most @p maxSide pixels on its longer side, found as
    /// an edit starting there finds it: from the key picture before it. Fails with
    /// MediaError::EditOutside when the time lies outside the clip.
    static MediaResult<FirstPicture> PictureAt(const MediaSource& source, double seconds, int maxSide,
                                               const DecodeLimits& limits = {});

    /// The size that fits @p width x @p height into @p maxSide pixels on its longer side, keeping
    /// its proportions (never larger than it is).
    /// Inline, so that the editor's model (which does not link the importer) sizes as it does.
    static std::pair<int, int> FitSize(int width, int height, int maxSide) {
        const int longer = std::max(width, height);
        if (longer <= maxSide || longer <= 0) {
            return {width, height};
        }
        const double scale = double(maxSide) / longer;
        return {std::max(1, static_cast<int>(std::lround(width * scale))),
                std::max(1, static_cast<int>(std::lround(height * scale)))};
    }
};

} // namespace korvel::media
