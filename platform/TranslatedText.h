#pragma once

#include <string_view>

#include <QString>

namespace korvel {

/// @p text, marked with KORVEL_SHOWN_TEXT, in the user's language (kShownTextContext); the text
/// itself without a translation.
QString TranslatedText(std::string_view text);

} // namespace korvel
