/*
 * Formats the lengths of a gesture's parts, and their sum, for display.
 */
#include "editor/PropertyTexts.h"

namespace korvel {

namespace {

std::string Bytes(std::uint64_t n) {
    return std::to_string(n) + " Bytes";
}
std::string Kilobytes(std::uint64_t n) {
    return std::to_string(n / 1000) + " KB";
}

} // namespace

PropertyTexts PropertyTexts::Format(std::uint32_t button, std::uint32_t animation, std::uint32_t sound,
                                    std::uint32_t tagLine) {
    const std::uint64_t total = std::uint64_t{button} + animation + sound + tagLine;
    // Filled by position, so the order must match the struct's fields. Parts of 600 and 600 bytes
    // show "0 KB" each but a total of "1 KB".
    return {Bytes(button), Kilobytes(animation), Kilobytes(sound), Bytes(tagLine), Kilobytes(total)};
}

} // namespace korvel
