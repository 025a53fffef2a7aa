#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

#include "menus/FlatMenuItemMaps.h"

class QAction;
class QMenu;
class QPainter;

namespace korvel {

/// One item of a flat menu as the measuring and drawing code sees it: its state in the menu,
/// its text from FlatMenuTextMap and its picture from FlatMenuImageMap.
///
/// Made for one request and dropped after it. An item that is not found in the menu, or whose
/// text was never taken over, has an empty text: it is measured as 0 and drawn as background.
class CFlatMenuItem {
public:
    /// Item @p item of @p menu: the action at that position when @p byPosition, otherwise the
    /// first action whose FlatMenuItemId is @p item.
    CFlatMenuItem(const QMenu* menu, quint32 item, bool byPosition);

    bool IsSeparator() const { return m_info.separator; }
    bool IsChecked() const { return m_info.checked; }
    bool IsDisabled() const { return m_info.disabled; }
    /// The menu's default item: measured and drawn in bold.
    bool IsDefault() const { return m_info.isDefault; }
    bool HasImage() const { return m_image.imageList && m_image.index != -1; }

    quint32 Identifier() const { return m_info.id; }
    /// The packed metrics that the popup gave this item when it last opened.
    quint32 ItemData() const { return m_info.itemData; }
    QAction* Action() const { return m_pAction; }
    const FlatMenuImage& Image() const { return m_image; }

    /// The text before the first tab ("&Save"); answers its length.
    int GetLabel(QString& label) const;
    /// The text after the first tab ("Ctrl+S"), empty without one; answers its length.
    int GetAccelerator(QString& accelerator) const;
    /// The label's width in @p dc's font (bold for the default item) without its first "&".
    int MeasureLabel(QPainter& dc) const;
    /// The shortcut text's width in @p dc's font (bold for the default item).
    int MeasureAccelerator(QPainter& dc) const;

    /// Paints the item over all of @p rect on @p dc: background, text, check box and picture, in
    /// the flat style's colours; @p selected for the item under the cursor.
    void Draw(QPainter& dc, const QRect& rect, bool selected) const;

private:
    struct Info {
        bool separator = false;
        bool checked = false;
        bool disabled = false;
        bool isDefault = false;
        quint32 id = 0;
        QMenu* subMenu = nullptr;
        quint32 itemData = 0;
    };

    Info m_info;
    QString m_text;
    FlatMenuImage m_image;
    const QMenu* m_pMenu = nullptr;
    QAction* m_pAction = nullptr;
};

} // namespace korvel
