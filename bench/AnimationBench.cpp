// Animated GIF loading against Qt's own GIF reader, and playback timing and cost.
//
// Loading: CAnimatedPicture::LoadFromMemory and Frames() (walk, cut, decode every frame, all kept,
// as `korvel frames` does) against QImageReader
// decoding every frame of the same bytes, on a 150-frame 480 x 360 and a 300-frame 640 x 480
// animation whose frames all cover the screen and on a 10-frame 100 x 100 one; ours with the
// frames decoded on pools of 1, 2, 4, 8 threads and one per core.
// Open to first frame: a 3 MB and a 30 MB package read from disk and its animation loaded and
// played until the worker has drawn the first frame, against a QLabel playing a QMovie of the
// same GIF read from its own file until the movie shows its first frame; both widgets are on
// screen before the open.
// Playback: the intervals between frames as the worker draws them (100 frames of 50 ms), and the
// processor time the process uses while a 10-frame 100 x 100 animation plays at 50 ms a frame.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <thread>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "BenchPackages.h"
#include "gesture/GesturePackageFile.h"
#include "picture/AnimatedPicture.h"
#include "picture/GifStream.h"
#include "platform/SharedBytes.h"
#include "platform/ThreadPool.h"
#include "support/GifWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes MakeAnimation(int width, int height, int frames, int delay) {
    std::vector<korvel::test::GifFrameSpec> specs;
    for (int i = 0; i < frames; ++i) {
        specs.push_back(
            {.width = width, .height = height, .delay = delay, .noise = static_cast<unsigned>(i + 1)});
    }
    return korvel::test::EncodeGif(width, height, specs);
}

const Bytes& Large() {
    static const Bytes gif = MakeAnimation(480, 360, 150, 5);
    return gif;
}
const Bytes& Larger() {
    static const Bytes gif = MakeAnimation(640, 480, 300, 5);
    return gif;
}
const Bytes& Small() {
    static const Bytes gif = MakeAnimation(100, 100, 10, 5);
    return gif;
}

// state.range(0): the decoding threads, 0 for the program's shared pool.
void LoadOurs(benchmark::State& state, const Bytes& gif) {
    const auto block = korvel::MakeMemoryBlock(gif.data(), static_cast<std::uint32_t>(gif.size()));
    std::optional<korvel::ThreadPool> pool;
    if (state.range(0) > 0) {
        pool.emplace(static_cast<unsigned>(state.range(0)));
    }
    for (auto _ : state) {
        korvel::CAnimatedPicture control;
        control.SetDecodeAheadBytes(korvel::CAnimatedPicture::kMaxFrameBytes); // the whole load, kept
        if (pool) {
            control.SetDecodePool(*pool);
        }
        if (!control.LoadFromMemory(block, static_cast<std::uint32_t>(gif.size()))) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(control.Frames().data());
    }
}

void LoadWithQt(benchmark::State& state, const Bytes& gif) {
    const QByteArray bytes(reinterpret_cast<const char*>(gif.data()), static_cast<qsizetype>(gif.size()));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "gif");
        int frames = 0;
        for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
            benchmark::DoNotOptimize(image.constBits());
            ++frames;
        }
        if (frames == 0) {
            state.SkipWithError("Qt decoded nothing");
            break;
        }
    }
}

void BM_LoadOurs_150x480x360(benchmark::State& state) {
    LoadOurs(state, Large());
}
void BM_LoadQt_150x480x360(benchmark::State& state) {
    LoadWithQt(state, Large());
}
void BM_LoadOurs_300x640x480(benchmark::State& state) {
    LoadOurs(state, Larger());
}
void BM_LoadQt_300x640x480(benchmark::State& state) {
    LoadWithQt(state, Larger());
}
void BM_LoadOurs_10x100x100(benchmark::State& state) {
    LoadOurs(state, Small());
}
void BM_LoadQt_10x100x100(benchmark::State& state) {
    LoadWithQt(state, Small());
}
BENCHMARK(BM_LoadOurs_150x480x360)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadQt_150x480x360)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOurs_300x640x480)
    ->ArgName("threads")
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadQt_300x640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOurs_10x100x100)->ArgName("threads")->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadQt_10x100x100)->Unit(benchmark::kMicrosecond);

namespace fs = std::filesystem;

// The benchmark's packages and their GIFs, written once into a temporary folder.
struct OpenInput {
    fs::path package;
    fs::path gif;
};
fs::path g_openDir;

const OpenInput& OpenFiles(long megabytes) {
    static std::map<long, OpenInput> made;
    OpenInput& input = made[megabytes];
    if (input.package.empty()) {
        if (g_openDir.empty()) {
            char dir[] = "/tmp/korvel-open-XXXXXX";
            if (!mkdtemp(dir)) {
                std::abort();
            }
            g_openDir = dir;
        }
        Bytes gif = korvel::bench::NoiseAnimation(static_cast<std::size_t>(megabytes) * 1000 * 1000);
        input.gif = g_openDir / (std::to_string(megabytes) + "mb.gif");
        std::ofstream(input.gif, std::ios::binary)
            .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
        input.package = g_openDir / (std::to_string(megabytes) + "mb.zrb");
        korvel::bench::WritePackage(input.package, std::move(gif));
    }
    return input;
}

// state.range(0): the package's megabytes.
void BM_OpenToFirstFrame(benchmark::State& state) {
    const OpenInput& input = OpenFiles(state.range(0));
    double readMs = 0;
    double loadMs = 0;
    for (auto _ : state) {
        korvel::CAnimatedPicture control;
        std::mutex lock;
        std::condition_variable drawnSignal;
        std::optional<Clock::time_point> drawn;
        control.SetFrameDrawnHook([&](int) {
            const std::lock_guard guard(lock);
            if (!drawn) {
                drawn = Clock::now();
                drawnSignal.notify_all();
            }
        });
        control.show(); // the window is there before the open, as in the program
        QApplication::processEvents();
        const auto start = Clock::now();
        auto read = korvel::ReadGesturePackageFile(input.package);
        if (!read.ok()) {
            state.SkipWithError("the package did not read");
            break;
        }
        const korvel::SharedBytes animation(std::move(read->package.animation));
        const auto readDone = Clock::now();
        if (!control.LoadFromMemory(animation.Shared(), static_cast<std::uint32_t>(animation.size()))) {
            state.SkipWithError("load failed");
            break;
        }
        const auto loaded = Clock::now();
        control.Play();
        std::unique_lock guard(lock);
        drawnSignal.wait(guard, [&] { return drawn.has_value(); });
        state.SetIterationTime(std::chrono::duration<double>(*drawn - start).count());
        readMs += std::chrono::duration<double, std::milli>(readDone - start).count();
        loadMs += std::chrono::duration<double, std::milli>(loaded - readDone).count();
        guard.unlock();
        control.StopPlayback();
    }
    // Where the time goes: reading the package, and the load (walk and first frame).
    state.counters["read_ms"] = benchmark::Counter(readMs, benchmark::Counter::kAvgIterations);
    state.counters["load_ms"] = benchmark::Counter(loadMs, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::to_string(state.range(0)) + " MB package");
}
BENCHMARK(BM_OpenToFirstFrame)->Arg(3)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// The walk a load makes before its first frame decodes: frames counted and located.
void BM_WalkFrames(benchmark::State& state) {
    const OpenInput& input = OpenFiles(state.range(0));
    std::ifstream file(input.gif, std::ios::binary);
    const Bytes gif((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        korvel::GifStream stream(gif);
        int located = stream.CountFrames();
        korvel::GifFrameInfo info;
        while (stream.LocateFrame(info)) {
            ++located;
        }
        benchmark::DoNotOptimize(located);
    }
    state.SetLabel(std::to_string(state.range(0)) + " MB GIF");
}
BENCHMARK(BM_WalkFrames)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_QMovieLabelFirstFrame(benchmark::State& state) {
    const OpenInput& input = OpenFiles(state.range(0));
    for (auto _ : state) {
        std::optional<Clock::time_point> shown;
        QLabel label;
        label.show();
        QApplication::processEvents();
        const auto start = Clock::now();
        QFile file(QString::fromStdString(input.gif.string()));
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the GIF did not read");
            break;
        }
        QByteArray bytes = file.readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QMovie movie(&buffer, "gif");
        label.setMovie(&movie);
        QObject::connect(&movie, &QMovie::frameChanged, &label, [&](int) {
            if (!shown) {
                shown = Clock::now();
            }
        });
        movie.start();
        while (!shown) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        state.SetIterationTime(std::chrono::duration<double>(*shown - start).count());
        movie.stop();
    }
    state.SetLabel(std::to_string(state.range(0)) + " MB GIF");
}
BENCHMARK(BM_QMovieLabelFirstFrame)->Arg(3)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond);

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Plays 101 frames of 50 ms and reports the median and the worst deviation of the 100 intervals
// from 50 ms, measured where the worker draws each frame into the canvas.
void BM_PlaybackIntervals(benchmark::State& state) {
    const Bytes gif = MakeAnimation(100, 100, 10, 5);
    for (auto _ : state) {
        korvel::CAnimatedPicture control;
        control.LoadFromMemory(korvel::MakeMemoryBlock(gif.data(), static_cast<std::uint32_t>(gif.size())),
                               static_cast<std::uint32_t>(gif.size()));
        std::mutex lock;
        std::vector<Clock::time_point> drawn;
        control.SetFrameDrawnHook([&](int) {
            const std::lock_guard guard(lock);
            drawn.push_back(Clock::now());
        });
        control.show();
        control.Play();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            const std::lock_guard guard(lock);
            if (drawn.size() >= 101) {
                loop.quit();
            }
        });
        poll.start(20);
        loop.exec();
        control.StopPlayback();
        std::vector<double> errors;
        for (std::size_t i = 1; i < 101; ++i) {
            const double ms = std::chrono::duration<double, std::milli>(drawn[i] - drawn[i - 1]).count();
            errors.push_back(std::abs(ms - 50.0));
        }
        std::sort(errors.begin(), errors.end());
        state.counters["median_error_ms"] = errors[errors.size() / 2];
        state.counters["max_error_ms"] = errors.back();
    }
}
BENCHMARK(BM_PlaybackIntervals)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Processor time of the whole process while the animation plays for three seconds, with the
// window thread serving the repaints, as a share of one core.
void BM_PlaybackCpu(benchmark::State& state) {
    const Bytes gif = MakeAnimation(100, 100, 10, 5);
    for (auto _ : state) {
        korvel::CAnimatedPicture control;
        control.LoadFromMemory(korvel::MakeMemoryBlock(gif.data(), static_cast<std::uint32_t>(gif.size())),
                               static_cast<std::uint32_t>(gif.size()));
        control.resize(100, 100);
        control.show();
        control.Play();
        const double cpuBefore = CpuSeconds();
        const auto start = Clock::now();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuBefore;
        control.StopPlayback();
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(BM_PlaybackCpu)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // KORVEL_BENCH_GIFS=DIR writes the benchmark's animations there, for measuring `korvel frames`.
    if (const char* dir = std::getenv("KORVEL_BENCH_GIFS")) {
        const auto write = [dir](const char* name, const Bytes& bytes) {
            std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        };
        write("large-150.gif", Large());
        write("larger-300.gif", Larger());
        write("small-10.gif", Small());
        write("one-frame.gif", MakeAnimation(480, 360, 1, 5));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_openDir.empty()) {
        fs::remove_all(g_openDir);
    }
    return 0;
}
