#pragma once

#include "media/MediaError.h"
#include "platform/Result.h"

namespace korvel::media {

/// A value or the reason there is none. Ask ok() before value(); failure() is valid otherwise.
template <typename T> using MediaResult = Result<T, MediaFailure>;

/// Success, or the reason for a failure, for steps that give nothing else.
using MediaStatus = Status<MediaFailure>;

} // namespace korvel::media
