#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::media {

/// What a sound conversion read and what it made of it, so that nothing is changed silently.
struct AudioReport {
    std::string container;    ///< the demuxer's short name: "mp3", "ogg", "mov", ...
    std::string codec;        ///< the sound track's codec: "mp3", "vorbis", "opus", "aac", ...
    int sourceRate = 0;       ///< the decoded sound's rate in Hz (the first, if it changes)
    int sourceChannels = 0;   ///< the decoded sound's channel count
    int sampleRate = 0;       ///< the WAV's rate in Hz
    int channels = 0;         ///< the WAV's channel count: 1 or 2
    std::uint64_t frames = 0; ///< the WAV's length in sample frames
    bool resampled = false;   ///< the rate was changed (Opus, or a rate that changes midway)
    bool downmixed = false;   ///< more than two channels were mixed down to two
    bool fromClip = false;    ///< the sound is a video file's sound track
    bool cut = false;         ///< the sound was longer than allowed and its end was left out
    double cutSeconds = 0;    ///< when cut: where, in seconds
    double sourceSeconds = 0; ///< the whole source's length; 0 when a cut source does not state it
    bool truncated = false;   ///< the file ends early; the WAV holds what could be decoded
    bool edited = false;      ///< an edit cut, sped or turned the sound round
    double keptStart = 0;     ///< when edited: the span kept, in seconds of the source
    double keptEnd = 0;
    double speed = 1;
    bool reversed = false;
    bool boomerang = false;
    /// When shaped (AudioImportOptions::shape): the level, fades, place and format it was given.
    bool shaped = false;
    bool levelled = false;                ///< its loudness was brought to the target
    std::optional<double> loudnessTarget; ///< LUFS; none: the level was left as it was
    std::optional<double> loudnessBefore; ///< LUFS; none for silence or a sound under 400 ms
    std::optional<double> loudnessAfter;  ///< LUFS, of the sound stored
    std::optional<double> truePeakAfter;  ///< dBTP, of the sound stored; none for silence
    double fadeIn = 0;                    ///< seconds
    double fadeOut = 0;
    double offset = 0;      ///< seconds against the pictures
    std::string format;     ///< "chat" or "full"
    bool keepPitch = false; ///< a speed other than 1 kept the pitch

    /// The WAV's length in seconds.
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0; }
    /// One short phrase per change ("resampled from 48000 Hz to 44100 Hz", "sound taken from
    /// the clip", ...); empty when the sound was only re-encoded as 16-bit samples.
    std::vector<std::string> Changes() const;
    /// When shaped: the loudness before and after, the fades, the place and the format, a
    /// phrase each ("loudness -27.7 LUFS to -16.0 LUFS, true peak -1.2 dBTP").
    std::vector<std::string> ShapeLines() const;
};

} // namespace korvel::media
