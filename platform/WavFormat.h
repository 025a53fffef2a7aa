#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace korvel {

/// The "fmt " chunk of a WAV file: how its samples are encoded.
struct WavFormat {
    /// The encoding: 1 for integer PCM, 3 for floating point, ...; for an extensible header the
    /// tag of its sub-format.
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0; ///< bytes per sample frame
    /// Where the "data" chunk's samples begin and how many bytes it says it holds, when its
    /// header is within the bytes read (0 when not found).
    std::uint64_t dataOffset = 0;
    std::uint32_t dataBytes = 0;

    /// Reads the format of the WAV file whose first bytes are @p head (the "fmt " chunk comes
    /// before the samples, so the first few kilobytes are enough); nullopt when @p head is not a
    /// little-endian RIFF WAVE file or holds no complete "fmt " chunk.
    static std::optional<WavFormat> Read(std::span<const std::uint8_t> head);

    /// True for 16-bit integer PCM: the form sounds are stored in, so such a file is stored byte
    /// for byte and not converted.
    bool Is16BitPcm() const;
};

} // namespace korvel
