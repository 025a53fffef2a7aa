/*
 * Recognises GIF data by its opening bytes and maps rows of interlaced image data to picture rows,
 * without keeping any state.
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
    // The size test must come first: std::equal reads N bytes from the span without checking its
    // end.
    return bytes.size() >= N && std::equal(start.begin(), start.end(), bytes.begin());
}

} // namespace

bool HasGifPrefix(std::span<const std::uint8_t> bytes) {
    return StartsWith(bytes, kPrefix);
}

bool HasGifSignature(std::span<const std::uint8_t> bytes) {
    return StartsWith(bytes, kSignature87) || StartsWith(bytes, kSignature89);
}

int GifInterlacedRow(int n, int height) {
    static constexpr std::array<int, 4> kStart = {0, 4, 2, 1};
    static constexpr std::array<int, 4> kStep = {8, 8, 4, 2};
    for (std::size_t pass = 0; pass < kStart.size(); ++pass) {
        // Rounded up, so a partial last step still counts: height 10 gives passes of 2, 1, 2 and 5
        // rows.
        const int rows = std::max(0, (height - kStart[pass] + kStep[pass] - 1) / kStep[pass]);
        if (n < rows) {
            return kStart[pass] + n * kStep[pass];
        }
        // Makes n relative to the next pass: with height 10, n = 4 drops to 2, then 1, and lands
        // on row 2 + 1 * 4 = 6.
        n -= rows;
    }
    return -1;
}

} // namespace korvel
