#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

/// Where the parts of a flat menu item lie, in pixels from the item's left and top edges.
struct FlatMenuLayout {
    static constexpr int kImageColumnRight = 22; ///< the image column ends here
    static constexpr int kLabelLeft = 30;        ///< the label starts here
    static constexpr int kAcceleratorInset = 12; ///< the shortcut text ends this far inside the right edge
    static constexpr int kSeparatorLeft = 30;    ///< the separator line starts here...
    static constexpr int kSeparatorInset = 1;    ///< ...and ends this far inside the right edge
    static constexpr int kCheckBoxRight = 20; ///< the check box spans left + 1 to here, top + 1 to bottom - 1
    static constexpr int kImageOffset = 3;    ///< image and silhouette, from the left and the top
    static constexpr int kRaisedImageOffset = 2; ///< the image of a selected item, lifted...
    static constexpr int kShadowOffset = 4;      ///< ...over its shadow
    static constexpr int kCheckMarkLeft = 5;     ///< where the check mark's cell begins
    static constexpr int kCheckMarkTop = 3;
    static constexpr int kFixedWidth = 42; ///< added to the label and shortcut columns
    /// Added too when the popup has a shortcut column: the fixed width holds only the margins
    /// (the label starts at 30, the shortcut ends 12 inside the right edge), which would leave
    /// the widest label and the widest shortcut touching.
    static constexpr int kAcceleratorGap = 12;
};

/// The sizes of one popup's items, from the height of the menu font (ascent plus descent).
struct FlatMenuMetrics {
    int itemHeight = 0;      ///< max(h + 2, 16) + 4: 20 for a 13-pixel font
    int separatorHeight = 0; ///< h / 2 + 2: 8 for a 13-pixel font
};
FlatMenuMetrics FlatMenuMetricsFor(int fontHeight);

/// An item's packed metrics: bits 0 to 7 the item height, 8 to 15 the popup's widest shortcut
/// text, 16 to 31 its widest label, all in pixels. A value too large for its field is stored
/// as the field's largest value rather than wrapped into a small one.
std::uint32_t PackItemData(int labelColumn, int acceleratorColumn, int itemHeight);
/// A separator's item data: its height, held the same way in bits 0 to 7.
std::uint32_t PackSeparatorData(int separatorHeight);

/// A request to size one owner-drawn item.
struct MeasureItemRecord {
    static constexpr std::uint32_t kMenu = 1; ///< the control type of a menu item

    std::uint32_t controlType = 0;
    std::uint32_t itemData = 0;
    std::uint32_t itemWidth = 0;
    std::uint32_t itemHeight = 0;
};

/// Answers a size request for a menu item from its item data: height from bits 0 to 7, width
/// the label and shortcut columns plus the fixed width, and the gap between label and shortcut
/// when there is a shortcut column (so 80 + 40 + 42 + 12 for columns 80 and 40, 42 by 8 for
/// separator data 8). Other requests keep their width and height.
void FlatMenuMeasureItem(MeasureItemRecord& record);

/// The flags of a key typed in a menu, and the answer that chooses an item.
struct MenuCharFlags {
    static constexpr std::uint32_t kPopup = 0x10;     ///< the key was typed in a popup...
    static constexpr std::uint32_t kSysMenu = 0x2000; ///< ...which is a window's system menu
    static constexpr std::uint32_t kExecute = 2;      ///< answer: choose the item at once
};

/// Whether @p label marks @p key as a mnemonic: some "&" that is not part of a doubled "&&"
/// (which shows one ampersand) stands before @p key. Both are given upper-cased.
bool LabelHasMnemonic(std::u16string_view label, char16_t key);

/// The answer to @p key typed in a menu whose item labels are @p labels (by position, upper-cased,
/// empty for separators): (kExecute << 16) | position of the first item whose label has the
/// mnemonic, or 0 when none has it or the menu is not an ordinary popup (@p flags).
std::uint32_t FlatMenuMenuCharAnswer(const std::vector<std::u16string>& labels, char16_t key,
                                     std::uint32_t flags);

} // namespace korvel
