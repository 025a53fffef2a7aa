#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/DiskAudio.h"

namespace korvel::test {

/// A good WAV: one second of a 440 Hz tone, 16-bit PCM mono at 8000 Hz, 16044 bytes.
inline std::vector<std::uint8_t> GoodWav() {
    std::vector<std::int16_t> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = std::int16_t(8000 * std::sin(2 * 3.14159265358979 * 440 * double(i) / 8000));
    }
    return MakeWav(8000, 1, samples);
}

/// GoodWav with one field of its header made to lie: what SDL or the player refuse.
struct LyingWav {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

inline std::vector<LyingWav> LyingWavs() {
    const auto patched = [](std::size_t at, std::uint32_t value, int bytes) {
        std::vector<std::uint8_t> wav = GoodWav();
        for (int i = 0; i < bytes; ++i) {
            wav[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
        }
        return wav;
    };
    return {
        {"64 channels", patched(22, 64, 2)},
        {"block align 0", patched(32, 0, 2)},
        {"a fmt chunk of 0xFFFFFFF0 bytes", patched(16, 0xFFFFFFF0u, 4)},
        {"sample rate 0", patched(24, 0, 4)},
    };
}

} // namespace korvel::test
