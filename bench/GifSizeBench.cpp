// A GIF's bytes and quality against the tools a user would pick instead: FFmpeg's
// palettegen/paletteuse command and gifski (from the npm package `gifski`, which ships a Linux
// binary; the peer is skipped when it is not installed). Five kinds of clip are painted by the
// benchmark, encoded with FFmpeg's libraries and converted by each tool; each GIF is played as a
// viewer plays it and its picture at each original picture's time compared with that picture.
//
//   korvel_gif_size_bench [--gifski PATH] [--seconds S] [--speed N] [--dither D]
//
// --speed and --dither set our quantiser's speed (1 to 10) and dithering (0 to 1) instead of the
// import's defaults, to weigh them.
//
// The pictures are painted at the GIF's size, so no tool scales them and the comparison is the
// GIF's own error (quantising, dithering, kept pixels, merged frames, the frame rate).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "PaintedClips.h"
#include "media/AnimationImporter.h"

namespace {

namespace fs = std::filesystem;
using korvel::bench::GifQuality;
using korvel::bench::PaintedClip;
using korvel::bench::PaintedClips;
using korvel::bench::PaintedKind;
using korvel::media::AnimationImporter;
using korvel::media::AnimationOptions;

constexpr int kWidth = 320;
constexpr int kHeight = 180;
// The frame rate every tool is asked for: the most our GIFs keep. The clips have no more, so
// that every picture becomes a frame and the figures are the GIFs' own error.
constexpr int kGifRate = 20;

using Result = GifQuality;

Result Ours(const PaintedClip& clip, int speed, float dither) {
    AnimationOptions options;
    options.maxSide = std::max(kWidth, kHeight);
    if (speed > 0) {
        options.quantiser.speed = speed;
    }
    if (dither >= 0) {
        options.quantiser.dither = dither;
    }
    auto imported = AnimationImporter::Import(clip.path, options);
    if (!imported) {
        std::fprintf(stderr, "ours: %s\n", imported.failure().Text().c_str());
        return {};
    }
    return PaintedClips::Measure(imported->gif, clip);
}

// gifski reads PNG files only: the clip's pictures, decoded by FFmpeg at the GIF's rate.
Result Gifski(const PaintedClip& clip, const fs::path& dir, const fs::path& gifski) {
    const fs::path pictures = dir / (clip.path.stem().string() + "-png");
    fs::create_directories(pictures);
    const int rate = std::min(clip.rate, kGifRate);
    const fs::path out = dir / (clip.path.stem().string() + "-gifski.gif");
    if (!korvel::bench::RunCommand("ffmpeg -v error -y -i '" + clip.path.string() + "' -vf fps=" +
                                   std::to_string(rate) + " '" + (pictures / "%05d.png").string() + "'") ||
        !korvel::bench::RunCommand("'" + gifski.string() + "' -q --fps " + std::to_string(rate) + " -o '" +
                                   out.string() + "' '" + pictures.string() + "'/*.png")) {
        return {};
    }
    return PaintedClips::Measure(PaintedClips::ReadFile(out), clip);
}

fs::path DefaultGifski() {
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    return here.parent_path() / "gifski" / "node_modules" / "gifski" / "bin" / "debian" / "gifski";
}

} // namespace

int main(int argc, char** argv) {
    fs::path gifski = DefaultGifski();
    double seconds = 5;
    int speed = 0;
    float dither = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--gifski") {
            gifski = argv[i + 1];
        } else if (option == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else if (option == "--speed") {
            speed = std::atoi(argv[i + 1]);
        } else if (option == "--dither") {
            dither = static_cast<float>(std::atof(argv[i + 1]));
        }
    }
    const bool haveGifski = fs::exists(gifski);
    if (!haveGifski) {
        std::printf("gifski not found at %s: install it with `npm install gifski` in build/gifski "
                    "(it ships a Linux binary); its column is left out\n",
                    gifski.string().c_str());
    }
    const fs::path dir = korvel::bench::RunFolder("gif-size-bench");
    std::printf("%d x %d, %.0f s, each GIF's pictures at the originals' times against them\n\n", kWidth,
                kHeight, seconds);
    std::printf("%-10s | %22s | %22s | %22s | %s\n", "clip", "ours: bytes dB frames",
                "ffmpeg: bytes dB frames", "gifski: bytes dB frames", "ours/gifski bytes, dB");
    for (const PaintedKind& kind : PaintedClips::kKinds) {
        const std::optional<PaintedClip> clip = PaintedClips::Make(kind, kWidth, kHeight, seconds, dir);
        if (!clip) {
            continue;
        }
        const Result ours = Ours(*clip, speed, dither);
        const Result ffmpeg = PaintedClips::Ffmpeg(*clip, dir, std::min(clip->rate, kGifRate));
        const Result peer = haveGifski ? Gifski(*clip, dir, gifski) : Result{};
        auto cell = [](const Result& r) {
            char text[64];
            if (!r.ok) {
                std::snprintf(text, sizeof text, "%22s", "-");
            } else {
                std::snprintf(text, sizeof text, "%9zu %5.1f %6d", r.bytes, r.psnr, r.frames);
            }
            return std::string(text);
        };
        char ratio[64] = "-";
        if (ours.ok && peer.ok) {
            std::snprintf(ratio, sizeof ratio, "%.2fx, %+.1f", double(ours.bytes) / double(peer.bytes),
                          ours.psnr - peer.psnr);
        }
        std::printf("%-10s | %s | %s | %s | %s\n", kind.name, cell(ours).c_str(), cell(ffmpeg).c_str(),
                    cell(peer).c_str(), ratio);
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
