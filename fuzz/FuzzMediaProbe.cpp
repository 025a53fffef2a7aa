// The importer's container probe: any bytes are told apart without a crash, a hang or reading
// past their end; bytes in memory never fail to be read, and what the probe says holds together.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "media/MediaProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using korvel::media::MediaKind;
    const auto source = korvel::media::MediaSource::FromBytes(std::span(data, size));
    const auto info = korvel::media::MediaProbe::Probe(source);
    if (!info.ok()) {
        std::abort();
    }
    if (info->kind == MediaKind::Clip && !info->hasPictures) {
        std::abort();
    }
    if (info->kind == MediaKind::Sound && !info->hasSound) {
        std::abort();
    }
    if (info->width < 0 || info->height < 0) {
        std::abort();
    }
    return 0;
}
