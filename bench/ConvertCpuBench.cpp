// The CPU time and the wall time of one `korvel convert` against FFmpeg's palette command
// (palettegen + paletteuse at the same rate and width), both as whole processes, on clips made
// here: a camera clip and a screen recording at 1920 x 1080 and 30 fps, a cartoon at 1280 x 720
// and 24 fps, x264 where the FFmpeg build has it. Each runs on all the cores, under
// `taskset -c 0,1` and under `taskset -c 0`; the CPU time is the child's user + system time
// (wait4), the figures the best of a few runs, so that other load on the machine counts least.
// Prints each figure and the ratios (ours / FFmpeg's), against the targets: CPU at most 2.0x,
// wall at 2 cores at most 1.0x, wall on all cores at most 0.6x.
//
//   korvel_convert_cpu_bench [--runs N] [--tool PATH] [--keep DIR]
//
// --keep writes the clips to DIR and leaves them there (to profile a conversion of one).
// Then, since quantising is most of a conversion's CPU time, the quantiser's speed setting on the
// same clips, in this process: the CPU time of an import at each speed from 4 to 8 and the PSNR
// of its GIF as played (each source picture against the frame showing at its time), the CPU
// time against speed 4's.
//
// Exits 1 when a command fails; the ratios only report.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "BenchFiles.h"
#include "GifPlayback.h"
#include "SampleClips.h"
#include "media/AnimationImporter.h"
#include "media/ClipFrameSource.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using korvel::test::SampleClips;
using korvel::test::SampleKind;
using Clock = std::chrono::steady_clock;

constexpr double kSeconds = 5;
constexpr int kSide = 320;

struct Timing {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds of the child
    bool ok = false;
};

// Runs @p args as a child, its output thrown away, and times it.
Timing RunOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Timing timing;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return timing;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return timing;
        }
    }
    timing.wall = std::chrono::duration<double>(Clock::now() - start).count();
    timing.cpu = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
                 double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    timing.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return timing;
}

// The best wall time of @p runs runs and the least CPU time, each over the runs.
Timing Best(const std::vector<std::string>& args, int runs) {
    Timing best;
    for (int i = 0; i < runs; ++i) {
        const Timing t = RunOnce(args);
        if (!t.ok) {
            return t;
        }
        best.wall = best.ok ? std::min(best.wall, t.wall) : t.wall;
        best.cpu = best.ok ? std::min(best.cpu, t.cpu) : t.cpu;
        best.ok = true;
    }
    return best;
}

struct Kind {
    SampleKind kind;
    int width, height, rate;
};

// The rate the GIF keeps: every picture up to 20 a second (a frame shows for 5 hundredths at least).
int KeptRate(int rate) {
    return std::min(rate, 20);
}

std::vector<std::string> Limited(const std::string& cores, std::vector<std::string> args) {
    if (!cores.empty()) {
        args.insert(args.begin(), {"taskset", "-c", cores});
    }
    return args;
}

double SelfCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
           double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

// The clip's pictures in its first kSeconds at @p width x @p height and when each starts, in
// hundredths from the first.
struct Pictures {
    std::vector<korvel::media::RgbaImage> images;
    std::vector<double> times;
};

Pictures Decode(const fs::path& clip, int width, int height) {
    Pictures pictures;
    auto media = korvel::media::MediaSource::OpenFile(clip);
    if (!media) {
        return pictures;
    }
    auto source = korvel::media::ClipFrameSource::Open(*media, {}, nullptr);
    double start = 0, first = -1;
    while (source) {
        auto more = (*source)->Decode(0, start);
        if (!more || !*more) {
            break;
        }
        first = first < 0 ? start : first;
        if (start - first >= kSeconds) {
            break;
        }
        korvel::media::RgbaImage image;
        if (!(*source)->Render(0, width, height, image)) {
            break;
        }
        pictures.images.push_back(std::move(image));
        pictures.times.push_back((start - first) * 100);
    }
    return pictures;
}

// PSNR as played: every picture against the GIF frame showing at its time.
double PlayedPsnr(const korvel::test::GifPlayback& playback, const Pictures& pictures) {
    double mse = 0;
    for (std::size_t i = 0; i < pictures.images.size(); ++i) {
        const double psnr =
            korvel::test::Psnr(playback.At(pictures.times[i] + 0.5).screen, pictures.images[i]);
        mse += 255.0 * 255.0 / std::pow(10.0, psnr / 10);
    }
    mse /= double(std::max<std::size_t>(1, pictures.images.size()));
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// Imports @p clip at each quantiser speed and prints the CPU time and the PSNR of each.
void SweepSpeeds(const fs::path& clip, const char* name) {
    Pictures pictures;
    const int defaultSpeed = korvel::media::FrameQuantiser::Settings{}.speed;
    double baseCpu = 0;
    for (const int speed : {4, 5, 6, 7, 8}) {
        korvel::media::AnimationOptions options;
        options.maxSide = kSide;
        options.maxSeconds = kSeconds;
        options.quantiser.speed = speed;
        double best = 0;
        std::vector<std::uint8_t> gif;
        for (int run = 0; run < 2; ++run) {
            const double before = SelfCpu();
            auto import = korvel::media::AnimationImporter::Import(clip, options);
            const double cpu = SelfCpu() - before;
            if (!import) {
                std::printf("%-8s speed %d: %s\n", name, speed, import.failure().Text().c_str());
                return;
            }
            best = run == 0 ? cpu : std::min(best, cpu);
            gif = std::move(import->gif);
        }
        const auto playback = korvel::test::GifPlayback::Play(gif);
        if (pictures.images.empty()) {
            pictures = Decode(clip, playback.width, playback.height);
        }
        baseCpu = baseCpu > 0 ? baseCpu : best;
        std::printf("%-8s speed %2d%s cpu %6.2f s (%4.2fx)  %8zu bytes  %6.2f dB\n", name, speed,
                    speed == defaultSpeed ? "*" : " ", best, best / baseCpu, gif.size(),
                    PlayedPsnr(playback, pictures));
    }
}

} // namespace

int main(int argc, char** argv) {
    int runs = 3;
    std::string tool = KORVEL_TOOL_PATH;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--tool") == 0) {
            tool = argv[i + 1];
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = argv[i + 1];
        }
    }
    const fs::path dir = keep.empty() ? korvel::bench::RunFolder("convert-cpu-bench") : fs::path(keep);
    fs::create_directories(dir);
    // The encoder's statistics say nothing here.
    av_log_set_level(AV_LOG_ERROR);
    const bool x264 = avcodec_find_encoder_by_name("libx264") != nullptr;
    const Kind kinds[] = {{SampleKind::Camera, 1920, 1080, 30},
                          {SampleKind::Screen, 1920, 1080, 30},
                          {SampleKind::Cartoon, 1280, 720, 24}};
    const struct {
        const char* name;
        const char* cores;
    } limits[] = {{"all cores", ""}, {"2 cores", "0,1"}, {"1 core", "0"}};
    std::printf("korvel convert --max-side %d --max-seconds %g against ffmpeg palettegen/paletteuse; "
                "best of %d runs; %s\n",
                kSide, kSeconds, runs, x264 ? "clips in x264" : "clips in MPEG-4 (no libx264)");
    std::printf("%-8s %-10s %8s %8s %8s %8s %9s %9s\n", "clip", "cores", "our cpu", "ff cpu", "our wall",
                "ff wall", "cpu x", "wall x");
    bool failed = false;
    std::vector<std::pair<fs::path, const char*>> clips;
    double worstCpu = 0, worstWall2 = 0, worstWallAll = 0;
    for (const Kind& kind : kinds) {
        const fs::path clip = dir / (std::string(SampleClips::Name(kind.kind)) + ".mp4");
        korvel::test::ClipSpec wanted =
            SampleClips::ClipOf(kind.kind, kind.width, kind.height, kSeconds + 1, kind.rate);
        if (x264) {
            wanted.codec = "libx264";
        }
        // At most what a phone spends on 1080p: more makes the decoding all the work there is.
        wanted.bitRate = std::min(wanted.bitRate, 16'000'000);
        if (const std::string error = korvel::test::ClipWriter::Write(clip, wanted); !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", clip.c_str(), error.c_str());
            return 1;
        }
        clips.emplace_back(clip, SampleClips::Name(kind.kind));
        const std::vector<std::string> ours = {tool,
                                               "convert",
                                               clip.string(),
                                               (dir / "ours.gif").string(),
                                               "--max-side",
                                               std::to_string(kSide),
                                               "--max-seconds",
                                               std::to_string(kSeconds)};
        const std::string filter = "fps=" + std::to_string(KeptRate(kind.rate)) +
                                   ",scale=" + std::to_string(kSide) +
                                   ":-1:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse";
        const std::vector<std::string> peer = {"ffmpeg",
                                               "-v",
                                               "error",
                                               "-y",
                                               "-i",
                                               clip.string(),
                                               "-t",
                                               std::to_string(kSeconds),
                                               "-vf",
                                               filter,
                                               (dir / "ffmpeg.gif").string()};
        for (const auto& limit : limits) {
            const Timing a = Best(Limited(limit.cores, ours), runs);
            const Timing b = Best(Limited(limit.cores, peer), runs);
            if (!a.ok || !b.ok) {
                std::fprintf(stderr, "%s on %s: %s failed\n", SampleClips::Name(kind.kind), limit.name,
                             a.ok ? "ffmpeg" : "korvel convert");
                failed = true;
                continue;
            }
            const double cpu = a.cpu / b.cpu;
            const double wall = a.wall / b.wall;
            worstCpu = std::max(worstCpu, cpu);
            if (std::strcmp(limit.cores, "0,1") == 0) {
                worstWall2 = std::max(worstWall2, wall);
            } else if (limit.cores[0] == '\0') {
                worstWallAll = std::max(worstWallAll, wall);
            }
            std::printf("%-8s %-10s %8.2f %8.2f %8.2f %8.2f %8.2fx %8.2fx\n", SampleClips::Name(kind.kind),
                        limit.name, a.cpu, b.cpu, a.wall, b.wall, cpu, wall);
        }
    }
    std::printf("worst: cpu %.2fx (target 2.0x), wall on 2 cores %.2fx (1.0x), wall on all cores %.2fx "
                "(0.6x)\n",
                worstCpu, worstWall2, worstWallAll);
    std::printf("\nthe quantiser's speed (* the default): an import's CPU time in this process, its GIF's "
                "PSNR as played\n");
    for (const auto& [clip, name] : clips) {
        SweepSpeeds(clip, name);
    }
    if (keep.empty()) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    return failed ? 1 : 0;
}
