#pragma once

#include <map>
#include <vector>

#include <QImage>

#include "editor/ClipEditorModel.h"
#include "editor/SpanStrip.h"

namespace korvel {

/// The strip under the editor's picture: a filmstrip of pictures along the clip, the sound's
/// waveform under it, the span kept between its in and out handles, and the playing position.
/// A click moves the position; the handles are dragged. With the focus, I and O set the span's
/// start and end at the position, Left and Right step one picture (Shift: one second).
class ClipTimeline : public SpanStrip {
    Q_OBJECT
public:
    ClipTimeline(ClipEditorModel& model, QWidget* parent = nullptr);

    /// The filmstrip's @p index-th of @p count pictures has come.
    void SetFilmstripPicture(int index, int count, QImage picture);
    /// The sound's peaks, one a column of the clip's width.
    void SetWaveform(std::vector<float> peaks);
    /// Says in the waveform's place that the clip has no sound.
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
    std::map<int, QImage> m_filmstrip;
    int m_nFilmstripCount = 0;
    std::vector<float> m_peaks;
    bool m_bNoSound = false;
};

} // namespace korvel
