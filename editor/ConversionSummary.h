#pragma once

#include <string>

namespace korvel {

struct PartConversion;

/// The few facts of a finished conversion that matter first, short enough for a status line:
/// the part kept, then the picture's size and frame rate, or the sound's rate and channels
/// ("the first 10 s, 480 x 270, 20 fps"; "2.5 s, 44100 Hz, stereo"). The whole list of what was
/// changed is PartConversion::Changes.
class ConversionSummary {
public:
    /// The facts of @p conversion; empty when it made neither an animation nor a sound.
    static std::string Facts(const PartConversion& conversion);
    /// A number of seconds, frames a second and so on as the reports write them: at most two
    /// decimals, without trailing zeros ("10", "2.5", "29.97").
    static std::string Number(double value);
};

} // namespace korvel
