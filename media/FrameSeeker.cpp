/*
 * Answers requests for the picture at a time by keeping two decoded pictures in the source's slots
 * 0 and 1: the current one and, once decoded, the one after it. PictureAt calls Reposition when
 * the time is neither covered nor shortly ahead, then DecodeOn to step forward, and renders the
 * current slot if needed. Internally times are the stream's own; callers' times count from
 * m_dFirst.
 */
#include "media/FrameSeeker.h"

#include <algorithm>

#include "media/ClipFrameSource.h"

namespace korvel::media {

namespace {

// Seeks that land after the time sought (demuxers whose index is coarse) are tried again this
// much earlier each time, doubling, before the clip is decoded from its start.
constexpr double kSeekBackSeconds = 1;
constexpr int kSeekTries = 4;

} // namespace

MediaResult<std::unique_ptr<FrameSeeker>> FrameSeeker::Open(Opener open) {
    auto frames = open();
    if (!frames) {
        return frames.failure();
    }
    double start = 0;
    auto decoded = (*frames)->Decode(0, start);
    if (!decoded) {
        return decoded.failure();
    }
    // Decoding can succeed and still yield no picture; Damaged then tells a broken source from an
    // empty one.
    if (!*decoded || (*frames)->Info().width <= 0 || (*frames)->Info().height <= 0) {
        return MediaFailure((*frames)->Damaged() ? MediaError::DecodeFailed : MediaError::NoFrames);
    }
    return std::unique_ptr<FrameSeeker>(new FrameSeeker(std::move(open), std::move(*frames), start));
}

// m_pClip is taken from m_frames, not from the moved-out parameter, so m_frames must stay declared
// before it. It does not own the source.
FrameSeeker::FrameSeeker(Opener open, std::unique_ptr<FrameSource> frames, double first)
    : m_open(std::move(open)), m_frames(std::move(frames)),
      m_pClip(dynamic_cast<ClipFrameSource*>(m_frames.get())), m_dFirst(first), m_dCurrentStart(first) {}

FrameSeeker::~FrameSeeker() = default;

// With a first picture at 0.5, asking for 2 looks up 2.5, and a key at 1.7 is answered as 1.2. A
// key before the first picture is answered as 0.
std::optional<double> FrameSeeker::KeyBefore(double seconds) const {
    const auto key = m_pClip ? m_pClip->KeyBefore(m_dFirst + std::max(0.0, seconds)) : std::nullopt;
    return key ? std::optional(std::max(0.0, *key - m_dFirst)) : std::nullopt;
}

// Fills the slot the current picture does not use, so that one can still be rendered.
MediaStatus FrameSeeker::DecodeNext() {
    double start = 0;
    auto decoded = m_frames->Decode(1 - m_nCurrent, start);
    if (!decoded) {
        return decoded.failure();
    }
    m_bHaveNext = *decoded;
    m_bAtEnd = !*decoded;
    m_dNextStart = start;
    return {};
}

// On success either the next picture is held and starts after the target, or the end is reached.
// With pictures at 0, 0.04 and 0.08 and target 0.05, 0.04 becomes current and 0.08 waits.
MediaStatus FrameSeeker::DecodeOn(double target) {
    for (;;) {
        if (!m_bHaveNext && !m_bAtEnd) {
            if (MediaStatus status = DecodeNext(); !status) {
                return status;
            }
        }
        if (!m_bHaveNext || m_dNextStart > target) {
            return {};
        }
        // Swapping slots makes the waiting picture current without copying it; the cached
        // rendering belongs to the old one.
        m_nCurrent = 1 - m_nCurrent;
        m_dCurrentStart = m_dNextStart;
        m_bHaveNext = false;
        m_bRendered = false;
    }
}

// For target 10 in a long clip the seeks go to 10, 9, 8 and 6 until a decoded picture starts at or
// before 10. A failed seek falls through to the start, but a failed decode is returned at once.
MediaStatus FrameSeeker::Reposition(double target) {
    m_bHaveNext = m_bAtEnd = m_bRendered = false;
    double back = kSeekBackSeconds;
    for (int attempt = 0; m_pClip && attempt < kSeekTries && target > m_dFirst; ++attempt) {
        const double sought = attempt == 0 ? target : std::max(m_dFirst, target - back);
        if (attempt > 0) {
            back *= 2;
        }
        if (auto sought_ = m_pClip->SeekBefore(sought); !sought_ || !*sought_) {
            break;
        }
        double start = 0;
        auto decoded = m_frames->Decode(0, start);
        if (!decoded) {
            return decoded.failure();
        }
        if (*decoded && start <= target) {
            m_nCurrent = 0;
            m_dCurrentStart = start;
            return {};
        }
    }
    // From the start: a source that cannot seek is opened again.
    auto frames = m_pClip ? MediaResult<std::unique_ptr<FrameSource>>(nullptr) : m_open();
    if (!frames) {
        return frames.failure();
    }
    // A null source here marks a clip, which is sought back instead. Since m_frames is replaced
    // only when m_pClip is null, m_pClip cannot dangle.
    if (*frames) {
        m_frames = std::move(*frames);
        // The newly opened source has not been told about thumbnails yet.
        if (m_bThumbnails) {
            m_frames->DecodeForThumbnails();
        }
    } else if (auto back_ = m_pClip->SeekBefore(m_dFirst); !back_ || !*back_) {
        return back_ ? MediaFailure(MediaError::DecodeFailed, "the clip cannot be sought") : back_.failure();
    }
    double start = 0;
    auto decoded = m_frames->Decode(0, start);
    if (!decoded) {
        return decoded.failure();
    }
    if (!*decoded) {
        return MediaFailure(MediaError::NoFrames);
    }
    m_nCurrent = 0;
    m_dCurrentStart = start;
    return {};
}

MediaResult<PreviewPicture> FrameSeeker::PictureAt(double seconds, int width, int height) {
    const double target = m_dFirst + std::max(0.0, seconds);
    // With the current picture at 2.0, a request for 3.0 decodes on, while 4.0 or 1.9 needs
    // repositioning unless already shown.
    const bool onward = target >= m_dCurrentStart && target - m_dCurrentStart <= kDecodeOnSeconds;
    const bool shown = target >= m_dCurrentStart && (m_bAtEnd || (m_bHaveNext && target < m_dNextStart));
    if (!shown && !onward) {
        if (MediaStatus status = Reposition(target); !status) {
            return status.failure();
        }
    }
    // Needed even when the picture is already right, because its end time comes from the one after
    // it.
    if (MediaStatus status = DecodeOn(target); !status) {
        return status.failure();
    }
    if (!m_bRendered || m_rendered.picture.width != width || m_rendered.picture.height != height) {
        if (MediaStatus status = m_frames->Render(m_nCurrent, width, height, m_rendered.picture); !status) {
            return status.failure();
        }
        m_bRendered = true;
    }
    m_rendered.start = m_dCurrentStart - m_dFirst;
    // Without a next picture DecodeOn has reached the end, so the source's own end closes the last
    // picture's span.
    m_rendered.end = (m_bHaveNext ? m_dNextStart : m_frames->End()) - m_dFirst;
    return m_rendered;
}

} // namespace korvel::media
