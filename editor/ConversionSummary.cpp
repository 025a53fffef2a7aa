/*
 * Builds the one-line facts of a conversion from whichever result it holds, looking at the
 * animation first and the sound only without one.
 */
#include "editor/ConversionSummary.h"

#include "editor/PartConverter.h"
#include "media/AnimationReport.h"

namespace korvel {

namespace {

// How much of the source is in the part: all of it, or its beginning.
std::string Kept(double seconds, bool beginningOnly) {
    const std::string length = ConversionSummary::Number(seconds) + " s";
    return beginningOnly ? "the first " + length : length;
}

} // namespace

std::string ConversionSummary::Number(double value) {
    return media::AnimationReport::Number(value);
}

std::string ConversionSummary::Facts(const PartConversion& conversion) {
    if (const auto& a = conversion.animation) {
        return Kept(a->seconds, a->cut) + ", " + std::to_string(a->width) + " x " +
               std::to_string(a->height) + ", " + Number(a->FrameRate()) + " fps";
    }
    if (const auto& s = conversion.sound) {
        const bool beginningOnly = s->cut || s->truncated;
        std::string facts = s->fromClip ? "sound track, " : "";
        // A cut sound states cutSeconds; one only truncated states its own length, still as "the
        // first".
        facts += Kept(s->cut ? s->cutSeconds : s->Seconds(), beginningOnly);
        facts += ", " + std::to_string(s->sampleRate) + " Hz";
        // Channel counts other than 1 and 2 are left unnamed.
        facts += s->channels == 1 ? ", mono" : s->channels == 2 ? ", stereo" : "";
        return facts;
    }
    return {};
}

} // namespace korvel
