#include "widgets/TextFit.h"

#include <algorithm>
#include <limits>

#include <QAbstractButton>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace korvel {

QSize TextFit::Needed(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || label->wordWrap()) {
            return {};
        }
        return label->sizeHint();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        const auto* tool = qobject_cast<const QToolButton*>(button);
        if (button->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)) {
            return {}; // a toolbar button shows its text as a tip, not on itself
        }
        // The text and the style's margins and frame; not the button's size hint, which also
        // holds the style's least width for a button, room that no text needs.
        // Across, the text's advance; up and down, its ink: a button's short line of text is
        // drawn centred, so the glyphs, not the font's line height, must fit.
        QString shown = button->text();
        shown.remove(QLatin1Char('&'));
        const QFontMetrics metrics = button->fontMetrics();
        const QSize text(metrics.horizontalAdvance(shown), metrics.tightBoundingRect(shown).height());
        const QStyle* style = button->style();
        const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        return {text.width() + margin + frame, text.height() + frame};
    }
    return {};
}

namespace {

constexpr const char* kKeepsSizeProperty = "korvelKeepsItsSize";
// Of the room between a text that grows and the control right of it, this much is kept.
constexpr int kKeptGap = 6;

} // namespace

void TextFit::KeepSize(QWidget* widget) {
    widget->setProperty(kKeepsSizeProperty, true);
}

bool TextFit::KeepsSize(const QWidget* widget) {
    return widget->property(kKeepsSizeProperty).toBool();
}

void TextFit::GrowDialog(QWidget* dialog) {
    const QList<QWidget*> children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The margins the layout left on the right and at the bottom, kept when the dialog grows.
    int reachRight = 0;
    int reachBottom = 0;
    for (const QWidget* child : children) {
        reachRight = std::max(reachRight, child->geometry().right());
        reachBottom = std::max(reachBottom, child->geometry().bottom());
    }
    const int marginRight = std::max(0, dialog->width() - 1 - reachRight);
    const int marginBottom = std::max(0, dialog->height() - 1 - reachBottom);

    // Left to right, so that a control moved aside by one that grew is then checked at its new
    // place. A control that grows pushes those to its right in its row along with it.
    QList<QWidget*> order = children;
    std::stable_sort(order.begin(), order.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    bool grew = false;
    for (QWidget* child : order) {
        if (KeepsSize(child)) {
            continue;
        }
        const QSize needed = Needed(child);
        if (!needed.isValid()) {
            continue;
        }
        QRect rect = child->geometry();
        const int wider = needed.width() - rect.width();
        if (wider > 0) {
            // Those to its right in its row move together, only as far as the control now needs
            // of the room between it and the nearest of them (a few pixels of it are kept): a
            // column of values set well apart from its captions stays where it is.
            const auto rightInRow = [&](const QRect& at) {
                const bool sameRow = at.top() <= rect.bottom() && at.bottom() >= rect.top();
                return sameRow && at.left() > rect.right() - wider / 2;
            };
            int room = std::numeric_limits<int>::max();
            for (const QWidget* other : children) {
                if (other != child && rightInRow(other->geometry())) {
                    room = std::min(room, other->geometry().left() - rect.right() - 1);
                }
            }
            const int usable = room == std::numeric_limits<int>::max()
                                   ? room
                                   : std::max(0, room - std::clamp(room, 0, kKeptGap));
            const int push = std::max(0, wider - usable);
            for (QWidget* other : children) {
                const QRect at = other->geometry();
                if (push > 0 && other != child && rightInRow(at)) {
                    other->move(at.x() + push, at.y());
                }
            }
            rect.setWidth(needed.width());
            grew = true;
        }
        if (needed.height() > rect.height()) {
            rect.setHeight(needed.height());
            grew = true;
        }
        child->setGeometry(rect);
    }
    if (!grew) {
        return;
    }
    int right = 0;
    int bottom = 0;
    for (const QWidget* child : children) {
        right = std::max(right, child->geometry().right());
        bottom = std::max(bottom, child->geometry().bottom());
    }
    const QSize size(std::max(dialog->width(), right + 1 + marginRight),
                     std::max(dialog->height(), bottom + 1 + marginBottom));
    if (size != dialog->size()) {
        dialog->setFixedSize(size);
    }
}

} // namespace korvel
