#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "media/FrameScaler.h"
#include "media/FrameSource.h"
#include "media/MediaSource.h"
#include "media/RgbaImage.h"

struct GifFileType;

namespace korvel::media {

/// The pictures of a GIF through giflib, for a GIF that must be converted after all (one beyond
/// the bounds the user gave): each frame composed on a transparent canvas of the logical
/// screen's size as the program's player composes it (its transparent index leaves what is
/// there, its disposal clears or puts back its area before the next), and timed as the player
/// shows it (GifFrameInfo::ShownDelay), so the converted GIF plays at the original's pace.
///
/// Damaged data ends the pictures early (see Damaged()); the ones before it stand.
class GifFrameSource final : public FrameSource {
public:
    /// Reads the whole file (giflib reads from memory) and checks the screen against @p limits.
    static MediaResult<std::unique_ptr<FrameSource>>
    Open(const MediaSource& source, const DecodeLimits& limits, const std::atomic<bool>* cancel);
    /// The screen's size, the frames and the length as the player shows them, from a walk of the
    /// blocks without decoding; fails when the header or the screen's colour table is cut short.
    static MediaResult<FrameSourceInfo> Inspect(std::span<const std::uint8_t> bytes);

    GifFrameSource(const GifFrameSource&) = delete;
    GifFrameSource& operator=(const GifFrameSource&) = delete;
    ~GifFrameSource() override;

    const FrameSourceInfo& Info() const override { return m_info; }
    MediaResult<bool> Decode(int slot, double& start) override;
    double End() const override { return m_dEnd; }
    bool Damaged() const override { return m_bDamaged; }
    MediaStatus Render(int slot, int width, int height, RgbaImage& out) override;

private:
    // A frame's control: its delay (GifFrameInfo::kNoControlExtension without one), disposal
    // and transparent index (-1: none).
    struct Control {
        std::uint32_t delay;
        int disposal;
        int transparent;
    };
    // An area of the screen, clipped to it.
    struct Area {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };

    GifFrameSource() = default;
    // Undoes the frame before as its disposal says, before the next is drawn on the canvas.
    void DisposePrevious();
    // Draws the image whose descriptor giflib has just read; false when its data is damaged.
    bool DrawImage(const Control& control);
    // The canvas, composed, into @p slot, and the picture's timing.
    void Finish(int slot, const Control& control, double& start);

    std::vector<std::uint8_t> m_bytes;
    std::size_t m_nOffset = 0; // where giflib reads next
    GifFileType* m_pGif = nullptr;
    const std::atomic<bool>* m_pCancel = nullptr;
    FrameSourceInfo m_info;
    RgbaImage m_canvas;
    RgbaImage m_saved; // what lay under a frame that is to be put back
    int m_nPreviousDisposal = 0;
    Area m_previousArea;
    AVFrame* m_frames[2] = {nullptr, nullptr};
    FrameScaler m_scaler;
    double m_dEnd = 0;
    bool m_bDamaged = false;
    bool m_bEnded = false; // the trailer, or damage, was reached

    // giflib's reader: hands out what is left of the bytes and never more.
    static int Read(GifFileType* gif, std::uint8_t* buffer, int length);
};

} // namespace korvel::media
