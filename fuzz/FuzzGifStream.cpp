// GIF block walker: any bytes are walked without reading past their end, extraction finds
// exactly the frames that counting finds, and every frame cut out is itself a one-frame GIF.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture/GifStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvel::GifStream stream(std::span(data, size));
    const int counted = stream.CountFrames();
    int extracted = 0;
    korvel::GifFrameInfo info;
    while (const auto frame = stream.ExtractFrame(info)) {
        ++extracted;
        korvel::GifStream single(*frame);
        if (single.CountFrames() != 1) {
            std::abort();
        }
    }
    if (extracted != counted) {
        std::abort();
    }
    return 0;
}
