#pragma once

#include <cstddef>
#include <optional>

namespace korvel {

/// How a whole gesture is held to a byte budget (the tool's --max-bytes): the button and the tag
/// line stay as they are; the sound keeps its format when there is room, and gives it up for the
/// chat format first; the animation takes what is left, lowering its frame rate, its colours and
/// only then its pixels (media::BudgetOrder::PixelsLast). It never changes what the user chose.
class PackageBudget {
public:
    /// What the gesture holds besides its animation.
    struct Parts {
        std::size_t buttonBytes = 0;
        std::size_t tagLineBytes = 0;
        std::size_t soundBytes = 0; ///< the sound in the format chosen; 0 without a sound
        /// The sound in the chat format, when it may be made so and is smaller there.
        std::optional<std::size_t> chatSoundBytes;
    };

    /// The least bytes an animation takes: a GIF's header, a colour table and one tiny picture.
    static constexpr std::size_t kLeastAnimationBytes = 64;

    PackageBudget(std::size_t budget, const Parts& parts) : m_budget(budget), m_parts(parts) {}

    /// The least budget any gesture of these parts fits: the fixed bytes, the least sound and
    /// the least animation.
    std::size_t LeastBudget() const;

    /// The budget's bytes.
    std::size_t Bytes() const { return m_budget; }
    /// The bytes the package takes besides its parts' blocks, and the button and the tag line.
    std::size_t FixedBytes() const;
    /// The least sound the budget may keep: the chat format's when the sound may take it.
    std::size_t LeastSoundBytes() const;
    /// The most the animation may take: all that is left with the least sound; nothing when even
    /// the button, the tag line and the least sound are over the budget.
    std::optional<std::size_t> AnimationRoom() const;
    /// Whether the sound must give up its format for an animation of @p animationBytes.
    bool SoundToChat(std::size_t animationBytes) const;
    /// The package's bytes with an animation of @p animationBytes and the sound as SoundToChat says.
    std::size_t PackageBytes(std::size_t animationBytes) const;
    /// Where nothing fits: the seconds that would, when the smallest animation was
    /// @p smallestAnimationBytes for @p seconds and the sound follows the pictures' span (both
    /// taken to grow with the seconds); nothing when not even a tenth of a second would.
    std::optional<double> FittingSeconds(double seconds, std::size_t smallestAnimationBytes) const;

private:
    std::size_t m_budget;
    Parts m_parts;
};

} // namespace korvel
