#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "media/IndexedFrame.h"
#include "media/MediaResult.h"

struct GifFileType;

namespace korvel::media {

/// Writes quantised frames as a looping GIF with giflib, each frame with its own colour table.
///
/// Our own pass keeps the file small: it compares each frame with what is on the screen before
/// it, keeps a screen pixel (marks it transparent in the frame) wherever that is as close to the
/// source as the frame's own colour, or within a small error of it where the source has barely
/// changed since the pixel was drawn (further where it changed only as a clip's coding noise
/// does, around the pixel no more on average), and crops the frame to the
/// rectangle that is left, with a colour table of only the colours that rectangle uses. Where a
/// pixel turns transparent in the next frame, the frame is disposed to the background
/// (disposal 2) and its rectangle grows to cover those pixels; elsewhere frames stay on the
/// screen (disposal 1). Frames are written one late, since each one's delay and disposal depend
/// on the frame after it.
class GifFrameWriter {
public:
    GifFrameWriter(int width, int height);
    GifFrameWriter(const GifFrameWriter&) = delete;
    GifFrameWriter& operator=(const GifFrameWriter&) = delete;
    ~GifFrameWriter();

    /// The next frame, shown from @p position (hundredths of a second from the start).
    MediaStatus Add(IndexedFrame frame, int position);
    /// Writes the last frame, lasting to @p end (hundredths), and gives the file.
    MediaResult<std::vector<std::uint8_t>> Finish(int end);

    /// Bytes written so far.
    std::size_t Size() const { return m_bytes.size(); }
    /// Where the frames written so far end, in hundredths.
    int WrittenEnd() const { return m_nPendingPosition; }
    /// Frames written so far.
    int Frames() const { return m_nFrames; }
    /// Where each frame written ends in the bytes, in order (the first holds the file's head).
    const std::vector<std::size_t>& FrameEnds() const { return m_frameEnds; }
    /// Whether any frame written has a transparent pixel of its own (not one kept from before).
    bool Transparent() const { return m_bTransparent; }

private:
    MediaStatus Open();
    MediaStatus Write(const IndexedFrame& frame, int delay, const IndexedFrame* next);
    static int Append(GifFileType* gif, const std::uint8_t* data, int size);
    // Whether the pixel on the screen (drawn for the source colour @p drawnFor) may stay where the
    // frame would draw @p colour for @p source; @p noise: the source around it changed as noise does.
    static bool Keeps(const std::uint8_t* screen, const std::uint8_t* drawnFor, const std::uint8_t* colour,
                      const std::uint8_t* source, bool noise);
    // Sums up how far @p frame's source moved from what each screen pixel was drawn for.
    void SumChanges(const IndexedFrame& frame);
    // Whether the source around (x, y) moved, on average, no more than noise does (SumChanges).
    bool NoiseAt(int x, int y) const;

    int m_nWidth;
    int m_nHeight;
    GifFileType* m_pGif = nullptr;
    std::vector<std::uint8_t> m_bytes;
    // What is on the screen before the next frame: RGB, the source's RGB it was drawn for and an
    // opaque flag per pixel.
    std::vector<std::uint8_t> m_screen;
    std::vector<std::uint8_t> m_drawnFor;
    std::vector<std::uint8_t> m_opaque;
    std::optional<IndexedFrame> m_pending;
    int m_nPendingPosition = 0;
    int m_nFrames = 0;
    std::vector<std::size_t> m_frameEnds;
    bool m_bTransparent = false;
    std::vector<std::uint8_t> m_codes;
    std::vector<std::uint8_t> m_row;
    std::vector<std::array<std::uint32_t, 4>> m_changeSums;
};

} // namespace korvel::media
