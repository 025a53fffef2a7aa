#pragma once

#include <cstdint>
#include <span>

#include <QImage>

namespace korvel {

/// The largest canvas, in pixels, that a picture or frame may decode to; larger ones are refused.
inline constexpr std::int64_t kMaxPicturePixels = 64'000'000;

/// Decodes a complete picture file held in memory into an ARGB32 image; a null image when the
/// bytes do not decode or the canvas would exceed kMaxPicturePixels.
///
/// GIF data (signature "GIF87a" or "GIF89a") decodes to its logical screen, transparent, with the
/// first image drawn on it at its position (clipped to the screen; its transparent index becomes
/// alpha 0). Later images are not read at all, so their damage does not matter and a long
/// animation costs one frame. Every other format is Qt's: BMP, JPEG, PNG and the rest its image
/// readers know.
QImage DecodePicture(std::span<const std::uint8_t> bytes);

/// Decodes a GIF holding a frame cut from an animation to the frame's own rectangle (the first
/// image's width and height, not the screen's), so that a caller can draw it at the frame's
/// position. The image is Indexed8 with a 256-entry colour table in which the transparent index
/// and indices past the GIF's table have alpha 0. Non-GIF data, damaged data or a GIF without any colour
/// table gives a null image.
QImage DecodeGifFrame(std::span<const std::uint8_t> bytes);

} // namespace korvel
