#pragma once

#include "gesture/Guid.h"

namespace korvel {

/// A new identifier for a package being saved, from the system's generator of unique ids.
Guid NewPackageGuid();

} // namespace korvel
