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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "GifPlayback.h"
#include "SampleClips.h"
#include "media/AnimationImporter.h"

namespace {

namespace fs = std::filesystem;
using korvel::media::AnimationImporter;
using korvel::media::AnimationOptions;
using korvel::media::RgbaImage;
using korvel::test::ClipSpec;
using korvel::test::GifPlayback;
using korvel::test::SampleClips;
using korvel::test::SampleKind;

constexpr int kWidth = 320;
constexpr int kHeight = 180;
// The frame rate every tool is asked for: the most our GIFs keep. The clips have no more, so
// that every picture becomes a frame and the figures are the GIFs' own error.
constexpr int kGifRate = 20;

struct Kind {
    const char* name;
    SampleKind sample;
    int rate;
    bool stills; // the pictures hold still for stretches (a screen recording's pauses)
};

const Kind kKinds[] = {
    {"camera", SampleKind::Camera, 20, false},       {"screen", SampleKind::Screen, 20, true},
    {"cartoon", SampleKind::Cartoon, 20, false},     {"sticker", SampleKind::Sticker, 15, false},
    {"slideshow", SampleKind::SlideShow, 15, false},
};

// The picture a screen recording shows at @p n: it moves for a second, then holds still for one.
int StillAt(int n, int rate) {
    const int period = 2 * rate;
    return (n / period) * rate + std::min(n % period, rate);
}

struct Clip {
    fs::path path;
    std::vector<RgbaImage> pictures;
    int rate = 0;
};

std::optional<Clip> MakeClip(const Kind& kind, double seconds, const fs::path& dir) {
    ClipSpec wanted = SampleClips::ClipOf(kind.sample, kWidth, kHeight, seconds, kind.rate);
    if (kind.stills) {
        const auto paint = wanted.paint;
        const int rate = kind.rate;
        wanted.paint = [paint, rate](int n, std::uint8_t* rgba, int stride) {
            paint(StillAt(n, rate), rgba, stride);
        };
    }
    Clip clip;
    clip.rate = kind.rate;
    clip.path = dir / (std::string(kind.name) + SampleClips::Extension(kind.sample));
    for (int n = 0; n < wanted.pictures; ++n) {
        RgbaImage picture(kWidth, kHeight);
        wanted.paint(n, picture.pixels.data(), static_cast<int>(picture.stride()));
        // What a GIF can show: alpha cut at half.
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
            picture.pixels[i + 3] = picture.pixels[i + 3] >= 128 ? 255 : 0;
        }
        clip.pictures.push_back(std::move(picture));
    }
    if (const std::string error = korvel::test::ClipWriter::Write(clip.path, wanted); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", kind.name, error.c_str());
        return std::nullopt;
    }
    return clip;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Result {
    std::size_t bytes = 0;
    double psnr = 0;
    int frames = 0;
    bool ok = false;
};

// The GIF's picture at each original picture's time against that picture: the PSNR of all of
// them together.
Result Measure(const std::vector<std::uint8_t>& gif, const Clip& clip) {
    Result result;
    const GifPlayback played = GifPlayback::Play(gif);
    if (!played.ok || played.frames.empty() || played.width != kWidth || played.height != kHeight) {
        return result;
    }
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t n = 0; n < clip.pictures.size(); ++n) {
        const RgbaImage& shown = played.At((double(n) + 0.5) * 100.0 / clip.rate).screen;
        const RgbaImage& want = clip.pictures[n];
        for (std::size_t i = 0; i < want.pixels.size(); i += 4) {
            for (std::size_t c = 0; c < 3; ++c) {
                const double a = shown.pixels[i + 3] ? shown.pixels[i + c] : 0;
                const double b = want.pixels[i + 3] ? want.pixels[i + c] : 0;
                sum += (a - b) * (a - b);
                ++count;
            }
        }
    }
    result.bytes = gif.size();
    result.frames = static_cast<int>(played.frames.size());
    result.psnr = sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(count)));
    result.ok = true;
    return result;
}

Result Ours(const Clip& clip, int speed, float dither) {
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
    return Measure(imported->gif, clip);
}

Result Ffmpeg(const Clip& clip, const fs::path& dir) {
    const fs::path out = dir / (clip.path.stem().string() + "-ffmpeg.gif");
    const std::string command = "ffmpeg -v error -y -i '" + clip.path.string() +
                                "' -vf 'fps=" + std::to_string(std::min(clip.rate, kGifRate)) +
                                ",split[a][b];[a]palettegen[p];[b][p]paletteuse' '" + out.string() + "'";
    if (!korvel::bench::RunCommand(command)) {
        return {};
    }
    return Measure(ReadFile(out), clip);
}

// gifski reads PNG files only: the clip's pictures, decoded by FFmpeg at the GIF's rate.
Result Gifski(const Clip& clip, const fs::path& dir, const fs::path& gifski) {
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
    return Measure(ReadFile(out), clip);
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
    for (const Kind& kind : kKinds) {
        const std::optional<Clip> clip = MakeClip(kind, seconds, dir);
        if (!clip) {
            continue;
        }
        const Result ours = Ours(*clip, speed, dither);
        const Result ffmpeg = Ffmpeg(*clip, dir);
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
