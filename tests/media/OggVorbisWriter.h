#pragma once

#include <cstdint>
#include <vector>

namespace korvel::test {

/// How the writer puts a stream's packets on Ogg pages.
enum class OggPages {
    Usual,    ///< as encoders do: a page every 4 KB or so
    OneEach,  ///< each packet on a page of its own
    AllOnOne, ///< every sound packet on one page, which is also the last (a short sound)
};

/// What to encode: the channels' samples (each the same length), their rate and layout.
struct OggVorbisInput {
    std::vector<std::vector<float>> channels;
    int rate = 44100;
    OggPages pages = OggPages::Usual;
    /// The number of modes the setup header declares, when more than libvorbis writes (one or
    /// two), up to 64, the most the format allows: the extra modes repeat the first, and each
    /// sound packet's mode number is widened to match, so the sound is the same.
    int modes = 2;
    float quality = 0.3F;
};

/// Encodes @p input as an Ogg Vorbis file with libvorbisenc and libogg: test fixtures of known
/// length and content, made the way encoders make them.
std::vector<std::uint8_t> WriteOggVorbis(const OggVorbisInput& input);

/// @p frames samples of the fixture tones at @p rate: 0.5 * sin(2 pi 440 t + 0.7) on the first
/// channel, 0.4 * sin(2 pi 660 t + 1.9) on the second, and further channels each a tone of its
/// own (880, 1100, ... Hz at 0.3). The starting phases make the first sample loud.
std::vector<std::vector<float>> FixtureTones(int rate, int channels, std::size_t frames);

} // namespace korvel::test
