#include "media/ClipPreviewSource.h"

#include <algorithm>

#include "media/AnimationImporter.h"
#include "media/ClipFrameSource.h"
#include "media/GifFrameSource.h"
#include "media/MediaProbe.h"
#include "media/PreviewSound.h"
#include "media/WebPFrameSource.h"

namespace korvel::media {

MediaResult<std::unique_ptr<ClipPreview>> ClipPreviewSource::Open(const MediaSource& source,
                                                                  const DecodeLimits& limits) {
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
    m_info.sound = m_info.kind == MediaKind::Clip && PreviewSound::Has(source);
}

std::pair<int, int> ClipPreviewSource::SizeFor(int maxSide) const {
    return AnimationImporter::FitSize(m_info.width, m_info.height, std::max(1, maxSide));
}

MediaResult<PreviewPicture> ClipPreviewSource::PictureAt(double seconds, int maxSide) {
    const auto [width, height] = SizeFor(maxSide);
    const std::lock_guard lock(m_seekerLock);
    return m_seeker->PictureAt(std::clamp(seconds, 0.0, std::max(0.0, m_info.seconds)), width, height);
}

MediaStatus ClipPreviewSource::Filmstrip(int count, int maxSide, const FilmstripDelivery& deliver) const {
    const MediaSource source = m_source;
    const DecodeLimits limits = m_limits;
    auto seeker = FrameSeeker::Open([source, limits] { return FrameSource::Open(source, limits); });
    if (!seeker) {
        return seeker.failure();
    }
    // A filmstrip's picture need not be the very one at its time.
    (*seeker)->DecodeReferencesOnly();
    const auto [width, height] = SizeFor(maxSide);
    for (int n = 0; n < count; ++n) {
        const double at = m_info.seconds * (n + 0.5) / count;
        auto picture = (*seeker)->PictureAt(at, width, height);
        if (!picture) {
            return picture.failure();
        }
        if (!deliver(n, at, std::move(picture->picture))) {
            return MediaFailure(MediaError::Cancelled);
        }
    }
    return {};
}

MediaResult<std::vector<float>> ClipPreviewSource::Waveform(int columns,
                                                            const std::atomic<bool>* cancel) const {
    if (!m_info.sound) {
        return MediaFailure(MediaError::NoSound);
    }
    return PreviewSound::Peaks(m_source, m_seeker->FirstStart(), m_info.seconds, columns, cancel);
}

MediaResult<std::vector<std::uint8_t>> ClipPreviewSource::SoundWav(const SoundSpan& span) const {
    if (!m_info.sound) {
        return MediaFailure(MediaError::NoSound);
    }
    return PreviewSound::Wav(m_source, m_seeker->FirstStart(), span);
}

} // namespace korvel::media
