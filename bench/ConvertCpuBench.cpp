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
// Exits 1 when a command fails; the ratios only report.
#include <algorithm>
#include <cerrno>
#include <chrono>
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
#include "SampleClips.h"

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
    double worstCpu = 0, worstWall2 = 0, worstWallAll = 0;
    for (const Kind& kind : kinds) {
        const fs::path clip = dir / (std::string(SampleClips::Name(kind.kind)) + ".mp4");
        korvel::test::ClipSpec spec =
            SampleClips::ClipOf(kind.kind, kind.width, kind.height, kSeconds + 1, kind.rate);
        if (x264) {
            spec.codec = "libx264";
        }
        // At most what a phone spends on 1080p: more makes the decoding all the work there is.
        spec.bitRate = std::min(spec.bitRate, 16'000'000);
        if (const std::string error = korvel::test::ClipWriter::Write(clip, spec); !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", clip.c_str(), error.c_str());
            return 1;
        }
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
    if (keep.empty()) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    return failed ? 1 : 0;
}
