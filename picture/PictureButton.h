#pragma once

#include <QPushButton>

#include "picture/MemoryStream.h"
#include "picture/PictureObject.h"

class QPaintEvent;

namespace korvel {

/// A push button whose whole face is a picture, squeezed to the button's size.
///
/// In owner-draw mode (the default) the button paints only its picture, and a sunken two-pixel
/// edge over the picture's outer pixels while it is held down: no panel, no background, no focus
/// frame, and nothing at all before the first SetPicture. With owner-draw off it is an ordinary
/// push button showing its caption.
class CPictureButton : public QPushButton {
    Q_OBJECT

public:
    explicit CPictureButton(QWidget* parent = nullptr);

    /// Loads the picture from @p stream (the old one is dropped first; bytes that do not decode
    /// leave the face blank) and marks the button as having a picture, for good. Does not
    /// repaint: callers call update(). The stream is not kept. Answers whether the picture
    /// decoded.
    bool SetPicture(const MemoryStreamPtr& stream);

    /// Switches between painting the picture (on) and painting an ordinary push button (off).
    void SetOwnerDraw(bool ownerDraw);
    bool IsOwnerDraw() const { return m_bOwnerDraw; }

    /// Whether SetPicture has been called, even with bytes that did not decode.
    bool HasPicture() const { return m_bHasPicture; }
    const CPictureObject& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawSunkenEdge(QPainter& painter) const;

    CPictureObject m_picture;
    bool m_bHasPicture = false;
    bool m_bOwnerDraw = true;
};

} // namespace korvel
