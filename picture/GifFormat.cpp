/*
 * Recognises GIF data by its opening bytes alone; both tests share one length-checked comparison,
 * so empty or short data answers false.
 */
#include "picture/GifFormat.h"

#include <algorithm>
#include <array>

namespace korvel {

namespace {

constexpr std::array<std::uint8_t, 3> kPrefix = {'G', 'I', 'F'};
constexpr std::array<std::uint8_t, 6> kSignature87 = {'G', 'I', 'F', '8', '7', 'a'};
constexpr std::array<std::uint8_t, 6> kSignature89 = {'G', 'I', 'F', '8', '9', 'a'};

template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& start) {
    // The size test must come first: std::equal takes its length from start and would read past
    // shorter bytes.
    return bytes.size() >= N && std::equal(start.begin(), start.end(), bytes.begin());
}

} // namespace

bool HasGifPrefix(std::span<const std::uint8_t> bytes) {
    return StartsWith(bytes, kPrefix);
}

bool HasGifSignature(std::span<const std::uint8_t> bytes) {
    return StartsWith(bytes, kSignature87) || StartsWith(bytes, kSignature89);
}

} // namespace korvel
