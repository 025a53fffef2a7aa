/*
 * Answers from a byte span alone whether a picture would load, putting the cheap checks before the
 * decoding. Data without a GIF prefix, and a GIF of one frame, are settled by decoding the whole
 * picture once. A longer GIF is walked frame by frame against the pixel and memory limits while
 * its first frame decodes on the pool. The jobs report through one shared atomic flag, and each
 * batch is waited for before the buffers its jobs read go away.
 */
#include "picture/AnimationCheck.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <vector>

#include "picture/AnimatedPicture.h"
#include "picture/GifFormat.h"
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
    const int count = stream.CountFrames();
    if (count == 0 || count > CAnimatedPicture::kMaxFrames) {
        return false;
    }
    // The floor applies up to 976 bytes of data; 1000 bytes already allow 4,096,000 pixels.
    const std::int64_t allowed = std::max(CAnimatedPicture::kMinDecodedPixels,
                                          std::int64_t(data.size()) * CAnimatedPicture::kMaxPixelsPerByte);
    const std::int64_t canvasPixels = width * height;
    // A single frame counts as large as the screen, hence the doubling: a 500-byte GIF with a 1500
    // x 1500 screen needs 4,500,000 pixels and is refused. A zero-sized screen passes here and is
    // caught by CanvasFits later.
    if (canvasPixels > kMaxPicturePixels || (count == 1 && 2 * canvasPixels > allowed)) {
        return false;
    }
    if (count == 1) {
        return StillLoads(data, resolution, true, width, height);
    }
    // Every frame is walked for the bounds, without copying it, while the first frame decodes on
    // the pool: it decodes in nearly every GIF, which settles the answer. Only when it does not
    // are the other frames decoded, in parallel, until one does.
    std::atomic<bool> decoded = false;
    std::vector<GifFrameSpan> others;
    std::int64_t decodedPixels = canvasPixels;
    std::int64_t frameBytes = 0;
    bool withinBounds = true;
    {
        JobBatch batch(pool);
        std::vector<std::uint8_t> first;
        bool firstFound = false;
        GifFrameInfo info;
        while (const auto frame = stream.LocateFrame(info)) {
            const std::int64_t pixels = std::int64_t{info.width} * info.height;
            decodedPixels += pixels;
            // Four bytes a pixel: a 480 x 360 frame adds 692,480 bytes, so the 1551st such frame
            // exceeds kMaxFrameBytes.
            frameBytes += pixels * 4 + CAnimatedPicture::kFrameOverheadBytes;
            if (frameBytes > CAnimatedPicture::kMaxFrameBytes || decodedPixels > allowed) {
                withinBounds = false;
                break;
            }
            if (!firstFound) {
                firstFound = true;
                first = stream.CutFrame(*frame);
                batch.Submit([&first, &decoded] {
                    if (!DecodeGifFrame(first).isNull()) {
                        decoded.store(true, std::memory_order_relaxed);
                    }
                });
            } else {
                others.push_back(*frame);
            }
            // Cleared so that no field of this frame's record carries over to the next.
            info = GifFrameInfo{};
        }
        if (!withinBounds) {
            batch.Cancel();
        }
        // Needed before the scope ends: first is declared after batch and so destroyed before it,
        // while the job still refers to it.
        batch.Wait();
    }
    if (!withinBounds || !CanvasFits(width, height)) {
        return false;
    }
    if (!decoded.load()) {
        // The decoding stops being started once one frame has decoded.
        std::deque<std::vector<std::uint8_t>> cuts;
        JobBatch batch(pool);
        // Limiting the outstanding jobs lets early results stop the loop before every frame has
        // been cut.
        const std::size_t inFlight = std::size_t{pool.Size()} * 4;
        for (const GifFrameSpan& frame : others) {
            if (decoded.load(std::memory_order_relaxed)) {
                break;
            }
            // A deque keeps references to its elements valid as it grows, which the queued jobs
            // rely on.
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
