/*
 * Builds the codec for package texts from the setting as it stands at each call; nothing is kept
 * between calls.
 */
#include "package/PackageTextSettings.h"

#include "platform/ProgramSettings.h"

namespace korvel {

TextCodec PackageTextCodec() {
    const QSettings settings = ProgramSettings();
    const QString name = settings.value(kTextEncodingKey).toString();
    // A key that is not set reads as an empty string, so that case is settled before any lookup by
    // name.
    if (name.isEmpty()) {
        return TextCodec::Windows1252();
    }
    return TextCodec::ForName(name.toStdString()).value_or(TextCodec::Windows1252());
}

} // namespace korvel
