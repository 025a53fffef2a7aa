#include "media/AnimationImporter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>
#include <new>

#include "media/ClipFrameSource.h"
#include "media/FrameTimeline.h"
#include "media/GifFrameSource.h"
#include "media/GifFrameWriter.h"
#include "media/MediaProbe.h"
#include "media/WebPFrameSource.h"
#include "platform/ThreadPool.h"

namespace korvel::media {

namespace {

constexpr int kLeastStep = 5;      // 20 frames a second at most
constexpr int kMostStep = 25;      // a budget lowers the rate to 4 frames a second at most
constexpr int kLeastLongSide = 96; // a budget shrinks the pictures to this at most
constexpr int kLeastColours = 16;
constexpr int kMaxTrials = 12;
// Scaling makes no picture thinner than this on either side: a strip of a pixel or two shows
// nothing of the clip.
constexpr int kLeastShownSide = 8;

// One encoding's settings.
struct Trial {
    int longSide = 0;
    int step = kLeastStep;
    int colours = 255;
};

// Maps each trial's own progress into one rising fraction and carries the cancel flag.
class Progress {
public:
    explicit Progress(const ImportProgress& callback) : m_callback(callback) {}

    void StartTrial(bool more) {
        m_base += m_span;
        m_span = more ? (1 - m_base) / 2 : 1 - m_base;
    }
    // False when the caller cancelled.
    bool Report(double fraction) {
        if (m_callback && !m_cancel.load() && !m_callback(m_base + m_span * std::clamp(fraction, 0.0, 1.0))) {
            m_cancel = true;
        }
        return !m_cancel.load();
    }
    const std::atomic<bool>* Cancel() const { return &m_cancel; }

private:
    const ImportProgress& m_callback;
    std::atomic<bool> m_cancel = false;
    double m_base = 0;
    double m_span = 0;
};

// One encoding. A trial for a byte budget is given up as soon as it is over the budget
// (abandoned: it does not fit); its bytes are then the whole clip's foreseen from the part written.
struct Encoded {
    AnimationImport import;
    std::size_t bytes = 0;
    bool abandoned = false;
};

struct QuantiseJob {
    RgbaImage image;
    IndexedFrame frame;
    int position = 0;
    MediaStatus status;
    std::atomic<bool> done = false;
};

MediaResult<std::unique_ptr<FrameSource>> OpenSource(const MediaSource& source, const DecodeLimits& limits,
                                                     const std::atomic<bool>* cancel) {
    const std::vector<std::uint8_t> head = source.Head(MediaProbe::kHeadBytes);
    if (head.empty() && source.Size() > 0) {
        return MediaFailure(MediaError::Unreadable, "read error");
    }
    switch (MediaProbe::Sniff(head)) {
    case MediaKind::Gif:
        // Only a GIF that HeldGifOptions found beyond a bound comes this far.
        return GifFrameSource::Open(source, limits, cancel);
    case MediaKind::Wav:
        return MediaFailure(MediaError::NoPictures);
    case MediaKind::StillPicture:
        return MediaFailure(MediaError::StillPicture);
    case MediaKind::AnimatedPicture:
        if (head.size() >= 12 && std::equal(head.begin() + 8, head.begin() + 12, "WEBP")) {
            return WebPFrameSource::Open(source, limits, cancel);
        }
        break;
    default:
        break;
    }
    return ClipFrameSource::Open(source, limits, cancel);
}

// Decodes the first picture of @p frames into slot 0 (@p start: when it starts); fails as the
// source does, or when it has no picture to show.
MediaStatus DecodeFirstPicture(FrameSource& frames, double& start) {
    auto decoded = frames.Decode(0, start);
    if (!decoded) {
        return decoded.failure();
    }
    if (!*decoded) {
        return MediaFailure(frames.Damaged() ? MediaError::DecodeFailed : MediaError::NoFrames);
    }
    if (frames.Info().width <= 0 || frames.Info().height <= 0) {
        return MediaFailure(MediaError::NoFrames);
    }
    return {};
}

// The source opened with its first picture decoded (see DecodeFirstPicture).
MediaResult<std::unique_ptr<FrameSource>> OpenAtFirstPicture(const MediaSource& source,
                                                             const DecodeLimits& limits,
                                                             const std::atomic<bool>* cancel, double& start) {
    auto opened = OpenSource(source, limits, cancel);
    if (!opened) {
        return opened.failure();
    }
    if (MediaStatus status = DecodeFirstPicture(**opened, start); !status) {
        return status.failure();
    }
    return opened;
}

// More frames kept than the limit allows.
MediaFailure TooManyKept(const DecodeLimits& limits) {
    return MediaFailure(MediaError::TooManyFrames,
                        "the GIF would keep more than " + std::to_string(limits.maxFrames) + " frames");
}

// Refuses, before its pictures are decoded, a part of the clip that its stated length and rate
// show to make more frames than the GIF may keep at @p step: such a request cannot be met, and
// finding that out by decoding takes as long as the part is. A source that states no length or
// rate, or no more pictures than may be kept, is left to the count while decoding.
MediaStatus CheckStatedLength(const FrameSourceInfo& info, int step, const AnimationOptions& options) {
    const int most = options.limits.maxFrames;
    if (!(info.seconds > 0) || (info.pictures > 0 && info.pictures <= most)) {
        return {};
    }
    double rate = info.frameRate;
    if (!(rate > 0) && info.pictures > 0) {
        rate = info.pictures / info.seconds;
    }
    if (!(rate > 0) || !std::isfinite(rate)) {
        return {};
    }
    const double used = std::min(info.seconds, options.maxSeconds);
    // The grid shows a frame for a step at least; a slower clip keeps every picture.
    const double keptRate = std::min(rate, 100.0 / step);
    const double kept = std::floor(used * keptRate + 1e-6);
    if (kept <= most) {
        return {};
    }
    return MediaFailure(MediaError::TooManyFrames,
                        AnimationReport::Number(used) + " s at " + AnimationReport::Number(keptRate) +
                            " fps would keep " + std::to_string(static_cast<long long>(kept)) +
                            " frames, more than the " + std::to_string(most) + " allowed; at most " +
                            AnimationReport::Number(std::floor(most / keptRate * 100) / 100) +
                            " s can be kept at that rate");
}

// Decoded more pictures than the part of the clip they cover explains (see DecodeLimits).
bool DecodedTooMany(int decoded, double reached, const DecodeLimits& limits) {
    return decoded > limits.maxFrames + limits.maxPicturesPerSecond * reached;
}

// The size @p info's pictures are scaled to, to fit @p longSide; fails when that would make them
// thinner than kLeastShownSide (or than they are, when they are thinner already).
MediaResult<std::pair<int, int>> ScaledSize(const FrameSourceInfo& info, int longSide) {
    const std::pair<int, int> size = AnimationImporter::FitSize(info.width, info.height, longSide);
    if (size.first < std::min(kLeastShownSide, info.width) ||
        size.second < std::min(kLeastShownSide, info.height)) {
        return MediaFailure(MediaError::TooThin, std::to_string(info.width) + " x " +
                                                     std::to_string(info.height) + " would become " +
                                                     std::to_string(size.first) + " x " +
                                                     std::to_string(size.second));
    }
    return size;
}

// The least long side @p width x @p height pictures may be scaled to (ScaledSize's bound).
int LeastLongSide(int width, int height) {
    const int longer = std::max(width, height);
    const int shorter = std::max(1, std::min(width, height));
    const int least = std::min(kLeastShownSide, shorter);
    int side = std::clamp(static_cast<int>(std::floor(double(least) * longer / shorter)), 1, longer);
    for (;;) {
        const auto [w, h] = AnimationImporter::FitSize(width, height, side);
        if (side >= longer || std::min(w, h) >= least) {
            return side;
        }
        ++side;
    }
}

// One encoding of the whole clip with @p trial's settings.
MediaResult<Encoded> Encode(const MediaSource& source, const Trial& trial, const AnimationOptions& options,
                            ThreadPool& pool, Progress& progress, std::size_t abandonAbove = 0) {
    double start = 0;
    auto opened = OpenSource(source, options.limits, progress.Cancel());
    if (!opened) {
        return opened.failure();
    }
    FrameSource& frames = **opened;
    const FrameSourceInfo& info = frames.Info();
    if (MediaStatus status = CheckStatedLength(info, trial.step, options); !status) {
        return status.failure();
    }
    if (MediaStatus status = DecodeFirstPicture(frames, start); !status) {
        return status.failure();
    }
    const auto size = ScaledSize(info, trial.longSide);
    if (!size) {
        return size.failure();
    }
    const int width = size->first;
    const int height = size->second;
    const double length = std::min(info.seconds > 0 ? info.seconds : options.maxSeconds, options.maxSeconds);

    FrameTimeline timeline(trial.step, options.maxSeconds);
    GifFrameWriter writer(width, height);
    FrameQuantiser::Settings settings = options.quantiser;
    settings.colours = std::min(settings.colours, trial.colours);
    // The jobs' data outlives the batch: its end waits for the jobs still running.
    std::deque<std::unique_ptr<QuantiseJob>> queue;
    JobBatch batch(pool);
    const std::size_t inFlight = pool.Size() + 2;

    // Hands the frames whose quantising is done, in order, to the writer.
    auto drain = [&]() -> MediaStatus {
        while (!queue.empty() && queue.front()->done.load(std::memory_order_acquire)) {
            QuantiseJob& job = *queue.front();
            if (!job.status) {
                return job.status;
            }
            if (MediaStatus status = writer.Add(std::move(job.frame), job.position); !status) {
                return status;
            }
            queue.pop_front();
        }
        return {};
    };
    int kept = 0;
    auto emit = [&](int slot, int position) -> MediaStatus {
        if (++kept > options.limits.maxFrames) {
            return TooManyKept(options.limits);
        }
        auto job = std::make_unique<QuantiseJob>();
        job->position = position;
        if (MediaStatus status = frames.Render(slot, width, height, job->image); !status) {
            return status;
        }
        QuantiseJob* raw = job.get();
        queue.push_back(std::move(job));
        batch.Submit([raw, settings] {
            FrameQuantiser::CutAlpha(raw->image);
            raw->status = FrameQuantiser::Quantise(std::move(raw->image), settings, raw->frame);
            raw->done.store(true, std::memory_order_release);
        });
        batch.WaitBelow(inFlight);
        if (queue.size() > 2 * inFlight) {
            batch.Wait();
        }
        return drain();
    };

    int pictures = 1;
    int decodedPictures = 1;
    int slot = 0;
    int candidate = 0;
    timeline.Add(start);
    for (int next = 1;; next = 1 - candidate) {
        slot = next;
        auto decoded = frames.Decode(slot, start);
        if (!decoded) {
            return decoded.failure();
        }
        if (!*decoded) {
            break;
        }
        if (DecodedTooMany(++decodedPictures, timeline.Reached(), options.limits)) {
            return MediaFailure(MediaError::TooManyFrames,
                                "more than " + std::to_string(options.limits.maxPicturesPerSecond) +
                                    " pictures a second");
        }
        const FrameTimeline::Offer offer = timeline.Add(start);
        if (offer.pastLimit) {
            break;
        }
        ++pictures;
        if (offer.emitPrevious) {
            if (MediaStatus status = emit(candidate, *offer.emitPrevious); !status) {
                return status.failure();
            }
        }
        if (offer.candidate) {
            candidate = slot;
        }
        if (abandonAbove > 0 && writer.Size() > abandonAbove && writer.Frames() > 0) {
            const double whole = std::max(length * 100, 1.0);
            Encoded over;
            over.abandoned = true;
            over.bytes = static_cast<std::size_t>(double(writer.Size()) * whole /
                                                  std::max(double(writer.WrittenEnd()), 1.0));
            over.bytes = std::max(over.bytes, writer.Size());
            over.import.report.sourceWidth = info.width;
            over.import.report.sourceHeight = info.height;
            over.import.report.width = width;
            over.import.report.height = height;
            return over;
        }
        if (!progress.Report(length > 0 ? (start - timeline.Origin()) / length : 0)) {
            return MediaFailure(MediaError::Cancelled);
        }
    }
    if (const std::optional<int> last = timeline.Finish(frames.End())) {
        if (MediaStatus status = emit(candidate, *last); !status) {
            return status.failure();
        }
    }
    batch.Wait();
    if (MediaStatus status = drain(); !status) {
        return status.failure();
    }
    if (progress.Cancel()->load()) {
        return MediaFailure(MediaError::Cancelled);
    }
    auto gif = writer.Finish(timeline.End());
    if (!gif) {
        return gif.failure();
    }

    Encoded encoded;
    AnimationImport& result = encoded.import;
    AnimationReport& report = result.report;
    report.container = info.container;
    report.codec = info.codec;
    report.sourceWidth = info.width;
    report.sourceHeight = info.height;
    report.width = width;
    report.height = height;
    report.seconds = timeline.End() / 100.0;
    report.keptSeconds = report.seconds;
    report.cut = timeline.Cut();
    report.keptPictures = pictures;
    if (!report.cut) {
        report.sourceSeconds = report.keptSeconds;
        report.sourcePictures = pictures;
    } else {
        // Decoding stopped at the limit: the whole source is known only as far as it states
        // itself, and a statement no longer than the part used is not believed.
        report.sourceSeconds = info.seconds > report.keptSeconds ? info.seconds : 0;
        report.sourcePictures = info.pictures > pictures ? info.pictures : 0;
    }
    report.frames = writer.Frames();
    report.step = trial.step;
    report.colours = settings.colours;
    report.coloursLowered = settings.colours < 255;
    report.transparency = writer.Transparent();
    report.turned = info.orientation.ClockwiseDegrees();
    report.mirrored = info.orientation.Mirrored();
    report.damaged = frames.Damaged();
    report.bytes = gif->size();
    result.gif = std::move(*gif);
    encoded.bytes = report.bytes;
    encoded.abandoned = abandonAbove > 0 && encoded.bytes > abandonAbove;
    return encoded;
}

// Finds the best value in [worst, best) of one setting that makes a GIF within the budget: the
// first guess is predicted, then each result narrows the range. Values rise with quality; @p best
// is known not to fit. Answers the best fitting result, or none with @p smallest updated.
struct Search {
    const std::function<MediaResult<Encoded>(int)>& make;
    const std::function<int(int value, std::size_t bytes)>& predict;
    std::size_t budget;
    int& trials;
    std::size_t& smallest;
    Progress& progress;

    MediaResult<std::optional<AnimationImport>> Run(int worst, int best, int guess, int tolerance) {
        std::optional<AnimationImport> found;
        int lo = worst - 1; // the largest value known to fit (worst - 1: none yet)
        int hi = best;      // the smallest value known not to fit
        int value = std::clamp(guess, worst, hi - 1);
        while (value >= worst && value < hi && trials < kMaxTrials) {
            progress.StartTrial(true);
            ++trials;
            auto made = make(value);
            if (!made) {
                return made.failure();
            }
            const std::size_t bytes = made->bytes;
            smallest = std::min(smallest, bytes);
            if (!made->abandoned && bytes <= budget) {
                lo = value;
                found = std::move(made->import);
            } else {
                hi = value;
            }
            if (hi - lo <= tolerance) {
                break;
            }
            if (lo < worst) {
                // Nothing fits yet: predict again from this result, and try the worst at last.
                const int predicted = predict(value, bytes);
                value = value == worst ? worst - 1 : std::clamp(predicted, worst, value - 1);
            } else {
                value = lo + (hi - lo) / 2;
            }
        }
        return found;
    }
};

MediaResult<AnimationImport> ImportWithin(const MediaSource& source, const AnimationOptions& options,
                                          ThreadPool& pool, Progress& progress) {
    Trial trial;
    trial.longSide = std::max(1, options.maxSide);
    const bool budget = options.maxBytes.has_value();
    progress.StartTrial(budget);
    auto first = Encode(source, trial, options, pool, progress, budget ? *options.maxBytes : 0);
    if (!first) {
        return first.failure();
    }
    if (!first->abandoned) {
        return std::move(first->import);
    }
    const std::size_t limit = *options.maxBytes;
    int trials = 1;
    std::size_t smallest = first->bytes;
    auto finish = [&](AnimationImport result) {
        result.report.trials = trials;
        return result;
    };

    // Size first: bytes go with the pixels, so the side goes with the square root.
    const int fullSide = std::max(first->import.report.width, first->import.report.height);
    // Small pictures may shrink to a quarter, never below 16 pixels, nor so far as to be too thin.
    const AnimationReport& made = first->import.report;
    const int leastSide = std::max(std::min({kLeastLongSide, fullSide, std::max(16, fullSide / 4)}),
                                   std::min(fullSide, LeastLongSide(made.sourceWidth, made.sourceHeight)));
    if (leastSide < fullSide) {
        const std::function<MediaResult<Encoded>(int)> make = [&](int side) {
            Trial t = trial;
            t.longSide = side;
            return Encode(source, t, options, pool, progress, limit);
        };
        const std::function<int(int, std::size_t)> predict = [&](int side, std::size_t bytes) {
            return static_cast<int>(std::floor(side * std::sqrt(double(limit) / double(bytes)) * 0.97));
        };
        Search search{make, predict, limit, trials, smallest, progress};
        auto found =
            search.Run(leastSide, fullSide, predict(fullSide, first->bytes), std::max(2, fullSide / 40));
        if (!found) {
            return found.failure();
        }
        if (*found) {
            return finish(std::move(**found));
        }
    }
    trial.longSide = leastSide;

    // Then the frame rate: bytes go with the frames. Values are negated steps, so higher is better.
    {
        const std::function<MediaResult<Encoded>(int)> make = [&](int negStep) {
            Trial t = trial;
            t.step = -negStep;
            return Encode(source, t, options, pool, progress, limit);
        };
        const std::function<int(int, std::size_t)> predict = [&](int negStep, std::size_t bytes) {
            return -static_cast<int>(std::ceil(-negStep * double(bytes) / double(limit)));
        };
        Search search{make, predict, limit, trials, smallest, progress};
        auto found = search.Run(-kMostStep, -kLeastStep, predict(-kLeastStep, smallest), 1);
        if (!found) {
            return found.failure();
        }
        if (*found) {
            return finish(std::move(**found));
        }
    }
    trial.step = kMostStep;

    // Colours last: halving them saves little and costs much.
    {
        const std::function<MediaResult<Encoded>(int)> make = [&](int colours) {
            Trial t = trial;
            t.colours = colours;
            return Encode(source, t, options, pool, progress, limit);
        };
        const std::function<int(int, std::size_t)> predict = [&](int colours, std::size_t bytes) {
            // About 15 % less for each halving.
            const double halvings = std::log(double(limit) / double(bytes)) / std::log(0.85);
            return static_cast<int>(colours / std::pow(2.0, std::max(1.0, halvings)));
        };
        Search search{make, predict, limit, trials, smallest, progress};
        auto found = search.Run(kLeastColours, 255, 128, 8);
        if (!found) {
            return found.failure();
        }
        if (*found) {
            return finish(std::move(**found));
        }
    }
    return MediaFailure(MediaError::BudgetTooSmall,
                        "the smallest would take about " + std::to_string(smallest) + " bytes");
}

// The options a GIF is converted with, or StoredAsIs for a GIF that stays as it is (see
// GifBounds): the bounds given, and the GIF's own size and length where none is given.
MediaResult<AnimationOptions> HeldGifOptions(const MediaSource& source, const AnimationOptions& options) {
    const GifBounds& bounds = options.gif;
    if (!bounds.Any()) {
        return MediaFailure(MediaError::StoredAsIs);
    }
    auto bytes = source.ReadAll(options.limits.maxInMemoryBytes);
    if (!bytes) {
        return bytes.failure();
    }
    auto info = GifFrameSource::Inspect(*bytes);
    if (!info) {
        return info.failure();
    }
    const int longSide = std::max(info->width, info->height);
    const bool within = (!bounds.maxSide || longSide <= *bounds.maxSide) &&
                        (!bounds.maxSeconds || info->seconds <= *bounds.maxSeconds) &&
                        (!bounds.maxBytes || source.Size() <= *bounds.maxBytes);
    if (within) {
        return MediaFailure(MediaError::StoredAsIs);
    }
    AnimationOptions held = options;
    held.maxSide = bounds.maxSide.value_or(std::max(longSide, 1));
    // Every picture starts before the GIF's length (each shows for a tenth at least).
    held.maxSeconds = bounds.maxSeconds.value_or(std::max(info->seconds, 0.1));
    held.maxBytes = bounds.maxBytes;
    return held;
}

} // namespace

std::pair<int, int> AnimationImporter::FitSize(int width, int height, int maxSide) {
    const int longer = std::max(width, height);
    if (longer <= maxSide || longer <= 0) {
        return {width, height};
    }
    const double scale = double(maxSide) / longer;
    return {std::max(1, static_cast<int>(std::lround(width * scale))),
            std::max(1, static_cast<int>(std::lround(height * scale)))};
}

MediaResult<FirstPicture> AnimationImporter::FirstPictureOf(const MediaSource& source, int maxSide,
                                                            const DecodeLimits& limits) {
    try {
        const MediaKind sniffed = MediaProbe::Sniff(source.Head(MediaProbe::kHeadBytes));
        double start = 0;
        auto opened = OpenAtFirstPicture(source, limits, nullptr, start);
        if (!opened) {
            return opened.failure();
        }
        FrameSource& frames = **opened;
        const FrameSourceInfo& info = frames.Info();
        const auto [width, height] = FitSize(info.width, info.height, std::max(1, maxSide));
        FirstPicture first;
        first.kind =
            sniffed == MediaKind::Gif || sniffed == MediaKind::AnimatedPicture ? sniffed : MediaKind::Clip;
        if (MediaStatus status = frames.Render(0, width, height, first.picture); !status) {
            return status.failure();
        }
        return first;
    } catch (const std::bad_alloc&) {
        return MediaFailure(MediaError::Internal, "out of memory");
    } catch (const std::exception& error) {
        return MediaFailure(MediaError::Internal, error.what());
    }
}

MediaResult<AnimationImport> AnimationImporter::Import(const std::filesystem::path& path,
                                                       const AnimationOptions& options,
                                                       const ImportProgress& progress) {
    auto source = MediaSource::OpenFile(path);
    if (!source) {
        return source.failure();
    }
    return Import(*source, options, progress);
}

MediaResult<AnimationImport> AnimationImporter::Import(const MediaSource& source,
                                                       const AnimationOptions& options,
                                                       const ImportProgress& callback) {
    Progress progress(callback);
    try {
        AnimationOptions effective = options;
        if (MediaProbe::Sniff(source.Head(MediaProbe::kHeadBytes)) == MediaKind::Gif) {
            auto held = HeldGifOptions(source, options);
            if (!held) {
                return held.failure();
            }
            effective = *held;
        }
        if (effective.threads > 0) {
            ThreadPool pool(effective.threads);
            return ImportWithin(source, effective, pool, progress);
        }
        return ImportWithin(source, effective, ThreadPool::Shared(), progress);
    } catch (const std::bad_alloc&) {
        return MediaFailure(MediaError::Internal, "out of memory");
    } catch (const std::exception& error) {
        return MediaFailure(MediaError::Internal, error.what());
    }
}

} // namespace korvel::media
