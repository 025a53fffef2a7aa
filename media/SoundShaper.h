#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "media/MediaResult.h"
#include "media/SoundLeveller.h"
#include "media/SoundShape.h"
#include "media/SoundSpan.h"

namespace korvel::media {

/// A shaped sound: the WAV and its level before and after.
struct ShapedSound {
    std::vector<std::uint8_t> wav;
    int sampleRate = 0;
    int channels = 0;
    SoundLevel before; ///< of the kept sound, before its level was changed
    SoundLevel after;  ///< of the sound stored
    bool levelled = false;
};

/// Applies a SoundShape to a 16-bit PCM WAV, in this order: the format (libswresample), the
/// span, speed and direction (SoundEdit; a speed keeping the pitch is a time-stretch), the
/// loudness (SoundLeveller), the fades, and the place against the pictures. This is the one
/// place a sound's edit is made, for the conversion and for the editor alike.
class SoundShaper {
public:
    /// @p wav (as WavWriter writes it) cut to @p pictures' span, or the shape's own, and shaped.
    /// Fails with MediaError::EditOutside, naming the value ("sound-start must ..."), when a
    /// value does not fit the sound.
    static MediaResult<ShapedSound> Apply(std::span<const std::uint8_t> wav, const SoundSpan& pictures,
                                          const SoundShape& shape);
};

} // namespace korvel::media
