#include "media/SoundShape.h"

namespace korvel::media {

SoundSpan SoundShape::SpanOf(const SoundSpan& pictures) const {
    SoundSpan span = pictures;
    span.keepPitch = keepPitch;
    if (!OwnSpan()) {
        return span;
    }
    // A span of its own is the sound's own: played forwards at its own speed, whatever the
    // pictures do, as long as the pictures play when it has no end of its own.
    span = SoundSpan{};
    span.keepPitch = keepPitch;
    span.start = start.value_or(pictures.start);
    if (end) {
        span.end = end;
    } else if (pictures.end) {
        const double played = (*pictures.end - pictures.start) / pictures.speed * (pictures.boomerang ? 2 : 1);
        span.end = span.start + played;
    }
    return span;
}

std::string SoundShape::FormatName(SoundFormat format) {
    return format == SoundFormat::Chat ? "chat" : "full";
}

} // namespace korvel::media
