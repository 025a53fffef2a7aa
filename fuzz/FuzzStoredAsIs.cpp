// What `pack` and `convert` keep byte for byte, over any bytes: the kind the probe tells (a GIF
// or a WAV is taken as picked), the rule for a WAV that stays as it is, and, for a GIF, the bounds
// check that keeps it or has it converted. Each answers without a crash or a read past the
// input; a WAV kept as it is is one the probe takes for a WAV, and a GIF converted for being
// beyond the bounds comes out within the size and bytes given.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FuzzDecodeLimits.h"
#include "media/AnimationImporter.h"
#include "media/AudioImporter.h"
#include "media/MediaProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel::media;
    const MediaSource source = MediaSource::FromBytes(std::span(data, size));
    const MediaResult<MediaInfo> probed = MediaProbe::Probe(source);
    const MediaKind kind = probed ? probed->kind : MediaKind::Unknown;
    if (AudioImporter::IsStoredAsIs(source) && kind != MediaKind::Wav) {
        std::abort();
    }
    if (kind != MediaKind::Gif) {
        return 0;
    }
    AnimationOptions options;
    options.gif.maxSide = 32;
    options.gif.maxSeconds = 2;
    options.gif.maxBytes = 4096;
    options.threads = 1;
    options.limits = korvel::fuzz::FuzzDecodeLimits();
    const MediaResult<AnimationImport> result = AnimationImporter::Import(source, options);
    if (result && (result->report.width > 32 || result->report.height > 32 || result->gif.size() > 4096)) {
        std::abort();
    }
    return 0;
}
