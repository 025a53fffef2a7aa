// A GIF converted after all (one beyond the bounds given) and the first picture a button takes
// of a clip or animated picture, over any bytes, with small limits: each ends with its result or
// a reason, never a crash, a hang or a read past the input; a GIF made is one with frames, and a
// first picture is no larger than asked.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FuzzDecodeLimits.h"
#include "media/AnimationImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = korvel::media::MediaSource::FromBytes(std::span(data, size));
    korvel::media::AnimationOptions options;
    options.gif.maxSide = 24;
    options.gif.maxSeconds = 1;
    options.threads = 1;
    options.limits = korvel::fuzz::FuzzDecodeLimits();
    const auto result = korvel::media::AnimationImporter::Import(source, options);
    if (result.ok()) {
        const auto& gif = result->gif;
        if (gif.size() < 14 || gif[0] != 'G' || gif.back() != ';' || result->report.frames < 1) {
            std::abort();
        }
    }
    const auto first = korvel::media::AnimationImporter::FirstPictureOf(source, 32, options.limits);
    if (first.ok()) {
        const auto& picture = first->picture;
        if (picture.width < 1 || picture.height < 1 || picture.width > 32 || picture.height > 32 ||
            picture.pixels.size() != picture.stride() * static_cast<std::size_t>(picture.height)) {
            std::abort();
        }
    }
    return 0;
}
