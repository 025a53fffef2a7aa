#include "picture/PictureFormats.h"

#include <QFileInfo>

#include "platform/FileName.h"

namespace korvel {

const QStringList& PictureFormats::Suffixes() {
    // BMP, JPEG and GIF, which the pickers always took, and PNG first; then the other names
    // QImageReader::supportedImageFormats() gives without extra plugins.
    static const QStringList suffixes = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("ico"),
                                         QStringLiteral("cur"), QStringLiteral("pbm"), QStringLiteral("pgm"),
                                         QStringLiteral("ppm"), QStringLiteral("xbm"), QStringLiteral("xpm")};
    return suffixes;
}

bool PictureFormats::HasPictureName(const std::filesystem::path& path) {
    return Suffixes().contains(QFileInfo(FileNameFromPath(path.filename())).suffix().toLower());
}

} // namespace korvel
