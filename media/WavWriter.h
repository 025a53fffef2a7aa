#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvel::media {

/// Writes a canonical 16-bit PCM WAV file in memory: a RIFF header, a 16-byte "fmt " chunk and
/// one "data" chunk, little-endian. Samples are appended interleaved as they are converted; the
/// lengths in the header are filled in by Finish().
class WavWriter {
public:
    /// The header's size: everything before the first sample.
    static constexpr std::size_t kHeaderBytes = 44;

    /// @p sampleRate in Hz and @p channels (1 or 2 here, though any count from 1 to 65535 is
    /// written correctly).
    WavWriter(std::uint32_t sampleRate, std::uint16_t channels);

    std::uint32_t sampleRate() const { return m_nSampleRate; }
    std::uint16_t channels() const { return m_nChannels; }
    /// Sample frames (one sample per channel) appended so far.
    std::uint64_t frames() const;

    /// Appends interleaved samples; a trailing part frame is kept until the rest arrives.
    void Append(std::span<const std::int16_t> samples);
    /// Appends @p frames frames of silence.
    void AppendSilence(std::uint64_t frames);
    /// Drops everything after the first @p frames frames.
    void Truncate(std::uint64_t frames);
    /// Reserves room for @p frames frames, so a known length is written without reallocating.
    void Reserve(std::uint64_t frames);

    /// The whole file; the writer is left empty.
    std::vector<std::uint8_t> Finish();

private:
    std::uint32_t m_nSampleRate;
    std::uint16_t m_nChannels;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace korvel::media
