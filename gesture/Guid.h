#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvel {

/// A 128-bit identifier in its usual field layout: one 32-bit field, two 16-bit fields and eight
/// single bytes. Each saved package carries a new one.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
};

/// The identifier text written into packages: "{%X-%X-%X-%X%X-%X%X%X%X%X%X}" over data1, data2,
/// data3 and the eight bytes of data4. No field is padded, so the text is 17 to 38 characters
/// long and is not a unique rendering of the value; nothing ever reads it back.
std::string FormatIdentifierText(const Guid& guid);

} // namespace korvel
