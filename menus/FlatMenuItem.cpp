/*
 * Resolves one action of a menu into a snapshot of its state, text and picture source, then
 * measures or paints from it. The constructor does the lookups, so the shared maps must be filled
 * before an object is made; a text replaced later does not reach it. Measuring and painting split
 * the text at the same first tab and choose the same weight for the default item, which keeps
 * column widths in step with the drawing.
 */
#include "menus/FlatMenuItem.h"

#include <array>
#include <string_view>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>

#include "menus/BrushSelection.h"
#include "menus/FlatColors.h"
#include "menus/FlatMenuRules.h"
#include "menus/FlatMenuStyle.h"
#include "menus/FontWeightSelection.h"
#include "menus/PenSelection.h"
#include "menus/SystemColors.h"

namespace korvel {

namespace {

using L = FlatMenuLayout;

// The check mark of an item without a picture, drawn in the text colour into its cell.
constexpr std::array<std::string_view, 7> kCheckMark = {
    "......#", //
    ".....##", //
    "#...###", //
    "##.###.", //
    "#####..", //
    ".###...", //
    "..#....", //
};
// Offset of the pattern in its cell: with the cell at left + 5, top + 3, the mark covers columns
// left + 7 to left + 13 and rows top + 6 to top + 12.
constexpr QPoint kCheckMarkInCell(2, 3);

// Fills left..right, top..bottom, the right and bottom edges not included.
void FillSolidRect(QPainter& dc, int left, int top, int right, int bottom, ColorRef colour) {
    if (right > left && bottom > top) {
        dc.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(colour));
    }
}

// Outlines left..right, top..bottom (edges not included) with the pen and fills the inside with
// the brush.
void DrawRectangle(QPainter& dc, int left, int top, int right, int bottom) {
    if (right - left >= 2 && bottom - top >= 2) {
        // With a one-pixel pen Qt's outline reaches one pixel past the given width and height,
        // hence the extra 1: edges 1 and 20 give width 18 and paint columns 1 to 19.
        dc.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    }
}

// The picture's alpha filled with one colour.
void DrawSilhouette(QPainter& dc, QPoint at, const QPixmap& picture, ColorRef colour) {
    QImage silhouette = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter fill(&silhouette);
        // SourceIn keeps the alpha already in the image and replaces only its colour, so soft
        // edges stay soft.
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        fill.fillRect(QRect(QPoint(0, 0), silhouette.size()), ToQColor(colour));
    }
    dc.drawImage(at, silhouette);
}

void DrawCheckMark(QPainter& dc, QPoint cell, ColorRef colour) {
    const QColor ink = ToQColor(colour);
    const QPoint origin = cell + kCheckMarkInCell;
    for (std::size_t y = 0; y < kCheckMark.size(); ++y) {
        for (std::size_t x = 0; x < kCheckMark[y].size(); ++x) {
            if (kCheckMark[y][x] == '#') {
                dc.fillRect(QRect(origin + QPoint(static_cast<int>(x), static_cast<int>(y)), QSize(1, 1)),
                            ink);
            }
        }
    }
}

int TextWidth(QPainter& dc, const QString& text, bool bold) {
    // The weight has to be selected before the metrics are read, or a default item would be
    // measured in the wrong weight.
    const CFontWeightSelection weight(dc, bold);
    return dc.fontMetrics().horizontalAdvance(text);
}

} // namespace

// The menu is kept even when no action is found, because Draw still takes the background's palette
// from it; without a menu the application's palette serves.
CFlatMenuItem::CFlatMenuItem(const QMenu* menu, quint32 item, bool byPosition) : m_pMenu(menu) {
    if (!menu) {
        return;
    }
    const QList<QAction*> actions = menu->actions();
    if (byPosition) {
        m_pAction =
            item < static_cast<quint32>(actions.size()) ? actions[static_cast<qsizetype>(item)] : nullptr;
    } else {
        for (QAction* action : actions) {
            // Asking for the identifier can assign one to an action without a command, so even a
            // failed search may leave new identifiers on the menu's actions.
            if (FlatMenuItemId(action) == item) {
                m_pAction = action;
                break;
            }
        }
    }
    if (!m_pAction) {
        return;
    }
    m_info.separator = m_pAction->isSeparator();
    m_info.checked = m_pAction->isCheckable() && m_pAction->isChecked();
    m_info.disabled = !m_pAction->isEnabled();
    m_info.isDefault = menu->defaultAction() == m_pAction;
    m_info.id = FlatMenuItemId(m_pAction);
    m_info.subMenu = m_pAction->menu();
    if (const CFlatMenuStyle* style = CFlatMenuStyle::Of(menu)) {
        m_info.itemData = style->ItemData(m_pAction);
    }
    // Separators stop here, so their text and picture stay empty whatever the maps hold.
    if (m_info.separator) {
        return;
    }
    const auto text = FlatMenuTextMap().constFind(m_info.id);
    if (text != FlatMenuTextMap().cend()) {
        m_text = *text;
    }
    const auto image = FlatMenuImageMap().constFind(m_info.id);
    if (image != FlatMenuImageMap().cend()) {
        m_image = *image;
    }
}

int CFlatMenuItem::GetLabel(QString& label) const {
    const qsizetype tab = m_text.indexOf(QLatin1Char('\t'));
    label = tab < 0 ? m_text : m_text.left(tab);
    return static_cast<int>(label.size());
}

int CFlatMenuItem::GetAccelerator(QString& accelerator) const {
    // Only the first tab splits: "A\tB\tC" answers "B\tC", the second tab staying in the shortcut
    // text.
    const qsizetype tab = m_text.indexOf(QLatin1Char('\t'));
    accelerator = tab < 0 ? QString() : m_text.mid(tab + 1);
    return static_cast<int>(accelerator.size());
}

int CFlatMenuItem::MeasureLabel(QPainter& dc) const {
    QString label;
    if (IsSeparator() || GetLabel(label) == 0) {
        return 0;
    }
    // Only the first "&" goes: it is the mnemonic's marker, not shown.
    if (const qsizetype amp = label.indexOf(QLatin1Char('&')); amp >= 0) {
        // "&Save" is measured as "Save" and "R&&D" as "R&D"; any further "&" still counts towards
        // the width.
        label.remove(amp, 1);
    }
    return TextWidth(dc, label, IsDefault());
}

int CFlatMenuItem::MeasureAccelerator(QPainter& dc) const {
    QString accelerator;
    if (IsSeparator() || GetAccelerator(accelerator) == 0) {
        return 0;
    }
    return TextWidth(dc, accelerator, IsDefault());
}

void CFlatMenuItem::Draw(QPainter& dc, const QRect& rect, bool selected) const {
    const FlatColors colours(SystemColors::From(m_pMenu ? m_pMenu->palette() : QApplication::palette()));
    const int left = rect.left();
    const int top = rect.top();
    // Exclusive edges, computed from the size because QRect::right() and bottom() answer the last
    // pixel inside.
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();

    if (selected) {
        const CPenSelection pen(dc, colours.highlight);
        const CBrushSelection brush(dc, IsDisabled() ? colours.disabledFill : colours.selectedFill);
        DrawRectangle(dc, left, top, right, bottom);
    } else {
        FillSolidRect(dc, left, top, left + L::kImageColumnRight, bottom, colours.imageColumn);
        FillSolidRect(dc, left + L::kImageColumnRight, top, right, bottom, colours.textArea);
    }

    if (IsSeparator()) {
        const CPenSelection pen(dc, colours.separator);
        const int mid = (top + bottom) / 2;
        // The end point, one inside the right edge, is not painted.
        const int last = right - L::kSeparatorInset - 1;
        // Holds from an item width of 32 pixels; at width 100 the line runs from column 30 to 98.
        if (last >= left + L::kSeparatorLeft) {
            dc.drawLine(QPoint(left + L::kSeparatorLeft, mid), QPoint(last, mid));
        }
        return;
    }

    QString label;
    // Without a label only the background is drawn, even for an item that is checked or has a
    // picture.
    if (GetLabel(label) == 0) {
        return;
    }
    const ColorRef textColour = IsDisabled() ? colours.disabledText : colours.menuText;
    {
        const CPenSelection text(dc, textColour);
        const CFontWeightSelection weight(dc, IsDefault());
        constexpr int kFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        QRect textRect(QPoint(left + L::kLabelLeft, top), QPoint(right - 1, bottom - 1));
        dc.drawText(textRect, kFlags | Qt::AlignLeft, label);
        QString accelerator;
        if (GetAccelerator(accelerator) > 0) {
            // Label and shortcut share the rectangle, so it is narrowed only after the label is
            // drawn: at width 100 the shortcut ends at column 87.
            textRect.setRight(textRect.right() - L::kAcceleratorInset);
            dc.drawText(textRect, kFlags | Qt::AlignRight, accelerator);
        }
    }

    if (IsChecked()) {
        // Disabled is tested first, so a disabled item under the cursor has the same fill in box
        // and row.
        const ColorRef checkFill = IsDisabled() ? colours.disabledFill
                                   : selected   ? colours.checkFillSelected
                                                : colours.selectedFill;
        const CPenSelection pen(dc, colours.highlight);
        const CBrushSelection brush(dc, checkFill);
        DrawRectangle(dc, left + 1, top + 1, left + L::kCheckBoxRight, bottom - 1);
    }

    // The picture can be null although HasImage holds, as when the toolbar has no button at that
    // index; a checked item then gets the check mark instead.
    const QPixmap picture =
        HasImage() ? FlatMenuImagePixmap(m_image, dc.device() ? dc.device()->devicePixelRatioF() : 1.0)
                   : QPixmap();
    if (!picture.isNull()) {
        // An enabled, unchecked item under the cursor has its shadow at 4 and its picture at 2; a
        // checked one keeps the picture at 3 without a shadow; a disabled one shows only the
        // silhouette at 3, selected or not.
        const bool raised = selected && !IsDisabled();
        const bool lifted = selected && !IsChecked();
        if (IsDisabled() || lifted) {
            const int offset = raised ? L::kShadowOffset : L::kImageOffset;
            DrawSilhouette(dc, QPoint(left + offset, top + offset), picture,
                           raised ? colours.shadow : colours.silhouette);
        }
        if (!IsDisabled()) {
            const int offset = lifted ? L::kRaisedImageOffset : L::kImageOffset;
            dc.drawPixmap(QPoint(left + offset, top + offset), picture);
        }
    } else if (IsChecked()) {
        // The mark in the text colour; its cell's background is the check fill already there.
        DrawCheckMark(dc, QPoint(left + L::kCheckMarkLeft, top + L::kCheckMarkTop), textColour);
    }
}

} // namespace korvel
