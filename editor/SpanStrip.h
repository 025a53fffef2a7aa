#pragma once

#include <QWidget>

#include "editor/ClipEditorModel.h"

namespace korvel {

/// A strip of the editor along a length of time, with a span between its in and out handles and
/// a position: a click moves the position, the handles are dragged, and with the focus I and O
/// set the span's start and end at the position, Left and Right step (Shift: one second). The
/// strips handle the mouse and the keys alike; each says what it spans and draws it.
class SpanStrip : public QWidget {
    Q_OBJECT
signals:
    /// The position, or the span, was changed by the user.
    void PositionChanged();
    void SpanChanged();

protected:
    explicit SpanStrip(QWidget* parent);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    /// The time at @p x along the strip, and the place of a time on it.
    virtual double TimeAt(double x) const = 0;
    virtual double XAt(double seconds) const = 0;
    /// The span and the position the strip shows, and their setters in the editor's model.
    virtual double In() const = 0;
    virtual double Out() const = 0;
    virtual void SetIn(double seconds) = 0;
    virtual void SetOut(double seconds) = 0;
    virtual void SetPosition(double seconds) = 0;
    virtual void Press(TimelineKey key, bool shift) = 0;

private:
    enum class Drag { None, Position, In, Out };
    Drag m_drag = Drag::None;
};

} // namespace korvel
