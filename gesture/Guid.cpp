/*
 * Prints a Guid as unpadded uppercase hex in braces, so the neighbouring data4 bytes 0x01, 0x23
 * and 0x12, 0x03 both come out as 123.
 */
#include "gesture/Guid.h"

#include <cstdio>

namespace korvel {

std::string FormatIdentifierText(const Guid& guid) {
    char buffer[39] = {}; // 38 characters at most and the terminator
    const auto& d = guid.data4;
    std::snprintf(buffer, sizeof buffer, "{%X-%X-%X-%X%X-%X%X%X%X%X%X}", static_cast<unsigned>(guid.data1),
                  unsigned{guid.data2}, unsigned{guid.data3}, unsigned{d[0]}, unsigned{d[1]}, unsigned{d[2]},
                  unsigned{d[3]}, unsigned{d[4]}, unsigned{d[5]}, unsigned{d[6]}, unsigned{d[7]});
    return buffer;
}

} // namespace korvel
