#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menus/FlatMenuRules.h"

namespace korvel {
namespace {

// The values agree with an item height of the font height plus 6, but at least 20, and a separator
// height of half the font height, rounded down, plus 2. For 15 that gives 21 and 7 + 2 = 9.
TEST(FlatMenuMetrics, ComeFromTheFontHeight) {
    struct Case {
        int fontHeight, itemHeight, separatorHeight;
    };
    const Case cases[] = {
        {13, 20, 8}, {20, 26, 12}, {8, 20, 6}, // items never lower than 16 + 4
        {14, 20, 9},                           // 16 + 4 just reached
        {15, 21, 9},
    };
    for (const Case& c : cases) {
        const FlatMenuMetrics metrics = FlatMenuMetricsFor(c.fontHeight);
        EXPECT_EQ(metrics.itemHeight, c.itemHeight) << c.fontHeight;
        EXPECT_EQ(metrics.separatorHeight, c.separatorHeight) << c.fontHeight;
    }
}

TEST(FlatMenuMeasureItem, AnswersFromThePackedItemData) {
    EXPECT_EQ(PackItemData(80, 40, 20), 80u << 16 | 40u << 8 | 20u);
    // The label starts at 30 and the shortcut ends 12 inside the right edge: a menu with shortcuts
    // is 12 wider still, so that its widest label and widest shortcut do not meet.
    struct Case {
        int label, accelerator, height;
        std::uint32_t width;
    };
    const Case cases[] = {
        {80, 40, 20, 80 + 40 + 42 + 12},
        {80, 1, 20, 80 + 1 + 42 + 12},
        {80, 0, 26, 80 + 42}, // no shortcut in the menu: nothing to keep apart
        {0, 0, 20, 42},
    };
    for (const Case& c : cases) {
        MeasureItemRecord item;
        item.controlType = MeasureItemRecord::kMenu;
        item.itemData = PackItemData(c.label, c.accelerator, c.height);
        FlatMenuMeasureItem(item);
        EXPECT_EQ(item.itemWidth, c.width) << c.label << ", " << c.accelerator;
        EXPECT_EQ(item.itemHeight, static_cast<std::uint32_t>(c.height));
        // Room for the label from 30, the gap and the shortcut ending 12 inside the right edge.
        if (c.accelerator > 0) {
            EXPECT_GE(static_cast<int>(item.itemWidth), FlatMenuLayout::kLabelLeft + c.label +
                                                            FlatMenuLayout::kAcceleratorGap + c.accelerator +
                                                            FlatMenuLayout::kAcceleratorInset);
        }
    }

    MeasureItemRecord separator;
    separator.controlType = MeasureItemRecord::kMenu;
    separator.itemData = PackSeparatorData(8);
    FlatMenuMeasureItem(separator);
    EXPECT_EQ(separator.itemWidth, 42u);
    EXPECT_EQ(separator.itemHeight, 8u);

    MeasureItemRecord button;
    button.controlType = 4;
    button.itemData = PackItemData(80, 40, 20);
    button.itemWidth = 17;
    button.itemHeight = 9;
    FlatMenuMeasureItem(button);
    EXPECT_EQ(button.itemWidth, 17u);
    EXPECT_EQ(button.itemHeight, 9u);
}

TEST(FlatMenuMeasureItem, OversizedColumnsSaturateInsteadOfWrapping) {
    // A shortcut column of 300 pixels wrapped into 8 bits would make the item 44 pixels narrow.
    MeasureItemRecord item;
    item.controlType = MeasureItemRecord::kMenu;
    item.itemData = PackItemData(70000, 300, 280);
    FlatMenuMeasureItem(item);
    EXPECT_EQ(item.itemWidth, 0xFFFFu + 0xFFu + 42u + 12u);
    EXPECT_EQ(item.itemHeight, 0xFFu);
    EXPECT_EQ(PackItemData(-5, -1, -2), 0u);
}

// Ampersands pair up from the left. In "R&&&D" the first two form a literal one and the third
// marks the D; in "R&&D" none is left over. Labels and keys are both given in upper case.
TEST(FlatMenuMnemonic, IsTheCharacterAfterASingleAmpersand) {
    struct Case {
        std::u16string label;
        char16_t key;
        bool mnemonic;
    };
    const Case cases[] = {
        {u"&SAVE", u'S', true},
        {u"SAVE &AS...", u'A', true},
        {u"SAVE &AS...", u'S', false},
        {u"SAVE SO&UND FILE", u'U', true},
        {u"R&&D", u'D', false},      // a doubled ampersand shows one "&"
        {u"R&&D &DONE", u'D', true}, // the same letter after a single one elsewhere
        {u"R&&&D", u'D', true},      // "&&" then "&D"
        {u"&&", u'&', false},
        {u"SAVE&", u'S', false}, // nothing after the last "&"
        {u"", u'S', false},
        {u"&1 GEST1", u'1', true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LabelHasMnemonic(c.label, c.key), c.mnemonic)
            << std::string(c.label.begin(), c.label.end()) << " / " << static_cast<char>(c.key);
    }
}

TEST(FlatMenuMenuChar, ChoosesTheFirstItemWithTheMnemonic) {
    // The gesture File menu without recent files, upper-cased; separators have no label.
    const std::vector<std::u16string> file = {
        u"&NEW",
        u"&OPEN...",
        u"&CLOSE",
        u"&SAVE",
        u"SAVE &AS...",
        u"&DELETE GESTURE...",
        u"",
        u"SAVE &BUTTON",
        u"SAVE ANI&MATION",
        u"SAVE SO&UND FILE",
        u"",
        u"RECENT FILE",
        u"",
        u"E&XIT",
    };
    constexpr std::uint32_t popup = MenuCharFlags::kPopup;
    // The high word says what to do, the low word holds the position. As the high word isn't zero,
    // choosing item 0 stays distinct from the answer 0, "nothing found".
    constexpr std::uint32_t execute = MenuCharFlags::kExecute << 16;
    // Entries with empty labels keep their positions, so the two separators before "SAVE SO&UND
    // FILE" are counted and it is number 9.
    EXPECT_EQ(FlatMenuMenuCharAnswer(file, u'U', popup), execute | 9);
    EXPECT_EQ(FlatMenuMenuCharAnswer(file, u'S', popup), execute | 3);
    EXPECT_EQ(FlatMenuMenuCharAnswer(file, u'A', popup), execute | 4);
    EXPECT_EQ(FlatMenuMenuCharAnswer(file, u'X', popup), execute | 13);
    EXPECT_EQ(FlatMenuMenuCharAnswer(file, u'Q', popup), 0u);
    EXPECT_EQ(FlatMenuMenuCharAnswer(file, u'R', popup), 0u) << "an item without a mnemonic is not chosen";

    // Only ordinary popups answer: not the menu bar, not a system menu.
    EXPECT_EQ(FlatMenuMenuCharAnswer(file, u'S', 0), 0u);
    EXPECT_EQ(FlatMenuMenuCharAnswer(file, u'S', popup | MenuCharFlags::kSysMenu), 0u);
    EXPECT_EQ(FlatMenuMenuCharAnswer({}, u'S', popup), 0u);
}

} // namespace
} // namespace korvel
