/*
 * Looks text up in Qt's translations, copying it first because translate() needs null-terminated
 * input.
 */
#include "platform/TranslatedText.h"

#include <string>

#include <QCoreApplication>

#include "platform/ShownText.h"

namespace korvel {

QString TranslatedText(std::string_view text) {
    return QCoreApplication::translate(kShownTextContext, std::string(text).c_str());
}

} // namespace korvel
