// Gesture package readers: any bytes either parse or are rejected with an error, the preview
// agrees with the full read, and a parsed package lays out again to bytes that parse the same.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gesture/GesturePackage.h"
#include "package/SpanByteSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The preview reader walks the same layout, passing over the animation and the sound.
    korvel::SpanByteSource source(std::span(data, size));
    const auto preview = korvel::PreviewGesturePackage(source);
    const auto parsed = korvel::ParseGesturePackage(std::span(data, size));
    if (preview.ok() != parsed.ok()) {
        std::abort();
    }
    if (!parsed) {
        (void)parsed.failure().Describe();
        return 0;
    }
    const auto again = korvel::SerializeGesturePackage(parsed->package, korvel::Guid{});
    if (!again) {
        std::abort();
    }
    const auto reread = korvel::ParseGesturePackage(*again);
    if (!reread || reread->package.button != parsed->package.button ||
        reread->package.animation != parsed->package.animation ||
        reread->package.sound != parsed->package.sound ||
        reread->package.tagLine != parsed->package.tagLine) {
        std::abort();
    }
    return 0;
}
