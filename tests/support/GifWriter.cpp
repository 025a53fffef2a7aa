/*
 * Builds a GIF in memory through giflib from a list of frame descriptions. One global palette is
 * laid out first, and the frames' pixels are indexes into it. Each frame then goes out as an
 * optional graphic control block, an image descriptor and its rows, while a callback appends
 * giflib's output to the returned vector.
 */
#include "support/GifWriter.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <gif_lib.h>

namespace korvel::test {

namespace {

// UserData is the vector given to EGifOpen. Returning size tells giflib that all bytes were taken;
// another count would mean a failed write.
int Append(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

constexpr std::uint32_t kStripes[4] = {0x000000, 0xFFFFFF, 0x00FF00, 0x0000FF};

// Indexes 1 to 16 hold the stripes and a grey ramp; noise picks among them.
// Runs of eight pixels share a colour (the caller passes x / 8), so the data compresses a little,
// as real frames do.
GifByteType NoisePixel(unsigned seed, int x, int y) {
    std::uint32_t h = seed * 2654435761u ^ static_cast<std::uint32_t>(x) * 40503u ^
                      static_cast<std::uint32_t>(y) * 2246822519u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The remainder is 0 to 15, so the result is 1 to 16 and never the transparent index 0.
    return static_cast<GifByteType>(1 + (h % 16));
}

} // namespace

std::vector<std::uint8_t> EncodeGif(int screenWidth, int screenHeight,
                                    const std::vector<GifFrameSpec>& frames) {
    // Palette: index 0 is the transparent slot, then the stripe colours, then each frame's colour.
    std::vector<std::uint32_t> colours = {0x808080};
    colours.insert(colours.end(), std::begin(kStripes), std::end(kStripes));
    // Twelve greys fill slots 5 to 16, from 0x101017 to 0xECECF3; NoisePixel relies on these
    // slots.
    for (std::uint32_t grey = 0x10; colours.size() < 17; grey += 0x14) {
        colours.push_back(grey * 0x010101 + 0x000007);
    }
    for (const auto& f : frames) {
        if (std::find(colours.begin(), colours.end(), f.rgb) == colours.end()) {
            colours.push_back(f.rgb);
        }
    }
    // A GIF colour table has a power-of-two size: the 17 fixed colours alone already need 32.
    int size = 2;
    while (size < static_cast<int>(colours.size())) {
        size *= 2;
    }
    if (size > 256) {
        throw std::runtime_error("too many colours");
    }
    std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(size, nullptr));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        map->Colors[i] = {static_cast<GifByteType>(colours[i] >> 16),
                          static_cast<GifByteType>(colours[i] >> 8), static_cast<GifByteType>(colours[i])};
    }

    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Append, &error);
    if (!gif) {
        throw std::runtime_error("EGifOpen failed");
    }
    // Must precede the screen descriptor, which writes the header; graphic control blocks need
    // GIF89a.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map.get());
    for (const auto& f : frames) {
        const auto index =
            static_cast<GifByteType>(std::find(colours.begin(), colours.end(), f.rgb) - colours.begin());
        if (f.control) {
            // The delay is stored low byte first: 300 becomes 0x2C, 0x01. The last byte is the
            // transparent index.
            const GifByteType gce[4] = {
                static_cast<GifByteType>((f.disposal << 2) | (f.transparentCorner ? 1 : 0)),
                static_cast<GifByteType>(f.delay & 0xFF), static_cast<GifByteType>(f.delay >> 8), 0};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
        }
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
        // giflib's encoder takes the rows in file order: for an interlaced image, pass by pass.
        std::vector<int> rows;
        if (f.interlace) {
            // A height of 8 gives the rows 0, 4, 2, 6, 1, 3, 5, 7.
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
                for (int y = start; y < f.height; y += step) {
                    rows.push_back(y);
                }
            }
        } else {
            for (int y = 0; y < f.height; ++y) {
                rows.push_back(y);
            }
        }
        std::vector<GifByteType> line(static_cast<std::size_t>(f.width));
        for (const int y : rows) {
            for (int x = 0; x < f.width; ++x) {
                // Diagonal stripes two pixels wide: x + y of 0 or 1 gives index 1, 6 or 7 gives 4,
                // and 8 starts again at 1.
                GifByteType pixel = f.pattern ? static_cast<GifByteType>(1 + ((x + y) / 2) % 4) : index;
                if (f.noise) {
                    pixel = NoisePixel(f.noise, x / 8, y);
                }
                // Tested last so that the corner wins over noise and pattern.
                if (f.transparentCorner && x == 0 && y == 0) {
                    pixel = 0;
                }
                line[static_cast<std::size_t>(x)] = pixel;
            }
            EGifPutLine(gif, line.data(), f.width);
        }
    }
    // Closing writes the GIF trailer through Append, so it has to happen before out is returned.
    EGifCloseFile(gif, &error);
    return out;
}

} // namespace korvel::test
