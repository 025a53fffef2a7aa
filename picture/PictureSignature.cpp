#include "picture/PictureSignature.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace korvel {

namespace {

bool HasAt(std::span<const std::uint8_t> bytes, std::size_t offset, const char* text, std::size_t length) {
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, text, length) == 0;
}

} // namespace

// PNG: the 8-byte signature, then chunks of a 4-byte big-endian length, a 4-byte type, the
// data and a 4-byte CRC.
bool IsAnimatedPng(std::span<const std::uint8_t> bytes) {
    if (!HasAt(bytes, 0, "\x89PNG\r\n\x1A\n", 8)) {
        return false;
    }
    std::size_t at = 8;
    while (at + 8 <= bytes.size()) {
        if (HasAt(bytes, at + 4, "acTL", 4)) {
            return true;
        }
        if (HasAt(bytes, at + 4, "IDAT", 4)) {
            return false;
        }
        at += 12 + std::size_t{ReadBe32(bytes, at)};
    }
    return false;
}

// WebP: "RIFF", a 4-byte length, "WEBP", then the first chunk; an extended file ("VP8X": a
// 4-byte length, then a flags byte) is animated when flag 0x02 is set.
bool IsAnimatedWebP(std::span<const std::uint8_t> bytes) {
    return HasAt(bytes, 0, "RIFF", 4) && HasAt(bytes, 8, "WEBP", 4) && HasAt(bytes, 12, "VP8X", 4) &&
           bytes.size() >= 21 && (bytes[20] & 0x02) != 0;
}

} // namespace korvel
