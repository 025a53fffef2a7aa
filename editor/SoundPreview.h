#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "media/ClipPreview.h"
#include "platform/WavFormat.h"

namespace korvel {

/// A sound alone, as the clip editor previews it: a 16-bit PCM WAV held in memory, with no
/// pictures. Its waveform is read from the samples; the part of it a span keeps comes from
/// the cut it is given, the sound's conversion, so that what plays is what is stored.
class SoundPreview final : public media::ClipPreview {
public:
    /// Makes the part of the sound in a span.
    using Cut = std::function<media::MediaResult<std::vector<std::uint8_t>>(const media::SoundSpan& span)>;

    /// The preview of @p wav, or null when it is not a 16-bit PCM WAV with samples.
    static std::unique_ptr<SoundPreview> Make(std::vector<std::uint8_t> wav, Cut cut);

    /// The loudest sample, 0 to 1, in each of @p columns equal parts of the 16-bit PCM WAV
    /// @p wav (all channels); empty when it is none or holds no samples. Reads no further than
    /// the bytes there are, whatever the header says.
    static std::vector<float> Peaks(std::span<const std::uint8_t> wav, int columns);

    const media::ClipPreviewInfo& Info() const override { return m_info; }
    int Rate() const { return static_cast<int>(m_format.sampleRate); }
    int Channels() const { return m_format.channels; }
    media::MediaResult<media::PreviewPicture> PictureAt(double seconds, int maxSide) override;
    media::MediaStatus Filmstrip(int count, int maxSide,
                                 const media::FilmstripDelivery& deliver) const override;
    media::MediaResult<std::vector<float>> Waveform(int columns,
                                                    const std::atomic<bool>* cancel) const override;
    media::MediaResult<std::vector<std::uint8_t>> SoundWav(const media::SoundSpan& span) const override;

private:
    SoundPreview(std::vector<std::uint8_t> wav, const WavFormat& format, Cut cut);

    std::vector<std::uint8_t> m_wav;
    WavFormat m_format;
    Cut m_cut;
    media::ClipPreviewInfo m_info;
};

} // namespace korvel
