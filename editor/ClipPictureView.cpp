/*
 * Draws a clip's picture with its crop box and turns mouse and arrow-key input into new boxes for
 * the shared ClipEditorModel. The box lives in the model in the clip's pixels; PictureRect and
 * BoxRect map it to the widget, and painting, hit testing and dragging go through them, so what is
 * drawn and what is grabbed agree. A press records the handle, the point and the box, moves
 * compute from that record, and the release ends it. Every change goes through SetCrop, followed
 * by a repaint and CropChanged.
 */
#include "editor/ClipPictureView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvel {

namespace {

constexpr int kHandle = 8; // a handle's side, in the widget's pixels
// The handles' directions: which sides of the box each moves (x: -1 left, 1 right; y alike).
constexpr std::array<std::pair<int, int>, 8> kHandleSides = {
    {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};

} // namespace

ClipPictureView::ClipPictureView(ClipEditorModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Picture and crop box"));
    setMouseTracking(true);
}

void ClipPictureView::SetPicture(QImage picture) {
    m_picture = std::move(picture);
    update();
}

void ClipPictureView::SetCaption(QImage caption) {
    m_caption = std::move(caption);
    update();
}

QSize ClipPictureView::sizeHint() const {
    return {480, 360};
}

QSize ClipPictureView::minimumSizeHint() const {
    return {240, 180};
}

QRectF ClipPictureView::PictureRect() const {
    // A handle's width is kept free on all sides, so handles on the picture's edge are not cut
    // off. A 480 x 360 widget leaves 464 x 344, where a 1920 x 1080 clip shows as 464 x 261.
    const QSizeF room = QSizeF(size()).shrunkBy(QMarginsF(kHandle, kHandle, kHandle, kHandle));
    const QSizeF shown = QSizeF(m_model.Width(), m_model.Height()).scaled(room, Qt::KeepAspectRatio);
    return {QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

QRectF ClipPictureView::BoxRect() const {
    const QRectF picture = PictureRect();
    // One scale serves both axes, as PictureRect keeps the proportions.
    const double scale = picture.width() / m_model.Width();
    const media::CropBox& box = m_model.Crop();
    return {picture.left() + box.x * scale, picture.top() + box.y * scale, box.width * scale,
            box.height * scale};
}

// Handles are tried before the inside, so a corner can be grabbed though it also lies in the box.
// Each reaches 8 pixels either way from its middle, twice as far as it is drawn; where two
// overlap, the earlier in kHandleSides wins.
int ClipPictureView::HandleAt(QPointF point) const {
    const QRectF box = BoxRect();
    for (int n = 0; n < 8; ++n) {
        const auto [sx, sy] = kHandleSides[static_cast<std::size_t>(n)];
        const QPointF at(box.center().x() + sx * box.width() / 2, box.center().y() + sy * box.height() / 2);
        if (std::abs(point.x() - at.x()) <= kHandle && std::abs(point.y() - at.y()) <= kHandle) {
            return n;
        }
    }
    return box.contains(point) ? 8 : -1;
}

void ClipPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRectF picture = PictureRect();
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(picture, m_picture);
    } else {
        painter.fillRect(picture, Qt::black);
    }
    const QRectF box = BoxRect();
    if (!m_caption.isNull()) {
        painter.drawImage(box, m_caption);
    }
    // Outside the box dimmed, the box outlined with its handles.
    QPainterPath outside;
    // The path's default odd-even rule leaves the area covered by both rectangles unfilled, which
    // keeps the box's inside bright.
    outside.addRect(picture);
    outside.addRect(box);
    painter.fillPath(outside, QColor(0, 0, 0, 140));
    painter.setPen(QPen(hasFocus() ? palette().highlight().color() : QColor(Qt::white), 1, Qt::DashLine));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    for (const auto& [sx, sy] : kHandleSides) {
        const QPointF at(box.center().x() + sx * box.width() / 2, box.center().y() + sy * box.height() / 2);
        painter.drawRect(QRectF(at.x() - kHandle / 2.0, at.y() - kHandle / 2.0, kHandle, kHandle));
    }
}

void ClipPictureView::mousePressEvent(QMouseEvent* event) {
    m_nDragging = HandleAt(event->position());
    m_dragStart = event->position();
    // Moves are measured from this copy rather than from the last box, so rounding does not add up
    // during a drag.
    m_boxAtStart = m_model.Crop();
}

void ClipPictureView::mouseMoveEvent(QMouseEvent* event) {
    // Without a drag, mouse tracking still brings moves here; they only choose the cursor.
    if (m_nDragging < 0) {
        const int handle = HandleAt(event->position());
        setCursor(handle == 8 ? Qt::SizeAllCursor : handle >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
        return;
    }
    const double scale = PictureRect().width() / m_model.Width();
    // Widget pixels become clip pixels: at a scale of 0.25, 10 pixels of mouse travel move the box
    // by 40.
    const int dx = static_cast<int>(std::lround((event->position().x() - m_dragStart.x()) / scale));
    const int dy = static_cast<int>(std::lround((event->position().y() - m_dragStart.y()) / scale));
    media::CropBox box = m_boxAtStart;
    if (m_nDragging == 8) {
        box.x += dx;
        box.y += dy;
    } else {
        const auto [sx, sy] = kHandleSides[static_cast<std::size_t>(m_nDragging)];
        // Left and top handles shift the origin and shrink the size by the same amount, so the
        // opposite side stays where it was.
        if (sx < 0) {
            box.x += dx;
            box.width -= dx;
        } else if (sx > 0) {
            box.width += dx;
        }
        if (sy < 0) {
            box.y += dy;
            box.height -= dy;
        } else if (sy > 0) {
            box.height += dy;
        }
        if (sx == 0 && m_model.Preset() != CropPreset::Free) {
            // A side handle of a box of fixed proportions changes its width through its height.
            box.width = box.height * m_boxAtStart.width / std::max(1, m_boxAtStart.height);
        }
    }
    m_model.SetCrop(box);
    update();
    emit CropChanged();
}

void ClipPictureView::mouseReleaseEvent(QMouseEvent*) {
    m_nDragging = -1;
}

void ClipPictureView::keyPressEvent(QKeyEvent* event) {
    // A step is a hundredth of the clip's longer side, 19 pixels for 1920, and at least 1 for tiny
    // clips.
    const int step = std::max(1, std::max(m_model.Width(), m_model.Height()) / 100);
    const bool grow = event->modifiers() & Qt::ShiftModifier;
    media::CropBox box = m_model.Crop();
    switch (event->key()) {
    case Qt::Key_Left:
        (grow ? box.width : box.x) -= step;
        break;
    case Qt::Key_Right:
        (grow ? box.width : box.x) += step;
        break;
    case Qt::Key_Up:
        (grow ? box.height : box.y) -= step;
        break;
    case Qt::Key_Down:
        (grow ? box.height : box.y) += step;
        break;
    default:
        // Other keys go to the base class, and return before the box is set or CropChanged is
        // emitted.
        QWidget::keyPressEvent(event);
        return;
    }
    // The model still holds the old box here, so its proportions give the new width. This must
    // stay before SetCrop.
    if (grow && m_model.Preset() != CropPreset::Free &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        box.width = box.height * m_model.Crop().width / std::max(1, m_model.Crop().height);
    }
    m_model.SetCrop(box);
    update();
    emit CropChanged();
}

} // namespace korvel
