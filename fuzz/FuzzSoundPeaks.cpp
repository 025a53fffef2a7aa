// The editor's waveform of a gesture's sound, over any bytes: the peaks of a WAV whose header
// says more samples than there are, or odd sizes, are read without a read past the input, one a
// column, each within 0 to 1.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "editor/SoundPreview.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<float> peaks = korvel::SoundPreview::Peaks(std::span(data, size), 7);
    if (!peaks.empty() && peaks.size() != 7) {
        std::abort();
    }
    for (const float peak : peaks) {
        if (!(peak >= 0 && peak <= 1)) {
            std::abort();
        }
    }
    return 0;
}
