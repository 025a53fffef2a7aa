#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <vector>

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

    /// How a filmstrip is made: in parts of the clip decoded at once, each by a decoder of its
    /// own with so many threads. Part p makes the pictures from starts[p] to the next part's.
    struct FilmstripPlan {
        std::vector<int> starts{0};
        int decoderThreads = 1;
    };
    /// The plan for @p count pictures of a clip @p seconds long on @p cores. @p keys, when the
    /// clip's index says, holds the key picture each picture is decoded from: the pictures of
    /// one key picture are made by one part, since a second would decode the same pictures
    /// again to reach them. Without it the parts are kLeastPartSeconds long at least; a source
    /// that cannot @p seek (it decodes from its start each time) is made in one part.
    static FilmstripPlan PlanFilmstrip(int count, std::span<const double> keys, bool seeks, unsigned cores,
                                       double seconds);
    /// Each part of a filmstrip without an index covers at least this much of the clip, about
    /// the distance between key pictures.
    static constexpr double kLeastPartSeconds = 1.5;
    static constexpr unsigned kCoresToSpareOne = 4;

private:
    ClipPreviewSource(const MediaSource& source, const DecodeLimits& limits,
                      std::unique_ptr<FrameSeeker> seeker);
    // The size of pictures at most @p maxSide on their longer side.
    std::pair<int, int> SizeFor(int maxSide) const;

    MediaSource m_source;
    DecodeLimits m_limits;
    std::unique_ptr<FrameSeeker> m_seeker;
    mutable std::mutex m_seekerLock;
    ClipPreviewInfo m_info;
};

} // namespace korvel::media
