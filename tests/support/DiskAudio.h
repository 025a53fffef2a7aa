#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/SoundPlayer.h"
#include "support/TempDir.h"

namespace korvel::test {

/// Sends the sound player's output through SDL's disk driver into a file, in real time, for one
/// test. The player is shut down on both ends, so that it starts SDL afresh with these settings.
class DiskAudio {
public:
    DiskAudio() {
        SoundPlayer::Instance().Shutdown();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", m_file.c_str(), 1);
    }
    DiskAudio(const DiskAudio&) = delete;
    DiskAudio& operator=(const DiskAudio&) = delete;
    ~DiskAudio() {
        SoundPlayer::Instance().Shutdown();
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }

    const std::filesystem::path& file() const { return m_file; }

    /// Closes the device, which flushes the file, and answers the 16-bit samples that reached it.
    std::vector<std::int16_t> Finish() {
        SoundPlayer::Instance().Shutdown();
        const std::vector<std::uint8_t> bytes = ReadBytes(m_file);
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

private:
    TempDir m_dir;
    std::filesystem::path m_file = m_dir / "output.raw";
};

/// Where a sound lies in the output: the device writes silence (zeros) before and after it.
struct Heard {
    std::size_t first = 0; ///< first frame with a sample that is not zero
    std::size_t end = 0;   ///< one past the last such frame; first == end when all is silence
    std::size_t frames() const { return end - first; }
};

inline Heard FindSound(const std::vector<std::int16_t>& samples, int channels) {
    const std::size_t frames = samples.size() / std::size_t(channels);
    const auto loud = [&](std::size_t frame) {
        for (int c = 0; c < channels; ++c) {
            if (samples[frame * std::size_t(channels) + std::size_t(c)] != 0) {
                return true;
            }
        }
        return false;
    };
    Heard heard{frames, frames};
    for (std::size_t f = 0; f < frames; ++f) {
        if (loud(f)) {
            heard.first = f;
            break;
        }
    }
    for (std::size_t f = frames; f > heard.first; --f) {
        if (loud(f - 1)) {
            heard.end = f;
            break;
        }
    }
    if (heard.first == frames) {
        heard.first = heard.end = 0;
    }
    return heard;
}

/// A 16-bit PCM WAV file of interleaved @p samples.
inline std::vector<std::uint8_t> MakeWav(int rate, int channels, const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> wav;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.push_back(std::uint8_t(value >> (8 * i)));
        }
    };
    const auto tag = [&](const char* fourcc) {
        for (int i = 0; i < 4; ++i) {
            wav.push_back(std::uint8_t(fourcc[i]));
        }
    };
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(std::uint32_t(channels), 2);
    put(std::uint32_t(rate), 4);
    put(std::uint32_t(rate * channels * 2), 4);
    put(std::uint32_t(channels * 2), 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (const std::int16_t s : samples) {
        put(std::uint16_t(s), 2);
    }
    return wav;
}

/// The bytes of a WAV file's data chunk (empty when it has none).
inline std::span<const std::uint8_t> WavData(std::span<const std::uint8_t> wav) {
    const auto le32 = [&](std::size_t at) {
        return std::uint32_t(wav[at]) | std::uint32_t(wav[at + 1]) << 8 | std::uint32_t(wav[at + 2]) << 16 |
               std::uint32_t(wav[at + 3]) << 24;
    };
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        const std::uint32_t size = le32(at + 4);
        if (std::memcmp(&wav[at], "data", 4) == 0) {
            return wav.subspan(at + 8, std::min<std::size_t>(size, wav.size() - at - 8));
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

} // namespace korvel::test
