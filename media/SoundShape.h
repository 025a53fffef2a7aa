#pragma once

#include <optional>
#include <string>

#include "media/SoundSpan.h"

namespace korvel::media {

/// The format a sound is stored in, always as 16-bit PCM WAV.
enum class SoundFormat {
    Chat, ///< 22050 Hz mono: a quarter of CD stereo's bytes, all a chat's sound needs
    Full, ///< the source's rate and at most two channels
};

/// How a sound is shaped on top of the span it follows: its own span and its place against the
/// pictures, how a speed other than 1 is played, its loudness, its fades and its format. One
/// value, applied by SoundShaper, that the editor's sound controls and the tool's options both
/// fill in. The defaults are what a converted or edited sound gets.
struct SoundShape {
    /// Seconds into the sound where it begins and ends; none: where the pictures' span does.
    std::optional<double> start;
    std::optional<double> end;
    /// Where the kept sound starts against the pictures, in seconds of playing time: later is
    /// silence first, earlier leaves out its beginning.
    double offset = 0;
    /// A speed other than 1 keeps the pitch (a time-stretch); false resamples, so that the sound
    /// is higher when faster ("chipmunk").
    bool keepPitch = true;
    /// The integrated loudness aimed at, in LUFS; none leaves the level as it is.
    std::optional<double> loudness = kDefaultLoudness;
    /// Fade lengths at the start and the end of the kept sound, in seconds.
    double fadeIn = kDefaultFade;
    double fadeOut = kDefaultFade;
    SoundFormat format = SoundFormat::Full;

    static constexpr double kDefaultLoudness = -16;
    static constexpr double kMinLoudness = -40;
    static constexpr double kMaxLoudness = -5;
    /// The true peak a levelled sound is kept under, in dBTP.
    static constexpr double kMaxTruePeak = -1;
    static constexpr double kDefaultFade = 0.010;
    static constexpr double kMaxOffset = 60;
    static constexpr int kChatRate = 22050;

    /// The span the sound is cut to when the pictures' is @p pictures: theirs, with how the speed
    /// is played; or, with a start or an end of its own, its own span played forwards at speed 1
    /// (as long as the pictures play when it has no end of its own).
    SoundSpan SpanOf(const SoundSpan& pictures) const;
    /// True when the sound is cut to a span of its own.
    bool OwnSpan() const { return start.has_value() || end.has_value(); }

    /// "chat" or "full".
    static std::string FormatName(SoundFormat format);

    bool operator==(const SoundShape&) const = default;
};

} // namespace korvel::media
