#include "widgets/LazyIconStyle.h"

#include <optional>

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include "widgets/LazyIconEngine.h"

namespace korvel {

LazyIconStyle::LazyIconStyle(QStyle* base) : QProxyStyle(base) {}

void LazyIconStyle::Install() {
    const QStyle* current = QApplication::style();
    if (!current || qobject_cast<const LazyIconStyle*>(current)) {
        return;
    }
    if (QStyle* base = QStyleFactory::create(current->name())) {
        QApplication::setStyle(new LazyIconStyle(base));
    }
}

QIcon LazyIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                  const QWidget* widget) const {
    // A plain option (as the toolbar's overflow button hands over) is kept as a copy, without the
    // object it was taken from, which may be gone by the time the icon is made; an icon asked for
    // with a fuller option is made at once.
    if (option && option->type != QStyleOption::SO_Default) {
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
    std::optional<QStyleOption> kept;
    if (option) {
        kept = *option;
        kept->styleObject = nullptr;
    }
    return QIcon(new LazyIconEngine(
        [base = QPointer<QStyle>(baseStyle()), standardIcon, kept, widget = QPointer<const QWidget>(widget)] {
            return base ? base->standardIcon(standardIcon, kept ? &*kept : nullptr, widget.data()) : QIcon();
        }));
}

} // namespace korvel
