#include "media/SoundShape.h"

namespace korvel::media {

SoundSpan SoundShape::SpanOf(const SoundSpan& pictures) const {
    SoundSpan span = pictures;
    if (start) {
        span.start = *start;
        // A start of its own without an end keeps the pictures' length.
        if (!end && pictures.end) {
            span.end = *start + (*pictures.end - pictures.start);
        }
    }
    if (end) {
        span.end = end;
    }
    span.keepPitch = keepPitch;
    return span;
}

std::string SoundShape::FormatName(SoundFormat format) {
    return format == SoundFormat::Chat ? "chat" : "full";
}

} // namespace korvel::media
