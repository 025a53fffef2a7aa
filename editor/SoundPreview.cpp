/*
 * Wraps a WAV held in memory as a preview without pictures: requests for pictures fail with
 * NoPictures, while waveform and sound are answered from the bytes. Make checks the header and the
 * samples before it constructs anything, and the constructor's divisions rely on that. Samples is
 * the one place that bounds the audio data, so duration and peaks agree on how many frames there
 * are.
 */
#include "editor/SoundPreview.h"

#include <algorithm>
#include <cstdlib>

namespace korvel {

namespace {

// The samples of a 16-bit PCM WAV that are there: from the data chunk's start to its stated end
// or the end of the bytes, whole frames only.
std::span<const std::uint8_t> Samples(std::span<const std::uint8_t> wav, const WavFormat& format) {
    // The offset must lie inside the bytes before the subtraction below, which is unsigned and
    // would wrap.
    if (!format.Is16BitPcm() || format.channels == 0 || format.dataOffset == 0 ||
        format.dataOffset >= wav.size()) {
        return {};
    }
    const std::size_t frame = std::size_t{2} * format.channels;
    std::size_t bytes = std::min<std::size_t>(format.dataBytes, wav.size() - format.dataOffset);
    // Drops a partial last frame: in stereo a frame is 4 bytes, so 4099 bytes become 4096.
    bytes -= bytes % frame;
    return wav.subspan(format.dataOffset, bytes);
}

} // namespace

SoundPreview::SoundPreview(std::vector<std::uint8_t> wav, const WavFormat& format, Cut cut)
    : m_wav(std::move(wav)), m_format(format), m_cut(std::move(cut)) {
    // Neither divisor is zero here: Make refuses a zero sample rate, and Samples is empty for zero
    // channels.
    const std::size_t frames = Samples(m_wav, m_format).size() / (std::size_t{2} * m_format.channels);
    m_info.seconds = static_cast<double>(frames) / m_format.sampleRate;
    m_info.sound = true;
    m_info.kind = media::MediaKind::Wav;
}

std::unique_ptr<SoundPreview> SoundPreview::Make(std::vector<std::uint8_t> wav, Cut cut) {
    const std::optional<WavFormat> format = WavFormat::Read(wav);
    if (!format || format->sampleRate == 0 || Samples(wav, *format).empty()) {
        return nullptr;
    }
    return std::unique_ptr<SoundPreview>(new SoundPreview(std::move(wav), *format, std::move(cut)));
}

std::vector<float> SoundPreview::Peaks(std::span<const std::uint8_t> wav, int columns) {
    const std::optional<WavFormat> format = WavFormat::Read(wav);
    if (!format || columns <= 0) {
        return {};
    }
    const std::span<const std::uint8_t> samples = Samples(wav, *format);
    const std::size_t frame = std::size_t{2} * std::max<std::size_t>(1, format->channels);
    const std::size_t frames = samples.size() / frame;
    if (frames == 0) {
        return {};
    }
    std::vector<float> peaks(static_cast<std::size_t>(columns), 0.0F);
    const auto count = static_cast<std::size_t>(columns);
    for (std::size_t column = 0; column < count; ++column) {
        const std::size_t first = column * frames / count;
        // Each column covers at least one frame, so short sounds repeat frames instead of leaving
        // gaps: with 3 frames in 5 columns, columns 0 and 1 both read frame 0.
        const std::size_t last = std::max(first + 1, (column + 1) * frames / count);
        int loudest = 0;
        for (std::size_t at = first * frame; at < std::min(last, frames) * frame; at += 2) {
            // The low byte comes first, and the cast to 16 bits restores the sign. The absolute
            // value is taken as int because 32768, from a sample of -32768, does not fit in 16
            // bits.
            const auto sample = static_cast<std::int16_t>(samples[at] | samples[at + 1] << 8);
            loudest = std::max(loudest, std::abs(int{sample}));
        }
        peaks[column] = std::min(1.0F, static_cast<float>(loudest) / 32768.0F);
    }
    return peaks;
}

media::MediaResult<media::PreviewPicture> SoundPreview::PictureAt(double, int) {
    return media::MediaFailure(media::MediaError::NoPictures);
}

media::MediaStatus SoundPreview::Filmstrip(int, int, const media::FilmstripDelivery&) const {
    return media::MediaFailure(media::MediaError::NoPictures);
}

media::MediaResult<std::vector<float>> SoundPreview::Waveform(int columns, const std::atomic<bool>*) const {
    return Peaks(m_wav, columns);
}

media::MediaResult<std::vector<std::uint8_t>> SoundPreview::SoundWav(const media::SoundSpan& span) const {
    // Without a span or a cut to apply, the whole sound is returned as it was given.
    if (span.IsNone() || !m_cut) {
        return m_wav;
    }
    return m_cut(span);
}

} // namespace korvel
