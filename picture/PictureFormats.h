#pragma once

#include <filesystem>

#include <QString>
#include <QStringList>

namespace korvel {

/// The picture files that DecodePicture reads, by name: what the pickers of a button picture and
/// of an emoticon image offer, and what a file dropped on the gesture form is taken as.
class PictureFormats {
public:
    /// The suffixes, in lower case without the dot: GIF (giflib) and the formats of the image
    /// readers that Qt's own GUI library carries (BMP, JPEG, PNG, icons and cursors, the netpbm
    /// and X11 formats). None that needs a plugin of another package.
    static const QStringList& Suffixes();
    /// Whether @p path is named as one of those pictures, in whatever case.
    static bool HasPictureName(const std::filesystem::path& path);
};

} // namespace korvel
