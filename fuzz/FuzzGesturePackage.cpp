// Gesture package reader: any bytes either parse or are rejected with an error, and a parsed
// package lays out again to bytes that parse to the same content.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gesture/GesturePackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = korvel::ParseGesturePackage(std::span(data, size));
    if (!parsed.package) {
        (void)parsed.error.Describe();
        return 0;
    }
    const auto again = korvel::SerializeGesturePackage(*parsed.package, korvel::Guid{});
    if (!again) {
        std::abort();
    }
    const auto reread = korvel::ParseGesturePackage(*again);
    if (!reread.package || reread.package->button != parsed.package->button ||
        reread.package->animation != parsed.package->animation ||
        reread.package->sound != parsed.package->sound ||
        reread.package->tagLine != parsed.package->tagLine) {
        std::abort();
    }
    return 0;
}
