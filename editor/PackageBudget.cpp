/*
 * Splits a byte budget between a gesture's sound and its animation once the button, the tag line
 * and the package's own bytes are counted. The animation's room is worked out with the smallest
 * sound, and the sound's format is settled afterwards from the animation's real size.
 */
#include "editor/PackageBudget.h"

#include <algorithm>
#include <cmath>

#include "gesture/GesturePackage.h"

namespace korvel {

std::size_t PackageBudget::FixedBytes() const {
    return static_cast<std::size_t>(GesturePackageBytes({m_parts.buttonBytes, 0, 0}, m_parts.tagLineBytes));
}

std::size_t PackageBudget::LeastBudget() const {
    return FixedBytes() + LeastSoundBytes() + kLeastAnimationBytes;
}

std::size_t PackageBudget::LeastSoundBytes() const {
    return std::min(m_parts.soundBytes, m_parts.chatSoundBytes.value_or(m_parts.soundBytes));
}

std::optional<std::size_t> PackageBudget::AnimationRoom() const {
    const std::size_t taken = FixedBytes() + LeastSoundBytes();
    // Also refuses when exactly nothing is left; past this test the unsigned subtraction cannot
    // wrap.
    if (taken >= m_budget) {
        return std::nullopt;
    }
    return m_budget - taken;
}

bool PackageBudget::SoundToChat(std::size_t animationBytes) const {
    // A package exactly on the budget keeps the chosen sound format.
    return LeastSoundBytes() < m_parts.soundBytes &&
           FixedBytes() + m_parts.soundBytes + animationBytes > m_budget;
}

std::size_t PackageBudget::PackageBytes(std::size_t animationBytes) const {
    const std::size_t sound = SoundToChat(animationBytes) ? LeastSoundBytes() : m_parts.soundBytes;
    return FixedBytes() + sound + animationBytes;
}

std::optional<double> PackageBudget::FittingSeconds(double seconds,
                                                    std::size_t smallestAnimationBytes) const {
    // The sound's header stays whatever its length; the rest of it and the animation go with the
    // seconds kept.
    constexpr std::size_t kWavHeader = 44;
    const std::size_t sound = LeastSoundBytes();
    const std::size_t fixed = FixedBytes() + std::min(sound, kWavHeader);
    if (seconds <= 0 || fixed >= m_budget) {
        return std::nullopt;
    }
    const double perSecond = double(smallestAnimationBytes + (sound - std::min(sound, kWavHeader))) / seconds;
    if (perSecond <= 0) {
        return seconds;
    }
    // Rounded down to a tenth so the estimate stays within the budget: 99000 bytes left at 19800
    // bytes a second give 5.0 seconds.
    const double fitting = std::floor(double(m_budget - fixed) / perSecond * 10) / 10;
    if (fitting < 0.1) {
        return std::nullopt;
    }
    return std::min(fitting, seconds);
}

} // namespace korvel
