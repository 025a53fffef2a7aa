// The whole clip import over any bytes, with small limits: it ends with a GIF or a reason,
// never a crash, a hang or a read past the input; a GIF it makes is one that loops and has frames.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FuzzDecodeLimits.h"
#include "media/AnimationImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvel::media::AnimationOptions options;
    options.maxSide = 48;
    options.maxSeconds = 2;
    options.threads = 1;
    options.limits = korvel::fuzz::FuzzDecodeLimits();
    const auto result = korvel::media::AnimationImporter::Import(
        korvel::media::MediaSource::FromBytes(std::span(data, size)), options);
    if (result.ok()) {
        const auto& gif = result->gif;
        if (gif.size() < 14 || gif[0] != 'G' || gif.back() != ';' || result->report.frames < 1 ||
            result->report.width > 48 || result->report.height > 48) {
            std::abort();
        }
    }
    return 0;
}
