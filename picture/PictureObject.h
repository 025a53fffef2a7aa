#pragma once

#include <cstdint>

#include <QImage>
#include <QRect>
#include <QSize>

#include "picture/MemoryStream.h"

class QPainter;
class QPaintDevice;

namespace korvel {

/// One decoded picture, drawn stretched into a rectangle; empty until a load decodes.
///
/// The picture's size is kept in HIMETRIC (its pixels measured at 96 dpi) and converted to a
/// device's pixels on request. Embedded by value in its owner; not copyable.
class CPictureObject {
public:
    CPictureObject() = default;
    CPictureObject(const CPictureObject&) = delete;
    CPictureObject& operator=(const CPictureObject&) = delete;

    /// Replaces the picture with the one decoded from @p stream. The old picture is dropped
    /// first, so a null stream or bytes that do not decode leave the object empty. The stream is
    /// not kept. Answers whether a picture decoded (the same as !IsEmpty() afterwards).
    bool LoadFromStream(const MemoryStreamPtr& stream);

    /// Draws the whole picture stretched to @p rect's width and height, with its top-left
    /// corner at the painter's origin whatever @p rect's position; a rectangle with position and
    /// size all 0 stands for the picture's own size in the painter's device pixels. Drawn
    /// without smoothing; transparent pixels leave the target as it was. An empty object draws
    /// nothing and leaves the painter alone.
    void Draw(QPainter& painter, QRect rect);

    /// The picture's size in pixels of @p device (its logical dpi, horizontal for the width,
    /// vertical for the height), or at 96 dpi without a device; (0, 0) when empty.
    QSize GetSizeInPixels(const QPaintDevice* device = nullptr) const;

    /// Whether no picture is held (never loaded, or the last load did not decode).
    bool IsEmpty() const { return m_picture.isNull(); }
    /// The decoded picture (ARGB32), null when empty.
    const QImage& image() const { return m_picture; }
    /// The picture's size in HIMETRIC, 0 when empty.
    std::int32_t GetWidthHimetric() const { return m_nWidthHimetric; }
    std::int32_t GetHeightHimetric() const { return m_nHeightHimetric; }

private:
    QImage m_picture;
    std::int32_t m_nWidthHimetric = 0;
    std::int32_t m_nHeightHimetric = 0;
};

} // namespace korvel
