/*
 * Turns errno values into text through the standard generic category.
 */
#include "platform/ErrnoText.h"

#include <system_error>

namespace korvel {

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

} // namespace korvel
