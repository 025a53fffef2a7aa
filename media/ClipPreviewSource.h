#pragma once

#include <memory>
#include <mutex>

#include "media/ClipPreview.h"
#include "media/FrameSeeker.h"
#include "media/FrameSource.h"
#include "media/MediaSource.h"

namespace korvel::media {

/// The preview of a clip, an APNG, an animated WebP or a GIF: ClipPreview over the frame sources
/// the importer decodes with (so the preview's pictures are the conversion's) and PreviewSound.
class ClipPreviewSource final : public ClipPreview {
public:
    /// Opens @p source (its first picture decoded); fails as a conversion of it would.
    static MediaResult<std::unique_ptr<ClipPreview>> Open(const MediaSource& source,
                                                          const DecodeLimits& limits = {});

    const ClipPreviewInfo& Info() const override { return m_info; }
    MediaResult<PreviewPicture> PictureAt(double seconds, int maxSide) override;
    MediaStatus Filmstrip(int count, int maxSide, const FilmstripDelivery& deliver) const override;
    MediaResult<std::vector<float>> Waveform(int columns, const std::atomic<bool>* cancel) const override;
    MediaResult<std::vector<std::uint8_t>> SoundWav(const SoundSpan& span) const override;

private:
    ClipPreviewSource(const MediaSource& source, const DecodeLimits& limits,
                      std::unique_ptr<FrameSeeker> seeker);
    // The size of pictures at most @p maxSide on their longer side.
    std::pair<int, int> SizeFor(int maxSide) const;

    MediaSource m_source;
    DecodeLimits m_limits;
    std::unique_ptr<FrameSeeker> m_seeker;
    std::mutex m_seekerLock;
    ClipPreviewInfo m_info;
};

} // namespace korvel::media
