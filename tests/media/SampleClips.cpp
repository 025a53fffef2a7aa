/*
 * Paints synthetic clips and has ClipWriter store them. ClipOf sets the size, timing and bit rate
 * and adds a paint function for the kind, which gets a picture number and a pixel buffer. Each
 * such function paints the whole picture from that number alone, so no state passes between
 * pictures. It captures the sizes by value because it can be called after ClipOf returns. Shapes
 * painted later cover earlier ones.
 */
#include "SampleClips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvel::test {

namespace {

struct Colour {
    std::uint8_t r, g, b, a;
};

void Put(std::uint8_t* rgba, int stride, int x, int y, Colour c) {
    // Rows are found by the stride, which is in bytes. Nothing is checked here, so callers must
    // keep x and y inside the picture; the colour replaces the old one, alpha included, without
    // blending.
    std::uint8_t* p = rgba + std::ptrdiff_t{y} * stride + 4 * x;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Box(std::uint8_t* rgba, int stride, int width, int height, int left, int top, int w, int h, Colour c) {
    // Clipped to the picture, so shapes may hang over an edge: left = -3 with w = 5 paints columns
    // 0 and 1.
    for (int y = std::max(0, top); y < std::min(height, top + h); ++y) {
        for (int x = std::max(0, left); x < std::min(width, left + w); ++x) {
            Put(rgba, stride, x, y, c);
        }
    }
}

void Disc(std::uint8_t* rgba, int stride, int width, int height, int cx, int cy, int radius, Colour c) {
    for (int y = std::max(0, cy - radius); y < std::min(height, cy + radius + 1); ++y) {
        for (int x = std::max(0, cx - radius); x < std::min(width, cx + radius + 1); ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
                Put(rgba, stride, x, y, c);
            }
        }
    }
}

// A triangle wave from 0 to @p top and back, @p period pictures long.
int Wave(int n, int period, int top) {
    // With period 20 and top 40, n = 5 gives 20, n = 10 gives 40 and n = 15 gives 20 again. n must
    // not be negative.
    const int at = n % period;
    return (at < period / 2 ? at : period - at) * top / std::max(1, period / 2);
}

// A textured picture of its own for each slide: soft bands and a grid of tiles.
void Slide(std::uint8_t* rgba, int stride, int width, int height, int slide) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The picture is cut into 8 columns by 6 rows, and the next slide moves the four tile
            // values along by one. Each step adds 40 to green, which reaches at most 127 + 120 =
            // 247 and so does not wrap.
            const int tile = ((x * 8 / std::max(1, width)) + (y * 6 / std::max(1, height)) + slide) % 4;
            const int shade =
                ((x * (3 + slide) + y * (5 - slide % 3)) * 255 / std::max(1, width + height)) % 256;
            Put(rgba, stride, x, y,
                {static_cast<std::uint8_t>((shade + 60 * slide) % 256),
                 static_cast<std::uint8_t>((shade / 2 + 40 * tile) % 256),
                 static_cast<std::uint8_t>(255 - shade / 3 - 20 * slide % 256), 255});
        }
    }
}

} // namespace

const char* SampleClips::Name(SampleKind kind) {
    switch (kind) {
    case SampleKind::Camera:
        return "camera";
    case SampleKind::Screen:
        return "screen";
    case SampleKind::Cartoon:
        return "cartoon";
    case SampleKind::Sticker:
        return "sticker";
    case SampleKind::SlideShow:
        return "slideshow";
    }
    return "";
}

const char* SampleClips::Extension(SampleKind kind) {
    // The ending must agree with the format ClipOf sets for a sticker.
    return kind == SampleKind::Sticker ? ".apng" : ".mp4";
}

ClipSpec SampleClips::ClipOf(SampleKind kind, int width, int height, double seconds, int rate) {
    ClipSpec wanted;
    wanted.width = width;
    wanted.height = height;
    wanted.rate = rate;
    wanted.pictures = static_cast<int>(std::lround(seconds * rate));
    wanted.gop = rate;
    // A bit a pixel, as a camera's encoder spends: a still picture settles at once, as it does in
    // a phone's clip, instead of sharpening over several pictures.
    wanted.bitRate = std::max(400'000, width * height * rate);
    switch (kind) {
    case SampleKind::Camera:
        wanted.paint = [width, height](int n, std::uint8_t* rgba, int stride) {
            // The + 1 keeps picture 0 from a zero seed, which the shifts below would leave at
            // zero, giving every pixel the same grain. Seeding by picture number changes the grain
            // from one picture to the next but repeats it on every run.
            std::uint32_t noise = 0x9e3779b9u * static_cast<std::uint32_t>(n + 1);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    const int grain = static_cast<int>(noise % 25) - 12;
                    const int u = x + 3 * n;
                    const int base = (u * 255 / std::max(1, width) + y * 128 / std::max(1, height)) % 256;
                    const int leaf = ((u / 16 + y / 16) % 3) * 30;
                    // Clamping keeps the grain from wrapping a byte: a base of 250 with grain 12
                    // gives 255, not 6.
                    Put(rgba, stride, x, y,
                        {static_cast<std::uint8_t>(std::clamp(base + grain, 0, 255)),
                         static_cast<std::uint8_t>(std::clamp(90 + leaf + grain, 0, 255)),
                         static_cast<std::uint8_t>(std::clamp(200 - base / 2 + grain, 0, 255)), 255});
                }
            }
        };
        break;
    case SampleKind::Screen:
        wanted.paint = [width, height](int n, std::uint8_t* rgba, int stride) {
            Box(rgba, stride, width, height, 0, 0, width, height, {236, 236, 236, 255});
            Box(rgba, stride, width, height, 0, 0, width, std::max(4, height / 12), {40, 80, 160, 255});
            // Text typed at a character every other picture, on lines 12 pixels apart.
            const int perLine = std::max(1, (width - 16) / 7);
            const int typed = 40 + n / 2;
            for (int c = 0; c < typed; ++c) {
                const int line = c / perLine;
                const int top = height / 8 + 12 * line;
                // Each ninth character is left blank as a word gap, and lines that would cross the
                // bottom edge are dropped.
                if (top + 8 > height || c % 9 == 8) {
                    continue;
                }
                Box(rgba, stride, width, height, 8 + 7 * (c % perLine), top + (c % 3 == 0 ? 0 : 2), 5,
                    c % 3 == 0 ? 8 : 6, {30, 30, 30, 255});
            }
            // The pointer wanders.
            const int px = Wave(n, 90, width - 10);
            const int py = height / 3 + Wave(n, 50, height / 2);
            Box(rgba, stride, width, height, px, py, 6, 10, {0, 0, 0, 255});
            Box(rgba, stride, width, height, px + 1, py + 1, 4, 7, {255, 255, 255, 255});
        };
        break;
    case SampleKind::Cartoon:
        wanted.paint = [width, height](int n, std::uint8_t* rgba, int stride) {
            Box(rgba, stride, width, height, 0, 0, width, height, {110, 190, 250, 255});
            Disc(rgba, stride, width, height, width / 8 + n / 2, height / 5, height / 8, {255, 220, 40, 255});
            for (int x = 0; x < width; ++x) {
                const int top = height * 2 / 3 + Wave(x + n, 80, height / 10);
                Box(rgba, stride, width, height, x, top, 1, height - top, {60, 170, 60, 255});
            }
            // Half the period equals the top, so the disc moves one pixel a unit: at width 320, n
            // = 100 gives 300 and n = 110 gives 310 on the way back.
            const int bx = Wave(3 * n, 2 * width, width);
            const int by = height / 3 + Wave(4 * n, 60, height / 3);
            Disc(rgba, stride, width, height, bx, by, height / 10, {220, 40, 40, 255});
            Box(rgba, stride, width, height, width - bx / 2, height / 2, width / 10, height / 6,
                {250, 140, 20, 255});
        };
        break;
    case SampleKind::Sticker:
        wanted.format = "apng";
        wanted.codec = "apng";
        wanted.alpha = true;
        wanted.paint = [width, height](int n, std::uint8_t* rgba, int stride) {
            Box(rgba, stride, width, height, 0, 0, width, height, {0, 0, 0, 0});
            const int side = std::min(width, height);
            const int radius = side / 4 + Wave(n, 20, side / 6);
            // Changes once in five pictures and wraps before the cast: n = 35 gives 280 % 256 =
            // 24.
            const auto hue = static_cast<std::uint8_t>(40 * (n / 5) % 256);
            Disc(rgba, stride, width, height, width / 2, height / 2, radius, {250, hue, 60, 255});
            Disc(rgba, stride, width, height, width / 2 - radius / 3, height / 2 - radius / 4, radius / 6,
                 {255, 255, 255, 255});
            Disc(rgba, stride, width, height, width / 2 + radius / 3, height / 2 - radius / 4, radius / 6,
                 {255, 255, 255, 255});
            const double angle = n * 0.3;
            // With a shorter side of 120 the radius peaks at 50, which puts this disc 65 from the
            // middle, past the half side of 60, so it relies on the clipping in Disc.
            Disc(rgba, stride, width, height, width / 2 + static_cast<int>(std::cos(angle) * radius * 1.3),
                 height / 2 + static_cast<int>(std::sin(angle) * radius * 1.3), side / 14,
                 {80, 40, 220, 255});
        };
        break;
    case SampleKind::SlideShow:
        wanted.paint = [width, height, rate](int n, std::uint8_t* rgba, int stride) {
            // At rate 10, pictures 0 to 19 show slide 0 and picture 20 starts slide 1. The rate
            // must not be 0, as it divides here.
            Slide(rgba, stride, width, height, n / (2 * rate));
        };
        break;
    }
    return wanted;
}

std::string SampleClips::Write(const std::filesystem::path& path, SampleKind kind, int width, int height,
                               double seconds, int rate) {
    return ClipWriter::Write(path, ClipOf(kind, width, height, seconds, rate));
}

} // namespace korvel::test
