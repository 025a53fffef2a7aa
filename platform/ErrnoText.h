#pragma once

#include <string>

namespace korvel {

/// The system's words for an errno value ("No space left on device"), as the program's file
/// errors give them to the user.
std::string ErrnoText(int error);

} // namespace korvel
