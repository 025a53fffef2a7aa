#pragma once

#include <QString>

#include "platform/TextCodec.h"

namespace korvel {

/// The settings key that names the 8-bit encoding of package texts (an iconv name).
inline const QString kTextEncodingKey = QStringLiteral("TextEncoding");

/// The codec for package texts chosen in the settings ("Korvel"), Windows-1252 when none is set
/// or the name is not known.
TextCodec PackageTextCodec();

} // namespace korvel
