#include "platform/SoundPlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <dlfcn.h>
#include <memory>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/SdlAudioLibrary.h"
#include "platform/WavFormat.h"

namespace korvel {

namespace {

// The device format asked for: 16-bit stereo at the rate most outputs run at today. The rate may
// be changed to the device's own, so that a sound is resampled once, by us, not twice.
constexpr int kDeviceRate = 48000;
constexpr int kDeviceChannels = 2;
constexpr int kDeviceBufferFrames = 1024; // about 21 ms; Stop lets what the driver holds play out
constexpr Uint32 kDeviceSampleBytes = 2;

// A gesture sound is seconds long. The whole converted sound is queued, and a small WAV grows a
// lot on its way (8-bit mono at 1 kHz is 192 times larger at 48 kHz stereo), so what is queued
// is bounded by the time it plays: ten minutes, about 110 MB at 48 kHz stereo.
constexpr double kMaxPlaySeconds = 600;

// The conversion runs through a buffer of this size, so that only the queue holds the whole sound.
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;
constexpr double kFramesPerPiece = 1 << 18; // of input, or of output when upsampling

// Sample rates outside this range are refused: SDL's resampler sizes its buffers from the ratio
// to the device's rate, and no real recording is made at such rates.
constexpr int kMinWavRate = 1000;
constexpr int kMaxWavRate = 768000;
constexpr int kMaxWavChannels = 8; // the most SDL's converter mixes down

constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kServerLatency = std::chrono::milliseconds(50);

// SDL's functions; only called once Start has loaded the library.
const SdlAudioLibrary& Sdl() {
    return **SdlAudioLibrary::Load();
}

struct WavFree {
    void operator()(Uint8* buffer) const { Sdl().FreeWAV(buffer); }
};

struct StreamFree {
    void operator()(SDL_AudioStream* stream) const { Sdl().FreeAudioStream(stream); }
};

void DiscardSdlLog(void*, int, SDL_LogPriority, const char*) {}

// libasound writes its configuration errors ("ALSA lib confmisc.c:855:(parse_card) cannot find
// card '0'") straight to stderr when a machine has no sound card. Its handler can be replaced;
// it is looked up at run time so that the build needs no ALSA headers or library of its own.
void DiscardAlsaError(const char*, int, const char*, int, const char*, ...) {}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void SilenceAudioLibraries() {
    Sdl().LogSetOutputFunction(DiscardSdlLog, nullptr);
    // Once per process: the handle is kept, so libasound (and its handler setting) stays loaded
    // even when SDL loads and unloads it on its own.
    static void* const alsa = [] {
        void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            if (auto set =
                    reinterpret_cast<AlsaSetErrorHandler>(dlsym(handle, "snd_lib_error_set_handler"))) {
                set(DiscardAlsaError);
            }
        }
        return handle;
    }();
    (void)alsa;
}

std::string SdlError() {
    return Sdl().GetError();
}

// A WAV file image decoded by SDL: its format and its samples.
struct DecodedWav {
    SDL_AudioSpec audio{};
    std::unique_ptr<Uint8, WavFree> samples;
    Uint32 length = 0;
};

// Decodes @p wavFile as Start plays it; on failure, nothing, with the result and why in @p start.
std::optional<DecodedWav> DecodeWav(std::span<const std::uint8_t> wavFile, SoundStart& start) {
    if (wavFile.empty()) {
        start.detail = "the data is empty";
        return std::nullopt;
    }
    if (wavFile.size() > std::size_t(INT_MAX)) { // SDL's memory reader takes an int
        start.result = SoundResult::TooLong;
        return std::nullopt;
    }
    // SDL is loaded with the first sound; without it nothing can be decoded or played.
    if (const auto sdl = SdlAudioLibrary::Load(); !sdl) {
        start.result = SoundResult::NoDevice;
        start.detail = sdl.failure();
        return std::nullopt;
    }
    DecodedWav wav;
    Uint8* samples = nullptr;
    SDL_RWops* source = Sdl().RWFromConstMem(wavFile.data(), int(wavFile.size()));
    if (source == nullptr || Sdl().LoadWAV_RW(source, 1, &wav.audio, &samples, &wav.length) == nullptr) {
        start.detail = SdlError();
        return std::nullopt;
    }
    wav.samples.reset(samples);
    if (wav.audio.freq < kMinWavRate || wav.audio.freq > kMaxWavRate) {
        start.detail = "a sample rate of " + std::to_string(wav.audio.freq) + " Hz is not supported";
        return std::nullopt;
    }
    if (wav.audio.channels < 1 || wav.audio.channels > kMaxWavChannels) {
        start.detail = std::to_string(wav.audio.channels) + " channels are not supported";
        return std::nullopt;
    }
    return wav;
}

// Bytes per sample frame of a decoded sound; 0 for a format SDL cannot size.
Uint32 FrameBytes(const SDL_AudioSpec& audio) {
    return Uint32(SDL_AUDIO_BITSIZE(audio.format) / 8) * audio.channels;
}

// Whether a decoded sound of @p frames frames plays no longer than a sound may.
bool PlaysWithinLimit(const SDL_AudioSpec& audio, std::uint64_t frames) {
    return double(frames) / audio.freq <= kMaxPlaySeconds;
}

// Check's answer for a sound decoded as @p wav that lasts @p frames frames in all.
SoundStart CheckPlayingTime(const SDL_AudioSpec& wav, std::uint64_t frames) {
    SoundStart check;
    if (!PlaysWithinLimit(wav, frames)) {
        check.result = SoundResult::TooLong;
        return check;
    }
    check.result = SoundResult::Playing;
    check.duration = std::chrono::milliseconds(frames * 1000 / std::uint64_t(wav.freq));
    return check;
}

} // namespace

std::string_view SoundResultText(SoundResult result) {
    switch (result) {
    case SoundResult::Playing:
        return "playing";
    case SoundResult::NotWav:
        return "not a WAV sound that can be played";
    case SoundResult::TooLong:
        return "the sound is too long to play";
    case SoundResult::NoDevice:
        return "no audio output device is available";
    case SoundResult::OutputFailed:
        return "the sound could not be handed to the audio device";
    }
    return "unknown";
}

std::string SoundStart::Reason() const {
    std::string reason(SoundResultText(result));
    if (!detail.empty()) {
        reason += " (" + detail + ")";
    }
    return reason;
}

SoundPlayer& SoundPlayer::Instance() {
    static SoundPlayer player;
    return player;
}

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() {
    Shutdown();
}

SoundStart SoundPlayer::Check(std::span<const std::uint8_t> wavFile) {
    SoundStart check;
    const std::optional<DecodedWav> wav = DecodeWav(wavFile, check);
    if (!wav) {
        return check;
    }
    const Uint32 frameBytes = FrameBytes(wav->audio);
    if (frameBytes == 0) {
        check.result = SoundResult::TooLong;
        return check;
    }
    return CheckPlayingTime(wav->audio, wav->length / frameBytes);
}

SoundStart SoundPlayer::CheckFile(const OpenedFile& file) {
    SoundStart check;
    if (file.size > std::uint64_t(INT_MAX)) { // as Start refuses it once it is read
        check.result = SoundResult::TooLong;
        return check;
    }
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(file.size, kWholeCheckBytes));
    if (const IoStatus read = ReadFileRange(file.fd.get(), 0, head); !read) {
        check.detail = read.failure().reason();
        return check;
    }
    if (file.size <= kWholeCheckBytes) {
        return Check(head);
    }
    // SDL decodes the whole blocks of samples it is given, so the samples of the first part, in
    // whole blocks, are to all of them as the frames it decoded are to all the frames.
    const std::optional<DecodedWav> wav = DecodeWav(head, check);
    if (!wav) {
        return check;
    }
    const std::optional<WavFormat> format = WavFormat::Read(head);
    const Uint32 frameBytes = FrameBytes(wav->audio);
    if (!format || format->dataOffset == 0 || format->blockAlign == 0 || frameBytes == 0) {
        check.detail = "its header does not say where its samples are";
        return check;
    }
    const auto wholeBlocks = [&](std::uint64_t end) {
        const std::uint64_t bytes = std::min<std::uint64_t>(format->dataBytes, end - format->dataOffset);
        return bytes - bytes % format->blockAlign;
    };
    const std::uint64_t headData = wholeBlocks(head.size());
    const std::uint64_t headFrames = wav->length / frameBytes;
    const std::uint64_t frames = headData == 0 ? headFrames : headFrames * wholeBlocks(file.size) / headData;
    return CheckPlayingTime(wav->audio, frames);
}

SoundStart SoundPlayer::Start(std::span<const std::uint8_t> wavFile) {
    // Decoding needs neither the device nor the lock; data that is not a WAV never starts SDL.
    SoundStart start;
    std::optional<DecodedWav> decodedWav = DecodeWav(wavFile, start);
    if (!decodedWav) {
        Stop();
        return start;
    }
    const SDL_AudioSpec& wav = decodedWav->audio;
    const Uint8* const samples = decodedWav->samples.get();
    const Uint32 length = decodedWav->length;

    // The device is opened and the request numbered under the lock; the conversion, which takes
    // a while for a long sound, runs without it, so that Stop never waits for it. Each converted
    // piece is queued under the lock, and only while no Stop, Start or Shutdown has come since:
    // that later request has cleared the queue, and the rest of this one is dropped.
    std::uint64_t request = 0;
    SoundOutputFormat format;
    {
        const std::lock_guard lock(m_mutex);
        StopLocked();
        request = m_nRequest;
        if (!OpenDeviceLocked(start.detail)) {
            start.result = SoundResult::NoDevice;
            return start;
        }
        format = m_format;
    }
    const Uint32 frameBytes = FrameBytes(wav);
    const Uint32 deviceFrameBytes = kDeviceSampleBytes * Uint32(format.channels);
    const double ratio = double(format.rate) / wav.freq;
    const Uint32 frames = frameBytes == 0 ? 0 : length / frameBytes; // whole frames only
    if (frameBytes == 0 || !PlaysWithinLimit(wav, frames)) {
        start.result = SoundResult::TooLong;
        return start;
    }
    const std::unique_ptr<SDL_AudioStream, StreamFree> stream(Sdl().NewAudioStream(
        wav.format, wav.channels, wav.freq, AUDIO_S16SYS, Uint8(format.channels), format.rate));
    if (!stream) {
        start.detail = SdlError();
        return start;
    }

    // Feed the sound through the converter and queue what comes out, as many frames as the sound
    // lasts at the device's rate. Two quirks of SDL 2.26's resampler shape this: it restarts its
    // clock with every piece it is given, dropping up to a frame at each boundary, so a sound goes
    // through in as few pieces as its buffers allow (one for anything under about 5 s); and it
    // holds back the end of a piece as look-ahead that its flush does not always release, so the
    // last piece carries silence behind the sound, which is cut off again at the sound's length.
    enum class Fed { Ok, Failed, Superseded };
    const Uint32 soundFrames = length / frameBytes;
    const std::uint64_t wanted = std::uint64_t(std::ceil(soundFrames * ratio)) * deviceFrameBytes;
    std::vector<Uint8> converted(kChunkBytes);
    std::uint64_t queued = 0;
    const auto drain = [&] {
        for (;;) {
            const int got = Sdl().AudioStreamGet(stream.get(), converted.data(), int(converted.size()));
            if (got <= 0) {
                return got == 0 ? Fed::Ok : Fed::Failed;
            }
            const Uint32 keep = Uint32(std::min<std::uint64_t>(Uint32(got), wanted - queued));
            if (keep > 0) {
                const std::lock_guard lock(m_mutex);
                if (m_nRequest != request) {
                    return Fed::Superseded;
                }
                if (Sdl().QueueAudio(m_nDevice, converted.data(), keep) != 0) {
                    return Fed::Failed;
                }
            }
            queued += keep;
        }
    };
    const bool resampling = format.rate != wav.freq;
    const Uint32 pieceFrames = Uint32(std::max(1.0, kFramesPerPiece / std::max(ratio, 1.0)));
    const Uint32 silentFrames = resampling ? Uint32(std::ceil(2048 / std::min(ratio, 1.0))) : 0;
    const Uint8 silence = wav.format == AUDIO_U8 ? 0x80 : 0x00;
    std::vector<Uint8> last;
    Fed fed = Fed::Ok;
    for (Uint32 frame = 0; fed == Fed::Ok && frame < soundFrames;) {
        const Uint32 count = std::min(pieceFrames, soundFrames - frame);
        const Uint8* piece = samples + std::size_t(frame) * frameBytes;
        std::size_t bytes = std::size_t(count) * frameBytes;
        frame += count;
        if (frame == soundFrames && silentFrames > 0) {
            last.assign(piece, piece + bytes);
            last.resize(bytes + std::size_t(silentFrames) * frameBytes, silence);
            piece = last.data();
            bytes = last.size();
        }
        fed = Sdl().AudioStreamPut(stream.get(), piece, int(bytes)) == 0 ? drain() : Fed::Failed;
    }
    if (fed == Fed::Ok) {
        fed = Sdl().AudioStreamFlush(stream.get()) == 0 ? drain() : Fed::Failed;
    }

    const std::lock_guard lock(m_mutex);
    const bool latest = m_nRequest == request;
    if (fed == Fed::Failed) {
        start.result = SoundResult::OutputFailed;
        start.detail = SdlError();
        if (latest) {
            Sdl().ClearQueuedAudio(m_nDevice);
        }
        return start;
    }
    start.result = SoundResult::Playing;
    if (!latest || fed == Fed::Superseded) {
        // A later request silenced the sound before it began, as it would have right after.
        start.duration =
            std::chrono::milliseconds(wanted * 1000 / (std::uint64_t(format.rate) * deviceFrameBytes));
        return start;
    }
    Sdl().PauseAudioDevice(m_nDevice, 0);
    m_bPlaying = true;
    m_drainedAt.reset();
    start.duration =
        std::chrono::milliseconds(queued * 1000 / (std::uint64_t(format.rate) * deviceFrameBytes));
    return start;
}

void SoundPlayer::Stop() {
    std::lock_guard lock(m_mutex);
    StopLocked();
}

void SoundPlayer::StopLocked() {
    ++m_nRequest; // a conversion still under way for an earlier Start queues no more
    if (m_nDevice != 0) {
        // Pausing takes SDL's mixer lock, so once it returns no more queued samples reach the
        // driver; what the driver already holds (a buffer or two) still plays out.
        Sdl().PauseAudioDevice(m_nDevice, 1);
        Sdl().ClearQueuedAudio(m_nDevice);
    }
    m_bPlaying = false;
    m_drainedAt.reset();
}

bool SoundPlayer::IsPlaying() const {
    std::lock_guard lock(m_mutex);
    return StillPlayingLocked();
}

bool SoundPlayer::StillPlayingLocked() const {
    if (!m_bPlaying || m_nDevice == 0) {
        return false;
    }
    if (Sdl().GetQueuedAudioSize(m_nDevice) > 0) {
        m_drainedAt.reset();
        return true;
    }
    // The queue is empty, but SDL has handed its last buffer to the driver, which holds up to two
    // before they are heard (and a sound server may add some more).
    const auto now = std::chrono::steady_clock::now();
    if (!m_drainedAt) {
        m_drainedAt = now;
    }
    if (now - *m_drainedAt >= DrainTimeLocked()) {
        m_bPlaying = false;
        m_drainedAt.reset();
    }
    return m_bPlaying;
}

std::chrono::milliseconds SoundPlayer::DrainTimeLocked() const {
    return std::chrono::milliseconds(std::int64_t{2000} * std::int64_t(m_format.bufferFrames) /
                                     m_format.rate) +
           kServerLatency;
}

bool SoundPlayer::WaitUntilFinished(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (!StillPlayingLocked()) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::optional<SoundOutputFormat> SoundPlayer::OutputFormat() const {
    std::lock_guard lock(m_mutex);
    if (m_nDevice == 0) {
        return std::nullopt;
    }
    return m_format;
}

bool SoundPlayer::OpenDeviceLocked(std::string& detail) {
    if (m_nDevice != 0) {
        return true;
    }
    if (!m_bSdlStarted) {
        SilenceAudioLibraries();
        Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (Sdl().Init(SDL_INIT_AUDIO) != 0) {
            // No audio driver at all; try again on the next Play, a device may have appeared.
            detail = SdlError();
            Sdl().Quit();
            return false;
        }
        m_bSdlStarted = true;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kDeviceRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kDeviceChannels;
    wanted.samples = kDeviceBufferFrames;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device =
        Sdl().OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        detail = SdlError();
        return false;
    }
    m_nDevice = device;
    m_format = {obtained.freq, obtained.channels, obtained.samples};
    return true;
}

void SoundPlayer::Shutdown() {
    std::lock_guard lock(m_mutex);
    ++m_nRequest;
    if (m_nDevice != 0) {
        Sdl().CloseAudioDevice(m_nDevice);
        m_nDevice = 0;
    }
    if (m_bSdlStarted) {
        Sdl().Quit();
        m_bSdlStarted = false;
    }
    m_bPlaying = false;
    m_drainedAt.reset();
    m_format = {};
}

} // namespace korvel
