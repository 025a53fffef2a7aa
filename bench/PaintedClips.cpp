/*
 * Paints test clips picture by picture, keeps those pictures as the reference, encodes the same
 * painting to a video file, and scores GIFs against the reference by PSNR. A clip returned by Make
 * is the input of the other steps: Ffmpeg converts its file with a shell command and hands the
 * GIF's bytes to Measure, which compares them with the kept pictures. Failures come back as an
 * empty optional or as a GifQuality whose ok is still false.
 */
#include "PaintedClips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "BenchFiles.h"
#include "ClipWriter.h"
#include "GifPlayback.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace korvel::bench {

namespace {

namespace fs = std::filesystem;
using media::RgbaImage;
using test::SampleKind;

// The picture a screen recording shows at @p n: it moves for a second, then holds still for one.
int StillAt(int n, int rate) {
    // At rate 20 the period is 40: n = 10 gives 10, n = 20 to 39 all give 20, and n = 45 gives 25,
    // so motion resumes where it stopped.
    const int period = 2 * rate;
    return (n / period) * rate + std::min(n % period, rate);
}

// @p picture with its transparent pixels black and every pixel opaque, as the measure sees it.
RgbaImage Flattened(const RgbaImage& picture) {
    RgbaImage flat = picture;
    // Only alpha 0 turns black; a partly transparent pixel keeps its colour and just becomes
    // opaque.
    for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
        if (flat.pixels[i + 3] == 0) {
            flat.pixels[i] = flat.pixels[i + 1] = flat.pixels[i + 2] = 0;
        }
        flat.pixels[i + 3] = 255;
    }
    return flat;
}

struct SwsFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Scales flattened pictures of one size up to another, bicubic.
class Upscaler {
public:
    Upscaler(int fromWidth, int fromHeight, int toWidth, int toHeight)
        : m_context(sws_getContext(fromWidth, fromHeight, AV_PIX_FMT_RGBA, toWidth, toHeight, AV_PIX_FMT_RGBA,
                                   SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr)),
          m_width(toWidth), m_height(toHeight) {}

    bool ok() const { return m_context != nullptr; }

    // The picture must have the size given to the constructor, and ok() must be true; it goes
    // through as one slice covering its full height.
    RgbaImage Scale(const RgbaImage& picture) const {
        RgbaImage out(m_width, m_height);
        const std::uint8_t* const source[] = {picture.pixels.data()};
        const int sourceStride[] = {static_cast<int>(picture.stride())};
        std::uint8_t* const target[] = {out.pixels.data()};
        const int targetStride[] = {static_cast<int>(out.stride())};
        sws_scale(m_context.get(), source, sourceStride, 0, picture.height, target, targetStride);
        return out;
    }

private:
    std::unique_ptr<SwsContext, SwsFree> m_context;
    int m_width;
    int m_height;
};

} // namespace

const std::array<PaintedKind, 5> PaintedClips::kKinds{{
    {"camera", SampleKind::Camera, 20, false},
    {"screen", SampleKind::Screen, 20, true},
    {"cartoon", SampleKind::Cartoon, 20, false},
    {"sticker", SampleKind::Sticker, 15, false},
    {"slideshow", SampleKind::SlideShow, 15, false},
}};

std::optional<PaintedClip> PaintedClips::Make(const PaintedKind& kind, int width, int height, double seconds,
                                              const fs::path& dir) {
    test::ClipSpec wanted = test::SampleClips::ClipOf(kind.sample, width, height, seconds, kind.rate);
    if (kind.stills) {
        // The original painter is copied before wanted.paint is replaced, so the wrapper calls it
        // and not itself. The writer below gets the wrapper too, which keeps the file's pauses in
        // step with the kept pictures.
        const auto paint = wanted.paint;
        const int rate = kind.rate;
        wanted.paint = [paint, rate](int n, std::uint8_t* rgba, int stride) {
            paint(StillAt(n, rate), rgba, stride);
        };
    }
    PaintedClip clip;
    clip.rate = kind.rate;
    clip.width = width;
    clip.height = height;
    clip.path = dir / (std::string(kind.name) + test::SampleClips::Extension(kind.sample));
    for (int n = 0; n < wanted.pictures; ++n) {
        RgbaImage picture(width, height);
        wanted.paint(n, picture.pixels.data(), static_cast<int>(picture.stride()));
        // GIF pixels are either opaque or transparent, so alpha 128 becomes 255 and 127 becomes 0.
        // Only the kept copy is cut; the writer paints from the uncut source.
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
            picture.pixels[i + 3] = picture.pixels[i + 3] >= 128 ? 255 : 0;
        }
        clip.pictures.push_back(std::move(picture));
    }
    if (const std::string error = test::ClipWriter::Write(clip.path, wanted); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", kind.name, error.c_str());
        return std::nullopt;
    }
    return clip;
}

GifQuality PaintedClips::Measure(std::span<const std::uint8_t> gif, const PaintedClip& clip) {
    GifQuality result;
    const test::GifPlayback played = test::GifPlayback::Play(gif);
    if (!played.ok || played.frames.empty() || played.width > clip.width || played.height > clip.height) {
        return result;
    }
    const bool scaled = played.width != clip.width || played.height != clip.height;
    const Upscaler upscaler(played.width, played.height, clip.width, clip.height);
    if (scaled && !upscaler.ok()) {
        return result;
    }
    // Adds the squared differences of R, G and B over a whole picture. Flattening comes before
    // scaling so that colours hidden under transparent pixels don't bleed into their neighbours.
    const auto add = [&](const RgbaImage& screen, const RgbaImage& want, double& sum, std::size_t& count) {
        const RgbaImage shown = scaled ? upscaler.Scale(Flattened(screen)) : Flattened(screen);
        for (std::size_t i = 0; i < want.pixels.size(); i += 4) {
            for (std::size_t c = 0; c < 3; ++c) {
                const double a = shown.pixels[i + c];
                const double b = want.pixels[i + 3] ? want.pixels[i + c] : 0;
                sum += (a - b) * (a - b);
                ++count;
            }
        }
    };
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t n = 0; n < clip.pictures.size(); ++n) {
        // Samples the middle of each picture's time, in hundredths of a second: at rate 20,
        // picture 3 is looked up at 17.5, away from the frame boundaries at 15 and 20.
        add(played.At((double(n) + 0.5) * 100.0 / clip.rate).screen, clip.pictures[n], sum, count);
    }
    double frameSum = 0;
    std::size_t frameCount = 0;
    int start = 0;
    for (const test::GifPlayback::Shown& frame : played.frames) {
        // A frame starting at 35 hundredths at rate 20 maps to picture 7; the small addend keeps
        // rounding error from flooring that to 6. Frames starting past the clip's end are held to
        // its last picture.
        const auto n = std::min(clip.pictures.size() - 1,
                                static_cast<std::size_t>(std::floor(start * clip.rate / 100.0 + 1e-6)));
        add(frame.screen, clip.pictures[n], frameSum, frameCount);
        start += frame.delay;
    }
    // Identical pictures would divide by zero, so they score a fixed 99. A mean squared error of
    // 65.025 gives 30 dB.
    const auto psnr = [](double total, std::size_t values) {
        return total == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (total / double(values)));
    };
    result.framePsnr = psnr(frameSum, frameCount);
    result.bytes = gif.size();
    result.frames = static_cast<int>(played.frames.size());
    result.width = played.width;
    result.height = played.height;
    result.psnr = psnr(sum, count);
    result.ok = true;
    return result;
}

GifQuality PaintedClips::Ffmpeg(const PaintedClip& clip, const fs::path& dir, int rate,
                                std::optional<int> width) {
    const fs::path out = dir / (clip.path.stem().string() + "-ffmpeg.gif");
    // The trailing comma chains the scaling to the split that follows; without a width the step
    // vanishes from the filter.
    const std::string scale =
        width ? "scale=" + std::to_string(*width) + ":-1:flags=lanczos," : std::string();
    const std::string command = "ffmpeg -v error -y -i '" + clip.path.string() +
                                "' -vf 'fps=" + std::to_string(rate) + "," + scale +
                                "split[a][b];[a]palettegen[p];[b][p]paletteuse' '" + out.string() + "'";
    if (!RunCommand(command)) {
        return {};
    }
    // The output name depends only on the clip, so another call in the same folder overwrites this
    // GIF; it is measured before returning.
    return Measure(ReadFile(out), clip);
}

std::vector<std::uint8_t> PaintedClips::ReadFile(const fs::path& path) {
    // A file that can't be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace korvel::bench
