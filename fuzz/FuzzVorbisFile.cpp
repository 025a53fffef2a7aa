// The libvorbisfile reader: any bytes either fail to open or give frames of one layout and rate
// each, of at most the samples asked for, until the end or a failure.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "media/VorbisFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel::media;
    const MediaSource source = MediaSource::FromBytes(std::span(data, size));
    auto reader = VorbisFileReader::Open(source);
    if (!reader) {
        return 0;
    }
    // Enough for a few seconds of sound; the importer stops at its own longest length.
    for (int i = 0; i < 256; ++i) {
        const MediaResult<const AVFrame*> next = (*reader)->Next();
        if (!next || *next == nullptr) {
            break;
        }
        const AVFrame& frame = **next;
        if (frame.nb_samples <= 0 || frame.nb_samples > 4096 || frame.ch_layout.nb_channels < 1 ||
            frame.format != AV_SAMPLE_FMT_FLTP || frame.extended_data == nullptr) {
            std::abort();
        }
        volatile float touch = 0;
        for (int c = 0; c < frame.ch_layout.nb_channels; ++c) {
            const auto* samples = reinterpret_cast<const float*>(frame.extended_data[c]);
            touch = touch + samples[0] + samples[frame.nb_samples - 1];
        }
    }
    return 0;
}
