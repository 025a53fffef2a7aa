#include "widgets/WindowTitleFit.h"

#include <algorithm>
#include <utility>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

namespace korvel {

namespace {

// Three title bar buttons on either side of a centred title, each about a line of text high and
// as wide, a little apart; and the bar's margins at both ends.
constexpr int kTitleBarButtons = 2 * 3;
constexpr int kButtonSpacing = 2;
constexpr int kTitleBarMargins = 2 * 4;

// The columns a control paints: a label only its text's, at the side it is aligned to.
std::pair<int, int> DrawnColumns(const QWidget* control) {
    const QRect rect = control->geometry();
    const auto* label = qobject_cast<const QLabel*>(control);
    const int text = label ? std::min(label->sizeHint().width(), rect.width()) : rect.width();
    if (label && (label->alignment() & Qt::AlignRight)) {
        return {rect.right() + 1 - text, rect.right() + 1};
    }
    if (label && (label->alignment() & Qt::AlignHCenter)) {
        const int left = rect.left() + (rect.width() - text) / 2;
        return {left, left + text};
    }
    return {rect.left(), rect.left() + text};
}

} // namespace

int WindowTitleFit::NeededWidth(const QWidget* window) {
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(window->windowTitle()) +
           kTitleBarButtons * (metrics.height() + kButtonSpacing) + kTitleBarMargins;
}

void WindowTitleFit::WidenDialog(QWidget* dialog) {
    const int width = NeededWidth(dialog);
    if (width <= dialog->width()) {
        return;
    }
    // What the controls paint stands in the middle of the wider dialog.
    QList<QWidget*> controls;
    int left = width;
    int right = 0;
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            continue;
        }
        controls.push_back(child);
        const auto [from, to] = DrawnColumns(child);
        left = std::min(left, from);
        right = std::max(right, to);
    }
    const int shift = controls.isEmpty() ? 0 : std::max(0, (width - (right - left)) / 2 - left);
    for (QWidget* control : controls) {
        control->move(control->x() + shift, control->y());
    }
    dialog->setFixedSize(width, dialog->height());
}

} // namespace korvel
