#pragma once

#include <optional>
#include <string_view>

namespace korvel {

/// What an emoticon holds when it is about to be compiled.
struct EmoticonParts {
    bool textEmpty = true;
    bool imageEmpty = true;
};

/// The compile check of the Emoticon Creator (and of `korvel emoticon`): an emoticon needs its
/// text first, then its image. Answers the message of the first that is missing, or nothing.
std::optional<std::string_view> EmoticonCheckMessage(const EmoticonParts& parts);

} // namespace korvel
