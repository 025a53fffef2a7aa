#pragma once

#include "platform/IoFailure.h"
#include "platform/Result.h"

namespace korvel {

/// Outcome of a file operation: success (a default-made status), or the IoFailure saying why.
using IoStatus = Status<IoFailure>;

} // namespace korvel
