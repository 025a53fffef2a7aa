/*
 * Prepares popup menus for flat drawing, then answers their keys and paints their items.
 * InstallFlatMenu attaches the style and arranges for FlatMenuInitPopup to run before each
 * showing. That function records text and pictures in maps shared by all menus, keyed by item id,
 * then measures the items and stores packed sizes in the style. FlatMenuMenuChar and
 * FlatMenuDrawItem work through CFlatMenuItem, the first finding items by position and the second
 * by id.
 */
#include "menus/FlatMenu.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QChar>
#include <QDockWidget>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include "menus/FlatMenuItem.h"
#include "menus/FlatMenuItemMaps.h"
#include "menus/FlatMenuKeyFilter.h"
#include "menus/FlatMenuRules.h"
#include "menus/FlatMenuStyle.h"
#include "menus/OffscreenDC.h"
#include "resources/ActionCommand.h"

namespace korvel {

namespace {

// Only direct children count, so the bars of a frame nested inside this one are not taken for its
// own.
QList<QToolBar*> ToolBarsOf(const QMainWindow* frame) {
    return frame->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
}

bool HasControlBars(const QMainWindow* frame) {
    return !ToolBarsOf(frame).isEmpty() ||
           frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) ||
           frame->findChild<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

QMainWindow* ParentFrameOf(const QWidget* window) {
    // Starts at the parent, so a frame without bars of its own finds the frame around it and not
    // itself.
    for (QWidget* parent = window ? window->parentWidget() : nullptr; parent;
         parent = parent->parentWidget()) {
        if (auto* frame = qobject_cast<QMainWindow*>(parent)) {
            return frame;
        }
    }
    return nullptr;
}

// The bars that supply pictures: the window's own when it is a frame with bars, otherwise those
// of the frame it lies in.
QList<QToolBar*> ImageBarsFor(QWidget* window) {
    // A status bar or dock alone also makes the frame count as having bars; the list is then empty
    // and the outer frame is not asked.
    if (auto* frame = qobject_cast<QMainWindow*>(window); frame && HasControlBars(frame)) {
        return ToolBarsOf(frame);
    }
    if (const QMainWindow* parent = ParentFrameOf(window)) {
        return ToolBarsOf(parent);
    }
    return {};
}

// The first toolbar with a button for @p command that has a picture gives it.
void FindImage(const QList<QToolBar*>& bars, quint32 command, quint32 id) {
    for (QToolBar* bar : bars) {
        int button = 0;
        for (const QAction* action : bar->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            // The index counts buttons without separators: in New, separator, Open, the button
            // Open has index 1.
            const int index = button++;
            if (static_cast<quint32>(ActionCommand(action)) != command) {
                continue;
            }
            if (!action->icon().isNull()) {
                FlatMenuImageMap().insert(id, FlatMenuImage{bar, index});
                return;
            }
            // The button has no picture, so the search moves on to the next toolbar.
            break;
        }
    }
}

// A surface to measure text on as the menu draws it: its resolution, so point sizes match.
QImage MeasuringSurface(const QWidget* like) {
    // One pixel is enough, since only font metrics are taken from it.
    QImage surface(1, 1, QImage::Format_RGB32);
    constexpr double kInchesPerMetre = 1 / 0.0254;
    // QImage keeps its resolution in dots per metre: 96 dpi becomes 3780.
    surface.setDotsPerMeterX(static_cast<int>(std::lround(like->logicalDpiX() * kInchesPerMetre)));
    surface.setDotsPerMeterY(static_cast<int>(std::lround(like->logicalDpiY() * kInchesPerMetre)));
    return surface;
}

} // namespace

void InstallFlatMenu(QMenu* menu, QWidget* imageWindow) {
    CFlatMenuStyle::Attach(menu);
    // Installing twice must not add a second filter to the menu.
    if (!menu->findChild<CFlatMenuKeyFilter*>(QString(), Qt::FindDirectChildrenOnly)) {
        new CFlatMenuKeyFilter(menu);
    }
    // The menu is the context object, so the connection ends with it. The QPointer turns null if
    // the window goes first; newly met items then simply get no picture.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu, window = QPointer<QWidget>(imageWindow)] { FlatMenuInitPopup(menu, window); });
}

void FlatMenuInitPopup(QMenu* menu, QWidget* window) {
    if (!menu) {
        return;
    }
    const QList<QAction*> actions = menu->actions();
    if (actions.isEmpty()) {
        return;
    }
    CFlatMenuStyle* style = CFlatMenuStyle::Attach(menu);

    QImage surface = MeasuringSurface(menu);
    QPainter dc(&surface);
    dc.setFont(menu->font());
    const FlatMenuMetrics metrics = FlatMenuMetricsFor(dc.fontMetrics().height());
    const QList<QToolBar*> bars = ImageBarsFor(window);

    int labelColumn = 0;
    int acceleratorColumn = 0;
    bool changed = false;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        const quint32 id = FlatMenuItemId(action);
        // An item already taken over keeps its recorded text and picture; only its sizes are
        // worked out again.
        if (!style->IsOwnerDrawn(action)) {
            style->SetOwnerDrawn(action);
            changed = true;
            if (!action->isSeparator()) {
                FlatMenuTextMap().insert(id, action->text());
                // Command 0 means the action has none, so no toolbar is searched.
                if (const int command = ActionCommand(action)) {
                    FindImage(bars, static_cast<quint32>(command), id);
                }
            }
        }
        // Hidden entries take no room.
        if (action->isVisible()) {
            // The third argument selects the item by its position in the menu, not by its id.
            const CFlatMenuItem item(menu, static_cast<quint32>(i), true);
            labelColumn = std::max(labelColumn, item.MeasureLabel(dc));
            acceleratorColumn = std::max(acceleratorColumn, item.MeasureAccelerator(dc));
        }
    }
    // A second pass is needed because the columns are known only when every visible item has been
    // measured. All ordinary items get the same two widths, so their shortcuts line up.
    for (QAction* action : actions) {
        const quint32 data = action->isSeparator()
                                 ? PackSeparatorData(metrics.separatorHeight)
                                 : PackItemData(labelColumn, acceleratorColumn, metrics.itemHeight);
        // The call stands before the || on purpose: the other way round, items after the first
        // change would never get their data.
        changed = style->SetItemData(action, data) || changed;
    }
    dc.end();
    // A menu whose items and sizes are as before keeps its layout.
    if (changed) {
        style->Relayout();
    }
}

bool FlatMenuIsOwnerDrawn(const QMenu* menu) {
    const CFlatMenuStyle* style = CFlatMenuStyle::Of(menu);
    const QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>();
    return style && !actions.isEmpty() && style->IsOwnerDrawn(actions.first());
}

quint32 FlatMenuMenuChar(const QMenu* menu, QChar ch, quint32 flags) {
    if (!menu) {
        return 0;
    }
    const QList<QAction*> actions = menu->actions();
    std::vector<std::u16string> labels;
    labels.reserve(static_cast<std::size_t>(actions.size()));
    // A hidden item still adds an empty label, so that an index in labels remains the item's
    // position in the menu.
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QString label;
        // A hidden entry cannot be chosen.
        if (actions[i]->isVisible()) {
            CFlatMenuItem(menu, static_cast<quint32>(i), true).GetLabel(label);
        }
        // Label and key are both put in upper case, so typing s or S finds the same mnemonic.
        label = label.toUpper();
        labels.emplace_back(reinterpret_cast<const char16_t*>(label.utf16()),
                            static_cast<std::size_t>(label.size()));
    }
    const QString key = QString(ch).toUpper();
    return FlatMenuMenuCharAnswer(labels, key.isEmpty() ? char16_t(0) : char16_t(key[0].unicode()), flags);
}

void FlatMenuDrawItem(const FlatMenuDrawRecord& record) {
    if (!record.dc) {
        return;
    }
    COffscreenDC buffer(*record.dc, record.itemRect);
    if (!buffer.isActive()) {
        return;
    }
    // Here the item is looked up by its id, as the record carries no position.
    const CFlatMenuItem item(record.menu, record.itemId, false);
    // A record without a menu falls back on the application's font for QMenu.
    buffer.setFont(record.menu ? record.menu->font() : QApplication::font("QMenu"));
    item.Draw(buffer, record.itemRect, record.selected);
}

} // namespace korvel
