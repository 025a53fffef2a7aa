#pragma once

#include <QRect>
#include <QtGlobal>

class QChar;
class QMenu;
class QPainter;
class QWidget;

namespace korvel {

/// Makes @p menu a flat menu: its style (CFlatMenuStyle), its mnemonic keys
/// (CFlatMenuKeyFilter) and FlatMenuInitPopup each time it is about to show, with the toolbars of
/// @p imageWindow's frame supplying the pictures. Call it after connecting the menu's enabling
/// rules to aboutToShow, so that they run first. Not for system menus.
void InstallFlatMenu(QMenu* menu, QWidget* imageWindow);

/// Takes over the items of @p menu that it meets for the first time (or that came back re-labelled
/// or re-inserted): records their text in FlatMenuTextMap and the picture of the toolbar button
/// with the same command in FlatMenuImageMap. Then measures every label and shortcut text in the
/// menu's font and gives every item its packed metrics anew (FlatMenuMetricsFor, PackItemData).
/// Pictures come from the toolbars of @p window when it is a main window with bars, otherwise from
/// those of the main window it belongs to; without toolbars items get none. An empty popup is left
/// alone. Run it after the enabling rules, never for a system menu.
void FlatMenuInitPopup(QMenu* menu, QWidget* window);

/// Whether the menu's first item is owner-drawn. False for an empty menu.
bool FlatMenuIsOwnerDrawn(const QMenu* menu);

/// The answer to @p ch typed in @p menu with @p flags (MenuCharFlags): the first item whose label
/// carries the mnemonic, as (MenuCharFlags::kExecute << 16) | position, or 0. Only ordinary popups
/// answer; the shortcut text after the tab is not searched.
quint32 FlatMenuMenuChar(const QMenu* menu, QChar ch, quint32 flags);

/// A request to paint one owner-drawn item.
struct FlatMenuDrawRecord {
    QPainter* dc = nullptr; ///< the menu's painter
    QRect itemRect;         ///< in @c dc's coordinates
    const QMenu* menu = nullptr;
    quint32 itemId = 0; ///< FlatMenuItemId of the item
    bool selected = false;
};

/// Paints the item off-screen in the menu's font and copies it to the menu in one step.
void FlatMenuDrawItem(const FlatMenuDrawRecord& record);

} // namespace korvel
