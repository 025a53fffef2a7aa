#pragma once

#include <vector>

#include "editor/ClipEditorModel.h"
#include "editor/SpanStrip.h"

namespace korvel {

/// The sound's own strip in the editor: its waveform along the whole sound, the sound's span
/// between its in and out handles and the sound's position. Shown while the sound is separate
/// from the pictures, and for a sound alone. A click moves the position; the handles are
/// dragged. With the focus, I and O set the span's start and end at the position, Left and
/// Right step a twentieth of a second (Shift: one second).
class SoundTimeline : public SpanStrip {
    Q_OBJECT
public:
    SoundTimeline(ClipEditorModel& model, QWidget* parent = nullptr);

    /// The sound's peaks, one a column of the sound's length.
    void SetWaveform(std::vector<float> peaks);
    /// Says in the waveform's place that there is no sound.
    void SetNoSound();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    double TimeAt(double x) const override;
    double XAt(double seconds) const override;
    double In() const override;
    double Out() const override;
    void SetIn(double seconds) override;
    void SetOut(double seconds) override;
    void SetPosition(double seconds) override;
    void Press(TimelineKey key, bool shift) override;

private:
    QRectF Track() const;

    ClipEditorModel& m_model;
    std::vector<float> m_peaks;
    bool m_bNoSound = false;
};

} // namespace korvel
