#pragma once

#include <QString>

#include "package/PackageLimits.h"

namespace korvel {

/// The settings keys of the largest button or emoticon image and the largest animation or
/// sound a package may hold, in bytes.
inline const QString kMaxImageBytesKey = QStringLiteral("MaxImageBytes");
inline const QString kMaxMediaBytesKey = QStringLiteral("MaxMediaBytes");

/// The package limits chosen in the settings; the defaults where none is set or a value is not
/// a positive number.
PackageLimits PackageLimitsFromSettings();

} // namespace korvel
