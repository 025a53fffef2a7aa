#include "media/AudioReport.h"

#include <cstdio>

namespace korvel::media {

namespace {

std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

} // namespace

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
    if (edited) {
        char kept[64];
        std::snprintf(kept, sizeof kept, "kept %.2f-%.2f s", keptStart, keptEnd);
        std::string line = kept;
        if (speed != 1) {
            char times[32];
            std::snprintf(times, sizeof times, ", speed %gx", speed);
            line += times;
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
    if (truncated) {
        changes.push_back("the file ends early: kept the first " + FormatSeconds(Seconds()));
    }
    return changes;
}

} // namespace korvel::media
