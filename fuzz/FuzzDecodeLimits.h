#pragma once

#include "media/FrameSource.h"

namespace korvel::fuzz {

/// The decoding bounds the import's fuzz targets share: small enough that an input that claims a
/// huge clip is turned away at once, so the fuzzer spends its time on the readers.
inline media::DecodeLimits FuzzDecodeLimits() {
    media::DecodeLimits limits;
    limits.maxPixels = 1'000'000;
    limits.maxSide = 4096;
    limits.maxFrames = 100;
    limits.maxPicturesPerSecond = 100;
    limits.maxInMemoryBytes = 1 << 20;
    return limits;
}

} // namespace korvel::fuzz
