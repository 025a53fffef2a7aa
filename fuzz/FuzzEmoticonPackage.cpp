// Emoticon package reader: any bytes parse or are refused, and what parses writes back to the
// same bytes it was read from (up to the end of the image).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "emoticon/EmoticonPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = korvel::ParseEmoticonPackage(std::span(data, size));
    if (!parsed || parsed->package.text.empty()) {
        return 0;
    }
    const auto again = korvel::SerializeEmoticonPackage(parsed->package);
    if (!again || again->size() > size || !std::equal(again->begin(), again->end(), data)) {
        std::abort();
    }
    return 0;
}
