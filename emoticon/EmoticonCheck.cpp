/*
 * Checks the parts in a fixed order, so an emoticon lacking both is told only about its text.
 */
#include "emoticon/EmoticonCheck.h"

namespace korvel {

std::optional<std::string_view> EmoticonCheckMessage(const EmoticonParts& parts) {
    if (parts.textEmpty) {
        return "Please enter the text for your Emote.";
    }
    if (parts.imageEmpty) {
        return "Please select a picture before compiling.";
    }
    return std::nullopt;
}

} // namespace korvel
