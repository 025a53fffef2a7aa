/*
 * Turns the figures of a finished conversion into plain English lines, reading the report's fields
 * and changing none of them. Changes() collects one line per difference between source and GIF,
 * and puts EditLine() first when an edit was given. Both write rates and speeds through Number(),
 * while the span's times keep two decimals.
 */
#include "media/AnimationReport.h"

#include <cmath>
#include <cstdio>

namespace korvel::media {

std::string AnimationReport::Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    // The two decimals printed guarantee a point for a finite value, so the zeros of a whole
    // number's integer part survive: 10.00 becomes "10." here and "10" below, and 2.50 becomes
    // "2.5".
    while (s.back() == '0') {
        s.pop_back();
    }
    if (s.back() == '.') {
        s.pop_back();
    }
    return s;
}

std::string AnimationReport::EditLine() const {
    if (!edit) {
        return {};
    }
    const auto fixed = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    std::string line = "kept " + fixed(edit->start) + "-" + fixed(edit->end) + " s";
    // A length of 0 means it is not known, so the "of" part is left out.
    if (sourceSeconds > 0) {
        line += " of " + fixed(sourceSeconds) + " s";
    }
    if (edit->crop) {
        line += ", cropped " + std::to_string(edit->crop->width) + " x " +
                std::to_string(edit->crop->height) + " at " + std::to_string(edit->crop->x) + "," +
                std::to_string(edit->crop->y);
    }
    if (edit->speed != 1) {
        line += ", speed " + Number(edit->speed) + "x";
    }
    // Boomerang is tested first because it can be combined with reverse, and the two then share
    // one phrase.
    if (edit->boomerang) {
        line += edit->reverse ? ", boomerang from the end" : ", boomerang";
    } else if (edit->reverse) {
        line += ", reversed";
    }
    if (edit->overlay) {
        line += ", captioned";
    }
    return line;
}

std::vector<std::string> AnimationReport::Changes() const {
    std::vector<std::string> changes;
    if (edit) {
        changes.push_back(EditLine());
    }
    // A turn and a mirroring make one line together; "mirrored" stands alone only when turned is
    // 0.
    if (turned != 0 || mirrored) {
        std::string line =
            turned ? "turned " + std::to_string(turned) + " degrees clockwise to stand upright" : "mirrored";
        if (turned && mirrored) {
            line += " and mirrored";
        }
        changes.push_back(line);
    }
    if (width != sourceWidth || height != sourceHeight) {
        changes.push_back("scaled from " + std::to_string(sourceWidth) + " x " +
                          std::to_string(sourceHeight) + " to " + std::to_string(width) + " x " +
                          std::to_string(height));
    }
    // Counts are compared, not rates: 50 pictures over 2 s stored as 40 frames over 2 s give
    // "frame rate 25 to 20 fps".
    if (frames < keptPictures) {
        changes.push_back("frame rate " + Number(SourceFrameRate()) + " to " + Number(FrameRate()) + " fps");
    }
    // A GIF frame holds 256 colours at most, one of them kept for transparency.
    changes.push_back("at most " + std::to_string(colours) + " colours per frame" +
                      (coloursLowered ? " (lowered to fit the size allowed)" : ""));
    // With an edit, the first line already gives the span kept.
    if (cut && !edit) {
        changes.push_back("cut at " + Number(seconds) + " s");
    }
    if (transparency) {
        changes.push_back("transparency: pixels under half opacity transparent, the rest opaque");
    }
    if (damaged) {
        changes.push_back("damaged: only the pictures that decode were used");
    }
    return changes;
}

} // namespace korvel::media
