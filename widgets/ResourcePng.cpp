/*
 * Decodes a PNG with format detection off; failure gives a null QImage.
 */
#include "widgets/ResourcePng.h"

#include <QImageReader>

namespace korvel {

QImage ReadResourcePng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace korvel
