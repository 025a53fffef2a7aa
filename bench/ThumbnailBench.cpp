// `korvel thumbnail` of a 30 MB gesture package against a 3 KB one: the thumbnail reads only the
// button image, so both should cost about the same. BM_ThumbnailLargeAgainstSmall runs the two
// in turn and reports the ratio of their times; the full reader's ratio over the same files is
// beside it for contrast. The files go to the folder in KORVEL_BENCH_DIR (default: the current
// folder).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include "cli/ThumbnailCommand.h"
#include "gesture/GesturePackageFile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path BenchFolder() {
    const char* dir = std::getenv("KORVEL_BENCH_DIR");
    fs::path folder = fs::path(dir ? dir : ".") / "korvel-bench";
    fs::create_directories(folder);
    return folder;
}

// The 16 x 16, 24-bit BMP that the editor captures as a button image.
std::vector<std::uint8_t> ButtonBmp() {
    QImage image(16, 16, QImage::Format_RGB888);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            image.setPixel(x, y, qRgb(x * 16, y * 16, (x ^ y) * 16));
        }
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return {data.begin(), data.end()};
}

fs::path MakePackage(const std::string& name, std::size_t animation, std::size_t sound) {
    const fs::path path = BenchFolder() / name;
    korvel::GesturePackage package;
    package.button = ButtonBmp();
    package.animation.assign(animation, 0x47);
    package.sound.assign(sound, 0x52);
    package.tagLine = "thumbnail bench";
    if (!korvel::WriteGesturePackageFile(path, package, korvel::Guid{})) {
        std::abort();
    }
    return path;
}

// About 3 KB: the 822-byte button, a 1.5 KB animation and a 700-byte sound.
const fs::path& SmallPackage() {
    static const fs::path path = MakePackage("small.zrb", 1500, 700);
    return path;
}

// About 30 MB: the same button, an 18 MB animation and a 12 MB sound.
const fs::path& LargePackage() {
    static const fs::path path = MakePackage("large.zrb", 18'000'000, 12'000'000);
    return path;
}

bool Thumbnail(const fs::path& package) {
    std::ostringstream out, err;
    const fs::path png = BenchFolder() / "thumbnail.png";
    return korvel::RunThumbnailCommand({"-s", "256", package.string(), png.string()}, out, err) == 0;
}

void BM_Thumbnail(benchmark::State& state, const fs::path& (*package)()) {
    const fs::path& path = package();
    for (auto _ : state) {
        if (!Thumbnail(path)) {
            state.SkipWithError("thumbnail failed");
            break;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK_CAPTURE(BM_Thumbnail, small_3KB, &SmallPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Thumbnail, large_30MB, &LargePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times @p work, once.
template <typename Work> double Seconds(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ThumbnailLargeAgainstSmall(benchmark::State& state) {
    const fs::path& small = SmallPackage();
    const fs::path& large = LargePackage();
    double smallThumb = 0, largeThumb = 0, smallRead = 0, largeRead = 0;
    for (auto _ : state) {
        smallThumb += Seconds([&] { benchmark::DoNotOptimize(Thumbnail(small)); });
        largeThumb += Seconds([&] { benchmark::DoNotOptimize(Thumbnail(large)); });
        smallRead += Seconds([&] { benchmark::DoNotOptimize(korvel::ReadGesturePackageFile(small).ok()); });
        largeRead += Seconds([&] { benchmark::DoNotOptimize(korvel::ReadGesturePackageFile(large).ok()); });
    }
    state.counters["thumbnail_ratio"] = largeThumb / smallThumb;
    state.counters["full_read_ratio"] = largeRead / smallRead;
}
BENCHMARK(BM_ThumbnailLargeAgainstSmall)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
