#include "media/AnimationImporter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "media/ClipEditPlan.h"
#include "media/ClipFrameSource.h"
#include "media/FrameTimeline.h"
#include "media/GifFrameSource.h"
#include "media/GifFrameWriter.h"
#include "media/MediaProbe.h"
#include "media/SampledFrameSource.h"
#include "media/WebPFrameSource.h"
#include "platform/ThreadPool.h"

namespace korvel::media {

namespace {

constexpr int kLeastStep = FrameTimeline::kLeastStep;
constexpr int kMostStep = 25;      // a budget lowers the rate to 4 frames a second at most
constexpr int kLeastLongSide = 96; // a budget shrinks the pictures to this at most
constexpr int kLeastColours = 16;
// A whole gesture's budget keeps at least these (BudgetOrder::PixelsLast).
constexpr int kKeptStep = 10; // 10 frames a second
constexpr int kKeptColours = 64;
constexpr int kKeptShortSide = 240;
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
    // The callback is held by reference, so it must outlive this object.
    explicit Progress(const ImportProgress& callback) : m_callback(callback) {}

    // Moves the base to the end of the previous trial's share. While more trials may follow, a
    // trial gets half of what is left, so the fraction rises without reaching 1: 0 to 0.5, then
    // 0.5 to 0.75, then 0.75 to 0.875. Without a budget the one encoding gets 0 to 1.
    void StartTrial(bool more) {
        m_base += m_span;
        m_span = more ? (1 - m_base) / 2 : 1 - m_base;
    }
    // False when the caller cancelled.
    bool Report(double fraction) {
        // Once the callback has answered false it is not called again, and the flag stays set for
        // all later trials.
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
    bool foreseen = false; // given up part way: the bytes are foreseen, not made
    // Where each frame ends in the bytes and the position it shows from, in writing order, and
    // the positions of the pictures merged into the frame before them.
    std::vector<std::size_t> frameEnds;
    std::vector<int> positions;
    std::vector<int> merged;
};

// One frame on its way through the pool. The worker fills status and frame before it sets done,
// and the draining thread reads them only after it has seen done, so no lock is needed.
struct QuantiseJob {
    RgbaImage image;
    IndexedFrame frame;
    int position = 0;
    MediaStatus status;
    std::atomic<bool> done = false;
};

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
    auto opened = FrameSource::Open(source, limits, cancel);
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
    const ClipEdit& edit = options.edit;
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
    // The span's playing time: the rest of the clip after its start, at most the span.
    const double speed = edit.speed > 0 ? edit.speed : 1;
    const double span = edit.end ? *edit.end - edit.start : options.maxSeconds;
    const double used = std::max(0.0, std::min(info.seconds - edit.start, span)) / speed;
    // The grid shows a frame for a step at least; a slower clip keeps every picture.
    const double keptRate = std::min(rate * speed, 100.0 / step);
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
// The least longer side at which @p width x @p height keeps @p shortSide pixels on its shorter
// side; its own longer side when it is no larger than that.
int LongSideKeeping(int width, int height, int shortSide) {
    const int longer = std::max(width, height);
    const int shorter = std::max(1, std::min(width, height));
    if (shorter <= shortSide) {
        return longer;
    }
    int side = std::clamp(static_cast<int>(std::floor(double(shortSide) * longer / shorter)), 1, longer);
    while (side < longer) {
        const auto [w, h] = AnimationImporter::FitSize(width, height, side);
        if (std::min(w, h) >= shortSide) {
            return side;
        }
        ++side;
    }
    return longer;
}

int LeastLongSide(int width, int height) {
    return LongSideKeeping(width, height, kLeastShownSide);
}

// A clip opened for one trial: its first picture decoded into slot 0 (shown from @p start) and
// the size its pictures are scaled to.
struct OpenedClip {
    std::unique_ptr<FrameSource> frames;
    double start = 0;
    int width = 0;
    int height = 0;
    ClipEditPlan plan;
    double origin = 0; // the first picture's start, which the edit's times count from
    int firstSlot = 0; // the slot of the picture showing at the span's start
    // The picture after it, already decoded when decoding went on to find it.
    std::optional<std::pair<int, double>> pending;
    int decoded = 1;
    // What the edit draws over every picture at the stored size; empty for nothing.
    std::shared_ptr<const RgbaImage> overlay;
};

// Decodes on to the picture showing at the span's start of @p clip (its first picture decoded
// into slot 0): seeks to the key picture before it when the source can (seeking further back
// when the demuxer lands after it), then decodes the pictures up to it without rendering them.
MediaStatus DecodeToSpan(OpenedClip& clip, const DecodeLimits& limits) {
    constexpr double kSame = 1e-6; // a picture starting this close to the time starts at it
    FrameSource& frames = *clip.frames;
    const double target = clip.origin + clip.plan.Start();
    if (clip.plan.Start() <= 0) {
        return {};
    }
    int prevSlot = 0;
    double prevStart = clip.origin;
    bool havePrev = true;
    for (double back = 0;; back = back == 0 ? 1 : back * 2) {
        const bool lastTry = target - back <= clip.origin;
        auto seeked = frames.SeekBefore(lastTry ? clip.origin - 1 : target - back);
        if (!seeked) {
            return seeked.failure();
        }
        if (!*seeked) {
            break;
        }
        double start = 0;
        auto decoded = frames.Decode(1, start);
        if (!decoded) {
            return decoded.failure();
        }
        ++clip.decoded;
        havePrev = *decoded;
        prevSlot = 1;
        prevStart = start;
        // The key picture found must start by the time; a demuxer that lands after it is asked
        // again from further back, and at last from the clip's start.
        if (!*decoded || start <= target + kSame || lastTry) {
            break;
        }
    }
    for (;;) {
        const int slot = 1 - prevSlot;
        double start = 0;
        auto decoded = frames.Decode(slot, start);
        if (!decoded) {
            return decoded.failure();
        }
        if (!*decoded) {
            break;
        }
        if (DecodedTooMany(++clip.decoded, std::max(0.0, start - clip.origin), limits)) {
            return MediaFailure(MediaError::TooManyFrames, "more than " +
                                                               std::to_string(limits.maxPicturesPerSecond) +
                                                               " pictures a second");
        }
        if (!havePrev || start <= target + kSame) {
            prevSlot = slot;
            prevStart = start;
            havePrev = true;
            continue;
        }
        clip.pending = std::make_pair(slot, start);
        break;
    }
    if (!havePrev || (!clip.pending && frames.End() <= target)) {
        return MediaFailure(MediaError::EditOutside,
                            "start must be at least 0 and before the clip's end (the clip is " +
                                AnimationReport::Number(std::max(0.0, frames.End() - clip.origin)) +
                                " s long)");
    }
    clip.firstSlot = prevSlot;
    clip.start = prevStart;
    return {};
}

// Readies @p frames (just opened) for @p trial: fails when its stated length makes too many
// frames, when it has no picture or when its pictures would be scaled too thin.
MediaResult<OpenedClip> PrepareTrial(std::unique_ptr<FrameSource> frames, const Trial& trial,
                                     const AnimationOptions& options) {
    OpenedClip clip;
    clip.frames = std::move(frames);
    const FrameSourceInfo& info = clip.frames->Info();
    if (MediaStatus status = CheckStatedLength(info, trial.step, options); !status) {
        return status.failure();
    }
    if (MediaStatus status = DecodeFirstPicture(*clip.frames, clip.start); !status) {
        return status.failure();
    }
    clip.origin = clip.start;
    auto plan = ClipEditPlan::Make(options.edit, options.maxSeconds, info);
    if (!plan) {
        return plan.failure();
    }
    clip.plan = *plan;
    FrameSourceInfo kept = info;
    kept.width = clip.plan.Width();
    kept.height = clip.plan.Height();
    const auto size = ScaledSize(kept, trial.longSide);
    if (!size) {
        return size.failure();
    }
    clip.width = size->first;
    clip.height = size->second;
    if (MediaStatus status = DecodeToSpan(clip, options.limits); !status) {
        return status.failure();
    }
    if (options.edit.overlay) {
        // Drawn at the stored size: a budget that makes the pictures smaller asks again.
        RgbaImage overlay = options.edit.overlay(clip.width, clip.height);
        if (overlay.width > 0 || overlay.height > 0) {
            if (overlay.width != clip.width || overlay.height != clip.height ||
                overlay.pixels.size() != std::size_t(clip.width) * std::size_t(clip.height) * 4) {
                return MediaFailure(MediaError::Internal, "the caption was drawn at another size");
            }
            clip.overlay = std::make_shared<const RgbaImage>(std::move(overlay));
        }
    }
    return clip;
}

// Opens @p source for @p trial (see PrepareTrial).
MediaResult<OpenedClip> OpenForTrial(const MediaSource& source, const Trial& trial,
                                     const AnimationOptions& options, const std::atomic<bool>* cancel) {
    auto opened = FrameSource::Open(source, options.limits, cancel);
    if (!opened) {
        return opened.failure();
    }
    return PrepareTrial(std::move(*opened), trial, options);
}

// Rendered frames quantised on the pool, a few at once, and handed to the writer in order.
class QuantiseStage {
public:
    // Takes each frame, in order, with the position it shows from.
    using Sink = std::function<MediaStatus(IndexedFrame frame, int position)>;

    QuantiseStage(ThreadPool& pool, Sink sink, const FrameQuantiser::Settings& settings,
                  std::shared_ptr<const RgbaImage> overlay)
        : m_sink(std::move(sink)), m_settings(settings), m_overlay(std::move(overlay)), m_batch(pool),
          m_inFlight(pool.Size() + 2) {}

    // Quantises @p image, shown from @p position, and writes the frames done so far.
    MediaStatus Submit(RgbaImage image, int position) {
        auto job = std::make_unique<QuantiseJob>();
        job->image = std::move(image);
        job->position = position;
        QuantiseJob* raw = job.get();
        m_queue.push_back(std::move(job));
        m_batch.Submit([raw, settings = m_settings, overlay = m_overlay] {
            if (overlay) {
                ClipEditPlan::DrawOver(raw->image, *overlay);
            }
            FrameQuantiser::CutAlpha(raw->image);
            raw->status = FrameQuantiser::Quantise(std::move(raw->image), settings, raw->frame);
            raw->done.store(true, std::memory_order_release);
        });
        m_batch.WaitBelow(m_inFlight);
        if (m_queue.size() > 2 * m_inFlight) {
            m_batch.Wait();
        }
        return Write();
    }
    // Waits for the frames still quantised and writes them.
    MediaStatus Finish() {
        m_batch.Wait();
        return Write();
    }

private:
    // Hands the frames whose quantising is done, in order, to the writer.
    MediaStatus Write() {
        while (!m_queue.empty() && m_queue.front()->done.load(std::memory_order_acquire)) {
            QuantiseJob& job = *m_queue.front();
            if (!job.status) {
                return job.status;
            }
            if (MediaStatus status = m_sink(std::move(job.frame), job.position); !status) {
                return status;
            }
            m_queue.pop_front();
        }
        return {};
    }

    Sink m_sink;
    FrameQuantiser::Settings m_settings;
    std::shared_ptr<const RgbaImage> m_overlay;
    // The jobs' data outlives the batch: its end waits for the jobs still running.
    std::deque<std::unique_ptr<QuantiseJob>> m_queue;
    JobBatch m_batch;
    std::size_t m_inFlight;
};

// One encoding of the whole clip with a trial's settings, in stages: decode the pictures, render
// those the timeline keeps, quantise them on the pool and write them. The report is made from
// what the stages did.
class TrialEncoder {
public:
    TrialEncoder(OpenedClip clip, const Trial& trial, const AnimationOptions& options, ThreadPool& pool,
                 Progress& progress, std::size_t abandonAbove)
        : m_clip(std::move(clip)), m_frames(*m_clip.frames), m_info(m_frames.Info()), m_trial(trial),
          m_options(options), m_progress(progress), m_nAbandonAbove(abandonAbove), m_plan(m_clip.plan),
          m_timeline(trial.step, m_plan.PlayedSeconds()), m_writer(m_clip.width, m_clip.height),
          m_settings(QuantiserSettings(options, trial)),
          m_quantise(
              pool, [this](IndexedFrame frame, int position) { return Take(std::move(frame), position); },
              m_settings, m_clip.overlay) {}

    MediaResult<Encoded> Run();

private:
    static FrameQuantiser::Settings QuantiserSettings(const AnimationOptions& options, const Trial& trial) {
        FrameQuantiser::Settings settings = options.quantiser;
        settings.colours = std::min(settings.colours, trial.colours);
        return settings;
    }
    // Decodes the pictures after the first and renders those kept; true when the encoding is
    // given up over the budget.
    MediaResult<bool> Decode();
    // Renders the picture in @p slot, shown from @p position, and passes it on to be quantised.
    MediaStatus Render(int slot, int position);
    // The whole clip's bytes foreseen from the part written, once that is over the budget.
    std::optional<std::size_t> Foreseen() const;
    AnimationReport Report() const;
    // Takes a quantised frame: written at once, or held for an edit that plays them in another
    // order.
    MediaStatus Take(IndexedFrame frame, int position);
    // Writes the frames held, in the order the edit plays them.
    MediaStatus WriteHeld();
    // Hands @p frame, shown from @p position, to the writer.
    MediaStatus Write(IndexedFrame frame, int position) {
        if (m_plan.HoldsFrames() && Merges(frame.source, position)) {
            return {};
        }
        m_positions.push_back(position);
        return m_writer.Add(std::move(frame), position);
    }
    // Whether @p picture, shown from @p position, looks as the last frame's picture does: then it
    // is no frame of its own and the last one shows on until the next that differs (the writer's
    // delays are the differences of the positions, so their sum stays exact).
    bool Merges(const RgbaImage& picture, int position) {
        if (m_lastPicture && FrameQuantiser::LooksTheSame(picture, *m_lastPicture)) {
            m_mergedPositions.push_back(position);
            return true;
        }
        m_lastPicture = picture;
        return false;
    }
    // The part's playing time, as far as the source states it.
    double PlayedLength() const {
        const double left = m_info.seconds > 0 ? m_info.seconds - m_plan.Start() : m_plan.Length();
        return std::max(0.0, std::min(left, m_plan.Length())) / m_plan.Speed();
    }
    // The playing time of a picture starting at @p seconds (the stream's clock).
    double Played(double seconds) const { return m_plan.Played(seconds - m_clip.origin); }

    OpenedClip m_clip;
    FrameSource& m_frames;
    const FrameSourceInfo& m_info;
    const Trial& m_trial;
    const AnimationOptions& m_options;
    Progress& m_progress;
    std::size_t m_nAbandonAbove;
    const ClipEditPlan& m_plan;
    FrameTimeline m_timeline;
    GifFrameWriter m_writer;
    FrameQuantiser::Settings m_settings;
    QuantiseStage m_quantise;
    int m_nKept = 0;
    int m_nPictures = 1;
    // The slot of the picture the timeline may show next.
    int m_nCandidate = 0;
    // Frames held for reverse or boomerang, their positions and bytes.
    std::vector<IndexedFrame> m_held;
    std::vector<int> m_heldPositions;
    std::uint64_t m_nHeldBytes = 0;
    // Where the frames written end, in hundredths.
    int m_nPlayedEnd = 0;
    std::vector<int> m_positions;
    // The picture of the last frame made, and the positions of the pictures merged into the
    // frame before them.
    std::optional<RgbaImage> m_lastPicture;
    std::vector<int> m_mergedPositions;
};

MediaStatus TrialEncoder::Take(IndexedFrame frame, int position) {
    if (!m_plan.HoldsFrames()) {
        return Write(std::move(frame), position);
    }
    m_nHeldBytes += frame.source.pixels.size() + frame.indices.size();
    if (m_nHeldBytes > m_options.limits.maxInMemoryBytes) {
        return MediaFailure(MediaError::TooLarge,
                            "played backwards, the frames would take more than " +
                                std::to_string(m_options.limits.maxInMemoryBytes >> 20) +
                                " MiB; keep a shorter span or a smaller size");
    }
    m_held.push_back(std::move(frame));
    m_heldPositions.push_back(position);
    return {};
}

MediaStatus TrialEncoder::WriteHeld() {
    int end = 0;
    const std::vector<ClipEditPlan::Placed> order =
        ClipEditPlan::Order(m_heldPositions, m_timeline.End(), m_plan.Reverse(), m_plan.Boomerang(), end);
    // A frame shown twice is copied the first time and moved the last.
    std::vector<int> uses(m_held.size(), 0);
    for (const ClipEditPlan::Placed& placed : order) {
        ++uses[static_cast<std::size_t>(placed.index)];
    }
    for (const ClipEditPlan::Placed& placed : order) {
        const auto index = static_cast<std::size_t>(placed.index);
        IndexedFrame frame = --uses[index] == 0 ? std::move(m_held[index]) : m_held[index];
        if (MediaStatus status = Write(std::move(frame), placed.position); !status) {
            return status;
        }
    }
    m_held.clear();
    m_nPlayedEnd = end;
    return {};
}

MediaStatus TrialEncoder::Render(int slot, int position) {
    if (++m_nKept > m_options.limits.maxFrames) {
        return TooManyKept(m_options.limits);
    }
    RgbaImage image;
    const ClipEditPlan::Render render = m_plan.RenderFor(m_clip.width, m_clip.height);
    if (MediaStatus status = m_frames.Render(slot, render.renderWidth, render.renderHeight, image); !status) {
        return status;
    }
    if (m_plan.Crop()) {
        image = ClipEditPlan::Cut(image, render.left, render.top, m_clip.width, m_clip.height);
    }
    // Played in order, a picture that looks as the last frame's does is merged into it before it
    // is quantised (see Merges); frames held for another order are merged as they are written.
    if (!m_plan.HoldsFrames() && Merges(image, position)) {
        return {};
    }
    return m_quantise.Submit(std::move(image), position);
}

std::optional<std::size_t> TrialEncoder::Foreseen() const {
    if (m_nAbandonAbove == 0 || m_writer.Size() <= m_nAbandonAbove || m_writer.Frames() == 0) {
        return std::nullopt;
    }
    // Foreseen from the first frame that took the bytes over the budget, however many were
    // written after it: how far the writer has got when this is asked depends on the quantising
    // threads, and a search led by what it foresees must take the same path every time. Frame k
    // is written once frame k + 1 is handed over, so that one's position is where k ends.
    const std::vector<std::size_t>& ends = m_writer.FrameEnds();
    const auto over =
        std::find_if(ends.begin(), ends.end(), [this](std::size_t end) { return end > m_nAbandonAbove; });
    const auto k = static_cast<std::size_t>(over - ends.begin());
    const std::size_t size = over != ends.end() ? *over : m_writer.Size();
    const int end = k + 1 < m_positions.size() ? m_positions[k + 1] : m_writer.WrittenEnd();
    const double whole = std::max(PlayedLength() * 100, 1.0);
    const auto bytes = static_cast<std::size_t>(double(size) * whole / std::max(double(end), 1.0));
    return std::max(bytes, size);
}

MediaResult<bool> TrialEncoder::Decode() {
    const double length = PlayedLength();
    double start = m_clip.start;
    int decodedPictures = 1;
    // The picture showing at the span's start shows from its start.
    m_timeline.Add(std::max(0.0, Played(start)));
    m_nCandidate = m_clip.firstSlot;
    std::optional<std::pair<int, double>> pending = m_clip.pending;
    for (int slot = 1 - m_nCandidate;; slot = 1 - m_nCandidate) {
        if (pending) {
            slot = pending->first;
            start = pending->second;
            pending.reset();
        } else {
            auto decoded = m_frames.Decode(slot, start);
            if (!decoded) {
                return decoded.failure();
            }
            if (!*decoded) {
                return false;
            }
            ++m_clip.decoded;
        }
        if (DecodedTooMany(++decodedPictures, m_timeline.Reached(), m_options.limits)) {
            return MediaFailure(MediaError::TooManyFrames,
                                "more than " + std::to_string(m_options.limits.maxPicturesPerSecond) +
                                    " pictures a second");
        }
        const FrameTimeline::Offer offer = m_timeline.Add(Played(start));
        if (offer.pastLimit) {
            return false;
        }
        ++m_nPictures;
        if (offer.emitPrevious) {
            if (MediaStatus status = Render(m_nCandidate, *offer.emitPrevious); !status) {
                return status.failure();
            }
        }
        if (offer.candidate) {
            m_nCandidate = slot;
        }
        if (Foreseen()) {
            return true;
        }
        if (!m_progress.Report(length > 0 ? Played(start) / length : 0)) {
            return MediaFailure(MediaError::Cancelled);
        }
    }
}

MediaResult<Encoded> TrialEncoder::Run() {
    auto abandoned = Decode();
    if (!abandoned) {
        return abandoned.failure();
    }
    Encoded encoded;
    if (*abandoned) {
        encoded.abandoned = true;
        encoded.foreseen = true;
        encoded.bytes = *Foreseen();
        encoded.import.report = Report();
        return encoded;
    }
    if (const std::optional<int> last = m_timeline.Finish(Played(m_frames.End()))) {
        if (MediaStatus status = Render(m_nCandidate, *last); !status) {
            return status.failure();
        }
    }
    if (MediaStatus status = m_quantise.Finish(); !status) {
        return status.failure();
    }
    if (m_progress.Cancel()->load()) {
        return MediaFailure(MediaError::Cancelled);
    }
    m_nPlayedEnd = m_timeline.End();
    if (m_plan.HoldsFrames()) {
        if (MediaStatus status = WriteHeld(); !status) {
            return status.failure();
        }
    }
    auto gif = m_writer.Finish(m_nPlayedEnd);
    if (!gif) {
        return gif.failure();
    }
    encoded.import.report = Report();
    encoded.import.report.bytes = gif->size();
    encoded.import.gif = std::move(*gif);
    encoded.bytes = encoded.import.report.bytes;
    encoded.abandoned = m_nAbandonAbove > 0 && encoded.bytes > m_nAbandonAbove;
    encoded.frameEnds = m_writer.FrameEnds();
    encoded.positions = std::move(m_positions);
    encoded.merged = std::move(m_mergedPositions);
    return encoded;
}

AnimationReport TrialEncoder::Report() const {
    AnimationReport report;
    report.container = m_info.container;
    report.codec = m_info.codec;
    report.sourceWidth = m_info.width;
    report.sourceHeight = m_info.height;
    report.width = m_clip.width;
    report.height = m_clip.height;
    report.seconds = std::max(m_nPlayedEnd, m_timeline.End()) / 100.0;
    report.keptSeconds = m_timeline.End() / 100.0 * m_plan.Speed();
    report.cut = m_timeline.Cut();
    report.keptPictures = m_nPictures;
    report.decodedPictures = m_clip.decoded;
    if (!m_options.edit.IsNone()) {
        AnimationReport::Edit edit;
        edit.start = m_plan.Start();
        edit.end = m_plan.Start() + std::min(m_plan.Length(), report.keptSeconds);
        edit.crop = m_plan.Crop();
        edit.speed = m_plan.Speed();
        edit.reverse = m_plan.Reverse();
        edit.boomerang = m_plan.Boomerang();
        edit.overlay = m_clip.overlay != nullptr;
        report.edit = edit;
        // The whole source is known as far as it states itself, or as far as it was decoded.
        report.sourceSeconds = m_info.seconds > 0 ? m_info.seconds
                               : report.cut       ? 0
                                                  : m_frames.End() - m_clip.origin;
        report.sourcePictures = m_info.pictures;
    } else if (!report.cut) {
        report.sourceSeconds = report.keptSeconds;
        report.sourcePictures = m_nPictures;
    } else {
        // Decoding stopped at the limit: the whole source is known only as far as it states
        // itself, and a statement no longer than the part used is not believed.
        report.sourceSeconds = m_info.seconds > report.keptSeconds ? m_info.seconds : 0;
        report.sourcePictures = m_info.pictures > m_nPictures ? m_info.pictures : 0;
    }
    report.frames = m_writer.Frames();
    report.step = m_trial.step;
    report.colours = m_settings.colours;
    report.coloursLowered = m_settings.colours < 255;
    report.transparency = m_writer.Transparent();
    report.turned = m_info.orientation.ClockwiseDegrees();
    report.mirrored = m_info.orientation.Mirrored();
    report.damaged = m_frames.Damaged();
    return report;
}

// One encoding of the whole clip with @p trial's settings.
MediaResult<Encoded> Encode(const MediaSource& source, const Trial& trial, const AnimationOptions& options,
                            ThreadPool& pool, Progress& progress, std::size_t abandonAbove = 0) {
    auto clip = OpenForTrial(source, trial, options, progress.Cancel());
    if (!clip) {
        return clip.failure();
    }
    TrialEncoder encoder(std::move(*clip), trial, options, pool, progress, abandonAbove);
    return encoder.Run();
}

// Spans up to this long are encoded whole; longer ones by kPieces pieces of kPieceSeconds (times a
// faster edit's speed) spread through them (a sample of a fraction of a 10 s span).
constexpr double kWholeSpanSeconds = 3;
constexpr int kPieces = 16;
constexpr double kPieceSeconds = 0.2;

// What a sample encoded as one short clip tells of the whole span's bytes. The frames not in the
// sample cost the usual change from one frame to the next (a cut in a slide show is not taken
// for the usual); what changed wholly between two pieces shows where the one meets the next, in
// the sample's own bytes. A picture merged into the frame before it is a change of no bytes.
struct SampleBytes {
    std::size_t bytes = 0; // the sample's, from the file's head to its trailer
    double change = 0;
    // The hundredths from one frame to the next within the pieces, on average (0: not seen).
    double delay = 0;
    // The share of the pictures within the pieces that made frames of their own (not merged).
    double written = 1;
};

// @p boundaries: where the pieces after the first begin, in hundredths of the sample's playing.
SampleBytes MeasureSample(const Encoded& encoded, const std::vector<int>& boundaries) {
    SampleBytes measured;
    measured.bytes = encoded.bytes;
    const std::vector<std::size_t>& ends = encoded.frameEnds;
    if (ends.empty() || ends.size() != encoded.positions.size()) {
        return measured;
    }
    // Every picture the timeline kept, in order: its position and its bytes (the first's is the
    // file's head, and not a change).
    std::vector<std::pair<int, std::size_t>> shown;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        shown.emplace_back(encoded.positions[i], i == 0 ? 0 : ends[i] - ends[i - 1]);
    }
    for (const int position : encoded.merged) {
        shown.emplace_back(position, 0);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (shown.size() < 2) {
        return measured;
    }
    std::vector<std::size_t> within;
    std::vector<std::size_t> all;
    std::size_t next = 0;
    double delays = 0;
    int delayCount = 0;
    int writtenWithin = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        // A piece's first picture shows from its boundary, or a grid step later.
        bool meets = false;
        while (next < boundaries.size() && shown[i].first + 1 >= boundaries[next]) {
            meets = true;
            ++next;
        }
        all.push_back(shown[i].second);
        if (!meets) {
            within.push_back(shown[i].second);
            writtenWithin += shown[i].second > 0 ? 1 : 0;
            delays += shown[i].first - shown[i - 1].first;
            ++delayCount;
        }
    }
    // The usual change: the mean of the frames within the pieces but their largest eighth (a cut,
    // which the sample counts as it comes).
    std::vector<std::size_t>& changes = within.empty() ? all : within;
    std::sort(changes.begin(), changes.end());
    const std::size_t kept = std::max<std::size_t>(1, changes.size() - changes.size() / 8);
    double sum = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        sum += double(changes[i]);
    }
    measured.change = sum / double(kept);
    measured.delay = delayCount > 0 ? delays / delayCount : 0;
    measured.written = within.empty() ? 1 : double(writtenWithin) / double(within.size());
    return measured;
}

// Where an estimate samples a span: the source's description, the edit's plan, and the starts
// of the pieces encoded (the whole span as one piece when it is short).
struct SpanSample {
    FrameSourceInfo info;
    ClipEditPlan plan;
    double spanStart = 0; ///< in the source's time
    double spanEnd = 0;
    double length = 0; ///< the span's length in the source, ended early where the source ends
    std::vector<double> starts;
    double pieceSeconds = 0;
    bool sampled = false; ///< pieces of the span rather than the whole of it
};

// Measures @p source's span for @p trial and refuses it as the import would, then places the
// pieces of the sample.
MediaResult<SpanSample> PlanSample(const MediaSource& source, const Trial& trial,
                                   const AnimationOptions& options, Progress& progress) {
    double origin = 0;
    auto probe = OpenAtFirstPicture(source, options.limits, progress.Cancel(), origin);
    if (!probe) {
        return probe.failure();
    }
    SpanSample sample;
    sample.info = (*probe)->Info();
    probe->reset();
    if (MediaStatus status = CheckStatedLength(sample.info, trial.step, options); !status) {
        return status.failure();
    }
    auto plan = ClipEditPlan::Make(options.edit, options.maxSeconds, sample.info);
    if (!plan) {
        return plan.failure();
    }
    sample.plan = *plan;
    sample.spanStart = origin + plan->Start();
    sample.spanEnd = sample.spanStart + plan->Length();
    sample.length = plan->Length();
    if (sample.info.seconds > 0) {
        sample.length = std::clamp(sample.info.seconds - plan->Start(), 0.0, sample.length);
    }
    sample.starts = {sample.spanStart};
    sample.pieceSeconds = plan->Length();
    // Each piece holds as many frames at a faster speed as at the clip's own: the frames after a
    // cut cost more until the colour tables settle, and a piece of fewer frames cuts that short.
    const double pieceSeconds = kPieceSeconds * std::max(1.0, plan->Speed());
    sample.sampled = sample.length > std::max(kWholeSpanSeconds, kPieces * pieceSeconds);
    if (sample.sampled) {
        sample.pieceSeconds = pieceSeconds;
        for (int k = 1; k < kPieces; ++k) {
            sample.starts.push_back(sample.spanStart +
                                    k * (sample.length - sample.pieceSeconds) / (kPieces - 1));
        }
    }
    return sample;
}

// Makes the encoding of @p span's sample (@p pieces tells where its pieces met) into the
// estimate of the whole span: its frames, its playing time and its bytes.
void ExtendToSpan(Encoded& encoded, const SpanSample& span, const SampledFrameSource& pieces,
                  const Trial& trial, std::size_t abandonAbove) {
    const double speed = span.plan.Speed();
    std::vector<int> boundaries;
    for (const double boundary : pieces.Boundaries()) {
        boundaries.push_back(static_cast<int>(std::lround(boundary / speed * 100)));
    }
    const SampleBytes measured = MeasureSample(encoded, boundaries);
    // The span's playing time, ended early where the source's pictures did.
    double played = span.length / speed;
    if (const std::optional<double> innerEnd = pieces.InnerEnd()) {
        played = std::clamp(*innerEnd - span.spanStart, 0.0, span.length) / speed;
    }
    AnimationReport& report = encoded.import.report;
    // The pictures the sample's timeline kept, merged ones too, and the frames they made.
    const int sampleWritten = std::max(1, report.frames);
    const int sampleFrames = sampleWritten + static_cast<int>(encoded.merged.size());
    const double sampleSeconds = report.seconds;
    int frames = sampleFrames;
    // The frames the timeline keeps: every picture, up to one a grid step.
    const double frameRate = span.info.frameRate;
    const double shownRate = std::min(frameRate * speed, 100.0 / trial.step);
    if (span.sampled && frameRate > 0) {
        frames = std::max(1, static_cast<int>(std::lround(played * shownRate)));
    } else if (span.sampled && measured.delay > 0) {
        frames = std::max(1, static_cast<int>(std::lround(played * 100 / measured.delay)));
    } else if (span.sampled && sampleSeconds > 0) {
        frames = std::max(1, static_cast<int>(std::lround(sampleFrames * played / sampleSeconds)));
    } else if (!span.sampled) {
        played = sampleSeconds;
    }
    // The frames beyond the sample's, each the usual change.
    const double first = encoded.frameEnds.empty() ? 0.0 : double(encoded.frameEnds.front());
    const double trailer =
        encoded.frameEnds.empty() ? 0.0 : double(measured.bytes - encoded.frameEnds.back());
    double body = double(measured.bytes) - first - trailer + double(frames - sampleFrames) * measured.change;
    // The frames written: the sample's, and of the pictures beyond it the share that made frames.
    int written = std::max(
        1, sampleWritten + static_cast<int>(std::lround(double(frames - sampleFrames) * measured.written)));
    if (span.plan.Boomerang()) {
        // Forwards, then back without the turning frames twice.
        written = std::max(1, 2 * written - 2);
        played *= 2;
        body = 2 * body - measured.change;
    }
    const double bytes = std::max(first, first + body) + trailer;
    encoded.bytes = static_cast<std::size_t>(std::llround(bytes));
    encoded.abandoned = abandonAbove > 0 && encoded.bytes > abandonAbove;
    report.bytes = encoded.bytes;
    report.frames = written;
    report.seconds = played;
    encoded.frameEnds.clear();
    encoded.positions.clear();
    encoded.merged.clear();
}

// The estimate of one encoding with @p trial's settings (see AnimationImporter::Estimate): its
// report says what the encoding would make, its bytes what it would take, with no GIF.
// @p sampled is set when the span was sampled rather than encoded whole.
MediaResult<Encoded> EstimateTrial(const MediaSource& source, const Trial& trial,
                                   const AnimationOptions& options, ThreadPool& pool, Progress& progress,
                                   std::size_t abandonAbove, bool& sampled) {
    auto span = PlanSample(source, trial, options, progress);
    if (!span) {
        return span.failure();
    }
    sampled = span->sampled;
    // The sample is played forwards at the edit's speed; reverse and boomerang are counted after.
    auto opened = FrameSource::Open(source, options.limits, progress.Cancel());
    if (!opened) {
        return opened.failure();
    }
    // Each piece begins with the picture showing at its start: beginning at key pictures instead
    // would sample where encoders put them, at cuts.
    const double reach = span->info.frameRate > 0 ? 1 / span->info.frameRate : 0;
    auto pieces = std::make_unique<SampledFrameSource>(std::move(*opened), span->starts, span->pieceSeconds,
                                                       span->spanEnd, reach);
    const SampledFrameSource& sample = *pieces;
    AnimationOptions sampleOptions = options;
    sampleOptions.edit.start = 0;
    sampleOptions.edit.end.reset();
    sampleOptions.edit.reverse = false;
    sampleOptions.edit.boomerang = false;
    sampleOptions.maxSeconds = double(span->starts.size()) * span->pieceSeconds + 1;
    auto clip = PrepareTrial(std::move(pieces), trial, sampleOptions);
    if (!clip) {
        return clip.failure();
    }
    TrialEncoder encoder(std::move(*clip), trial, sampleOptions, pool, progress, 0);
    auto encoded = encoder.Run();
    if (!encoded) {
        return encoded.failure();
    }
    ExtendToSpan(*encoded, *span, sample, trial, abandonAbove);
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

    // Keeps lo below value and value below hi, with found holding the result for lo. For example,
    // with 250 fitting, 300 not and a tolerance of 12, it tries 275; if that is too big it tries
    // 262, and so on until the gap is 12 or less.
    MediaResult<std::optional<AnimationImport>> Run(int worst, int best, int guess, int tolerance) {
        std::optional<AnimationImport> found;
        int lo = worst - 1; // the largest value known to fit (worst - 1: none yet)
        int hi = best;      // the smallest value known not to fit
        // Needs worst below best, or the clamp's range would be reversed. ImportWithin checks this
        // for the side, and the constants ensure it for the step and the colours.
        int value = std::clamp(guess, worst, hi - 1);
        while (value >= worst && value < hi && trials < kMaxTrials) {
            progress.StartTrial(true);
            ++trials;
            auto made = make(value);
            if (!made) {
                return made.failure();
            }
            const std::size_t bytes = made->bytes;
            // Abandoned trials count with their foreseen size.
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
                // The cap at value - 1 makes the value fall after a miss even when the prediction
                // would not lower it.
                value = value == worst ? worst - 1 : std::clamp(predicted, worst, value - 1);
            } else {
                // The gap is at least 2 here, so the midpoint differs from both ends. With negated
                // steps, -15 and -8 give -12.
                value = lo + (hi - lo) / 2;
            }
        }
        return found;
    }
};

// One setting a byte budget lowers, searched in turn (see Search): its values, as searched,
// rise with quality; the trial's setting is @p sign times the value.
struct Knob {
    int Trial::*setting;
    int sign;
    int worst;
    int best;
    // The first value tried, or none to predict it from the best value's bytes.
    std::optional<int> guess;
    int tolerance;
    std::function<int(int value, std::size_t bytes)> predict;
};

// One encoding with a trial's settings, given up above the bytes given (0: never).
using EncodeTrial = std::function<MediaResult<Encoded>(const Trial& trial, std::size_t abandonAbove)>;

// The encoding with the options' settings, or with a byte budget the best one that fits, each
// trial made by @p encode: the import's encodings or the estimate's.
MediaResult<AnimationImport> FitBudget(const AnimationOptions& options, const EncodeTrial& encode,
                                       Progress& progress) {
    Trial trial;
    trial.longSide = std::max(1, options.maxSide);
    const bool budget = options.maxBytes.has_value();
    progress.StartTrial(budget);
    auto first = encode(trial, budget ? *options.maxBytes : 0);
    if (!first) {
        return first.failure();
    }
    if (!first->abandoned) {
        return std::move(first->import);
    }
    const std::size_t limit = *options.maxBytes;
    int trials = 1;
    std::size_t smallest = first->bytes;
    const AnimationReport& made = first->import.report;
    // What the budget gave up is told against the encoding without it.
    std::optional<std::size_t> leastMade;
    // The trial given up part way whose whole was foreseen the least, which may be less than any
    // made whole.
    std::optional<std::pair<Trial, std::size_t>> leastForeseen;
    const auto noteMade = [&leastMade, &leastForeseen](const MediaResult<Encoded>& encoded,
                                                       const Trial& tried) {
        if (encoded && !encoded->foreseen) {
            leastMade = std::min(leastMade.value_or(encoded->bytes), encoded->bytes);
        } else if (encoded && (!leastForeseen || encoded->bytes < leastForeseen->second)) {
            leastForeseen = {tried, encoded->bytes};
        }
    };
    noteMade(first, trial);
    auto finish = [&](AnimationImport result) {
        AnimationReport& report = result.report;
        report.trials = trials;
        report.rateLowered = report.step > made.step;
        report.sizeLowered = report.width < made.width || report.height < made.height;
        return result;
    };
    const int fullSide = std::max(made.width, made.height);
    const bool pixelsLast = options.budgetOrder == BudgetOrder::PixelsLast;
    // The GIF's own budget lets small pictures shrink to a quarter, never below 16 pixels, nor so
    // far as to be too thin; a gesture's keeps 240 pixels on the shorter side.
    const int leastSide =
        pixelsLast
            ? LongSideKeeping(made.width, made.height, kKeptShortSide)
            : std::max(std::min({kLeastLongSide, fullSide, std::max(16, fullSide / 4)}),
                       std::min(fullSide, LeastLongSide(made.edit && made.edit->crop ? made.edit->crop->width
                                                                                     : made.sourceWidth,
                                                        made.edit && made.edit->crop ? made.edit->crop->height
                                                                                     : made.sourceHeight)));
    // Bytes go with the pixels, so the side goes with the square root.
    const Knob size{&Trial::longSide,
                    1,
                    leastSide,
                    fullSide,
                    std::nullopt,
                    std::max(2, fullSide / 40),
                    [&](int side, std::size_t bytes) {
                        return static_cast<int>(
                            std::floor(side * std::sqrt(double(limit) / double(bytes)) * 0.97));
                    }};
    // Bytes go with the frames. Values are negated steps, so higher is better.
    const Knob rate{&Trial::step,
                    -1,
                    -(pixelsLast ? kKeptStep : kMostStep),
                    -kLeastStep,
                    std::nullopt,
                    1,
                    [&](int negStep, std::size_t bytes) {
                        return -static_cast<int>(std::ceil(-negStep * double(bytes) / double(limit)));
                    }};
    // Halving the colours saves about 15 %.
    const Knob colours{&Trial::colours,
                       1,
                       pixelsLast ? kKeptColours : kLeastColours,
                       255,
                       128,
                       8,
                       [&](int value, std::size_t bytes) {
                           const double halvings = std::log(double(limit) / double(bytes)) / std::log(0.85);
                           return static_cast<int>(value / std::pow(2.0, std::max(1.0, halvings)));
                       }};
    // The GIF's own budget gives up the pixels first, and the colours, which save little and cost
    // much, last; a gesture's gives up the pixels last, since its pictures must stay readable.
    const std::array<const Knob*, 3> knobs =
        pixelsLast ? std::array{&rate, &colours, &size} : std::array{&size, &rate, &colours};
    // Where nothing fits, the failure gives the least bytes of the encodings made whole, so that a
    // budget of them fits: an encoding given up part way is foreseen from its first part, and a
    // clip that moves and then holds still is foreseen far larger than it is, one whose end weighs
    // more far smaller. The encoding with every setting at its worst is made whole for it; it need
    // not be the least, since flat pictures can take more bytes at lowered settings than at full.
    std::size_t lastSearched = knobs.size();
    for (std::size_t k = 0; k < knobs.size(); ++k) {
        if (knobs[k]->worst < knobs[k]->best) {
            lastSearched = k;
        }
    }
    for (std::size_t k = 0; k < knobs.size(); ++k) {
        const Knob& knob = *knobs[k];
        if (knob.worst < knob.best) {
            const std::function<MediaResult<Encoded>(int)> make = [&](int value) {
                Trial t = trial;
                t.*knob.setting = knob.sign * value;
                auto made = encode(t, k == lastSearched && value == knob.worst ? 0 : limit);
                noteMade(made, t);
                return made;
            };
            Search search{make, knob.predict, limit, trials, smallest, progress};
            const int guess = knob.guess ? *knob.guess : knob.predict(knob.best, smallest);
            auto found = search.Run(knob.worst, knob.best, guess, knob.tolerance);
            if (!found) {
                return found.failure();
            }
            if (*found) {
                return finish(std::move(**found));
            }
        }
        // Nothing fits at any value of this setting: the next is searched with it at its worst.
        trial.*knob.setting = knob.sign * knob.worst;
    }
    // A trial foreseen smaller than all those made whole is made whole too: flat pictures can take
    // fewer bytes at fuller settings, and that one may even fit.
    if (leastForeseen &&
        leastForeseen->second < leastMade.value_or(std::numeric_limits<std::size_t>::max())) {
        progress.StartTrial(false);
        ++trials;
        auto whole = encode(leastForeseen->first, 0);
        if (!whole) {
            return whole.failure();
        }
        if (whole->bytes <= limit) {
            return finish(std::move(whole->import));
        }
        noteMade(whole, leastForeseen->first);
    }
    return MediaFailure::NothingFits(leastMade.value_or(smallest));
}

// One encoding with a trial's settings on a pool (see EncodeTrial).
using PooledTrial =
    std::function<MediaResult<Encoded>(const Trial& trial, std::size_t abandonAbove, ThreadPool& pool)>;

// FitBudget on a pool of the options' threads, or on the program's pool when they give none.
MediaResult<AnimationImport> FitOnPool(const AnimationOptions& options, const PooledTrial& encode,
                                       Progress& progress) {
    const auto run = [&](ThreadPool& pool) {
        return FitBudget(
            options,
            [&](const Trial& trial, std::size_t abandonAbove) { return encode(trial, abandonAbove, pool); },
            progress);
    };
    if (options.threads > 0) {
        ThreadPool pool(options.threads);
        return run(pool);
    }
    return run(ThreadPool::Shared());
}

// What the GIF in @p source holds: read whole, as the animation control reads it.
MediaResult<FrameSourceInfo> InspectGif(const MediaSource& source, const DecodeLimits& limits) {
    auto bytes = source.ReadAll(limits.maxInMemoryBytes);
    if (!bytes) {
        return bytes.failure();
    }
    return GifFrameSource::Inspect(*bytes);
}

// The options a GIF is converted with, or StoredAsIs for a GIF that stays as it is (see
// GifBounds): the bounds given, and the GIF's own size and length where none is given.
MediaResult<AnimationOptions> HeldGifOptions(const MediaSource& source, const AnimationOptions& options) {
    const GifBounds& bounds = options.gif;
    const bool edited = !options.edit.IsNone();
    if (!bounds.Any() && !edited) {
        return MediaFailure(MediaError::StoredAsIs);
    }
    auto info = InspectGif(source, options.limits);
    if (!info) {
        return info.failure();
    }
    const int longSide = std::max(info->width, info->height);
    const bool within = (!bounds.maxSide || longSide <= *bounds.maxSide) &&
                        (!bounds.maxSeconds || info->seconds <= *bounds.maxSeconds) &&
                        (!bounds.maxBytes || source.Size() <= *bounds.maxBytes);
    if (within && !edited) {
        return MediaFailure(MediaError::StoredAsIs);
    }
    AnimationOptions held = options;
    held.maxSide = bounds.maxSide.value_or(std::max(longSide, 1));
    // Every picture starts before the GIF's length (each shows for a tenth at least).
    held.maxSeconds = bounds.maxSeconds.value_or(std::max(info->seconds, 0.1));
    held.maxBytes = bounds.maxBytes;
    return held;
}

// The options @p source is converted with: @p options, or for a GIF those HeldGifOptions gives
// (StoredAsIs for one kept as it is).
MediaResult<AnimationOptions> ConvertedOptions(const MediaSource& source, const AnimationOptions& options) {
    if (MediaProbe::Sniff(source.Head(MediaProbe::kHeadBytes)) == MediaKind::Gif) {
        return HeldGifOptions(source, options);
    }
    return options;
}

// Runs @p work, an entry point's body, turning what it throws into a failure: nothing thrown
// crosses into the program or the tool.
template <typename Work> auto Guarded(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return MediaFailure(MediaError::Internal, "out of memory");
    } catch (const std::exception& error) {
        return MediaFailure(MediaError::Internal, error.what());
    }
}

} // namespace

MediaResult<FirstPicture> AnimationImporter::FirstPictureOf(const MediaSource& source, int maxSide,
                                                            const DecodeLimits& limits) {
    return Guarded([&]() -> MediaResult<FirstPicture> {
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
    });
}

MediaResult<FirstPicture> AnimationImporter::PictureAt(const MediaSource& source, double seconds, int maxSide,
                                                       const DecodeLimits& limits) {
    return Guarded([&]() -> MediaResult<FirstPicture> {
        const MediaKind sniffed = MediaProbe::Sniff(source.Head(MediaProbe::kHeadBytes));
        OpenedClip clip;
        auto opened = OpenAtFirstPicture(source, limits, nullptr, clip.start);
        if (!opened) {
            return opened.failure();
        }
        clip.frames = std::move(*opened);
        clip.origin = clip.start;
        ClipEdit edit;
        edit.start = seconds;
        auto plan = ClipEditPlan::Make(edit, 0.1, clip.frames->Info());
        if (!plan) {
            return plan.failure();
        }
        clip.plan = *plan;
        if (MediaStatus status = DecodeToSpan(clip, limits); !status) {
            return status.failure();
        }
        const FrameSourceInfo& info = clip.frames->Info();
        const auto [width, height] = FitSize(info.width, info.height, std::max(1, maxSide));
        FirstPicture picture;
        picture.kind =
            sniffed == MediaKind::Gif || sniffed == MediaKind::AnimatedPicture ? sniffed : MediaKind::Clip;
        if (MediaStatus status = clip.frames->Render(clip.firstSlot, width, height, picture.picture);
            !status) {
            return status.failure();
        }
        return picture;
    });
}

MediaResult<AnimationEstimate> AnimationImporter::Estimate(const std::filesystem::path& path,
                                                           const AnimationOptions& options,
                                                           const ImportProgress& progress) {
    return MediaSource::OnFile(
        path, [&](const MediaSource& source) { return Estimate(source, options, progress); });
}

MediaResult<AnimationEstimate> AnimationImporter::Estimate(const MediaSource& source,
                                                           const AnimationOptions& options,
                                                           const ImportProgress& callback) {
    Progress progress(callback);
    return Guarded([&]() -> MediaResult<AnimationEstimate> {
        auto converted = ConvertedOptions(source, options);
        if (!converted && converted.failure().error() == MediaError::StoredAsIs) {
            // Kept byte for byte: the file's own figures.
            {
                auto info = InspectGif(source, options.limits);
                if (!info) {
                    return info.failure();
                }
                AnimationEstimate kept;
                kept.width = info->width;
                kept.height = info->height;
                kept.frames = info->pictures;
                kept.seconds = info->seconds;
                kept.frameRate = info->seconds > 0 ? info->pictures / info->seconds : 0;
                kept.bytes = static_cast<std::size_t>(source.Size());
                kept.storedAsIs = true;
                return kept;
            }
        }
        if (!converted) {
            return converted.failure();
        }
        const AnimationOptions& effective = *converted;
        bool sampled = false;
        auto fitted = FitOnPool(
            effective,
            [&](const Trial& trial, std::size_t abandonAbove, ThreadPool& pool) {
                return EstimateTrial(source, trial, effective, pool, progress, abandonAbove, sampled);
            },
            progress);
        if (!fitted) {
            return fitted.failure();
        }
        const AnimationReport& report = fitted->report;
        AnimationEstimate estimate;
        estimate.width = report.width;
        estimate.height = report.height;
        estimate.frames = report.frames;
        estimate.seconds = report.seconds;
        estimate.frameRate = report.seconds > 0 ? report.frames / report.seconds : 0;
        estimate.colours = report.colours;
        estimate.bytes = report.bytes;
        estimate.lowered = report.trials > 1;
        estimate.sampled = sampled;
        return estimate;
    });
}

MediaResult<AnimationImport> AnimationImporter::Import(const std::filesystem::path& path,
                                                       const AnimationOptions& options,
                                                       const ImportProgress& progress) {
    return MediaSource::OnFile(path,
                               [&](const MediaSource& source) { return Import(source, options, progress); });
}

MediaResult<AnimationImport> AnimationImporter::Import(const MediaSource& source,
                                                       const AnimationOptions& options,
                                                       const ImportProgress& callback) {
    Progress progress(callback);
    return Guarded([&]() -> MediaResult<AnimationImport> {
        auto effective = ConvertedOptions(source, options);
        if (!effective) {
            return effective.failure();
        }
        return FitOnPool(
            *effective,
            [&](const Trial& trial, std::size_t abandonAbove, ThreadPool& pool) {
                return Encode(source, trial, *effective, pool, progress, abandonAbove);
            },
            progress);
    });
}

} // namespace korvel::media
