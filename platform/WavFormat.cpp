#include "platform/WavFormat.h"

#include <cstring>

namespace korvel {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get16(p)) | (static_cast<std::uint32_t>(Get16(p + 2)) << 16);
}

bool IsTag(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

} // namespace

std::optional<WavFormat> WavFormat::Read(std::span<const std::uint8_t> head) {
    if (head.size() < 12 || !IsTag(head.data(), "RIFF") || !IsTag(head.data() + 8, "WAVE")) {
        return std::nullopt;
    }
    // Walk the chunks (each padded to an even length): "fmt " comes before the samples ("data")
    // in any file a player reads.
    std::optional<WavFormat> format;
    std::size_t pos = 12;
    while (head.size() - pos >= 8) {
        const std::uint8_t* chunk = head.data() + pos;
        const std::uint32_t size = Get32(chunk + 4);
        if (IsTag(chunk, "data")) {
            if (format) {
                format->dataOffset = pos + 8;
                format->dataBytes = size;
            }
            return format;
        }
        if (IsTag(chunk, "fmt ") && !format) {
            if (size < 16 || head.size() - pos - 8 < size) {
                return std::nullopt;
            }
            const std::uint8_t* fmt = chunk + 8;
            format.emplace();
            format->formatTag = Get16(fmt);
            format->channels = Get16(fmt + 2);
            format->sampleRate = Get32(fmt + 4);
            format->blockAlign = Get16(fmt + 12);
            format->bitsPerSample = Get16(fmt + 14);
            // WAVE_FORMAT_EXTENSIBLE: cbSize, valid bits, channel mask, then the sub-format GUID,
            // whose first two bytes are the plain format tag. Fewer valid bits than the
            // container holds (20 in 24) still decode as the container's width.
            if (format->formatTag == kFormatExtensible) {
                if (size < 40 || Get16(fmt + 16) < 22) {
                    return std::nullopt;
                }
                format->formatTag = Get16(fmt + 24);
            }
        }
        const std::uint64_t next = pos + 8 + std::uint64_t{size} + (size & 1u);
        if (next > head.size()) {
            break;
        }
        pos = static_cast<std::size_t>(next);
    }
    return format;
}

bool WavFormat::Is16BitPcm() const {
    return formatTag == kFormatPcm && bitsPerSample == 16 && channels > 0 && sampleRate > 0;
}

} // namespace korvel
