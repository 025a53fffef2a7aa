/*
 * Derives the sound's span from a clip's edit; an edit that is none gives the default span,
 * whatever maxSeconds is.
 */
#include "media/SoundSpan.h"

namespace korvel::media {

SoundSpan SoundSpan::Of(const ClipEdit& edit, double maxSeconds) {
    SoundSpan span;
    if (edit.IsNone()) {
        return span;
    }
    span.start = edit.start;
    // With start 2, no end and maxSeconds 10, the span ends at 12.
    span.end = edit.end ? *edit.end : edit.start + maxSeconds;
    span.speed = edit.speed;
    span.reverse = edit.reverse;
    span.boomerang = edit.boomerang;
    return span;
}

} // namespace korvel::media
