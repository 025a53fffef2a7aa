#pragma once

#include <QGroupBox>

class QPaintEvent;

namespace korvel {

/// A group box drawn the way the dialog templates place it: an etched frame over the whole box
/// whose top line runs through the middle of the title, so that the controls the template puts
/// in the box sit inside the frame. (A style may draw the title above a frame that starts below
/// it, and shade the frame like a button: the form's preview button then sat on the frame's top
/// edge.) The title is drawn with the style, near the left, or centred where the box is narrow.
class GroupFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupFrame(const QString& title, QWidget* parent = nullptr);

    /// Where the title is drawn, and where the frame is (its top line through the title's middle).
    QRect TitleRect() const;
    QRect FrameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvel
