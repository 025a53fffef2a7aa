#include "editor/SoundChoices.h"

namespace korvel {

media::SoundSpan SoundChoices::SpanFor(const media::ClipEdit& edit, double maxSeconds) const {
    if (!separate) {
        return media::SoundSpan::Of(edit, maxSeconds);
    }
    media::SoundSpan span;
    span.start = in;
    span.end = out;
    return span;
}

} // namespace korvel
