/*
 * Serves an editor's preview of one clip: single pictures, a filmstrip, a waveform and a stretch
 * of sound. Single pictures come from one long-lived seeker guarded by a lock, while a filmstrip
 * opens a separate seeker for each part of the clip and runs the parts on worker threads. The
 * constructor settles length, size and sound up front, and the other methods rely on those values.
 * Filmstrip workers pass pictures through a shared queue to the calling thread, which alone calls
 * the delivery function.
 */
#include "media/ClipPreviewSource.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "media/AnimationImporter.h"
#include "media/ClipFrameSource.h"
#include "media/GifFrameSource.h"
#include "media/MediaProbe.h"
#include "media/PreviewSound.h"
#include "media/WebPFrameSource.h"
#include "platform/ThreadPriority.h"
#include "platform/UsableCores.h"

namespace korvel::media {

MediaResult<std::unique_ptr<ClipPreview>> ClipPreviewSource::Open(const MediaSource& source,
                                                                  const DecodeLimits& limits) {
    // The source and limits are captured by value, so the opener does not depend on the caller's
    // references.
    auto seeker = FrameSeeker::Open([source, limits] { return FrameSource::Open(source, limits); });
    if (!seeker) {
        return seeker.failure();
    }
    return std::unique_ptr<ClipPreview>(new ClipPreviewSource(source, limits, std::move(*seeker)));
}

ClipPreviewSource::ClipPreviewSource(const MediaSource& source, const DecodeLimits& limits,
                                     std::unique_ptr<FrameSeeker> seeker)
    : m_source(source), m_limits(limits), m_seeker(std::move(seeker)) {
    const FrameSourceInfo& frames = m_seeker->Info();
    m_info.width = frames.width;
    m_info.height = frames.height;
    m_info.frameRate = frames.frameRate;
    m_info.alpha = frames.alpha;
    const auto info = MediaProbe::Probe(source);
    // A failed probe does not stop the preview: the seeker has already opened the source, so it is
    // treated as an ordinary clip.
    m_info.kind = info ? info->kind : MediaKind::Clip;
    m_info.seconds = frames.seconds;
    if (!(m_info.seconds > 0)) {
        // Nothing states the length (a GIF, an animated WebP, some streams): the pictures say it.
        if (auto counted = FrameSource::Open(source, limits)) {
            double start = 0;
            double first = -1;
            int pictures = 0;
            for (;;) {
                auto decoded = (*counted)->Decode(pictures & 1, start);
                if (!decoded || !*decoded) {
                    break;
                }
                if (first < 0) {
                    first = start;
                }
                ++pictures;
            }
            m_info.seconds = std::max(0.0, (*counted)->End() - std::max(0.0, first));
            if (m_info.frameRate <= 0 && m_info.seconds > 0) {
                m_info.frameRate = pictures / m_info.seconds;
            }
        }
    }
    // Waveform and SoundWav both check this flag, so other kinds answer NoSound without being
    // searched for a track.
    m_info.sound = m_info.kind == MediaKind::Clip && PreviewSound::Has(source);
    if (m_info.sound && info) {
        m_info.soundRate = info->soundRate;
        m_info.soundChannels = info->soundChannels;
    }
}

std::pair<int, int> ClipPreviewSource::SizeFor(int maxSide) const {
    return AnimationImporter::FitSize(m_info.width, m_info.height, std::max(1, maxSide));
}

MediaResult<PreviewPicture> ClipPreviewSource::PictureAt(double seconds, int maxSide) {
    const auto [width, height] = SizeFor(maxSide);
    const std::lock_guard lock(m_seekerLock);
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
    // allow. The lock is shared with Filmstrip, which reads the same reader's index.
    return m_seeker->PictureAt(std::clamp(seconds, 0.0, std::max(0.0, m_info.seconds)), width, height);
}

// Splits the pictures into parts that can be decoded independently, and the cores among the parts.
// Keys 0, 0, 0, 5, 5, 5, 10, 10 give runs starting at pictures 0, 3 and 6; with 7 cores to use
// that makes three parts with 2 decoder threads each, and with 2 cores two parts, starting at 0
// and 3.
ClipPreviewSource::FilmstripPlan ClipPreviewSource::PlanFilmstrip(int count, std::span<const double> keys,
                                                                  bool seeks, unsigned cores,
                                                                  double seconds) {
    FilmstripPlan plan;
    // One core is left to the picture playing when there are many; with few, the filmstrip's
    // threads give way to it instead (ThreadPriority::Background).
    const int spare = static_cast<int>(cores >= kCoresToSpareOne ? cores - 1 : std::max(1u, cores));
    // A source that cannot seek would have to decode from its beginning for every part, so the
    // work stays undivided and its decoder gets all the threads.
    if (count <= 1 || !seeks) {
        plan.decoderThreads = spare;
        return plan;
    }
    // The runs of pictures decoded from one key picture, or else from each kLeastPartSeconds.
    std::vector<int> runs{0};
    // Keys count only when there is one for each picture. Splitting where the key changes keeps
    // two parts from decoding the same run of pictures.
    const bool indexed = keys.size() == static_cast<std::size_t>(count);
    // How many pictures cover kLeastPartSeconds, rounded up. Were that 10 seconds, 40 pictures
    // over 100 seconds would allow a new run at every fourth picture.
    const int each = static_cast<int>(std::ceil(count * kLeastPartSeconds / std::max(seconds, 1e-9)));
    for (int n = 1; n < count; ++n) {
        if (indexed ? keys[static_cast<std::size_t>(n)] != keys[static_cast<std::size_t>(n - 1)]
                    : n % std::max(1, each) == 0) {
            runs.push_back(n);
        }
    }
    // As many parts as there are runs and cores, the runs shared out evenly among them.
    const int parts = std::min(static_cast<int>(runs.size()), spare);
    plan.starts.clear();
    for (int part = 0; part < parts; ++part) {
        // There are never more parts than runs, so these indexes strictly rise and no part is
        // empty.
        plan.starts.push_back(
            runs[static_cast<std::size_t>(part) * runs.size() / static_cast<std::size_t>(parts)]);
    }
    plan.decoderThreads = std::max(1, spare / parts);
    return plan;
}

MediaStatus ClipPreviewSource::Filmstrip(int count, int maxSide, const FilmstripDelivery& deliver) const {
    if (count <= 0) {
        return {};
    }
    // The middle of each share: 10 pictures over 20 seconds fall at 1, 3, 5 and so on up to 19.
    const auto timeOf = [this, count](int n) { return m_info.seconds * (n + 0.5) / count; };
    std::vector<double> keys;
    {
        // The index is the playing picture's reader's, which reading may add to.
        const std::lock_guard held(m_seekerLock);
        for (int n = 0; n < count && m_seeker->CanSeek(); ++n) {
            const auto key = m_seeker->KeyBefore(timeOf(n));
            if (!key) {
                // One missing key discards them all, and the plan then divides the clip by time
                // instead.
                keys.clear();
                break;
            }
            keys.push_back(*key);
        }
    }
    const FilmstripPlan plan =
        PlanFilmstrip(count, keys, m_seeker->CanSeek(), UsableCores::Count(), m_info.seconds);
    const std::pair<int, int> size = SizeFor(maxSide);
    const MediaSource source = m_source;
    DecodeLimits limits = m_limits;
    limits.decoderThreads = plan.decoderThreads;

    // Each part's pictures are made by a decoder of its own, which seeks to the key picture
    // before the part's first and decodes on through the rest; the pictures come back here to be
    // delivered as they are made.
    struct Made {
        int index = 0;
        double at = 0;
        RgbaImage picture;
    };
    // Guards the queue, the failure and the running count, which workers and the calling thread
    // share. All of these are declared before the workers, so the threads are joined before
    // anything they refer to is destroyed.
    std::mutex lock;
    std::condition_variable madeOne;
    std::deque<Made> made;
    std::optional<MediaFailure> failed;
    int failedIndex = count;
    const int parts = static_cast<int>(plan.starts.size());
    int running = parts;
    std::atomic<bool> stop{false};
    const auto makePart = [&](int first, int end) {
        ThreadPriority::Background();
        MediaStatus status;
        auto seeker =
            FrameSeeker::Open([&source, &limits, &stop] { return FrameSource::Open(source, limits, &stop); });
        if (!seeker) {
            status = seeker.failure();
        } else {
            // A filmstrip's picture need not be the very one at its time.
            (*seeker)->DecodeForThumbnails();
            for (int n = first; n < end && !stop.load(); ++n) {
                auto picture = (*seeker)->PictureAt(timeOf(n), size.first, size.second);
                if (!picture) {
                    status = picture.failure();
                    break;
                }
                const std::lock_guard held(lock);
                made.push_back({n, timeOf(n), std::move(picture->picture)});
                madeOne.notify_one();
            }
        }
        const std::lock_guard held(lock);
        // When several parts fail, the one earliest in the clip is reported, whichever finished
        // first. A failure does not stop the other parts, whose pictures are still delivered.
        if (!status && first < failedIndex) {
            failed = status.failure();
            failedIndex = first;
        }
        // Counted down on failure as well, because the calling thread waits until a picture
        // arrives or no worker is left.
        --running;
        madeOne.notify_one();
    };
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(parts));
    for (std::size_t part = 0; part < plan.starts.size(); ++part) {
        workers.emplace_back(makePart, plan.starts[part],
                             part + 1 < plan.starts.size() ? plan.starts[part + 1] : count);
    }
    // Delivered as they are made, except that the last waits for the first: the strip fills
    // from its start.
    bool cancelled = false;
    bool firstDelivered = false;
    std::optional<Made> last;
    {
        std::unique_lock held(lock);
        for (;;) {
            madeOne.wait(held, [&] { return !made.empty() || running == 0 || (last && firstDelivered); });
            std::optional<Made> next;
            // A last picture set aside goes out once the first has been delivered, or when nothing
            // else can come, as when the first part failed.
            if (last && (firstDelivered || (made.empty() && running == 0))) {
                next = std::exchange(last, std::nullopt);
            } else if (!made.empty()) {
                next = std::move(made.front());
                made.pop_front();
                // A strip of one picture is both first and last, so it must not be held back to
                // wait for itself.
                if (next->index == count - 1 && count > 1 && !firstDelivered) {
                    last = std::move(next);
                    continue;
                }
            } else {
                // The queue is empty, no worker is running and no picture is set aside, so the
                // strip is finished.
                break;
            }
            firstDelivered = firstDelivered || next->index == 0;
            // The lock is released during the callback, so workers can go on queuing pictures
            // however long it takes.
            held.unlock();
            const bool more = deliver(next->index, next->at, std::move(next->picture));
            held.lock();
            if (!more) {
                cancelled = true;
                break;
            }
        }
    }
    // Stop is set before clearing the vector, which joins the threads; after a cancelled delivery
    // they then end early. Once joined, the failure can be read without the lock. Cancelling is
    // reported ahead of it, since stopped workers may leave failures of their own.
    stop = true;
    workers.clear();
    if (cancelled) {
        return MediaFailure(MediaError::Cancelled);
    }
    if (failed) {
        return *failed;
    }
    return {};
}

MediaResult<std::vector<float>> ClipPreviewSource::Waveform(int columns,
                                                            const std::atomic<bool>* cancel) const {
    if (!m_info.sound) {
        return MediaFailure(MediaError::NoSound);
    }
    // Preview times start at 0 on the first picture, while the file's clock may not, so the first
    // picture's start is passed along to line the sound up.
    return PreviewSound::Peaks(m_source, m_seeker->FirstStart(), m_info.seconds, columns, cancel);
}

MediaResult<std::vector<std::uint8_t>> ClipPreviewSource::SoundWav(const SoundSpan& span) const {
    if (!m_info.sound) {
        return MediaFailure(MediaError::NoSound);
    }
    return PreviewSound::Wav(m_source, m_seeker->FirstStart(), span);
}

} // namespace korvel::media
