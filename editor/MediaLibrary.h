#pragma once

#include <string>

#include "media/MediaModule.h"

namespace korvel {

/// The media importer, loaded on first use. It links FFmpeg and its codec libraries, which
/// would otherwise all be loaded at every start of the program and the tool; now only a clip or
/// a sound looked at loads them. An installed program finds the module in
/// ../lib/zandro-korvel/modules/ beside its own folder; a program run from the build tree, in the
/// build.
class MediaLibrary {
public:
    /// The module's functions; nothing when it cannot be loaded, with the reason in @p why.
    static const media::MediaModuleApi* Get(std::string& why);
};

} // namespace korvel
