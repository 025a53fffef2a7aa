#pragma once

#include <cstddef>
#include <optional>

#include "media/AnimationImporter.h"

namespace korvel {

/// How picked clips and animated pictures become the gesture's GIF: the longest side, the part
/// of the clip taken and, optionally, the GIF's size at most. The program keeps them in its
/// settings; `korvel pack` and `korvel convert` take them as options.
struct ImportSettings {
    int maxSide = media::AnimationOptions{}.maxSide;
    double maxSeconds = media::AnimationOptions{}.maxSeconds;
    std::optional<std::size_t> maxAnimationBytes;

    /// The importer's options for these settings.
    media::AnimationOptions AnimationOptions() const;

    /// The settings the user chose (keys ImportMaxSide, ImportMaxSeconds, ImportMaxAnimationBytes);
    /// the engine's defaults where none is set or a value is not a positive number.
    static ImportSettings Load();
    /// Stores these settings; no byte budget removes that key.
    void Save() const;
};

} // namespace korvel
