#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/RegularFileReader.h"

namespace korvel {

/// How a request to play a sound ended.
enum class SoundResult {
    Playing,      ///< the sound is queued and plays
    NotWav,       ///< the bytes are not a WAV file that SDL can decode
    TooLong,      ///< the sound plays longer than a sound may (ten minutes), or its data is too large
    NoDevice,     ///< there is no audio output to play on
    OutputFailed, ///< the converted sound could not be handed to the device (out of memory)
};

/// The words for each result, for messages ("no audio output device is available").
std::string_view SoundResultText(SoundResult result);

/// The outcome of SoundPlayer::Start.
struct SoundStart {
    SoundResult result = SoundResult::NotWav;
    std::string detail;                    ///< SDL's own explanation, when it gave one
    std::chrono::milliseconds duration{0}; ///< the length of the sound, when it plays

    bool ok() const { return result == SoundResult::Playing; }
    /// Why it does not play, as the tool says it: "not a WAV sound that can be played (64
    /// channels are not supported)".
    std::string Reason() const;
};

/// What the open device plays: 16-bit signed samples in the machine's byte order, interleaved.
struct SoundOutputFormat {
    int rate = 0;
    int channels = 0;
    int bufferFrames = 0; ///< frames SDL hands the driver at a time
};

/// Plays a whole WAV file image held in memory, asynchronously, on SDL's audio output, and stops
/// whatever plays.
///
/// SDL is loaded (SdlAudioLibrary) and started on the first Play, with its signal handlers off
/// (else Ctrl+C and kill would be swallowed by a process that plays a sound), and stays up until
/// Shutdown or the end of the process. One device is opened without a callback: each sound is
/// decoded by SDL, converted to the device's format and queued whole; a new sound or Stop pauses
/// the device and drops the queue. The player never prints anything: SDL's log and libasound's
/// error messages are silenced.
///
/// All members may be called from any thread.
class SoundPlayer {
public:
    /// The process's player.
    static SoundPlayer& Instance();

    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
    ~SoundPlayer();

    /// Starts playing @p wavFile (a complete WAV file image; copied, so the caller may free it at
    /// once) in place of whatever plays now. Returns once the sound is queued, well before it has
    /// played. Data that does not play stops the current sound all the same, as a new sound would.
    /// The conversion to the device's format runs without holding the player, so a Stop, Start or
    /// Shutdown from another thread meanwhile goes ahead at once and wins: this sound never starts,
    /// and the answer is as though it had started and been stopped at once.
    SoundStart Start(std::span<const std::uint8_t> wavFile);

    /// Whether @p wavFile is a sound that Start would play (given a device): Playing, or why not
    /// (NotWav, TooLong) with SDL's explanation. Decodes it and drops the result; neither opens
    /// the device nor touches what plays now.
    static SoundStart Check(std::span<const std::uint8_t> wavFile);

    /// The same answer for the WAV file @p file (opened by OpenRegularFile), without holding the
    /// whole file: one up to kWholeCheckBytes is read and checked whole; of a larger one SDL
    /// decodes the first kWholeCheckBytes (so its format is checked as for playing), and the time
    /// it plays is worked out from the samples its header says the file holds. This is the rule
    /// for a WAV that is to be stored as it is: it is stored only when it would play.
    static SoundStart CheckFile(const OpenedFile& file);
    static constexpr std::size_t kWholeCheckBytes = std::size_t{1} << 20;

    /// Start without the reasons: whether the sound plays.
    bool Play(std::span<const std::uint8_t> wavFile) { return Start(wavFile).ok(); }

    /// Silences at once. Harmless when nothing plays; never starts SDL.
    void Stop();

    /// Whether a sound is still queued or in the device's buffers.
    bool IsPlaying() const;

    /// Waits until the current sound has been played out (or stopped). Answers false when
    /// @p timeout passed first.
    bool WaitUntilFinished(std::chrono::milliseconds timeout);

    /// The device's format while one is open.
    std::optional<SoundOutputFormat> OutputFormat() const;

    /// Closes the device and SDL. The next Play starts SDL again and reads its settings afresh
    /// (SDL_AUDIODRIVER and friends).
    void Shutdown();

private:
    SoundPlayer(); // one per process: SDL's audio is process-wide

    bool OpenDeviceLocked(std::string& detail);
    void StopLocked();
    bool StillPlayingLocked() const;
    std::chrono::milliseconds DrainTimeLocked() const;

    mutable std::mutex m_mutex;
    // Counts Starts, Stops and Shutdowns: a conversion queues only while its own is the latest.
    std::uint64_t m_nRequest = 0;
    bool m_bSdlStarted = false;
    std::uint32_t m_nDevice = 0; // SDL_AudioDeviceID; 0 while no device is open
    SoundOutputFormat m_format;
    mutable bool m_bPlaying = false;
    // When the queue was first seen empty: the last samples still pass through the device's buffers.
    mutable std::optional<std::chrono::steady_clock::time_point> m_drainedAt;
};

} // namespace korvel
