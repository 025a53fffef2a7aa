/*
 * Turns the facts gathered during a sound conversion into short English phrases. Changes() walks
 * the flags in a fixed order and, for a shaped sound, splices in the phrases of ShapeLines(). Both
 * only read the report, so its fields must be final before either is called.
 */
#include "media/AudioReport.h"

#include <cstdio>

namespace korvel::media {

namespace {

// snprintf cuts an overlong number at the buffer's end instead of overrunning it.
std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string Decibels(double value, const char* unit) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    return text;
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000);
    return text;
}

} // namespace

std::vector<std::string> AudioReport::ShapeLines() const {
    std::vector<std::string> lines;
    const std::string before = loudnessBefore ? Decibels(*loudnessBefore, "LUFS") : "not measurable";
    // Brings its own leading comma, so it can be appended as it is when there is no peak.
    const std::string peak = truePeakAfter ? ", true peak " + Decibels(*truePeakAfter, "dBTP") : "";
    // Both measurements are needed here, since both are dereferenced.
    if (levelled && loudnessBefore && loudnessAfter) {
        lines.push_back("loudness " + before + " to " + Decibels(*loudnessAfter, "LUFS") + peak);
    } else if (loudnessTarget) {
        // A target was asked for but the branch above did not apply; the peak is left out.
        lines.push_back("loudness " + before + " (silent or under 0.4 s), left as it was");
    } else {
        lines.push_back("loudness " + before + ", left as it was" + peak);
    }
    lines.push_back("fades " + Milliseconds(fadeIn) + " in, " + Milliseconds(fadeOut) + " out");
    if (offset != 0) {
        // The sign becomes a word: -0.5 gives "starts 0.50 s before the pictures".
        lines.push_back("starts " + FormatSeconds(std::abs(offset)) + (offset > 0 ? " after" : " before") +
                        " the pictures");
    }
    lines.push_back("format " + format + ": " + std::to_string(sampleRate) + " Hz " +
                    (channels == 1   ? "mono"
                     : channels == 2 ? "stereo"
                                     : std::to_string(channels) + " channels"));
    return lines;
}

std::vector<std::string> AudioReport::Changes() const {
    std::vector<std::string> changes;
    if (fromClip) {
        changes.emplace_back("sound taken from the clip");
    }
    if (resampled) {
        changes.push_back("resampled from " + std::to_string(sourceRate) + " Hz to " +
                          std::to_string(sampleRate) + " Hz");
    }
    if (downmixed) {
        changes.push_back("downmixed from " + std::to_string(sourceChannels) + " channels to " +
                          std::to_string(channels));
    }
    // An edit takes precedence over a plain cut: with both flags set only the span is told. A span
    // of 1.5 to 4 s at double speed, reversed, reads "kept 1.50-4.00 s, speed 2x, reversed".
    if (edited) {
        char kept[64];
        std::snprintf(kept, sizeof kept, "kept %.2f-%.2f s", keptStart, keptEnd);
        std::string line = kept;
        if (speed != 1) {
            char times[32];
            std::snprintf(times, sizeof times, ", speed %gx", speed);
            line += times;
            if (shaped && keepPitch) {
                line += " keeping the pitch";
            }
        }
        if (boomerang) {
            line += reversed ? ", boomerang from the end" : ", boomerang";
        } else if (reversed) {
            line += ", reversed";
        }
        changes.push_back(line);
    } else if (cut) {
        changes.push_back("cut at " + FormatSeconds(cutSeconds));
    }
    if (shaped) {
        for (std::string& line : ShapeLines()) {
            changes.push_back(std::move(line));
        }
    }
    if (truncated) {
        // Seconds() is the stored WAV's length, so 441000 frames at 44100 Hz read "10.00 s".
        changes.push_back("the file ends early: kept the first " + FormatSeconds(Seconds()));
    }
    return changes;
}

} // namespace korvel::media
