#pragma once

#include <vector>

#include <QWidget>

#include "editor/ClipEditorModel.h"

namespace korvel {

/// The sound's own strip in the editor: its waveform along the whole sound, the sound's span
/// between its in and out handles and the sound's position. Shown while the sound is separate
/// from the pictures, and for a sound alone. A click moves the position; the handles are
/// dragged. With the focus, I and O set the span's start and end at the position, Left and
/// Right step a twentieth of a second (Shift: one second).
class SoundTimeline : public QWidget {
    Q_OBJECT
public:
    SoundTimeline(ClipEditorModel& model, QWidget* parent = nullptr);

    /// The sound's peaks, one a column of the sound's length.
    void SetWaveform(std::vector<float> peaks);
    /// Says in the waveform's place that there is no sound.
    void SetNoSound();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /// The position, or the span, was changed by the user.
    void PositionChanged();
    void SpanChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF Track() const;
    double TimeAt(double x) const;
    double XAt(double seconds) const;

    enum class Drag { None, Position, In, Out };
    ClipEditorModel& m_model;
    std::vector<float> m_peaks;
    bool m_bNoSound = false;
    Drag m_drag = Drag::None;
};

} // namespace korvel
