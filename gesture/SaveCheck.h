#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gesture/GesturePackage.h"

namespace korvel {

/// What a gesture holds when it is about to be saved.
struct GestureParts {
    std::uint32_t buttonLength = 0;
    std::uint32_t animationLength = 0;
    std::uint32_t soundLength = 0;
    bool tagLineEmpty = true;

    /// What @p package holds.
    static GestureParts Of(const GesturePackage& package);
};

/// The save check: a gesture is saved only when it has a button image, an animation, a sound
/// and a tag line. Answers the message of the first part that is missing, in that order, or
/// nothing when the gesture is complete.
std::optional<std::string_view> SaveCheckMessage(const GestureParts& parts);

} // namespace korvel
