#include "media/FrameQuantiser.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <limits>
#include <memory>

#include <libimagequant.h>

namespace korvel::media {

namespace {

struct AttrDeleter {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageDeleter {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultDeleter {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

constexpr std::uint8_t kHalfOpaque = 128;

// Pictures look the same when no channel differs by more than this (a clip's coding noise on a
// still picture; a picture that moves, or fades by a step of its own, differs by more) ...
constexpr int kSameChannel = 6;
// ... and the channels differ by a level at most on average, in 256ths of a level.
constexpr std::uint64_t kSameMean = 256;

// libimagequant runs parallel loops with OpenMP when it is built so (Debian's is). Frames are
// already quantised one to a thread, and its own threads on top of ours only fight over the
// cores: each thread that quantises asks for one OpenMP thread for itself. The runtime is looked
// up where it is loaded rather than linked, so a build without it loses nothing.
// Even with one thread, each of its parallel regions ends in the runtime's barrier, a futex wake
// of its own; the median cut enters one for every box it splits, some 3,500 a frame at speed 5
// (4,600 at speed 4), a quarter of a cartoon's quantising time. No runtime setting (wait policy,
// spin count, dynamic threads) avoids the wake and the library has no switch for its regions;
// only a faster speed, with fewer palette trials, enters fewer of them.
void OneOpenMpThreadHere() {
    thread_local bool done = false;
    if (done) {
        return;
    }
    done = true;
    using SetThreads = void (*)(int);
    if (auto* set = reinterpret_cast<SetThreads>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) {
        set(1);
    }
}

} // namespace

void FrameQuantiser::CutAlpha(RgbaImage& image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        if (image.pixels[i + 3] < kHalfOpaque) {
            // One colour for every transparent pixel, so they share one palette entry.
            image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = image.pixels[i + 3] = 0;
        } else {
            image.pixels[i + 3] = 255;
        }
    }
}

bool FrameQuantiser::LooksTheSame(const RgbaImage& a, const RgbaImage& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        return false;
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        const bool opaque = a.pixels[i + 3] >= kHalfOpaque;
        if (opaque != (b.pixels[i + 3] >= kHalfOpaque)) {
            return false;
        }
        if (!opaque) {
            continue;
        }
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
            total += static_cast<std::uint64_t>(d);
            most = std::max(most, d);
        }
        if (most > kSameChannel) {
            return false;
        }
    }
    const std::uint64_t channels = a.pixels.size() / 4 * 3;
    return total * 256 <= kSameMean * channels;
}

MediaStatus FrameQuantiser::Quantise(RgbaImage image, const Settings& settings, IndexedFrame& out) {
    OneOpenMpThreadHere();
    const std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
    if (!attr) {
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    liq_set_max_colors(attr.get(), std::clamp(settings.colours, 2, 255));
    liq_set_speed(attr.get(), std::clamp(settings.speed, 1, 10));
    const std::unique_ptr<liq_image, ImageDeleter> liqImage(
        liq_image_create_rgba(attr.get(), image.pixels.data(), image.width, image.height, 0));
    if (!liqImage) {
        return MediaFailure(MediaError::Internal, "the frame could not be quantised");
    }
    liq_result* raw = nullptr;
    if (liq_image_quantize(liqImage.get(), attr.get(), &raw) != LIQ_OK || !raw) {
        return MediaFailure(MediaError::Internal, "the frame could not be quantised");
    }
    const std::unique_ptr<liq_result, ResultDeleter> result(raw);
    liq_set_dithering_level(result.get(), std::clamp(settings.dither, 0.0f, 1.0f));
    out.indices.resize(image.pixels.size() / 4);
    if (liq_write_remapped_image(result.get(), liqImage.get(), out.indices.data(), out.indices.size()) !=
        LIQ_OK) {
        return MediaFailure(MediaError::Internal, "the frame could not be quantised");
    }
    const liq_palette* palette = liq_get_palette(result.get());
    out.palette.clear();
    for (unsigned i = 0; i < palette->count; ++i) {
        out.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    }
    // Transparency is the source's cut alpha, whatever entry the quantiser gave those pixels; an
    // opaque pixel mapped to a see-through entry (a rare blend) takes the nearest opaque one.
    for (std::size_t p = 0; p < out.indices.size(); ++p) {
        const std::uint8_t* px = image.pixels.data() + p * 4;
        if (px[3] == 0) {
            out.indices[p] = IndexedFrame::kTransparent;
            continue;
        }
        if (palette->entries[out.indices[p]].a >= kHalfOpaque) {
            continue;
        }
        int best = -1;
        int bestDistance = std::numeric_limits<int>::max();
        for (unsigned i = 0; i < palette->count; ++i) {
            const liq_color& c = palette->entries[i];
            if (c.a < kHalfOpaque) {
                continue;
            }
            const int dr = c.r - px[0], dg = c.g - px[1], db = c.b - px[2];
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                best = static_cast<int>(i);
                bestDistance = distance;
            }
        }
        if (best < 0) {
            // No opaque entry at all: one is made of this pixel's colour (entry 0 when full).
            if (out.palette.size() < IndexedFrame::kTransparent) {
                out.palette.push_back({px[0], px[1], px[2]});
            } else {
                out.palette[0] = {px[0], px[1], px[2]};
            }
            best = out.palette.size() < IndexedFrame::kTransparent ? static_cast<int>(out.palette.size() - 1)
                                                                   : 0;
        }
        out.indices[p] = static_cast<std::uint8_t>(best);
    }
    out.source = std::move(image);
    return {};
}

} // namespace korvel::media
