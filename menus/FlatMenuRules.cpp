/*
 * Works out the sizes and keyboard answers of flat menus from plain numbers and text, keeping no
 * state. A font height gives item and separator heights; these are packed with the column widths
 * into one value per item, which a size request later unpacks. A typed key is matched against the
 * popup's labels in order.
 */
#include "menus/FlatMenuRules.h"

#include <algorithm>

namespace korvel {

FlatMenuMetrics FlatMenuMetricsFor(int fontHeight) {
    FlatMenuMetrics metrics;
    metrics.itemHeight = std::max(fontHeight + 2, 16) + 4;
    metrics.separatorHeight = fontHeight / 2 + 2;
    return metrics;
}

std::uint32_t PackItemData(int labelColumn, int acceleratorColumn, int itemHeight) {
    // Clamped before the cast, so a negative width cannot turn into a huge unsigned number and
    // overrun its field: 80, 40 and 20 pack to 0x00502814.
    const auto label = static_cast<std::uint32_t>(std::clamp(labelColumn, 0, 0xFFFF));
    const auto accelerator = static_cast<std::uint32_t>(std::clamp(acceleratorColumn, 0, 0xFF));
    const auto height = static_cast<std::uint32_t>(std::clamp(itemHeight, 0, 0xFF));
    return label << 16 | accelerator << 8 | height;
}

std::uint32_t PackSeparatorData(int separatorHeight) {
    return static_cast<std::uint32_t>(std::clamp(separatorHeight, 0, 0xFF));
}

void FlatMenuMeasureItem(MeasureItemRecord& record) {
    if (record.controlType != MeasureItemRecord::kMenu) {
        return;
    }
    const std::uint32_t data = record.itemData;
    record.itemHeight = data & 0xFF;
    const std::uint32_t accelerators = data >> 8 & 0xFF;
    record.itemWidth = (data >> 16) + accelerators + FlatMenuLayout::kFixedWidth +
                       (accelerators ? FlatMenuLayout::kAcceleratorGap : 0);
}

bool LabelHasMnemonic(std::u16string_view label, char16_t key) {
    // A final "&" has nothing after it to match. Written as i + 1 because size() - 1 would wrap
    // for an empty label.
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != u'&') {
            continue;
        }
        // The character after an "&" is taken either way: a second "&" is shown as such, any
        // other character is a mnemonic.
        ++i;
        if (label[i] != u'&' && label[i] == key) {
            return true;
        }
    }
    return false;
}

std::uint32_t FlatMenuMenuCharAnswer(const std::vector<std::u16string>& labels, char16_t key,
                                     std::uint32_t flags) {
    if (!(flags & MenuCharFlags::kPopup) || (flags & MenuCharFlags::kSysMenu)) {
        return 0;
    }
    // A position past 0xFFFF would spill into the half that holds kExecute.
    for (std::size_t i = 0; i < labels.size() && i <= 0xFFFF; ++i) {
        if (LabelHasMnemonic(labels[i], key)) {
            return MenuCharFlags::kExecute << 16 | static_cast<std::uint32_t>(i);
        }
    }
    return 0;
}

} // namespace korvel
