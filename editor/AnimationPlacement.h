#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace korvel {

/// Where the gesture form puts its animation, and how large the form's frame is then made.
///
/// The animation sits at 30, 120 of the form; the frame is 391 pixels wide and the animation's
/// height plus 160 high, caption and borders included. An animation wider than that frame holds
/// (with as much room on its right as the frame leaves below it) widens the frame to hold it with
/// those margins. Where the frame would outgrow the room it may have, the animation is shown
/// scaled down, its proportions kept, to the largest size whose frame the room holds; what is
/// stored is never changed, only how large it is shown.
class AnimationPlacement {
public:
    static constexpr QPoint kPosition{30, 120};
    static constexpr int kFrameWidth = 391;
    static constexpr int kFrameExtraHeight = 160;

    struct Result {
        QRect control; ///< the animation control on the form: where, and the size it is shown at
        QSize frame;   ///< the frame's whole size, caption and borders included
    };

    /// Places an animation of @p animation pixels in a frame whose caption and borders are
    /// @p frameMargins (its whole size less its content), and that may be at most @p room large
    /// (an empty room sets no bound).
    static Result Place(QSize animation, QSize room, QMargins frameMargins);
};

} // namespace korvel
