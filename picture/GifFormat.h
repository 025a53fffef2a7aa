#pragma once

#include <cstdint>
#include <span>

namespace korvel {

/// Whether @p bytes begin with the three letters "GIF". The animation control and the GIF block
/// walker take such data as a GIF, whatever version follows, and walk its blocks.
bool HasGifPrefix(std::span<const std::uint8_t> bytes);

/// Whether @p bytes begin with a whole GIF signature, "GIF87a" or "GIF89a": the data that the
/// picture decoder hands to giflib (anything else goes to Qt's readers).
bool HasGifSignature(std::span<const std::uint8_t> bytes);

/// The row on which the @p n-th row of an interlaced image's data lands, of @p height rows: the
/// data holds every 8th row from 0, then every 8th from 4, every 4th from 2, every 2nd from 1
/// (giflib's line reader hands rows over in data order and leaves this to its callers); -1
/// past the last.
int GifInterlacedRow(int n, int height);

/// What becomes of a frame's area before the next frame is drawn: the 3-bit disposal method of
/// the frame's graphic control extension. The values are the format's own (tools show them as
/// numbers); 4 to 7 are reserved, kept as read, and leave the frame in place like Keep.
enum class GifDisposal : std::uint8_t {
    Unspecified = 0,       ///< no method asked for (and a frame without a control extension)
    Keep = 1,              ///< the frame stays
    RestoreBackground = 2, ///< the area is filled with the background colour
    RestorePrevious = 3,   ///< the area gets back what was under the frame before it was drawn
};

} // namespace korvel
