#include "editor/SoundTimeline.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace korvel {

namespace {

constexpr int kMargin = 6;      // room for the handles at the ends
constexpr int kWaveHeight = 56; // at scale 1
constexpr int kGrab = 6;        // how near a handle a press takes it

} // namespace

SoundTimeline::SoundTimeline(ClipEditorModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Sound"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SoundTimeline::SetWaveform(std::vector<float> peaks) {
    m_peaks = std::move(peaks);
    update();
}

void SoundTimeline::SetNoSound() {
    m_bNoSound = true;
    update();
}

QSize SoundTimeline::sizeHint() const {
    return {480, kWaveHeight + 2 * kMargin};
}

QSize SoundTimeline::minimumSizeHint() const {
    return {200, sizeHint().height()};
}

QRectF SoundTimeline::Track() const {
    return QRectF(kMargin, kMargin, width() - 2 * kMargin, kWaveHeight);
}

double SoundTimeline::TimeAt(double x) const {
    const QRectF track = Track();
    return std::clamp((x - track.left()) / track.width(), 0.0, 1.0) * m_model.SoundSeconds();
}

double SoundTimeline::XAt(double seconds) const {
    const QRectF track = Track();
    const double sound = m_model.SoundSeconds();
    return track.left() + (sound > 0 ? seconds / sound : 0) * track.width();
}

void SoundTimeline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF track = Track();
    painter.fillRect(track, QColor(30, 30, 30));
    if (!m_peaks.empty()) {
        painter.setPen(QColor(120, 200, 120));
        const double each = track.width() / static_cast<double>(m_peaks.size());
        for (std::size_t n = 0; n < m_peaks.size(); ++n) {
            const double x = track.left() + (static_cast<double>(n) + 0.5) * each;
            const double half = m_peaks[n] * track.height() / 2;
            painter.drawLine(QPointF(x, track.center().y() - half), QPointF(x, track.center().y() + half));
        }
    } else if (m_bNoSound) {
        painter.setPen(QColor(170, 170, 170));
        painter.drawText(track, Qt::AlignCenter, tr("No sound"));
    }
    // Outside the span dimmed; its handles; the position.
    const double in = XAt(m_model.SoundIn());
    const double out = XAt(m_model.SoundOut());
    painter.fillRect(QRectF(track.left(), track.top(), in - track.left(), track.height()),
                     QColor(0, 0, 0, 150));
    painter.fillRect(QRectF(out, track.top(), track.right() - out, track.height()), QColor(0, 0, 0, 150));
    const QColor handle = hasFocus() ? palette().highlight().color() : QColor(255, 200, 0);
    painter.setPen(QPen(handle, 3));
    painter.drawLine(QPointF(in, track.top()), QPointF(in, track.bottom()));
    painter.drawLine(QPointF(out, track.top()), QPointF(out, track.bottom()));
    painter.drawLine(QPointF(in, track.top()), QPointF(out, track.top()));
    painter.drawLine(QPointF(in, track.bottom()), QPointF(out, track.bottom()));
    const double position = XAt(m_model.SoundPosition());
    painter.setPen(QPen(Qt::black, 4));
    painter.drawLine(QPointF(position, 0), QPointF(position, height()));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(position, 0), QPointF(position, height()));
}

void SoundTimeline::mousePressEvent(QMouseEvent* event) {
    const double x = event->position().x();
    if (std::abs(x - XAt(m_model.SoundIn())) <= kGrab) {
        m_drag = Drag::In;
    } else if (std::abs(x - XAt(m_model.SoundOut())) <= kGrab) {
        m_drag = Drag::Out;
    } else {
        m_drag = Drag::Position;
    }
    mouseMoveEvent(event);
}

void SoundTimeline::mouseMoveEvent(QMouseEvent* event) {
    const double at = TimeAt(event->position().x());
    switch (m_drag) {
    case Drag::None:
        return;
    case Drag::Position:
        m_model.SetSoundPosition(at);
        emit PositionChanged();
        break;
    case Drag::In:
        m_model.SetSoundIn(at);
        m_model.SetSoundPosition(m_model.SoundIn());
        emit SpanChanged();
        break;
    case Drag::Out:
        m_model.SetSoundOut(at);
        m_model.SetSoundPosition(m_model.SoundOut());
        emit SpanChanged();
        break;
    }
    update();
}

void SoundTimeline::mouseReleaseEvent(QMouseEvent*) {
    m_drag = Drag::None;
}

void SoundTimeline::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_I:
        m_model.PressSound(TimelineKey::MarkIn, shift);
        emit SpanChanged();
        break;
    case Qt::Key_O:
        m_model.PressSound(TimelineKey::MarkOut, shift);
        emit SpanChanged();
        break;
    case Qt::Key_Left:
        m_model.PressSound(TimelineKey::Back, shift);
        emit PositionChanged();
        break;
    case Qt::Key_Right:
        m_model.PressSound(TimelineKey::Forward, shift);
        emit PositionChanged();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    update();
}

} // namespace korvel
