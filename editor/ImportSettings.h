#pragma once

#include <cstddef>
#include <optional>

#include "media/AnimationImporter.h"
#include "media/AudioImporter.h"
#include "media/ClipEdit.h"

namespace korvel {

/// How picked clips and animated pictures become the gesture's GIF: the longest side, the part
/// of the clip taken and, optionally, the GIF's size at most. The program keeps them in its
/// settings; `korvel pack` and `korvel convert` take them as options. A sound is kept to the
/// importer's longest length, or to the part of the clip taken when that was given.
///
/// A GIF is held only to the bounds the user gave for this very conversion, on the tool's
/// command line (given): beyond one of them it is converted with those alone; otherwise, and
/// always in the program, whose settings are never given this way, it is stored as it is.
struct ImportSettings {
    int maxSide = media::AnimationOptions{}.maxSide;
    double maxSeconds = media::AnimationOptions{}.maxSeconds;
    std::optional<std::size_t> maxAnimationBytes;
    /// What a budget for the GIF gives up first: a whole gesture's budget keeps the pixels last.
    media::BudgetOrder budgetOrder = media::BudgetOrder::SizeFirst;
    /// The whole gesture's bytes at most (the tool's --max-bytes), the one part's when a single
    /// part is converted; never a stored setting.
    std::optional<std::size_t> maxBytes;

    /// Which of the three the user gave explicitly (a GIF is held to these).
    struct Given {
        bool maxSide = false;
        bool maxSeconds = false;
        bool maxAnimationBytes = false;
    };
    Given given;
    /// The span, crop, speed, direction and caption of a clip's edit, made by the editor window
    /// or the tool; never stored. The sound of the same clip follows its span and speed.
    media::ClipEdit edit;
    /// How a converted or edited sound is shaped: its own span, loudness, fades, format and how
    /// a speed is played; the defaults unless the user set them.
    media::SoundShape sound;
    /// The user set one of the sound's values for this very conversion: a 16-bit PCM WAV, which
    /// is otherwise stored byte for byte, is shaped too.
    bool soundGiven = false;

    /// The importer's options for these settings, GIF bounds from the ones given.
    media::AnimationOptions AnimationOptions() const;
    /// The sound importer's options: the longest sound is maxSeconds when that was given, the
    /// importer's own otherwise (a stored setting leaves sounds as they were); the sound shaped.
    media::AudioImportOptions AudioOptions() const;

    /// The settings the user chose (keys ImportMaxSide, ImportMaxSeconds, ImportMaxAnimationBytes);
    /// the engine's defaults where none is set or a value is not a positive number.
    static ImportSettings Load();
    /// Stores these settings; no byte budget removes that key.
    void Save() const;
};

} // namespace korvel
