#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gesture/GesturePart.h"

namespace korvel {

/// How a file of one kind becomes its part.
enum class MediaTaking {
    AsIs,      ///< taken as picked: the GIF, the WAV
    Converted, ///< converted by the importer: clips, animated pictures, other sounds
    ByContent, ///< a PNG: an animated one is converted into the animation, a still one is a picture
};

/// One kind of media file the animation and sound pickers offer, by its name's suffix.
struct MediaKind {
    std::string_view suffix; ///< lower case, without the dot
    GesturePart part;
    MediaTaking taking;
    /// The description of a filter entry of its own in the part's picker, or null for none.
    const char* filterText = nullptr;
};

/// The one table of the media kinds, which the pickers' filters, the classification of dropped
/// files and PartConverter all read.
class MediaKinds {
public:
    /// Every kind, the animation's then the sound's, in the order the pickers list them.
    static std::span<const MediaKind> All();
    /// The kind @p path is named as (its suffix in any case), or null.
    static const MediaKind* OfName(const std::filesystem::path& path);
    /// The suffixes of @p part's kinds, in the table's order.
    static std::vector<std::string_view> Suffixes(GesturePart part);
    /// The description of the filter entry that lists all of @p part's kinds.
    static const char* FilterText(GesturePart part);
};

} // namespace korvel
