// The editor's preview over any bytes, with small limits: pictures at times out of order, a
// filmstrip, the waveform and a sound span end with pictures of the size asked for or a reason,
// never a crash, a hang or a read past the input.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FuzzDecodeLimits.h"
#include "media/ClipPreviewSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel::media;
    auto preview = ClipPreviewSource::Open(MediaSource::FromBytes(std::span(data, size)),
                                           korvel::fuzz::FuzzDecodeLimits());
    if (!preview) {
        return 0;
    }
    const double seconds = std::min((*preview)->Info().seconds, 30.0);
    for (const double at : {seconds / 2, 0.0, seconds, seconds / 3}) {
        const auto picture = (*preview)->PictureAt(at, 32);
        if (picture && (picture->picture.width > 32 || picture->picture.height > 32)) {
            std::abort();
        }
    }
    (*preview)->Filmstrip(3, 16, [](int, double, RgbaImage) { return true; });
    (*preview)->Waveform(8, nullptr);
    (*preview)->SoundWav({0, std::min(seconds, 1.0)});
    return 0;
}
