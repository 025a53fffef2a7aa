/*
 * Chooses the message for an emoticon that cannot be compiled yet; when both parts are missing,
 * only the text's message is given.
 */
#include "emoticon/EmoticonCheck.h"

#include "platform/ShownText.h"

namespace korvel {

std::optional<std::string_view> EmoticonCheckMessage(const EmoticonParts& parts) {
    if (parts.textEmpty) {
        return KORVEL_SHOWN_TEXT("korvel", "Please enter the text for your Emote.");
    }
    if (parts.imageEmpty) {
        return KORVEL_SHOWN_TEXT("korvel", "Please select a picture before compiling.");
    }
    return std::nullopt;
}

} // namespace korvel
