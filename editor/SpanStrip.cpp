/*
 * Turns mouse and key input into calls on the derived strip's virtual methods, then signals the
 * change and repaints. A press chooses what is dragged, moves apply it until the release, and
 * m_drag carries that choice between the events. The setters run before the signals, so listeners
 * find the new values in place.
 */
#include "editor/SpanStrip.h"

#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>

namespace korvel {

namespace {

constexpr int kGrab = 6; // how near a handle a press takes it

} // namespace

SpanStrip::SpanStrip(QWidget* parent) : QWidget(parent) {}

void SpanStrip::mousePressEvent(QMouseEvent* event) {
    const double x = event->position().x();
    // The in handle is tested first, so it wins where both handles are within reach.
    if (std::abs(x - XAt(In())) <= kGrab) {
        m_drag = Drag::In;
    } else if (std::abs(x - XAt(Out())) <= kGrab) {
        m_drag = Drag::Out;
    } else {
        m_drag = Drag::Position;
    }
    // The press counts as the first move, so a plain click already takes effect.
    mouseMoveEvent(event);
}

void SpanStrip::mouseMoveEvent(QMouseEvent* event) {
    const double at = TimeAt(event->position().x());
    switch (m_drag) {
    case Drag::None:
        return;
    case Drag::Position:
        SetPosition(at);
        emit PositionChanged();
        break;
    case Drag::In:
        SetIn(at);
        // Reads the value back through In(), so the position follows the start the strip now
        // reports, not the raw pointer time.
        SetPosition(In());
        emit SpanChanged();
        break;
    case Drag::Out:
        SetOut(at);
        SetPosition(Out());
        emit SpanChanged();
        break;
    }
    update();
}

void SpanStrip::mouseReleaseEvent(QMouseEvent*) {
    m_drag = Drag::None;
}

void SpanStrip::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_I:
        Press(TimelineKey::MarkIn, shift);
        emit SpanChanged();
        break;
    case Qt::Key_O:
        Press(TimelineKey::MarkOut, shift);
        emit SpanChanged();
        break;
    case Qt::Key_Left:
        Press(TimelineKey::Back, shift);
        emit PositionChanged();
        break;
    case Qt::Key_Right:
        Press(TimelineKey::Forward, shift);
        emit PositionChanged();
        break;
    default:
        // Other keys go to the base class, and nothing is signalled or repainted.
        QWidget::keyPressEvent(event);
        return;
    }
    update();
}

} // namespace korvel
