#pragma once

#include <string>

#include "media/MediaModule.h"
#include "platform/Result.h"

namespace korvel {

/// The media importer, loaded on first use. It links FFmpeg and its codec libraries, which
/// would otherwise all be loaded at every start of the program and the tool; now only a clip or
/// a sound looked at loads them. An installed program finds the module in
/// ../lib/zandro-korvel/modules/ beside its own folder; a program run from the build tree, in the
/// build.
class MediaLibrary {
public:
    /// The module's functions, or why it cannot be loaded.
    static Result<const media::MediaModuleApi*, std::string> Get();
};

} // namespace korvel
