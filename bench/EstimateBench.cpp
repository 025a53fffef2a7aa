// The editor's size line: the estimate's bytes against what the import then writes, and its
// time against the import's, on five kinds of clip of the sizes people have (10 s each), and on
// a phone's x264 clip, whose key pictures lie 2 s apart.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "SampleClips.h"
#include "media/AnimationImporter.h"

namespace {

namespace fs = std::filesystem;
using korvel::media::AnimationImporter;
using korvel::media::AnimationOptions;
using korvel::test::SampleClips;
using korvel::test::SampleKind;
using Clock = std::chrono::steady_clock;

const fs::path& WorkDir() {
    static const fs::path dir = korvel::bench::RunFolder("estimate-bench");
    return dir;
}

struct Made {
    fs::path clip;
    std::size_t bytes = 0; // what the import wrote
    double seconds = 0;    // how long it took
    std::string error;
};

// The import of @p m's clip, timed.
void Import(Made& m) {
    const auto start = Clock::now();
    auto import = AnimationImporter::Import(m.clip, AnimationOptions{});
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (import) {
        m.bytes = import->report.bytes;
    } else {
        m.error = import.failure().Text();
    }
}

// Each kind's clip, at the size such clips come in, and its import, made once.
const Made& Clip(SampleKind kind) {
    static std::map<SampleKind, Made> made;
    auto found = made.find(kind);
    if (found != made.end()) {
        return found->second;
    }
    Made& m = made[kind];
    m.clip = WorkDir() / (std::string(SampleClips::Name(kind)) + SampleClips::Extension(kind));
    struct Size {
        int width, height, rate;
    };
    const Size size = kind == SampleKind::Sticker   ? Size{512, 512, 15}
                      : kind == SampleKind::Cartoon ? Size{1280, 720, 24}
                                                    : Size{1920, 1080, 30};
    m.error = SampleClips::Write(m.clip, kind, size.width, size.height, 10, size.rate);
    if (m.error.empty()) {
        Import(m);
    }
    return m;
}

// The 12 s 1080 x 1920 phone clip from x264 (a key picture every 2 s, B-frames), its first 10 s
// imported, made once.
const Made& PhoneClip() {
    static Made m;
    if (m.clip.empty()) {
        m.clip = korvel::bench::MadeClip(WorkDir(), "phone.mp4", korvel::bench::PhoneClipCommand());
        Import(m);
    }
    return m;
}

// The estimate of @p made's clip against its import.
void Measure(benchmark::State& state, const Made& made) {
    if (!made.error.empty()) {
        state.SkipWithError(made.error.c_str());
        return;
    }
    std::size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto estimate = AnimationImporter::Estimate(made.clip, AnimationOptions{});
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!estimate) {
            state.SkipWithError(estimate.failure().Text().c_str());
            return;
        }
        bytes = estimate->bytes;
    }
    seconds /= double(state.iterations());
    state.counters["estimated_bytes"] = double(bytes);
    state.counters["written_bytes"] = double(made.bytes);
    // The size line's error: estimated / written - 1 (the aim: within 0.10 either way).
    state.counters["error_ratio"] = double(bytes) / double(made.bytes) - 1;
    state.counters["import_ms"] = made.seconds * 1000;
    // The estimate's time as a share of the whole import's.
    state.counters["time_ratio"] = seconds / made.seconds;
}

void BM_Estimate(benchmark::State& state) {
    const auto kind = SampleClips::kKinds[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(SampleClips::Name(kind));
    Measure(state, Clip(kind));
}
BENCHMARK(BM_Estimate)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EstimatePhone(benchmark::State& state) {
    state.SetLabel("phone (x264)");
    Measure(state, PhoneClip());
}
BENCHMARK(BM_EstimatePhone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(WorkDir(), ignored);
    return 0;
}
