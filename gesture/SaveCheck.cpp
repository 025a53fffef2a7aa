/*
 * Reduces a package to three lengths and an empty-tag flag, then tests them in a fixed order, so
 * one call reports at most one missing part.
 */
#include "gesture/SaveCheck.h"

#include "platform/ShownText.h"

namespace korvel {

GestureParts GestureParts::Of(const GesturePackage& package) {
    return {static_cast<std::uint32_t>(package.button.size()),
            static_cast<std::uint32_t>(package.animation.size()),
            static_cast<std::uint32_t>(package.sound.size()), package.tagLine.empty()};
}

// With lengths 10, 0 and 0 the animation message is returned; the missing sound is reported only
// once an animation is set.
std::optional<std::string_view> SaveCheckMessage(const GestureParts& parts) {
    if (parts.buttonLength == 0) {
        return KORVEL_SHOWN_TEXT("korvel", "You must select a Button file before saving.");
    }
    if (parts.animationLength == 0) {
        return KORVEL_SHOWN_TEXT("korvel", "You must select an animation file before saving.");
    }
    if (parts.soundLength == 0) {
        return KORVEL_SHOWN_TEXT("korvel", "You must select a wav file before saving.");
    }
    // Through Of, a tag line of a single space counts as entered.
    if (parts.tagLineEmpty) {
        return KORVEL_SHOWN_TEXT("korvel", "Please enter a tag line before saving.");
    }
    return std::nullopt;
}

} // namespace korvel
