/*
 * Turns the editor's sound choices into one shape and derives the kept span from that same shape.
 */
#include "editor/SoundChoices.h"

namespace korvel {

media::SoundShape SoundChoices::Shape() const {
    media::SoundShape shape;
    // Linked sound keeps the shape's own start, end and offset, so leftover in and out values have
    // no effect.
    if (separate) {
        shape.start = in;
        shape.end = out;
        shape.offset = offset;
    }
    shape.keepPitch = keepPitch;
    shape.loudness = evenLoudness ? std::optional<double>(loudnessTarget) : std::nullopt;
    shape.fadeIn = fadeIn;
    shape.fadeOut = fadeOut;
    shape.format = format;
    return shape;
}

media::SoundSpan SoundChoices::SpanFor(const media::ClipEdit& edit, double maxSeconds) const {
    return Shape().SpanOf(media::SoundSpan::Of(edit, maxSeconds));
}

} // namespace korvel
