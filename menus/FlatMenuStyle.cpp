#include "menus/FlatMenuStyle.h"

#include <algorithm>

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "menus/FlatMenu.h"
#include "menus/FlatMenuItemMaps.h"
#include "menus/FlatMenuRules.h"
#include "menus/HlsColor.h"
#include "menus/SystemColors.h"

namespace korvel {

namespace {

// A fresh copy of the application's style to draw what the flat style leaves alone; where the
// application's style stands in front of another (as the lazy icons' does), a copy of that one.
QStyle* ApplicationStyleCopy() {
    const QStyle* application = QApplication::style();
    while (const auto* proxy = qobject_cast<const QProxyStyle*>(application)) {
        application = proxy->baseStyle();
    }
    return application ? QStyleFactory::create(application->name()) : nullptr;
}

} // namespace

CFlatMenuStyle::CFlatMenuStyle(QMenu* menu) : QProxyStyle(ApplicationStyleCopy()), m_pMenu(menu) {
    setParent(menu);
    menu->setContentsMargins(0, 0, 0, 0);
    menu->setStyle(this);
    menu->installEventFilter(this);
}

CFlatMenuStyle* CFlatMenuStyle::Attach(QMenu* menu) {
    if (CFlatMenuStyle* style = Of(menu)) {
        return style;
    }
    return new CFlatMenuStyle(menu);
}

CFlatMenuStyle* CFlatMenuStyle::Of(const QMenu* menu) {
    return menu ? menu->findChild<CFlatMenuStyle*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool CFlatMenuStyle::IsOwnerDrawn(const QAction* action) const {
    const auto record = m_items.constFind(action);
    return record != m_items.cend() && record->ownerDrawn;
}

void CFlatMenuStyle::SetOwnerDrawn(const QAction* action) {
    Record& record = m_items[action];
    record.text = action->text();
    record.ownerDrawn = true;
}

quint32 CFlatMenuStyle::ItemData(const QAction* action) const {
    const auto record = m_items.constFind(action);
    return record != m_items.cend() ? record->itemData : 0;
}

bool CFlatMenuStyle::SetItemData(const QAction* action, quint32 data) {
    Record& record = m_items[action];
    const bool changed = record.itemData != data;
    record.itemData = data;
    return changed;
}

void CFlatMenuStyle::Relayout() {
    // The menu keeps its items' sizes until something it watches changes; a style change
    // makes it ask for them again.
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(m_pMenu, &change);
}

bool CFlatMenuStyle::IsOurs(const QWidget* widget) const {
    return widget && widget == m_pMenu;
}

QAction* CFlatMenuStyle::ActionAt(const QRect& rect) const {
    for (QAction* action : m_pMenu->actions()) {
        if (action->isVisible() && m_pMenu->actionGeometry(action) == rect) {
            return action;
        }
    }
    return nullptr;
}

QAction* CFlatMenuStyle::ActionFor(const QStyleOptionMenuItem& option) const {
    // The menu asks for sizes before it knows where items go: tell the item by its text. Items
    // of one popup that read the same have the same metrics anyway.
    const bool separator = option.menuItemType == QStyleOptionMenuItem::Separator;
    for (QAction* action : m_pMenu->actions()) {
        if (!action->isVisible() || action->isSeparator() != separator) {
            continue;
        }
        if (separator || action->text() == option.text) {
            return action;
        }
    }
    return nullptr;
}

int CFlatMenuStyle::AddedTabWidth() const {
    // The menu widens every item by its widest text after a tab, measured in its own font (or,
    // without a tab, its widest shortcut). The packed metrics hold that column already.
    const QFontMetrics metrics = m_pMenu->fontMetrics();
    int width = 0;
    for (const QAction* action : m_pMenu->actions()) {
        if (!action->isVisible() || action->isSeparator()) {
            continue;
        }
        const QString text = action->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            width = std::max(width, metrics.horizontalAdvance(text.mid(tab + 1)));
        } else if (!action->shortcut().isEmpty()) {
            width = std::max(
                width, metrics.horizontalAdvance(action->shortcut().toString(QKeySequence::NativeText)));
        }
    }
    return width;
}

int CFlatMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (IsOurs(widget)) {
        switch (metric) {
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 0;
        case PM_MenuPanelWidth:
            return 1;
        default:
            break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int CFlatMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const {
    // A disabled item is highlighted under the cursor too (with its pale fill).
    if (IsOurs(widget) && hint == SH_Menu_AllowActiveAndDisabled) {
        return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize CFlatMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const {
    if (IsOurs(widget)) {
        if (type == CT_Menu) {
            return size;
        }
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const QAction* action = item && type == CT_MenuItem ? ActionFor(*item) : nullptr;
        if (action && IsOwnerDrawn(action)) {
            MeasureItemRecord record;
            record.controlType = MeasureItemRecord::kMenu;
            record.itemData = ItemData(action);
            record.itemWidth = static_cast<std::uint32_t>(std::max(size.width(), 0));
            record.itemHeight = static_cast<std::uint32_t>(std::max(size.height(), 0));
            FlatMenuMeasureItem(record);
            // At least one pixel wide: an empty size would hide the item.
            const int width = std::max(static_cast<int>(record.itemWidth) - AddedTabWidth(), 1);
            return QSize(width, static_cast<int>(record.itemHeight));
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void CFlatMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    if (IsOurs(widget) && element == CE_MenuItem && painter) {
        QAction* action = ActionAt(option->rect);
        if (action && IsOwnerDrawn(action)) {
            FlatMenuDrawRecord record;
            record.dc = painter;
            record.itemRect = option->rect;
            record.menu = m_pMenu;
            record.itemId = FlatMenuItemId(action);
            record.selected = option->state & State_Selected;
            FlatMenuDrawItem(record);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CFlatMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    if (IsOurs(widget) && painter && (element == PE_PanelMenu || element == PE_FrameMenu)) {
        const SystemColors system = SystemColors::From(option->palette);
        if (element == PE_PanelMenu) {
            painter->fillRect(option->rect, ToQColor(AdjustColor(system.face, 75, 0)));
        } else {
            // A flat frame in the shadow colour of three-dimensional elements.
            painter->save();
            painter->setPen(option->palette.color(QPalette::Active, QPalette::Dark));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

bool CFlatMenuStyle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pMenu) {
        if (event->type() == QEvent::ActionRemoved) {
            m_items.remove(static_cast<QActionEvent*>(event)->action());
        } else if (event->type() == QEvent::ActionChanged) {
            const QAction* action = static_cast<QActionEvent*>(event)->action();
            const auto record = m_items.find(action);
            if (record != m_items.end() && record->text != action->text()) {
                record->ownerDrawn = false;
            }
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace korvel
