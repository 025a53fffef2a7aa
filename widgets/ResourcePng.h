#pragma once

#include <QImage>
#include <QString>

namespace korvel {

/// Reads one of the program's own PNG images (a resource path such as ":/images/toolbar.png")
/// as the PNG it is. Left to find the format itself, Qt would first load every image plugin to
/// ask each whether it reads the file; a start would wait for that.
QImage ReadResourcePng(const QString& path);

} // namespace korvel
