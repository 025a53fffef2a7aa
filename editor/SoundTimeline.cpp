/*
 * Draws the sound's strip and converts between pixels and seconds for the mouse handling in
 * SpanStrip. Span and position are not kept here: the overrides read them from the editor's model
 * and write them back, and painting asks the model afresh each time. Only the peaks and the
 * no-sound flag belong to the widget. Track is the shared geometry, so what is drawn and what a
 * press hits stay aligned.
 */
#include "editor/SoundTimeline.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace korvel {

namespace {

constexpr int kMargin = 6;      // room for the handles at the ends
constexpr int kWaveHeight = 56; // at scale 1

} // namespace

SoundTimeline::SoundTimeline(ClipEditorModel& model, QWidget* parent) : SpanStrip(parent), m_model(model) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Sound"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SoundTimeline::SetWaveform(std::vector<float> peaks) {
    m_peaks = std::move(peaks);
    update();
}

// The flag is not cleared again, but peaks take precedence in paintEvent, so the text shows only
// while there are none.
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

// A drag past either end is held at 0 or at the full length. At 480 pixels wide the track runs
// from 6 to 474, so x = 240 in a 10 second sound gives 234 / 468, or 5 seconds.
double SoundTimeline::TimeAt(double x) const {
    const QRectF track = Track();
    return std::clamp((x - track.left()) / track.width(), 0.0, 1.0) * m_model.SoundSeconds();
}

double SoundTimeline::XAt(double seconds) const {
    const QRectF track = Track();
    const double sound = m_model.SoundSeconds();
    // With a sound of no length, times fall on the left edge instead of dividing by zero.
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
            // Half a step is added so that the line stands in the middle of its column.
            const double x = track.left() + (static_cast<double>(n) + 0.5) * each;
            // A peak of 1 reaches from the middle to the track's top and bottom.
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
    // The dimming is translucent and painted after the waveform, so the parts cut away stay
    // visible beneath it.
    painter.fillRect(QRectF(track.left(), track.top(), in - track.left(), track.height()),
                     QColor(0, 0, 0, 150));
    painter.fillRect(QRectF(out, track.top(), track.right() - out, track.height()), QColor(0, 0, 0, 150));
    // The handles change colour with the focus, which shows whether the strip receives the keys.
    const QColor handle = hasFocus() ? palette().highlight().color() : QColor(255, 200, 0);
    painter.setPen(QPen(handle, 3));
    painter.drawLine(QPointF(in, track.top()), QPointF(in, track.bottom()));
    painter.drawLine(QPointF(out, track.top()), QPointF(out, track.bottom()));
    painter.drawLine(QPointF(in, track.top()), QPointF(out, track.top()));
    painter.drawLine(QPointF(in, track.bottom()), QPointF(out, track.bottom()));
    const double position = XAt(m_model.SoundPosition());
    // The wider black line leaves a dark rim around the white one, so the position stands out on
    // light and dark alike.
    painter.setPen(QPen(Qt::black, 4));
    painter.drawLine(QPointF(position, 0), QPointF(position, height()));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(position, 0), QPointF(position, height()));
}

double SoundTimeline::In() const {
    return m_model.SoundIn();
}

double SoundTimeline::Out() const {
    return m_model.SoundOut();
}

void SoundTimeline::SetIn(double seconds) {
    m_model.SetSoundIn(seconds);
}

void SoundTimeline::SetOut(double seconds) {
    m_model.SetSoundOut(seconds);
}

void SoundTimeline::SetPosition(double seconds) {
    m_model.SetSoundPosition(seconds);
}

void SoundTimeline::Press(TimelineKey key, bool shift) {
    m_model.PressSound(key, shift);
}

} // namespace korvel
