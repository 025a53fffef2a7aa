#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/ClipEdit.h"

namespace korvel::media {

/// What a conversion to a GIF changed, so that nothing is changed silently.
struct AnimationReport {
    std::string container; ///< the source's container and picture codec ("mov", "h264")
    std::string codec;
    int sourceWidth = 0; ///< as shown: upright, square pixels
    int sourceHeight = 0;
    int width = 0; ///< the GIF's
    int height = 0;
    double sourceSeconds = 0;    ///< the whole source's length; 0 when a cut source does not state it
    double keptSeconds = 0;      ///< the part of the source that was used, from its start
    double seconds = 0;          ///< the GIF's length
    bool cut = false;            ///< the source went on past the time limit
    int sourcePictures = 0;      ///< the whole source's pictures; 0 when a cut source does not state them
    int keptPictures = 0;        ///< pictures in the part used
    int frames = 0;              ///< the GIF's frames
    int step = 5;                ///< the least frame delay, in hundredths
    int colours = 255;           ///< at most this many colours per frame
    bool coloursLowered = false; ///< fewer than the full 255, to fit the byte budget
    bool rateLowered = false;    ///< a byte budget lowered the frame rate
    bool sizeLowered = false;    ///< a byte budget made the pictures smaller
    bool transparency = false;   ///< the source's alpha became GIF transparency
    int turned = 0;              ///< the clockwise quarter turns applied to stand it upright, in degrees
    bool mirrored = false;
    bool damaged = false; ///< only the pictures that decode were used
    std::size_t bytes = 0;
    int trials = 1;          ///< encodings made to fit the byte budget
    int decodedPictures = 0; ///< pictures decoded, those before the span's start included

    /// What an edit kept of the source, when one was given.
    struct Edit {
        double start = 0; ///< the span kept, in seconds of the source
        double end = 0;
        std::optional<CropBox> crop; ///< the box kept, in the upright source's pixels
        double speed = 1;
        bool reverse = false;
        bool boomerang = false;
        bool overlay = false; ///< a caption or other overlay was drawn over the pictures
    };
    std::optional<Edit> edit;

    /// The edit as one line: "kept 2.00-5.00 s of 12.00 s, cropped 1080 x 1080 at 0,420, speed
    /// 2x"; empty without an edit.
    std::string EditLine() const;

    /// The source's rate, measured over the part used.
    double SourceFrameRate() const { return keptSeconds > 0 ? keptPictures / keptSeconds : 0; }
    double FrameRate() const { return seconds > 0 ? frames / seconds : 0; }
    /// One line per change: "scaled to 480 x 270", "frame rate 25 to 20 fps", ...
    std::vector<std::string> Changes() const;
    /// A number of seconds, frames a second and so on as the reports write it: at most two
    /// decimals, without trailing zeros ("10", "2.5", "29.97").
    static std::string Number(double value);
};

} // namespace korvel::media
