/*
 * Paints the clip's timeline and supplies SpanStrip with the mapping between x and seconds. TimeAt
 * and XAt both work from Track, so the drawn handles and the times read from the mouse share one
 * scale. The span and the position are read from and written to the ClipEditorModel, while the
 * filmstrip and the peaks are handed in and kept here. Painting goes from back to front: pictures,
 * sound, dimming, handles, then the position.
 */
#include "editor/ClipTimeline.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace korvel {

namespace {

constexpr int kMargin = 6;       // room for the handles at the ends
constexpr int kStripHeight = 44; // the filmstrip's, at scale 1
constexpr int kWaveHeight = 28;

} // namespace

ClipTimeline::ClipTimeline(ClipEditorModel& model, QWidget* parent) : SpanStrip(parent), m_model(model) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Timeline"));
    // The height is fixed at the size hint's 84 pixels (44 + 28 + 2 * 6); only the width
    // stretches.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ClipTimeline::SetFilmstripPicture(int index, int count, QImage picture) {
    m_nFilmstripCount = count;
    // Keyed by index, so pictures may come in any order, and a second one for an index replaces
    // the first.
    m_filmstrip[index] = std::move(picture);
    update();
}

void ClipTimeline::SetNoSound() {
    m_bNoSound = true;
    update();
}

void ClipTimeline::SetWaveform(std::vector<float> peaks) {
    m_peaks = std::move(peaks);
    update();
}

QSize ClipTimeline::sizeHint() const {
    return {480, kStripHeight + kWaveHeight + 2 * kMargin};
}

QSize ClipTimeline::minimumSizeHint() const {
    return {200, sizeHint().height()};
}

QRectF ClipTimeline::Track() const {
    return QRectF(kMargin, kMargin, width() - 2 * kMargin, kStripHeight + kWaveHeight);
}

double ClipTimeline::TimeAt(double x) const {
    const QRectF track = Track();
    // Clamped, so a drag past either end gives 0 or the clip's length. In a 480 pixel wide widget
    // the track runs from 6 to 474; x = 240 is its middle, 5 s of a 10 s clip.
    return std::clamp((x - track.left()) / track.width(), 0.0, 1.0) * m_model.ClipSeconds();
}

double ClipTimeline::XAt(double seconds) const {
    const QRectF track = Track();
    const double clip = m_model.ClipSeconds();
    // The inverse of TimeAt within the track. A clip without length puts everything at the left
    // end instead of dividing by zero.
    return track.left() + (clip > 0 ? seconds / clip : 0) * track.width();
}

void ClipTimeline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF track = Track();
    painter.fillRect(track, QColor(30, 30, 30));
    const QRectF strip(track.left(), track.top(), track.width(), kStripHeight);
    if (m_nFilmstripCount > 0) {
        // Cells are sized by the announced count, not by the pictures present, so those that came
        // keep their place and the gaps stay dark.
        const double each = strip.width() / m_nFilmstripCount;
        for (const auto& [index, picture] : m_filmstrip) {
            const QRectF cell(strip.left() + index * each, strip.top(), each, strip.height());
            // Each picture covers its cell and is centred, the excess clipped: a square one in a
            // 78 x 44 cell is drawn 78 x 78, losing 17 pixels above and below.
            const QSizeF fitted = QSizeF(picture.size()).scaled(cell.size(), Qt::KeepAspectRatioByExpanding);
            painter.save();
            painter.setClipRect(cell);
            painter.drawImage(QRectF(cell.center().x() - fitted.width() / 2,
                                     cell.center().y() - fitted.height() / 2, fitted.width(),
                                     fitted.height()),
                              picture);
            // Lifts the cell's clipping, which would otherwise cut off the next cells and all that
            // is drawn after them.
            painter.restore();
        }
    }
    const QRectF wave(track.left(), strip.bottom(), track.width(), kWaveHeight);
    // Peaks take precedence; the text shows only while there are none and SetNoSound was called.
    // With neither, the area stays empty.
    if (!m_peaks.empty()) {
        painter.setPen(QColor(120, 200, 120));
        const double each = wave.width() / static_cast<double>(m_peaks.size());
        for (std::size_t n = 0; n < m_peaks.size(); ++n) {
            // The half puts each line in the middle of its column. A peak of 1 reaches 14 pixels
            // up and down, the full height of 28.
            const double x = wave.left() + (static_cast<double>(n) + 0.5) * each;
            const double half = m_peaks[n] * wave.height() / 2;
            painter.drawLine(QPointF(x, wave.center().y() - half), QPointF(x, wave.center().y() + half));
        }
    } else if (m_bNoSound) {
        painter.setPen(QColor(170, 170, 170));
        painter.drawText(wave, Qt::AlignCenter, tr("No sound"));
    }
    // Outside the span dimmed; its handles; the playing position.
    const double in = XAt(m_model.In());
    const double out = XAt(m_model.Out());
    painter.fillRect(QRectF(track.left(), track.top(), in - track.left(), track.height()),
                     QColor(0, 0, 0, 150));
    painter.fillRect(QRectF(out, track.top(), track.right() - out, track.height()), QColor(0, 0, 0, 150));
    const QColor handle = hasFocus() ? palette().highlight().color() : QColor(255, 200, 0);
    painter.setPen(QPen(handle, 3));
    painter.drawLine(QPointF(in, track.top()), QPointF(in, track.bottom()));
    painter.drawLine(QPointF(out, track.top()), QPointF(out, track.bottom()));
    painter.drawLine(QPointF(in, track.top()), QPointF(out, track.top()));
    painter.drawLine(QPointF(in, track.bottom()), QPointF(out, track.bottom()));
    // The playing position: a white line edged in black, with a head above the track, so that it
    // shows over a handle too.
    const double position = XAt(m_model.Position());
    painter.setPen(QPen(Qt::black, 4));
    painter.drawLine(QPointF(position, 0), QPointF(position, height()));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(position, 0), QPointF(position, height()));
    // With the 6 pixel margin the head is 12 wide and 6 high, its tip touching the track's top.
    const double head = std::max(4.0, track.top());
    QPolygonF marker;
    marker << QPointF(position - head, 0) << QPointF(position + head, 0) << QPointF(position, head);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(marker);
}

// This and the overrides below pass straight to the model, so the strip has no second copy of the
// span to keep in step.
double ClipTimeline::In() const {
    return m_model.In();
}

double ClipTimeline::Out() const {
    return m_model.Out();
}

void ClipTimeline::SetIn(double seconds) {
    m_model.SetIn(seconds);
}

void ClipTimeline::SetOut(double seconds) {
    m_model.SetOut(seconds);
}

void ClipTimeline::SetPosition(double seconds) {
    m_model.SetPosition(seconds);
}

void ClipTimeline::Press(TimelineKey key, bool shift) {
    m_model.Press(key, shift);
}

} // namespace korvel
