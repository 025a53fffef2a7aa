/*
 * Checks the flat menus on real Qt widgets: a menu gets its commands, is opened, and is then asked
 * what the opening recorded and how its items were laid out. Opening enters a command's text and
 * toolbar picture in maps keyed by item id, and gives each item one packed number with label
 * column, shortcut column and height, from which the layout follows. The maps belong to no single
 * menu, so a test that counts their entries relies on earlier menus having taken theirs along. The
 * key tests ask the lookup directly and then type into the open popup.
 */
#include <optional>

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "menus/FlatMenu.h"
#include "menus/FlatMenuItemMaps.h"
#include "menus/FlatMenuRules.h"
#include "menus/FlatMenuStyle.h"
#include "tests/menus/FlatMenuFixture.h"

namespace korvel {
namespace {

using test::FlatMenuFixture;

// A font of the application's family whose height (ascent plus descent) is @p height.
std::optional<QFont> FontOfHeight(int height) {
    // A font's height is not its pixel size and may skip values as the size grows, so the sizes
    // from 4 to 59 are tried and the smallest that fits is taken. Nothing is answered when no size
    // gives the height, which the layout tests use to skip themselves.
    for (int pixels = 4; pixels < 60; ++pixels) {
        QFont font = QApplication::font();
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() == height) {
            return font;
        }
    }
    return std::nullopt;
}

// A text exactly @p width pixels wide in @p font on @p device, or an empty one.
QString TextOfWidth(const QFont& font, QPaintDevice* device, int width) {
    const QFontMetrics metrics(font, device);
    // Letters of different widths are combined until the text fits. If m, x and i were 11, 6 and 3
    // pixels wide, a width of 40 would be reached first by two m and six i, 22 + 18.
    for (int m = 0; m < 20; ++m) {
        for (int x = 0; x < 20; ++x) {
            for (int i = 0; i < 20; ++i) {
                const QString text = QString(m, QLatin1Char('m')) + QString(x, QLatin1Char('x')) +
                                     QString(i, QLatin1Char('i'));
                // The whole string is measured instead of adding up letters, so kerning counts.
                // The first combination is empty and must not match, because an empty answer means
                // that no text was found.
                if (!text.isEmpty() && metrics.horizontalAdvance(text) == width) {
                    return text;
                }
            }
        }
    }
    return {};
}

TEST(FlatMenuInitPopup, TakesItemsOverOnceAndMeasuresThemAnewEachTime) {
    FlatMenuFixture f;
    QAction* plain = f.AddCommand(201, "&Close");
    QAction* first = f.AddCommand(202, "&First\tCtrl+F", true);
    QAction* separator = f.menu->addSeparator();
    QAction* second = f.AddCommand(203, "&Second", true);
    f.Open();
    CFlatMenuStyle* style = CFlatMenuStyle::Of(f.menu);
    ASSERT_NE(style, nullptr);
    for (QAction* action : f.menu->actions()) {
        EXPECT_TRUE(style->IsOwnerDrawn(action)) << action->text().toStdString();
    }
    EXPECT_TRUE(FlatMenuIsOwnerDrawn(f.menu));
    EXPECT_EQ(FlatMenuTextMap().value(201), "&Close");
    EXPECT_EQ(FlatMenuTextMap().value(202), "&First\tCtrl+F");
    // Only the two commands added with the last argument set have a picture; their indexes 0 and 1
    // follow the order in which they were added.
    EXPECT_FALSE(FlatMenuImageMap().contains(201));
    ASSERT_TRUE(FlatMenuImageMap().contains(202));
    EXPECT_EQ(FlatMenuImageMap().value(202).imageList, f.toolbar);
    EXPECT_EQ(FlatMenuImageMap().value(202).index, 0);
    EXPECT_EQ(FlatMenuImageMap().value(203).index, 1);
    EXPECT_EQ(FlatMenuTextMap().size(), 3) << "no entry for the separator";

    const FlatMenuMetrics metrics = FlatMenuMetricsFor(QFontMetrics(f.menu->font()).height());
    EXPECT_EQ(style->ItemData(separator), PackSeparatorData(metrics.separatorHeight));
    EXPECT_EQ(style->ItemData(plain) & 0xFF, static_cast<quint32>(metrics.itemHeight));
    EXPECT_EQ(style->ItemData(plain), style->ItemData(second))
        << "one label and one shortcut column per popup";

    // A second opening takes nothing over again (the marker stays) but measures anew.
    f.menu->hide();
    // Overwriting the recorded text makes a second takeover visible: if the next opening wrote the
    // entry again, the marker would be replaced by the action's own text.
    FlatMenuTextMap()[202] = QStringLiteral("marker");
    // The step has to be large enough to move the item height, which has a lower bound: font
    // heights of 8 and 13 both give items of 20 pixels, while 20 gives 26.
    const QFont larger = *FontOfHeight(QFontMetrics(f.menu->font()).height() + 6);
    f.menu->setFont(larger);
    f.menu->popup(QPoint(50, 50));
    QApplication::processEvents();
    EXPECT_EQ(FlatMenuTextMap().value(202), "marker");
    EXPECT_EQ(FlatMenuTextMap().size(), 3);
    const FlatMenuMetrics bigger = FlatMenuMetricsFor(QFontMetrics(larger).height());
    EXPECT_EQ(style->ItemData(first) & 0xFF, static_cast<quint32>(bigger.itemHeight));
    EXPECT_EQ(f.menu->actionGeometry(first).height(), bigger.itemHeight)
        << "the menu laid its items out again";
}

TEST(FlatMenuInitPopup, TakesOverAgainWhatWasRelabelledOrInsertedAgain) {
    FlatMenuFixture f;
    QAction* recent = f.AddCommand(57616, "Recent File");
    QAction* exit = f.AddCommand(57665, "E&xit");
    f.Open();
    f.menu->hide();
    recent->setText("&1 first.zrb");
    f.menu->removeAction(exit);
    // Planted while the action is outside the menu, so that only a fresh takeover after it is
    // added back can replace it.
    FlatMenuTextMap()[57665] = QStringLiteral("stale");
    f.menu->addAction(exit);
    f.menu->popup(QPoint(50, 50));
    QApplication::processEvents();
    EXPECT_EQ(FlatMenuTextMap().value(57616), "&1 first.zrb");
    EXPECT_EQ(FlatMenuTextMap().value(57665), "E&xit");
}

TEST(FlatMenuInitPopup, FindsPicturesOnTheFramesToolbars) {
    FlatMenuFixture f;
    QAction* command = f.AddCommand(301, "&Picture");
    // The first toolbar has the command but no picture for it; the second has both.
    auto* blank = new QAction("blank", &f.frame);
    // The property carries the command id and links a button to a menu item although the two are
    // separate actions, so the search cannot rely on finding the same object on a toolbar.
    blank->setProperty("korvelCommand", 301);
    f.toolbar->addAction(new QAction("other", &f.frame));
    f.toolbar->addSeparator();
    f.toolbar->addAction(blank);
    auto* second = new QToolBar(&f.frame);
    f.frame.addToolBar(second);
    second->addAction(new QAction(FlatMenuFixture::BlockIcon(), "x", &f.frame));
    second->addAction(new QAction(FlatMenuFixture::BlockIcon(), "y", &f.frame));
    auto* button = new QAction(FlatMenuFixture::BlockIcon(), "picture", &f.frame);
    button->setProperty("korvelCommand", 301);
    second->addAction(button);

    // Asked through a widget inside the frame, the frame's bars are searched.
    QWidget inside(&f.frame);
    FlatMenuInitPopup(f.menu, &inside);
    ASSERT_TRUE(FlatMenuImageMap().contains(FlatMenuItemId(command)));
    EXPECT_EQ(FlatMenuImageMap().value(301).imageList, second);
    // Third button on its bar, after x and y, hence index 2; the first bar is passed over because
    // its match has no icon.
    EXPECT_EQ(FlatMenuImageMap().value(301).index, 2);

    // Without a window no picture is found.
    QMenu lonely;
    auto* other = new QAction("&Other", &lonely);
    other->setProperty("korvelCommand", 302);
    f.toolbar->addAction(other);
    // The button now has both the id and an icon, so a missing entry can only come from the
    // missing window.
    other->setIcon(FlatMenuFixture::BlockIcon());
    lonely.addAction(other);
    FlatMenuInitPopup(&lonely, nullptr);
    EXPECT_TRUE(FlatMenuIsOwnerDrawn(&lonely));
    EXPECT_FALSE(FlatMenuImageMap().contains(302));

    QMenu empty;
    FlatMenuInitPopup(&empty, &f.frame);
    EXPECT_FALSE(FlatMenuIsOwnerDrawn(&empty));
}

TEST(FlatMenuStyle, GivesItemsExactlyTheirMeasuredSize) {
    for (const auto& [fontHeight, itemHeight, separatorHeight] :
         {std::tuple{13, 20, 8}, std::tuple{20, 26, 12}}) {
        const std::optional<QFont> font = FontOfHeight(fontHeight);
        if (!font) {
            // Skipping returns from the whole test, so the second font height is not tried either
            // when the first is missing.
            GTEST_SKIP() << "no font " << fontHeight << " pixels high";
        }
        FlatMenuFixture f;
        f.menu->setFont(*font);
        QAction* open = f.AddCommand(101, "&Open...\tCtrl+O");
        QAction* separator = f.menu->addSeparator();
        QAction* exit = f.AddCommand(102, "E&xit");
        f.Open();
        const int width = f.menu->actionGeometry(open).width();
        // With the 13-pixel font the three entries start at 1, 21 and 29 and the last ends at 49;
        // the lower line of the frame makes the menu 50 high.
        EXPECT_EQ(f.menu->actionGeometry(open), QRect(1, 1, width, itemHeight)) << fontHeight;
        EXPECT_EQ(f.menu->actionGeometry(separator), QRect(1, 1 + itemHeight, width, separatorHeight));
        EXPECT_EQ(f.menu->actionGeometry(exit),
                  QRect(1, 1 + itemHeight + separatorHeight, width, itemHeight));
        // Nothing around the items but the one-pixel frame.
        EXPECT_EQ(f.menu->size(), QSize(width + 2, 2 * itemHeight + separatorHeight + 2));
    }
}

TEST(FlatMenuStyle, MeasuresLabelAndShortcutColumnsPlusTheFixedWidthAndGap) {
    const std::optional<QFont> font = FontOfHeight(13);
    if (!font) {
        GTEST_SKIP() << "no font 13 pixels high";
    }
    FlatMenuFixture f;
    f.menu->setFont(*font);
    const QString label = TextOfWidth(*font, f.menu, 80);
    const QString shortcut = TextOfWidth(*font, f.menu, 40);
    ASSERT_FALSE(label.isEmpty() || shortcut.isEmpty());
    QAction* item = f.AddCommand(101, label + "\t" + shortcut);
    QAction* narrow = f.AddCommand(102, "&A");
    QAction* separator = f.menu->addSeparator();
    // Qt hides a separator at the end of a menu, so an item has to follow for the separator to
    // have a geometry.
    f.AddCommand(103, "&B");
    f.Open();
    EXPECT_EQ(CFlatMenuStyle::Of(f.menu)->ItemData(item), 80u << 16 | 40u << 8 | 20u);
    // 80 + 40 + 42, and the gap between the label and shortcut columns.
    EXPECT_EQ(f.menu->actionGeometry(item).size(), QSize(174, 20));
    EXPECT_EQ(f.menu->actionGeometry(narrow).size(), QSize(174, 20)) << "every item gets the menu's width";
    EXPECT_EQ(f.menu->actionGeometry(separator).size(), QSize(174, 8));

    // Alone, a separator measures 42 by 8.
    FlatMenuFixture g;
    g.menu->setFont(*font);
    // Otherwise Qt would collapse the only separator and there would be no geometry to measure.
    g.menu->setSeparatorsCollapsible(false);
    QAction* alone = g.menu->addSeparator();
    g.Open();
    EXPECT_EQ(g.menu->actionGeometry(alone).size(), QSize(42, 8));
}

TEST(FlatMenuMenuChar, ChoosesTheFirstItemThatCarriesTheMnemonic) {
    FlatMenuFixture f;
    QAction* save = f.AddCommand(1, "&Save\tCtrl+S");
    QAction* saveAs = f.AddCommand(2, "Save &As...");
    f.menu->addSeparator();
    QAction* rd = f.AddCommand(3, "R&&D");
    QAction* done = f.AddCommand(4, "&Done");
    QAction* hidden = f.AddCommand(5, "&Quit");
    hidden->setVisible(false);
    f.Open();
    const quint32 popup = MenuCharFlags::kPopup;
    // The answer has 2 in its upper half, to execute, and the item's position in the lower.
    // Separators take a position too: R&&D is at 3 and Done at 4. Case does not matter, as a small
    // s finds &Save.
    EXPECT_EQ(FlatMenuMenuChar(f.menu, QLatin1Char('s'), popup), 2u << 16 | 0);
    EXPECT_EQ(FlatMenuMenuChar(f.menu, QLatin1Char('A'), popup), 2u << 16 | 1);
    EXPECT_EQ(FlatMenuMenuChar(f.menu, QLatin1Char('d'), popup), 2u << 16 | 4)
        << "not after the doubled ampersand";
    EXPECT_EQ(FlatMenuMenuChar(f.menu, QLatin1Char('c'), popup), 0u) << "the shortcut text is not searched";
    EXPECT_EQ(FlatMenuMenuChar(f.menu, QLatin1Char('q'), popup), 0u) << "a hidden item cannot be chosen";
    EXPECT_EQ(FlatMenuMenuChar(f.menu, QLatin1Char('s'), 0), 0u);
    EXPECT_EQ(FlatMenuMenuChar(f.menu, QLatin1Char('s'), popup | MenuCharFlags::kSysMenu), 0u);

    // Typed into the open menu, the letter runs the item at once and closes the menu.
    QSignalSpy saved(save, &QAction::triggered);
    QSignalSpy savedAs(saveAs, &QAction::triggered);
    QSignalSpy researched(rd, &QAction::triggered);
    QSignalSpy finished(done, &QAction::triggered);
    QTest::keyClick(f.menu, Qt::Key_S);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(savedAs.count(), 0);
    EXPECT_FALSE(f.menu->isVisible());

    f.menu->popup(QPoint(50, 50));
    QApplication::processEvents();
    // Shift must not keep the letter from matching. Done runs and not R&&D, which comes first in
    // the menu but has only a doubled ampersand.
    QTest::keyClick(f.menu, Qt::Key_D, Qt::ShiftModifier);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(researched.count(), 0);

    // A letter no item carries does nothing; the menu stays open.
    f.menu->popup(QPoint(50, 50));
    QApplication::processEvents();
    QTest::keyClick(f.menu, Qt::Key_Q);
    QTest::keyClick(f.menu, Qt::Key_Z);
    EXPECT_TRUE(f.menu->isVisible());
    EXPECT_EQ(saved.count() + savedAs.count() + researched.count() + finished.count(), 2);
    // Other keys are still the menu's own.
    QTest::keyClick(f.menu, Qt::Key_Escape);
    EXPECT_FALSE(f.menu->isVisible());
}

TEST(FlatMenuMenuChar, OnlyHighlightsADisabledItem) {
    FlatMenuFixture f;
    f.AddCommand(1, "&First");
    QAction* sound = f.AddCommand(2, "Save So&und File");
    sound->setEnabled(false);
    f.Open();
    QSignalSpy ran(sound, &QAction::triggered);
    // The item is found like an enabled one, but choosing it ends at the highlight: nothing is
    // triggered and the menu stays open.
    QTest::keyClick(f.menu, Qt::Key_U);
    EXPECT_EQ(ran.count(), 0);
    EXPECT_TRUE(f.menu->isVisible());
    EXPECT_EQ(f.menu->activeAction(), sound);
}

TEST(FlatMenuItemId, GivesEntriesWithoutACommandTheirOwnIdentifiers) {
    FlatMenuFixture f;
    f.AddCommand(57650, "&Cascade");
    QAction* one = f.menu->addAction("&1 Gest1");
    QAction* two = f.menu->addAction("&2 Gest2");
    f.Open();
    // Read before the deletion below, since the id is still needed once the action itself is gone.
    const quint32 oneId = FlatMenuItemId(one);
    const quint32 twoId = FlatMenuItemId(two);
    EXPECT_NE(oneId, twoId);
    EXPECT_GT(oneId, 0xFFFFu) << "clear of the command ids";
    EXPECT_EQ(FlatMenuTextMap().value(oneId), "&1 Gest1");
    EXPECT_EQ(FlatMenuTextMap().value(twoId), "&2 Gest2");
    EXPECT_EQ(FlatMenuMenuChar(f.menu, QLatin1Char('2'), MenuCharFlags::kPopup), 2u << 16 | 2);
    delete two;
    EXPECT_FALSE(FlatMenuTextMap().contains(twoId)) << "its entry goes with it";
    EXPECT_TRUE(FlatMenuTextMap().contains(oneId));
}

} // namespace
} // namespace korvel
