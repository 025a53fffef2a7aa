/*
 * Answers questions about media files from one constant table keyed by lower-case suffix. A lookup
 * by name cuts the path down to its suffix and compares it with the table's rows, while the lists
 * for the pickers walk the same rows in order. No file is opened, so a name says only what a file
 * claims to be. The pointers and views handed out refer to static data and stay valid for the life
 * of the program.
 */
#include "editor/MediaKinds.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <QtGlobal>

#include "editor/GestureAssembler.h"

namespace korvel {

namespace {

// The filters' texts are the form's: translated in its context.
constexpr std::array kKinds = {
    MediaKind{"gif", GesturePart::Animation, MediaTaking::AsIs,
              QT_TRANSLATE_NOOP("CKorvel1View", "GIF Animation")},
    MediaKind{"mp4", GesturePart::Animation, MediaTaking::Converted},
    MediaKind{"m4v", GesturePart::Animation, MediaTaking::Converted},
    MediaKind{"mov", GesturePart::Animation, MediaTaking::Converted},
    MediaKind{"webm", GesturePart::Animation, MediaTaking::Converted},
    MediaKind{"mkv", GesturePart::Animation, MediaTaking::Converted},
    MediaKind{"webp", GesturePart::Animation, MediaTaking::Converted},
    MediaKind{"apng", GesturePart::Animation, MediaTaking::Converted},
    MediaKind{"png", GesturePart::Animation, MediaTaking::ByContent},
    MediaKind{"wav", GesturePart::Sound, MediaTaking::AsIs, QT_TRANSLATE_NOOP("CKorvel1View", "WAV File")},
    MediaKind{"mp3", GesturePart::Sound, MediaTaking::Converted},
    MediaKind{"ogg", GesturePart::Sound, MediaTaking::Converted},
    MediaKind{"oga", GesturePart::Sound, MediaTaking::Converted},
    MediaKind{"opus", GesturePart::Sound, MediaTaking::Converted},
    MediaKind{"flac", GesturePart::Sound, MediaTaking::Converted},
    MediaKind{"m4a", GesturePart::Sound, MediaTaking::Converted},
    MediaKind{"aac", GesturePart::Sound, MediaTaking::Converted},
};

std::string Suffix(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "clips.v2/take" the dot is at 5 and the
    // slash at 8, so there is no suffix.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string suffix = path.substr(dot + 1);
    // std::tolower is undefined for negative values, so bytes beyond ASCII in a name must arrive
    // as unsigned char.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix;
}

} // namespace

std::span<const MediaKind> MediaKinds::All() {
    return kKinds;
}

const MediaKind* MediaKinds::OfName(const std::filesystem::path& path) {
    const std::string suffix = Suffix(path.native());
    // Covers names without a dot and names that end in one, such as "take.".
    if (suffix.empty()) {
        return nullptr;
    }
    const auto* kind =
        std::find_if(kKinds.begin(), kKinds.end(), [&](const MediaKind& k) { return k.suffix == suffix; });
    return kind == kKinds.end() ? nullptr : kind;
}

// Gives an empty list for Button, since no row of the table has that part.
std::vector<std::string_view> MediaKinds::Suffixes(GesturePart part) {
    std::vector<std::string_view> suffixes;
    for (const MediaKind& kind : kKinds) {
        if (kind.part == part) {
            suffixes.push_back(kind.suffix);
        }
    }
    return suffixes;
}

// QT_TRANSLATE_NOOP only marks the text for translation; the caller gets the English source and
// must translate it in the CKorvel1View context.
const char* MediaKinds::FilterText(GesturePart part) {
    switch (part) {
    case GesturePart::Button:
        return QT_TRANSLATE_NOOP("CKorvel1View", "Button File");
    case GesturePart::Animation:
        return QT_TRANSLATE_NOOP("CKorvel1View", "Animation File");
    case GesturePart::Sound:
        return QT_TRANSLATE_NOOP("CKorvel1View", "Sound File");
    }
    return "";
}

} // namespace korvel
