#pragma once

#include <map>
#include <vector>

#include <QImage>
#include <QWidget>

#include "editor/ClipEditorModel.h"

namespace korvel {

/// The strip under the editor's picture: a filmstrip of pictures along the clip, the sound's
/// waveform under it, the span kept between its in and out handles, and the playing position.
/// A click moves the position; the handles are dragged. With the focus, I and O set the span's
/// start and end at the position, Left and Right step one picture (Shift: one second).
class ClipTimeline : public QWidget {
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
    std::map<int, QImage> m_filmstrip;
    int m_nFilmstripCount = 0;
    std::vector<float> m_peaks;
    bool m_bNoSound = false;
    Drag m_drag = Drag::None;
};

} // namespace korvel
