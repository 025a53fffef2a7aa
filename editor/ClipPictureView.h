#pragma once

#include <QImage>
#include <QWidget>

#include "editor/ClipEditorModel.h"

namespace korvel {

/// The editor's picture: the clip's picture at the playing position, scaled to fit, the part
/// outside the crop box dimmed, the box's handles, and the caption as it will be stored. The box
/// is dragged by its inside and its eight handles; by keyboard, arrows move it and Shift+arrows
/// make it larger (Right, Down) or smaller (Left, Up).
class ClipPictureView : public QWidget {
    Q_OBJECT
public:
    ClipPictureView(ClipEditorModel& model, QWidget* parent = nullptr);

    void SetPicture(QImage picture);
    const QImage& Picture() const { return m_picture; }
    /// The caption drawn over the crop box (as the stored pictures will carry it).
    void SetCaption(QImage caption);
    const QImage& Caption() const { return m_caption; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void CropChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Where the whole picture is drawn, and the crop box in the widget.
    QRectF PictureRect() const;
    QRectF BoxRect() const;
    // Which handle (0..7 clockwise from the top left), 8 inside, -1 none, is under @p point.
    int HandleAt(QPointF point) const;

    ClipEditorModel& m_model;
    QImage m_picture;
    QImage m_caption;
    int m_nDragging = -1;
    QPointF m_dragStart;
    media::CropBox m_boxAtStart;
};

} // namespace korvel
