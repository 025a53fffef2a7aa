#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "media/ClipEdit.h"
#include "media/SoundShape.h"
#include "media/SoundSpan.h"

namespace korvel {

/// How the stored sound is laid out: small for chat, or as the source has it.
using SoundFormat = media::SoundFormat;

/// What the editor's user chose for the gesture's sound: whether it follows the pictures' span
/// and speed (linked) or has a span of its own, how a speed change treats the pitch, the
/// loudness it is evened out to, the fades at its cuts and its format. Stored sounds are always
/// 16-bit PCM WAVs.
struct SoundChoices {
    static constexpr double kDefaultTarget = media::SoundShape::kDefaultLoudness; ///< LUFS, integrated
    static constexpr double kLeastTarget = media::SoundShape::kMinLoudness;
    static constexpr double kMostTarget = media::SoundShape::kMaxLoudness;
    static constexpr double kDefaultFade = media::SoundShape::kDefaultFade;
    static constexpr int kChatRate = media::SoundShape::kChatRate;
    static constexpr int kChatChannels = 1;
    static constexpr int kMostChannels = 2;
    static constexpr std::size_t kWavHeaderBytes = 44;

    bool separate = false; ///< the sound has its own span instead of the pictures'
    double in = 0;         ///< when separate: seconds into the sound
    double out = 0;
    /// When separate: seconds from the pictures' start to the sound's (negative: it starts
    /// before them).
    double offset = 0;
    bool keepPitch = true; ///< false: a speed change raises or lowers the pitch (chipmunk)
    bool evenLoudness = true;
    double loudnessTarget = kDefaultTarget;
    double fadeIn = kDefaultFade;
    double fadeOut = kDefaultFade;
    SoundFormat format = media::SoundShape{}.format;

    bool operator==(const SoundChoices&) const = default;

    /// The bytes of a 16-bit PCM WAV of @p seconds at @p rate with @p channels.
    static std::size_t WavBytes(double seconds, int rate, int channels) {
        const auto frames =
            static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * std::max(0, rate)));
        return frames * static_cast<std::size_t>(std::max(0, channels)) * 2 + kWavHeaderBytes;
    }

    /// The sound's shape for the conversion and the preview: a separate sound's own span and
    /// offset, the pitch, the loudness, the fades and the format.
    media::SoundShape Shape() const;
    /// The span the sound is cut to for the pictures' @p edit (a span without an end ends
    /// @p maxSeconds after its start): linked, the pictures' span, speed and direction; separate,
    /// the sound's own span, forwards at its own speed (media::SoundShape::SpanOf).
    media::SoundSpan SpanFor(const media::ClipEdit& edit, double maxSeconds) const;
};

} // namespace korvel
