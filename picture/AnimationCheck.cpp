#include "picture/AnimationCheck.h"

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

#include "picture/GifFormat.h"
#include "picture/GifLoadPlan.h"
#include "picture/GifStream.h"
#include "picture/PictureDecoder.h"

namespace korvel {

namespace {

bool CanvasFits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxPicturePixels;
}

// A still picture at its own size (or at the GIF's logical screen, for a GIF of one frame).
bool StillLoads(std::span<const std::uint8_t> data, PictureResolution resolution, bool gifScreen,
                std::int64_t width, std::int64_t height) {
    // Sizes passed in count only with gifScreen set; otherwise the decoded picture's own size,
    // converted through himetric at the given dpi, replaces them.
    const QImage picture = DecodePicture(data);
    if (picture.isNull()) {
        return false;
    }
    if (!gifScreen) {
        width = HimetricToPixels(PixelsToHimetric(picture.width()), resolution.dpiX);
        height = HimetricToPixels(PixelsToHimetric(picture.height()), resolution.dpiY);
    }
    return CanvasFits(width, height);
}

} // namespace

bool AnimationLoads(std::span<const std::uint8_t> data, PictureResolution resolution, ThreadPool& pool) {
    if (data.empty()) {
        return false;
    }
    if (!HasGifPrefix(data)) {
        return StillLoads(data, resolution, false, 0, 0);
    }
    GifStream stream(data);
    if (!stream.HasHeader()) {
        return false;
    }
    const std::int64_t width = stream.ScreenWidth();
    const std::int64_t height = stream.ScreenHeight();
    // Every frame is walked for the bounds, without copying it; from the second frame on, the
    // first decodes on the pool meanwhile: it decodes in nearly every GIF, which settles the
    // answer. Only when it does not are the other frames decoded, in parallel, until one does.
    std::atomic<bool> decoded = false;
    std::optional<GifFrameSpan> first;
    std::vector<std::uint8_t> firstCut;
    std::vector<GifFrameSpan> others;
    GifLoadKind kind = GifLoadKind::Refused;
    {
        JobBatch batch(pool);
        kind = PlanGifLoad(stream, data.size(), [&](const GifFrameSpan& frame, const GifFrameInfo&) {
            if (!first) {
                first = frame;
                return;
            }
            if (others.empty()) {
                firstCut = stream.CutFrame(*first);
                batch.Submit([&firstCut, &decoded] {
                    if (!DecodeGifFrame(firstCut).isNull()) {
                        decoded.store(true, std::memory_order_relaxed);
                    }
                });
            }
            others.push_back(frame);
        });
        if (kind != GifLoadKind::Animation) {
            batch.Cancel();
        }
        batch.Wait();
    }
    if (kind == GifLoadKind::Still) {
        return StillLoads(data, resolution, true, width, height);
    }
    if (kind == GifLoadKind::Refused || !CanvasFits(width, height)) {
        return false;
    }
    if (!decoded.load()) {
        // The decoding stops being started once one frame has decoded.
        std::deque<std::vector<std::uint8_t>> cuts;
        JobBatch batch(pool);
        const std::size_t inFlight = std::size_t{pool.Size()} * 4;
        for (const GifFrameSpan& frame : others) {
            if (decoded.load(std::memory_order_relaxed)) {
                break;
            }
            std::vector<std::uint8_t>& cut = cuts.emplace_back(stream.CutFrame(frame));
            batch.WaitBelow(inFlight);
            batch.Submit([&cut, &decoded] {
                if (!decoded.load(std::memory_order_relaxed) && !DecodeGifFrame(cut).isNull()) {
                    decoded.store(true, std::memory_order_relaxed);
                }
                cut = {};
            });
        }
        batch.Wait();
    }
    return decoded.load();
}

} // namespace korvel
