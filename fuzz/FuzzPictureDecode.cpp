// Picture decoders: any bytes decode either to nothing or to an ARGB32 image within the canvas
// limit, as a picture and as a GIF frame.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture/PictureDecoder.h"

namespace {

void Check(const QImage& image) {
    if (image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32 ||
        static_cast<std::int64_t>(image.width()) * image.height() > korvel::kMaxPicturePixels) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Check(korvel::DecodePicture(bytes));
    Check(korvel::DecodeGifFrame(bytes));
    return 0;
}
