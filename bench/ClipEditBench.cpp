// The clip editor's costs against their peers, as ratios (ours / peer):
//   - seek: the picture at random times of a 12 s 1080 x 1920 H.264 phone clip, through the
//     preview (ClipPreview::PictureAt) and through the import's seek (AnimationImporter::PictureAt),
//     against a plain libav seek-and-decode of the same picture (av_seek_frame BACKWARD, then
//     decoding on), in this process; at most 1.2 x wanted;
//   - filmstrip: 20 pictures along that clip as a whole process of this program against the
//     ffmpeg command line writing the same 20 thumbnails (a seek for each, or one pass through
//     the fps filter), with the time the first picture came, on all cores (cores:0) and with
//     both processes held to two (cores:2); at most 1.0 x the one pass wanted;
//   - span: importing 3 s from the middle of a 60 s 1080p clip against importing a 3 s clip of
//     the same pictures; at most 1.3 x wanted;
//   - preview: the edit (a square crop and a caption, speed 1x) played at the clip's rate at
//     480 px in a process held to 2 cores, counting the pictures that were late (< 1 % wanted),
//     alone and with the filmstrip made meanwhile, as when the editor opens.
// The clips are made here with the ffmpeg command line.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "BenchFiles.h"
#include "GifPlayback.h"
#include "editor/CaptionPainter.h"
#include "media/AnimationImporter.h"
#include "media/ClipPreviewSource.h"
#include "platform/UsableCores.h"

namespace {

namespace fs = std::filesystem;
using korvel::bench::Milliseconds;
using korvel::media::AnimationImporter;
using korvel::media::AnimationOptions;
using korvel::media::MediaSource;
using korvel::media::RgbaImage;
using Clock = std::chrono::steady_clock;

constexpr int kPreviewSide = 480; // the editor's picture
constexpr int kFilmstripPictures = 20;
constexpr int kFilmstripSide = 96;

const fs::path& WorkDir() {
    static const fs::path dir = korvel::bench::RunFolder("clip-edit-bench");
    return dir;
}

using korvel::bench::kX264;

fs::path MadeClip(const std::string& name, const std::string& command) {
    return korvel::bench::MadeClip(WorkDir(), name, command);
}

// 12 s of 1080 x 1920 at 30 a second.
const fs::path& PhoneClip() {
    static const fs::path clip = MadeClip("phone.mp4", korvel::bench::PhoneClipCommand());
    return clip;
}

// 60 s of 1920 x 1080 at 30 a second, and its 3 s from 28.5 s coded again as a clip of its own.
const fs::path& LongClip() {
    static const fs::path clip =
        MadeClip("long.mp4", "-f lavfi -i testsrc2=s=1920x1080:r=30 -t 60 " + std::string(kX264));
    return clip;
}
const fs::path& ShortClip() {
    static const fs::path clip =
        MadeClip("short.mp4", "-ss 28.5 -i '" + LongClip().string() + "' -t 3 " + std::string(kX264));
    return clip;
}

// The peer: the picture showing at a time found as libav's own examples find it, with the
// decoder threads the importer uses and the same scaler, so that only the seeking differs.
class PeerClip {
public:
    static std::unique_ptr<PeerClip> Open(const fs::path& path) {
        std::unique_ptr<PeerClip> clip(new PeerClip);
        if (avformat_open_input(&clip->m_format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(clip->m_format, nullptr) < 0) {
            return nullptr;
        }
        const AVCodec* codec = nullptr;
        clip->m_stream = av_find_best_stream(clip->m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (clip->m_stream < 0) {
            return nullptr;
        }
        const AVStream* stream = clip->m_format->streams[clip->m_stream];
        clip->m_decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(clip->m_decoder, stream->codecpar);
        clip->m_decoder->pkt_timebase = stream->time_base;
        clip->m_decoder->thread_count = static_cast<int>(std::clamp(korvel::UsableCores::Count(), 1u, 4u));
        if (avcodec_open2(clip->m_decoder, codec, nullptr) < 0) {
            return nullptr;
        }
        clip->m_timeBase = av_q2d(stream->time_base);
        clip->m_start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        return clip;
    }

    PeerClip(const PeerClip&) = delete;
    PeerClip& operator=(const PeerClip&) = delete;
    ~PeerClip() {
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_frame_free(&m_kept);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_decoder);
        avformat_close_input(&m_format);
    }

    // The picture showing @p seconds after the stream's start, as @p width x @p height RGBA.
    bool PictureAt(double seconds, int width, int height, RgbaImage& out) {
        const std::int64_t target = m_start + std::llround(seconds / m_timeBase);
        if (av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD) < 0) {
            return false;
        }
        avcodec_flush_buffers(m_decoder);
        av_frame_unref(m_kept);
        bool have = false;
        bool eof = false;
        for (;;) {
            if (!eof) {
                if (av_read_frame(m_format, m_packet) < 0) {
                    eof = true;
                    avcodec_send_packet(m_decoder, nullptr);
                } else {
                    if (m_packet->stream_index == m_stream) {
                        avcodec_send_packet(m_decoder, m_packet);
                    }
                    av_packet_unref(m_packet);
                }
            }
            int rc = 0;
            bool past = false;
            while ((rc = avcodec_receive_frame(m_decoder, m_frame)) >= 0) {
                if (have && m_frame->best_effort_timestamp > target) {
                    av_frame_unref(m_frame);
                    past = true;
                    break;
                }
                av_frame_unref(m_kept);
                av_frame_move_ref(m_kept, m_frame);
                have = true;
            }
            if (past || (rc != AVERROR(EAGAIN))) {
                break;
            }
        }
        if (!have) {
            return false;
        }
        m_scaler = sws_getCachedContext(m_scaler, m_kept->width, m_kept->height,
                                        static_cast<AVPixelFormat>(m_kept->format), width, height,
                                        AV_PIX_FMT_RGBA, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                        nullptr, nullptr, nullptr);
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(m_scaler, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        out = RgbaImage(width, height);
        std::uint8_t* planes[] = {out.pixels.data()};
        const int strides[] = {static_cast<int>(out.stride())};
        sws_scale(m_scaler, m_kept->data, m_kept->linesize, 0, m_kept->height, planes, strides);
        return true;
    }

private:
    PeerClip() : m_packet(av_packet_alloc()), m_frame(av_frame_alloc()), m_kept(av_frame_alloc()) {}

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_decoder = nullptr;
    AVPacket* m_packet;
    AVFrame* m_frame;
    AVFrame* m_kept;
    SwsContext* m_scaler = nullptr;
    int m_stream = -1;
    double m_timeBase = 0;
    std::int64_t m_start = 0;
};

// Random times along the phone clip, the same each run.
std::vector<double> RandomTimes(int count) {
    std::mt19937 random(23);
    std::uniform_real_distribution<double> along(0, 11.9);
    std::vector<double> times(static_cast<std::size_t>(count));
    for (double& t : times) {
        t = along(random);
    }
    return times;
}

void Report(benchmark::State& state, double oursMs, double peerMs, double leastPsnr, int pictures) {
    state.counters["ours_ms"] = oursMs / pictures;
    state.counters["peer_ms"] = peerMs / pictures;
    state.counters["ratio"] = oursMs / peerMs;
    state.counters["least_psnr_dB"] = leastPsnr;
}

// Times @p ours, the picture at each of @p times, against @p peer's picture at the same time and
// size, and reports both with the least PSNR between them.
template <typename Ours, typename Peer>
void TimeSeeks(benchmark::State& state, const std::vector<double>& times, const Ours& ours,
               const Peer& peer) {
    double oursMs = 0, peerMs = 0, leastPsnr = 99;
    int pictures = 0;
    for (auto _ : state) {
        for (const double t : times) {
            const auto start = Clock::now();
            auto picture = ours(t);
            const auto middle = Clock::now();
            RgbaImage theirs;
            const bool peered = picture && peer(t, picture->picture.width, picture->picture.height, theirs);
            const auto end = Clock::now();
            if (!peered) {
                state.SkipWithError("a picture is missing");
                return;
            }
            oursMs += Milliseconds(middle - start);
            peerMs += Milliseconds(end - middle);
            leastPsnr = std::min(leastPsnr, korvel::test::Psnr(picture->picture, theirs));
            ++pictures;
        }
    }
    Report(state, oursMs, peerMs, leastPsnr, pictures);
}

// The preview's picture at random times against the peer's, each with its clip open already.
void BM_SeekPreview(benchmark::State& state) {
    auto media = MediaSource::OpenFile(PhoneClip());
    auto peer = PeerClip::Open(PhoneClip());
    if (!media || !peer) {
        state.SkipWithError("the clip does not open");
        return;
    }
    auto preview = korvel::media::ClipPreviewSource::Open(*media);
    if (!preview) {
        state.SkipWithError(preview.failure().Text().c_str());
        return;
    }
    TimeSeeks(
        state, RandomTimes(40), [&](double t) { return (*preview)->PictureAt(t, kPreviewSide); },
        [&](double t, int width, int height, RgbaImage& theirs) {
            return peer->PictureAt(t, width, height, theirs);
        });
}
BENCHMARK(BM_SeekPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The import's seek (the button from an animation's picture): the file opened each time, as the
// peer opens it each time.
void BM_SeekImport(benchmark::State& state) {
    auto media = MediaSource::OpenFile(PhoneClip());
    if (!media) {
        state.SkipWithError("the clip does not open");
        return;
    }
    TimeSeeks(
        state, RandomTimes(20),
        [&](double t) { return AnimationImporter::PictureAt(*media, t, kPreviewSide); },
        [](double t, int width, int height, RgbaImage& theirs) {
            auto peer = PeerClip::Open(PhoneClip());
            return peer && peer->PictureAt(t, width, height, theirs);
        });
}
BENCHMARK(BM_SeekImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Runs @p command; answers the milliseconds until it ended and, when it prints lines, until the
// first one came (the first filmstrip picture).
struct ProcessTimes {
    bool ok = false;
    double firstMs = 0;
    double endMs = 0;
};

ProcessTimes TimeProcess(const std::string& command) {
    ProcessTimes times;
    const auto start = Clock::now();
    FILE* child = ::popen(command.c_str(), "r");
    if (!child) {
        return times;
    }
    char line[64];
    bool first = true;
    while (std::fgets(line, sizeof line, child)) {
        if (first) {
            times.firstMs = Milliseconds(Clock::now() - start);
            first = false;
        }
    }
    times.ok = ::pclose(child) == 0;
    times.endMs = Milliseconds(Clock::now() - start);
    return times;
}

std::string Self() {
    return "/proc/" + std::to_string(::getpid()) + "/exe";
}

// The filmstrip's pictures, each in the middle of its share of the clip, as FFmpeg writes them:
// one process with a fast seek for each (range 0), or one pass through the fps filter (range 1).
std::string FfmpegThumbnails(bool onePass) {
    const fs::path out = WorkDir() / "thumbs";
    fs::create_directories(out);
    const std::string scale = "scale=-2:" + std::to_string(kFilmstripSide);
    std::string command = "ffmpeg -v error -y";
    if (onePass) {
        return command + " -i '" + PhoneClip().string() + "' -vf 'fps=" + std::to_string(kFilmstripPictures) +
               "/12," + scale + "' -frames:v " + std::to_string(kFilmstripPictures) + " '" +
               (out / "pass-%02d.png").string() + "'";
    }
    for (int i = 0; i < kFilmstripPictures; ++i) {
        char at[32];
        std::snprintf(at, sizeof at, "%.3f", (i + 0.5) * 12.0 / kFilmstripPictures);
        command += std::string(" -ss ") + at + " -i '" + PhoneClip().string() + "'";
    }
    for (int i = 0; i < kFilmstripPictures; ++i) {
        command += " -map " + std::to_string(i) + ":v -vf " + scale + " -frames:v 1 '" +
                   (out / ("seek-" + std::to_string(i) + ".png")).string() + "'";
    }
    return command;
}

// The least PSNR between a filmstrip picture of the phone clip and the exact picture at its time.
double FilmstripLeastPsnr() {
    auto media = MediaSource::OpenFile(PhoneClip());
    if (!media) {
        return 0;
    }
    auto preview = korvel::media::ClipPreviewSource::Open(*media);
    if (!preview) {
        return 0;
    }
    std::vector<std::pair<double, RgbaImage>> made;
    const auto status =
        (*preview)->Filmstrip(kFilmstripPictures, kFilmstripSide, [&](int, double at, RgbaImage picture) {
            made.emplace_back(at, std::move(picture));
            return true;
        });
    double least = status ? 99 : 0;
    for (const auto& [at, picture] : made) {
        auto exact = (*preview)->PictureAt(at, kFilmstripSide);
        least = std::min(least, exact ? korvel::test::Psnr(picture, exact->picture) : 0.0);
    }
    return least;
}

// Both processes held to the first two cores (range 1 = 2), as on CI machines, or on all of them.
std::string HeldTo(int cores) {
    return cores == 2 ? "taskset -c 0,1 " : "";
}

void BM_Filmstrip(benchmark::State& state) {
    const std::string held = HeldTo(static_cast<int>(state.range(1)));
    const std::string ours = held + Self() + " --filmstrip '" + PhoneClip().string() + "'";
    const std::string peer = held + FfmpegThumbnails(state.range(0) != 0);
    double oursMs = 0, firstMs = 0, peerMs = 0;
    for (auto _ : state) {
        const ProcessTimes a = TimeProcess(ours);
        const ProcessTimes b = TimeProcess(peer);
        if (!a.ok || !b.ok) {
            state.SkipWithError(a.ok ? "ffmpeg failed" : "the filmstrip failed");
            return;
        }
        oursMs += a.endMs;
        firstMs += a.firstMs;
        peerMs += b.endMs;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursMs / n;
    state.counters["first_ms"] = firstMs / n;
    state.counters["peer_ms"] = peerMs / n;
    state.counters["ratio"] = oursMs / peerMs;
    state.counters["least_psnr_dB"] = FilmstripLeastPsnr();
}
BENCHMARK(BM_Filmstrip)
    ->ArgNames({"ffmpeg_one_pass", "cores"})
    ->ArgsProduct({{0, 1}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// 3 s from the middle of a minute against a 3 s clip of the same pictures, at the defaults.
void BM_SpanImport(benchmark::State& state) {
    AnimationOptions span;
    span.edit.start = 28.5;
    span.edit.end = 31.5;
    // Made before the clock starts.
    const fs::path& minute = LongClip();
    const fs::path& part = ShortClip();
    double oursMs = 0, peerMs = 0;
    int decoded = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto ours = AnimationImporter::Import(minute, span);
        const auto middle = Clock::now();
        const auto whole = AnimationImporter::Import(part, {});
        const auto end = Clock::now();
        if (!ours || !whole) {
            state.SkipWithError("an import failed");
            return;
        }
        oursMs += Milliseconds(middle - start);
        peerMs += Milliseconds(end - middle);
        decoded = ours->report.decodedPictures;
    }
    const double n = double(state.iterations());
    state.counters["span_ms"] = oursMs / n;
    state.counters["short_clip_ms"] = peerMs / n;
    state.counters["ratio"] = oursMs / peerMs;
    state.counters["decoded"] = decoded;
}
BENCHMARK(BM_SpanImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Range 1: with the filmstrip made meanwhile, as when the editor opens.
void BM_PreviewOnTwoCores(benchmark::State& state) {
    const std::string command =
        Self() + (state.range(0) ? " --preview-filmstrip '" : " --preview '") + PhoneClip().string() + "'";
    int late = 0, pictures = 0;
    double worstMs = 0;
    for (auto _ : state) {
        FILE* child = ::popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%d %d %lf", &late, &pictures, &worstMs) != 3) {
            if (child) {
                ::pclose(child);
            }
            state.SkipWithError("the preview failed");
            return;
        }
        ::pclose(child);
    }
    state.counters["pictures"] = pictures;
    state.counters["late"] = late;
    state.counters["late_percent"] = 100.0 * late / std::max(pictures, 1);
    state.counters["worst_late_ms"] = worstMs;
}
BENCHMARK(BM_PreviewOnTwoCores)
    ->ArgName("filmstrip")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// Makes the filmstrip of the clip named, printing a line as each picture comes.
int Filmstrip(const char* clip) {
    auto media = MediaSource::OpenFile(clip);
    if (!media) {
        return 1;
    }
    auto preview = korvel::media::ClipPreviewSource::Open(*media);
    if (!preview) {
        return 1;
    }
    int made = 0;
    const auto status =
        (*preview)->Filmstrip(kFilmstripPictures, kFilmstripSide, [&made](int index, double, RgbaImage) {
            std::printf("%d\n", index);
            std::fflush(stdout);
            ++made;
            return true;
        });
    return status && made == kFilmstripPictures ? 0 : 1;
}

// Plays the clip named with a square crop and a caption at its own rate, held to 2 cores, as the
// editor plays it: each picture asked for when the one before it shows, and late when it is not
// ready by its own time. Prints the late pictures, all of them and the latest one's lateness.
// With @p filmstrip, the filmstrip is made on a thread of its own meanwhile.
int Preview(const char* clip, bool filmstrip, int argc, char** argv) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    if (::sched_setaffinity(0, sizeof cores, &cores) != 0) {
        return 1;
    }
    // The caption's fonts need the application object; no window is opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    auto media = MediaSource::OpenFile(clip);
    if (!media) {
        return 1;
    }
    auto opened = korvel::media::ClipPreviewSource::Open(*media);
    if (!opened) {
        return 1;
    }
    korvel::media::ClipPreview& preview = **opened;
    const auto& info = preview.Info();
    // The edit: the largest square in the middle, its caption drawn once at the size shown.
    const auto [width, height] = AnimationImporter::FitSize(info.width, info.height, kPreviewSide);
    const int side = std::min(width, height);
    const int left = (width - side) / 2, top = (height - side) / 2;
    const RgbaImage caption =
        korvel::CaptionPainter("Friday at the beach", korvel::CaptionPainter::Place::Bottom)
            .Painter()(side, side);
    const double rate = info.frameRate > 0 ? info.frameRate : 30;
    const int count = static_cast<int>(info.seconds * rate);
    RgbaImage shown(side, side);
    std::jthread strip;
    if (filmstrip) {
        strip = std::jthread([&preview] {
            (void)preview.Filmstrip(kFilmstripPictures, kFilmstripSide,
                                    [](int, double, RgbaImage) { return true; });
        });
    }
    int late = 0;
    double worstMs = 0;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const auto due =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i / rate));
        if (i > 0) {
            // Asked for when the picture before it shows.
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>((i - 1) / rate)));
        }
        auto picture = preview.PictureAt(i / rate, kPreviewSide);
        if (!picture) {
            return 1;
        }
        // The crop and the caption over it, as the picture view draws them.
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const std::uint8_t* from = picture->picture.at(left + x, top + y);
                const std::uint8_t* over = caption.at(x, y);
                std::uint8_t* to = shown.at(x, y);
                for (int c = 0; c < 3; ++c) {
                    to[c] = static_cast<std::uint8_t>((over[c] * over[3] + from[c] * (255 - over[3])) / 255);
                }
                to[3] = 255;
            }
        }
        const auto ready = Clock::now();
        if (i > 0 && ready > due) {
            ++late;
            worstMs = std::max(worstMs, Milliseconds(ready - due));
        }
    }
    std::printf("%d %d %.1f\n", late, count, worstMs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--filmstrip") {
        return Filmstrip(argv[2]);
    }
    if (argc >= 3 && (std::string(argv[1]) == "--preview" || std::string(argv[1]) == "--preview-filmstrip")) {
        return Preview(argv[2], std::string(argv[1]) == "--preview-filmstrip", argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(WorkDir(), ignored);
    return 0;
}
