#pragma once

namespace korvel {

/// The translation context of the texts the windows show that standard C++ code holds (the
/// package and check messages, which the command-line tool prints as they are).
inline constexpr const char* kShownTextContext = "korvel";

} // namespace korvel

/// Marks such a text where it is written, so that Qt's translation tool extracts it under the
/// context it names (lupdate -tr-function-alias QT_TRANSLATE_NOOP+=KORVEL_SHOWN_TEXT); the text
/// itself is unchanged. The windows translate it with TranslatedText.
#define KORVEL_SHOWN_TEXT(context, text) text
