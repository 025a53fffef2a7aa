// Reading a 20 MB gesture package and writing it back durably, against the same bytes copied
// the way `cp` does (an in-kernel file copy) and flushed as `sync FILE` does. Both write to the
// folder in KORVEL_BENCH_DIR (default: the current folder), which should be on a real disk.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "gesture/GesturePackageFile.h"
#include "platform/UniqueFd.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
    const char* dir = std::getenv("KORVEL_BENCH_DIR");
    fs::path folder = fs::path(dir ? dir : ".") / "korvel-bench";
    fs::create_directories(folder);
    return folder;
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// A package of about 20 MB: a 1334-byte button, a 12 MB animation and an 8 MB sound.
const fs::path& SourcePackage() {
    static const fs::path path = [] {
        const fs::path p = BenchFolder() / "source.zrb";
        korvel::GesturePackage package;
        package.button = RandomBytes(1334, 1);
        package.animation = RandomBytes(12'000'000, 2);
        package.sound = RandomBytes(8'000'000, 3);
        package.tagLine = "A twenty megabyte gesture";
        if (!korvel::WriteGesturePackageFile(p, package, korvel::Guid{})) {
            std::abort();
        }
        return p;
    }();
    return path;
}

void BM_ReadThenWritePackage(benchmark::State& state) {
    const fs::path source = SourcePackage();
    const fs::path target = BenchFolder() / "written.zrb";
    for (auto _ : state) {
        const auto read = korvel::ReadGesturePackageFile(source);
        if (!read.ok() || !korvel::WriteGesturePackageFile(target, read->package, korvel::Guid{})) {
            state.SkipWithError("package round trip failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(source)));
}
BENCHMARK(BM_ReadThenWritePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyThenSync(benchmark::State& state) {
    const fs::path source = SourcePackage();
    const fs::path target = BenchFolder() / "copied.zrb";
    for (auto _ : state) {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        const korvel::UniqueFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid() || ::fsync(fd.get()) != 0) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(source)));
}
BENCHMARK(BM_CopyThenSync)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
