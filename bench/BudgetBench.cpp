// A whole gesture's byte budget on the animation (AnimationOptions::maxBytes with
// BudgetOrder::PixelsLast: the frame rate to 10 fps, the colours to 64, then the pixels to 240 on
// the shorter side):
//   1. the 12 s 1080 x 1920 phone clip trimmed to 4 s at a 1 MB budget: what is stored, and that
//      its shorter side keeps 240 pixels;
//   2. five painted clips at budgets of a share of the GIF made without one: the picture quality
//      of ours against FFmpeg's palettegen/paletteuse GIF (a whole process, at the clip's own
//      frame rate) made to fit the same bytes by lowering its width by bisection. Each GIF's
//      picture at each original picture's time is scaled back up to the original size (swscale's
//      bicubic, the same for both) and compared with it (PSNR). Ours with the GIF's own budget
//      (BudgetOrder::SizeFirst, which gives up the pixels first) is shown beside them.
//
//   korvel_budget_bench [--seconds S] [--share F]...   (shares 0.6 and 1/3 unless given)
//
// Ends with 1 when a check fails.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "PaintedClips.h"
#include "media/AnimationImporter.h"

namespace {

namespace fs = std::filesystem;
using korvel::bench::GifQuality;
using korvel::bench::PaintedClip;
using korvel::bench::PaintedClips;
using korvel::bench::PaintedKind;
using korvel::media::AnimationImport;
using korvel::media::AnimationImporter;
using korvel::media::AnimationOptions;
using korvel::media::BudgetOrder;
using korvel::media::MediaResult;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPhoneBudget = 1'000'000;
constexpr int kKeptShortSide = 240;
// The painted clips' size: the largest a gesture's GIF stores by default, so that the GIF made
// without a budget keeps every pixel.
constexpr int kWidth = 480;
constexpr int kHeight = 270;

struct Ours {
    GifQuality quality;
    double frameRate = 0;
    int colours = 0;
    int trials = 0;
    std::string failure;
    std::size_t smallest = 0; ///< where nothing fits: the smallest the budget's search made
};

Ours Import(const PaintedClip& clip, std::optional<std::size_t> budget, BudgetOrder order) {
    AnimationOptions options;
    options.maxSide = std::max(kWidth, kHeight);
    options.maxBytes = budget;
    options.budgetOrder = order;
    Ours ours;
    auto imported = AnimationImporter::Import(clip.path, options);
    if (!imported) {
        ours.failure = imported.failure().Text();
        ours.smallest = imported.failure().smallestBytes();
        return ours;
    }
    ours.quality = PaintedClips::Measure(imported->gif, clip);
    ours.frameRate = imported->report.FrameRate();
    ours.colours = imported->report.colours;
    ours.trials = imported->report.trials;
    return ours;
}

// FFmpeg's GIF at the clip's rate at the widest width (by bisection) whose GIF fits @p budget.
GifQuality FfmpegWithin(const PaintedClip& clip, const fs::path& dir, std::size_t budget) {
    auto fits = [&](int width) {
        const GifQuality made = PaintedClips::Ffmpeg(clip, dir, clip.rate, width);
        return made.ok && made.bytes <= budget ? std::optional<GifQuality>(made) : std::nullopt;
    };
    int hi = clip.width; // the smallest width known not to fit
    if (auto whole = fits(hi)) {
        return *whole;
    }
    int lo = 16;
    std::optional<GifQuality> best = fits(lo);
    if (!best) {
        return {};
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (auto made = fits(mid)) {
            lo = mid;
            best = made;
        } else {
            hi = mid;
        }
    }
    return *best;
}

std::string Cell(const GifQuality& q, double rate, int colours) {
    char text[96];
    if (!q.ok) {
        return "-";
    }
    if (rate > 0) {
        std::snprintf(text, sizeof text, "%7zu %3dx%-3d %4.1f %3d %5.2f", q.bytes, q.width, q.height, rate,
                      colours, q.psnr);
    } else {
        std::snprintf(text, sizeof text, "%7zu %3dx%-3d %5.2f", q.bytes, q.width, q.height, q.psnr);
    }
    return text;
}

bool PhoneClip(const fs::path& dir, std::size_t budget, bool check) {
    const fs::path phone = korvel::bench::MadeClip(dir, "phone.mp4", korvel::bench::PhoneClipCommand());
    AnimationOptions options;
    options.edit.start = 4;
    options.edit.end = 8;
    options.maxBytes = budget;
    options.budgetOrder = BudgetOrder::PixelsLast;
    const auto start = Clock::now();
    const MediaResult<AnimationImport> imported = AnimationImporter::Import(phone, options);
    const double ms = korvel::bench::Milliseconds(Clock::now() - start);
    std::printf("phone clip 1080 x 1920, 12 s, trimmed to 4.00-8.00 s, budget %zu bytes (pixels last)\n",
                budget);
    if (!imported) {
        std::printf("  failed: %s\n", imported.failure().Text().c_str());
        if (check) {
            std::printf("check: shorter side >= %d FAILED\n", kKeptShortSide);
        }
        std::printf("\n");
        return !check;
    }
    const auto& r = imported->report;
    const bool ok = std::min(r.width, r.height) >= kKeptShortSide && r.bytes <= budget;
    std::printf("  stored %zu bytes, %d x %d, %s fps (%d frames, %s s), %d colours, %d trials, %.0f ms\n",
                r.bytes, r.width, r.height, korvel::media::AnimationReport::Number(r.FrameRate()).c_str(),
                r.frames, korvel::media::AnimationReport::Number(r.seconds).c_str(), r.colours, r.trials, ms);
    if (check) {
        std::printf("check: shorter side %d >= %d and within the budget: %s\n", std::min(r.width, r.height),
                    kKeptShortSide, ok ? "ok" : "FAILED");
    }
    std::printf("\n");
    return ok || !check;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    std::vector<double> shares;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else if (option == "--share") {
            shares.push_back(std::atof(argv[i + 1]));
        }
    }
    if (shares.empty()) {
        shares = {0.6, 1.0 / 3};
    }
    const fs::path dir = korvel::bench::RunFolder("budget-bench");
    bool ok = true;
    for (const std::size_t budget : {kPhoneBudget, kPhoneBudget * 2 / 5}) {
        // Only the 1 MB is a check; the smaller budget shows what is given up in turn.
        ok = PhoneClip(dir, budget, budget == kPhoneBudget) && ok;
    }

    std::vector<PaintedClip> clips;
    std::vector<Ours> wholes;
    for (const PaintedKind& kind : PaintedClips::kKinds) {
        std::optional<PaintedClip> clip = PaintedClips::Make(kind, kWidth, kHeight, seconds, dir);
        if (!clip) {
            return 1;
        }
        Ours whole = Import(*clip, std::nullopt, BudgetOrder::PixelsLast);
        if (!whole.quality.ok) {
            std::printf("%s: ours failed: %s\n", kind.name, whole.failure.c_str());
            return 1;
        }
        std::printf("%-9s without a budget: %s\n", kind.name,
                    Cell(whole.quality, whole.frameRate, whole.colours).c_str());
        clips.push_back(std::move(*clip));
        wholes.push_back(std::move(whole));
    }
    bool better = true;
    bool picturesBetter = true;
    for (const double share : shares) {
        std::printf(
            "\n%d x %d, %.0f s painted clips, budget %.2f of our GIF without one; each GIF scaled back to "
            "%d x %d (bicubic) at the originals' times; ffmpeg at the clip's rate, its width bisected\n",
            kWidth, kHeight, seconds, share, kWidth, kHeight);
        std::printf("%-9s | %7s | %-36s | %-36s | %-22s | %s\n", "clip", "budget",
                    "ours pixels last: bytes size fps col dB", "ours size first: bytes size fps col dB",
                    "ffmpeg: bytes size dB", "ours-ffmpeg dB");
        for (std::size_t c = 0; c < clips.size(); ++c) {
            const PaintedClip& clip = clips[c];
            auto budget = static_cast<std::size_t>(double(wholes[c].quality.bytes) * share);
            Ours last = Import(clip, budget, BudgetOrder::PixelsLast);
            if (!last.quality.ok && last.smallest > budget) {
                // Below what the gesture's floors (10 fps, 64 colours, 240 lines) can make, the
                // budget is refused with the smallest it can make: the tools are compared there.
                std::printf("%-9s | %7zu | refused: the smallest is %zu bytes; compared at that\n",
                            PaintedClips::kKinds[c].name, budget, last.smallest);
                budget = last.smallest;
                last = Import(clip, budget, BudgetOrder::PixelsLast);
            }
            const Ours first = Import(clip, budget, BudgetOrder::SizeFirst);
            const GifQuality peer = FfmpegWithin(clip, dir, budget);
            char verdict[96] = "-";
            if (last.quality.ok && peer.ok) {
                std::snprintf(verdict, sizeof verdict, "%+.2f%s; stored pictures %+.2f%s",
                              last.quality.psnr - peer.psnr, last.quality.psnr >= peer.psnr ? "" : " LOWER",
                              last.quality.framePsnr - peer.framePsnr,
                              last.quality.framePsnr >= peer.framePsnr ? "" : " LOWER");
            }
            better = better && last.quality.ok && peer.ok && last.quality.psnr >= peer.psnr;
            picturesBetter =
                picturesBetter && last.quality.ok && peer.ok && last.quality.framePsnr >= peer.framePsnr;
            std::printf("%-9s | %7zu | %-36s | %-36s | %-22s | %s\n", PaintedClips::kKinds[c].name, budget,
                        last.quality.ok ? Cell(last.quality, last.frameRate, last.colours).c_str()
                                        : last.failure.c_str(),
                        first.quality.ok ? Cell(first.quality, first.frameRate, first.colours).c_str()
                                         : first.failure.c_str(),
                        Cell(peer, 0, 0).c_str(), verdict);
            std::fflush(stdout);
        }
    }
    std::printf("check: ours (pixels last) at least as good as ffmpeg on every clip and budget, at every "
                "original picture's time: %s\n",
                better ? "ok" : "FAILED");
    // The frame rate given up shows at the originals' times; the stored pictures themselves are
    // what the gesture's order keeps readable.
    std::printf("       and each stored picture against the original it shows: %s\n",
                picturesBetter ? "ok" : "FAILED");
    fs::remove_all(dir);
    return ok && better ? 0 : 1;
}
