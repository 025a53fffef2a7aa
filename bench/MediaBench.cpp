// Clip import against FFmpeg's two-pass palettegen + paletteuse GIF, run as the ffmpeg command
// line, on a 3 s 480 x 360 25 fps clip made here with ffmpeg: the time of each, the GIF's bytes
// and its PSNR against the clip's own pictures (each picture against the GIF frame showing at
// its time). Then the peak memory of importing a 10 s 1080 x 1920 phone clip, in a child process.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "GifPlayback.h"
#include "media/AnimationImporter.h"
#include "media/ClipFrameSource.h"
#include "platform/UsableCores.h"

namespace {

namespace fs = std::filesystem;
using korvel::bench::RunCommand;
using korvel::media::AnimationImporter;
using korvel::media::AnimationOptions;
using korvel::media::RgbaImage;
using Clock = std::chrono::steady_clock;

const fs::path& WorkDir() {
    static const fs::path dir = korvel::bench::RunFolder("media-bench");
    return dir;
}

// The test clip: a slow zoom into the Mandelbrot set (smooth gradients, the hard case for a GIF)
// with a moving test pattern over a third of it, as x264 at a good quality.
const fs::path& Clip() {
    static const fs::path clip = [] {
        const fs::path out = WorkDir() / "clip.mp4";
        RunCommand(
            "ffmpeg -v error -y -f lavfi -i mandelbrot=s=480x360:r=25 -f lavfi -i testsrc2=s=160x120:r=25 "
            "-filter_complex \"[0][1]overlay=x='mod(t*80,320)':y=200\" -t 3 -c:v libx264 -crf 18 -pix_fmt "
            "yuv420p "
            "'" +
            out.string() + "'");
        return out;
    }();
    return clip;
}

struct SourceFrames {
    std::vector<RgbaImage> pictures;
    std::vector<double> times; // hundredths from the first picture
};

const SourceFrames& Source() {
    static const SourceFrames frames = [] {
        SourceFrames f;
        auto media = korvel::media::MediaSource::OpenFile(Clip());
        auto source = korvel::media::ClipFrameSource::Open(*media, {}, nullptr);
        double start = 0, first = -1;
        while (source.ok()) {
            auto more = (*source)->Decode(0, start);
            if (!more || !*more) {
                break;
            }
            first = first < 0 ? start : first;
            RgbaImage picture;
            (*source)->Render(0, 480, 360, picture);
            f.pictures.push_back(std::move(picture));
            f.times.push_back((start - first) * 100);
        }
        return f;
    }();
    return frames;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PSNR of the GIF's frames, each against the source picture it shows (the latest one started by
// the frame's start): the quality of what is stored, whatever the frame rate.
double FramePsnr(const korvel::test::GifPlayback& playback) {
    const SourceFrames& source = Source();
    double mse = 0;
    double start = 0;
    std::size_t picture = 0;
    for (const auto& frame : playback.frames) {
        while (picture + 1 < source.times.size() && source.times[picture + 1] <= start + 0.5) {
            ++picture;
        }
        // Peers pick the nearest picture rather than the latest started: take the better match.
        double psnr = korvel::test::Psnr(frame.screen, source.pictures[picture]);
        if (picture + 1 < source.pictures.size()) {
            psnr = std::max(psnr, korvel::test::Psnr(frame.screen, source.pictures[picture + 1]));
        }
        mse += 255.0 * 255.0 / std::pow(10.0, psnr / 10);
        start += frame.delay;
    }
    mse /= double(playback.frames.size());
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// PSNR as played: every source picture against the GIF frame showing at its time.
double PlayedPsnr(const korvel::test::GifPlayback& playback) {
    const SourceFrames& source = Source();
    double mse = 0;
    for (std::size_t i = 0; i < source.pictures.size(); ++i) {
        const double psnr = korvel::test::Psnr(playback.At(source.times[i] + 0.5).screen, source.pictures[i]);
        mse += 255.0 * 255.0 / std::pow(10.0, psnr / 10);
    }
    mse /= double(source.pictures.size());
    return 10 * std::log10(255.0 * 255.0 / mse);
}

void Measure(benchmark::State& state, const std::vector<std::uint8_t>& gif) {
    const auto playback = korvel::test::GifPlayback::Play(gif);
    if (!playback.ok || playback.frames.empty() || Source().pictures.empty()) {
        state.SkipWithError("the GIF does not play");
        return;
    }
    state.counters["bytes"] = double(gif.size());
    state.counters["frames"] = double(playback.frames.size());
    state.counters["psnr_dB"] = FramePsnr(playback);
    state.counters["played_psnr_dB"] = PlayedPsnr(playback);
}

// The peer at the clip's own rate (range 0) and at this program's 20 fps (range 1).
void BM_FfmpegPaletteGif(benchmark::State& state) {
    const fs::path out = WorkDir() / "peer.gif";
    const std::string rate = state.range(0) ? "fps=20," : "";
    const std::string command = "ffmpeg -v error -y -i '" + Clip().string() + "' -vf '" + rate +
                                "split[a][b];[a]palettegen[p];[b][p]paletteuse' '" + out.string() + "'";
    for (auto _ : state) {
        if (!RunCommand(command)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    Measure(state, ReadFile(out));
}
BENCHMARK(BM_FfmpegPaletteGif)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Import(benchmark::State& state) {
    AnimationOptions options;
    options.threads = static_cast<unsigned>(state.range(0));
    std::vector<std::uint8_t> gif;
    for (auto _ : state) {
        auto result = AnimationImporter::Import(Clip(), options);
        if (!result) {
            state.SkipWithError(result.failure().Text().c_str());
            return;
        }
        gif = std::move(result->gif);
    }
    Measure(state, gif);
}
BENCHMARK(BM_Import)
    ->Arg(1)
    ->Arg(4)
    ->Arg(static_cast<int>(korvel::UsableCores::Count()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The import as a whole process, as the peer runs: this program started again to convert the clip.
void BM_ImportProcess(benchmark::State& state) {
    const fs::path out = WorkDir() / "ours.gif";
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --import '" + Clip().string() +
                                "' '" + out.string() + "'";
    for (auto _ : state) {
        if (!RunCommand(command)) {
            state.SkipWithError("the import failed");
            return;
        }
    }
    Measure(state, ReadFile(out));
}
BENCHMARK(BM_ImportProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Peak memory of importing a 10 s 1080 x 1920 clip, in a child so that nothing else counts,
// against the GIF's frames at their stored size (RGBA) plus one decoded source picture.
void BM_PhoneClipPeakMemory(benchmark::State& state) {
    const fs::path clip = WorkDir() / "phone.mp4";
    if (!fs::exists(clip) &&
        !RunCommand(
            "ffmpeg -v error -y -f lavfi -i testsrc2=s=1080x1920:r=25 -t 10 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p '" +
            clip.string() + "'")) {
        state.SkipWithError("ffmpeg failed");
        return;
    }
    long peakKiB = 0;
    int frames = 0, width = 0, height = 0;
    for (auto _ : state) {
        // A fresh process of this program, so that nothing else it holds counts.
        const std::string command =
            "/proc/" + std::to_string(::getpid()) + "/exe --import-peak '" + clip.string() + "'";
        FILE* child = ::popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%ld %d %d %d", &peakKiB, &frames, &width, &height) != 4) {
            if (child) {
                ::pclose(child);
            }
            state.SkipWithError("the import failed");
            return;
        }
        ::pclose(child);
    }
    const double framesBytes = double(frames) * width * height * 4;
    const double sourcePicture = 1080.0 * 1920 * 1.5;
    state.counters["peak_MiB"] = double(peakKiB) / 1024;
    state.counters["bound_MiB"] = 1.5 * (framesBytes + sourcePicture) / (1 << 20);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_PhoneClipPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Imports the clip named and prints the peak resident memory (KiB), frames and size.
int ImportPeak(const char* clip) {
    auto result = AnimationImporter::Import(clip, {});
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    if (!result) {
        return 1;
    }
    std::printf("%ld %d %d %d\n", usage.ru_maxrss, result->report.frames, result->report.width,
                result->report.height);
    return 0;
}

} // namespace

// Imports the clip named into the GIF named, with the defaults.
int ImportTo(const char* clip, const char* gifPath) {
    auto result = AnimationImporter::Import(clip, {});
    if (!result) {
        std::fprintf(stderr, "%s: %s\n", clip, result.failure().Text().c_str());
        return 1;
    }
    std::ofstream out(gifPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(result->gif.data()),
              static_cast<std::streamsize>(result->gif.size()));
    return out ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--import-peak") {
        return ImportPeak(argv[2]);
    }
    if (argc == 4 && std::string(argv[1]) == "--import") {
        return ImportTo(argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(WorkDir(), ignored);
    return 0;
}
