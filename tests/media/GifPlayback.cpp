/*
 * Decodes a GIF held in memory with giflib and replays it as a viewer would, drawing each frame
 * over a running screen. For each frame it keeps the raw rectangle, delay, disposal and table size
 * beside a copy of the screen as shown, so tests can check both the encoding and the result. The
 * remaining functions find the frame on show at a given time and measure how far two pictures
 * differ.
 */
#include "GifPlayback.h"

#include <cmath>
#include <cstring>

#include <gif_lib.h>

namespace korvel::test {

namespace {

struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// Input callback for giflib. It copies no more than is left, and the position never passes the
// end, so the subtraction cannot wrap; a truncated file gives a short count, which giflib treats
// as a read error.
int Read(GifFileType* gif, GifByteType* out, int size) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(size), reader->bytes.size() - reader->at);
    std::memcpy(out, reader->bytes.data() + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}

} // namespace

// The result is marked ok only after the last frame is replayed; a failed open or decode returns
// it with no frames.
GifPlayback GifPlayback::Play(std::span<const std::uint8_t> bytes) {
    GifPlayback playback;
    Reader reader{bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, &Read, &error);
    if (!gif) {
        return playback;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return playback;
    }
    playback.width = gif->SWidth;
    playback.height = gif->SHeight;
    media::RgbaImage screen(gif->SWidth, gif->SHeight);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The loop count is in the block after the one with the name: a byte of 1, then the
            // count, low byte first. Bytes 1, 0, 1 give 256, and a count of 0 means looping for
            // ever.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                if (data.ByteCount >= 3) {
                    playback.loops = data.Bytes[1] | data.Bytes[2] << 8;
                }
            }
        }
        GraphicsControlBlock control{};
        // A frame without a control block leaves this struct untouched. Left at zero, it would
        // make palette entry 0 transparent.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& desc = image.ImageDesc;
        // A frame's own table takes precedence over the one shared by the file.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        Shown shown;
        shown.delay = control.DelayTime;
        shown.disposal = control.DisposalMode;
        shown.left = desc.Left;
        shown.top = desc.Top;
        shown.width = desc.Width;
        shown.height = desc.Height;
        shown.colours = map ? map->ColorCount : 0;
        shown.transparentIndex = control.TransparentColor;
        // Taken before drawing, for frames whose disposal restores what was there.
        const media::RgbaImage before = screen;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                const int sx = desc.Left + x, sy = desc.Top + y;
                // A skipped pixel lets the screen below show through.
                if (index == control.TransparentColor || !map || index >= map->ColorCount ||
                    sx >= screen.width || sy >= screen.height) {
                    continue;
                }
                std::uint8_t* px = screen.at(sx, sy);
                px[0] = map->Colors[index].Red;
                px[1] = map->Colors[index].Green;
                px[2] = map->Colors[index].Blue;
                px[3] = 255;
            }
        }
        // Copied before disposal, which only affects what the next frame is drawn on.
        shown.screen = screen;
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = desc.Top; y < desc.Top + desc.Height && y < screen.height; ++y) {
                for (int x = desc.Left; x < desc.Left + desc.Width && x < screen.width; ++x) {
                    std::memset(screen.at(x, y), 0, 4);
                }
            }
        } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
            screen = before;
        }
        playback.frames.push_back(std::move(shown));
    }
    DGifCloseFile(gif, &error);
    playback.ok = true;
    return playback;
}

int GifPlayback::Length() const {
    int total = 0;
    for (const Shown& frame : frames) {
        total += frame.delay;
    }
    return total;
}

// A frame covers its start but not its end: with two delays of 10, time 9.9 gives the first and 10
// the second. Later times give the last frame, so there must be at least one.
const GifPlayback::Shown& GifPlayback::At(double hundredths) const {
    double start = 0;
    for (const Shown& frame : frames) {
        if (hundredths < start + frame.delay) {
            return frame;
        }
        start += frame.delay;
    }
    return frames.back();
}

// Transparent pixels count as black, and only the length both pictures share is compared. A
// difference of 1 in every channel gives about 48.1 dB; identical or empty input gives 99, which
// avoids a division by zero.
double Psnr(const media::RgbaImage& a, const media::RgbaImage& b) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double va = a.pixels[i + 3] ? a.pixels[i + c] : 0;
            const double vb = b.pixels[i + 3] ? b.pixels[i + c] : 0;
            sum += (va - vb) * (va - vb);
            ++count;
        }
    }
    if (count == 0 || sum == 0) {
        return 99;
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

} // namespace korvel::test
