#pragma once

#include <QHash>
#include <QProxyStyle>
#include <QString>

class QAction;
class QMenu;
class QStyleOptionMenuItem;

namespace korvel {

/// The style of one drop-down menu whose items are owner-drawn: sizes them from their packed
/// item data (FlatMenuMeasureItem) and paints them in the flat style (FlatMenuDrawItem), with
/// no margins around the items and a one-pixel frame, so that each item is exactly as large as
/// measured. Items not yet taken over by FlatMenuInitPopup keep the application style's look.
///
/// Set on single menus, never on the application: other menus, such as the gesture windows'
/// system menus, keep the application style's look. It is the menu's child and lives as long as it.
class CFlatMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    /// The menu's flat style, made and set on first use.
    static CFlatMenuStyle* Attach(QMenu* menu);
    /// The menu's flat style, or null when it has none.
    static CFlatMenuStyle* Of(const QMenu* menu);

    /// Whether the item has been taken over since it last came into the menu or was re-labelled.
    bool IsOwnerDrawn(const QAction* action) const;
    /// Takes the item over as it now reads.
    void SetOwnerDrawn(const QAction* action);
    /// The item's packed metrics (see PackItemData), 0 before the popup first opened.
    quint32 ItemData(const QAction* action) const;
    /// Answers whether the item data changed.
    bool SetItemData(const QAction* action, quint32 data);
    /// Makes the menu lay its items out again from their item data.
    void Relayout();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

protected:
    /// An item that leaves the menu or gets a new text becomes a plain item again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CFlatMenuStyle(QMenu* menu);

    struct Record {
        QString text; ///< the text it was taken over with
        bool ownerDrawn = false;
        quint32 itemData = 0;
    };

    bool IsOurs(const QWidget* widget) const;
    QAction* ActionAt(const QRect& rect) const;
    QAction* ActionFor(const QStyleOptionMenuItem& option) const;
    int AddedTabWidth() const;

    QMenu* m_pMenu;
    QHash<const QAction*, Record> m_items;
};

} // namespace korvel
