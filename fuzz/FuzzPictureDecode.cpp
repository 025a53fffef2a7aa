// Picture decoders: any bytes decode either to nothing or to an image within the canvas limit,
// ARGB32 as a picture and Indexed8 as a GIF frame.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture/PictureDecoder.h"

namespace {

void Check(const QImage& image, QImage::Format format) {
    if (image.isNull()) {
        return;
    }
    if (image.format() != format ||
        static_cast<std::int64_t>(image.width()) * image.height() > korvel::kMaxPicturePixels) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Check(korvel::DecodePicture(bytes), QImage::Format_ARGB32);
    Check(korvel::DecodeGifFrame(bytes), QImage::Format_Indexed8);
    return 0;
}
