#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "media/ClipEdit.h"
#include "media/SoundSpan.h"

namespace korvel {

/// How the stored sound is laid out: small for chat, or as the source has it.
enum class SoundFormat {
    Chat, ///< 22.05 kHz mono
    Full, ///< the source's rate and up to two channels
};

/// What the editor's user chose for the gesture's sound: whether it follows the pictures' span
/// and speed (linked) or has a span of its own, how a speed change treats the pitch, the
/// loudness it is evened out to, the fades at its cuts and its format. Stored sounds are always
/// 16-bit PCM WAVs.
struct SoundChoices {
    static constexpr double kDefaultTarget = -16; ///< LUFS, integrated
    static constexpr double kLeastTarget = -40;
    static constexpr double kMostTarget = -5;
    static constexpr double kDefaultFade = 0.010; ///< seconds, enough that a cut never clicks
    static constexpr int kChatRate = 22050;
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
    SoundFormat format = SoundFormat::Chat;

    bool operator==(const SoundChoices&) const = default;

    /// The bytes of a 16-bit PCM WAV of @p seconds at @p rate with @p channels.
    static std::size_t WavBytes(double seconds, int rate, int channels) {
        const auto frames =
            static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * std::max(0, rate)));
        return frames * static_cast<std::size_t>(std::max(0, channels)) * 2 + kWavHeaderBytes;
    }

    /// What the sound's conversion takes of these choices for the pictures' @p edit (a span
    /// without an end ends @p maxSeconds after its start): linked, the pictures' span, speed and
    /// direction; separate, the sound's own span at its own speed. The offset, loudness, fades
    /// and format are not part of a SoundSpan.
    media::SoundSpan SpanFor(const media::ClipEdit& edit, double maxSeconds) const;
};

} // namespace korvel
