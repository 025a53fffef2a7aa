// Packs the same gestures twice with the tool, as whole processes: once as N separate
// `korvel pack` processes run one after another, once as one `korvel pack --batch` of N lines,
// and prints the packages per second of each and their ratio. The parts are fixtures made
// here: a 64 x 64 picture, a 12-frame 160 x 120 GIF and a half-second WAV.
//
//   korvel_pack_batch_bench [--jobs N] [--tool PATH]
//
// Exits 1 when a pack fails, or when the batch is less than twice as fast.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/UsableCores.h"
#include "support/GifWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A PCM WAV of 8-bit mono samples at 8 kHz: a plain RIFF header and a ramp.
std::vector<std::uint8_t> Wav(std::uint32_t samples) {
    std::vector<std::uint8_t> bytes;
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    const auto put16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    put32(36 + samples);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);    // PCM
    put16(1);    // mono
    put32(8000); // rate
    put32(8000); // bytes per second
    put16(1);    // block
    put16(8);    // bits
    tag("data");
    put32(samples);
    for (std::uint32_t i = 0; i < samples; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    return bytes;
}

// Runs @p args with standard output and error sent to /dev/null; answers its exit status.
int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(spawned));
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    int jobs = 1000;
    std::string tool = KORVEL_TOOL_PATH;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--jobs") == 0) {
            jobs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--tool") == 0) {
            tool = argv[i + 1];
        }
    }
    char pattern[] = "/tmp/korvel-batch-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    using korvel::test::EncodeGif;
    WriteFile(dir / "button.gif", EncodeGif(64, 64, {{.width = 64, .height = 64, .pattern = true}}));
    std::vector<korvel::test::GifFrameSpec> frames;
    for (int f = 0; f < 12; ++f) {
        frames.push_back({.width = 160, .height = 120, .noise = unsigned(f + 1)});
    }
    WriteFile(dir / "animation.gif", EncodeGif(160, 120, frames));
    WriteFile(dir / "sound.wav", Wav(4000));
    const auto jobArgs = [&](int i, const char* folder) {
        return std::vector<std::string>{"--button",
                                        (dir / "button.gif").string(),
                                        "--animation",
                                        (dir / "animation.gif").string(),
                                        "--sound",
                                        (dir / "sound.wav").string(),
                                        "--tag",
                                        "gesture " + std::to_string(i),
                                        (dir / folder / ("g" + std::to_string(i) + ".zrb")).string()};
    };
    fs::create_directory(dir / "one-by-one");
    fs::create_directory(dir / "batch");

    int failed = 0;
    const Clock::time_point singleStart = Clock::now();
    for (int i = 0; i < jobs; ++i) {
        std::vector<std::string> args{tool, "pack"};
        for (std::string& arg : jobArgs(i, "one-by-one")) {
            args.push_back(std::move(arg));
        }
        failed += Run(args) != 0 ? 1 : 0;
    }
    const double single = Seconds(Clock::now() - singleStart);

    {
        std::ofstream list(dir / "jobs.txt");
        for (int i = 0; i < jobs; ++i) {
            for (const std::string& word : jobArgs(i, "batch")) {
                list << '\'' << word << "' ";
            }
            list << '\n';
        }
    }
    const Clock::time_point batchStart = Clock::now();
    failed += Run({tool, "pack", "--batch", (dir / "jobs.txt").string()}) != 0 ? jobs : 0;
    const double batch = Seconds(Clock::now() - batchStart);

    const auto count = [&](const char* folder) {
        return std::distance(fs::directory_iterator(dir / folder), fs::directory_iterator());
    };
    const bool complete = count("one-by-one") == jobs && count("batch") == jobs;
    fs::remove_all(dir);

    const double ratio = single / batch;
    std::printf("korvel pack, %d gestures on %u cores\n", jobs, korvel::UsableCores::Count());
    std::printf("  one process each, in turn: %8.3f s  %8.1f packages/s\n", single, jobs / single);
    std::printf("  one --batch process:       %8.3f s  %8.1f packages/s\n", batch, jobs / batch);
    std::printf("  ratio: %.1f x (at least 2 x wanted)\n", ratio);
    if (failed != 0 || !complete) {
        std::printf("  %d packs failed\n", failed);
        return 1;
    }
    return ratio >= 2 ? 0 : 1;
}
