/*
 * Checks the menus of the running application rather than ones built for the test: a harness
 * starts it, a menu is found by its title and opened, and then the item maps, the triggered
 * commands or the menu's style are examined. The maps are filled by opening, so a picture or text
 * is looked up only after its menu has been shown. The fixture points the settings folder
 * elsewhere before the application starts, which keeps recent files from leaking between tests.
 */
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/CommandRouter.h"
#include "app/MainFrame.h"
#include "app/RecentFileList.h"
#include "menus/FlatMenu.h"
#include "menus/FlatMenuItemMaps.h"
#include "menus/FlatMenuKeyFilter.h"
#include "menus/FlatMenuRules.h"
#include "menus/FlatMenuStyle.h"
#include "resources/CommandIds.h"
#include "support/AppHarness.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

// Titles are compared with their ampersand, as in &File, and the first match wins; null means that
// no menu has the title.
QMenu* MenuTitled(const std::vector<QMenu*>& menus, const QString& title) {
    for (QMenu* menu : menus) {
        if (menu->title() == title) {
            return menu;
        }
    }
    return nullptr;
}

// Each test keeps its settings, the recent-file list among them, in a folder of its own: other
// tests that open packages run beside it and write theirs.
class MainFrameMenus : public ::testing::Test {
protected:
    // Set here because the harness is created in the test body, after this constructor has run;
    // the final 1 replaces a value already in the environment.
    MainFrameMenus() { ::setenv("XDG_CONFIG_HOME", m_config.path().c_str(), 1); }

private:
    test::TempDir m_config;
};

void Open(QMenu* menu) {
    menu->popup(QPoint(20, 20));
    QApplication::processEvents();
}

TEST_F(MainFrameMenus, ItemsShowThePictureOfTheirToolbarButton) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start());
    CMainFrame* frame = h.app().MainFrame();
    QMenu* file = MenuTitled(frame->GestureMenus(), "&File");
    ASSERT_NE(file, nullptr);
    Open(file);
    ASSERT_EQ(file->actions().size(), 14);
    const CFlatMenuStyle* style = CFlatMenuStyle::Of(file);
    ASSERT_NE(style, nullptr);
    for (const QAction* action : file->actions()) {
        EXPECT_TRUE(style->IsOwnerDrawn(action)) << action->text().toStdString();
    }
    file->hide();
    // These menus are also opened for their effect on the maps: the table below expects entries
    // from View, Tools and Help.
    for (const QString title : {"&Edit", "&View", "&Tools", "&Window", "&Help"}) {
        QMenu* menu = MenuTitled(frame->GestureMenus(), title);
        ASSERT_NE(menu, nullptr);
        Open(menu);
        EXPECT_TRUE(FlatMenuIsOwnerDrawn(menu)) << title.toStdString();
        menu->hide();
    }

    const struct {
        int id;
        // Index of the picture on the main toolbar, or -1 for a command that must have no entry at
        // all.
        int image;
    } pictures[] = {
        {ID_FILE_NEW, 0},           {ID_FILE_OPEN, 1},       {ID_FILE_SAVE, 2},
        {ID_FILE_DELETEGESTURE, 3}, {ID_FILE_SAVEBUTTON, 4}, {ID_FILE_SAVEANIMATION, 5},
        {ID_FILE_SAVESOUND, 6},     {ID_VIEW_PROPERTIES, 7}, {ID_TOOLS_EMOTICONCREATOR, 8},
        {ID_HELP_WEBSITE, 9},       {ID_APP_ABOUT, 10},      {ID_FILE_CLOSE, -1},
        {ID_FILE_SAVE_AS, -1},      {ID_FILE_MRU_FILE1, -1}, {ID_APP_EXIT, -1},
        {ID_EDIT_CUT, -1},          {ID_VIEW_TOOLBAR, -1},   {ID_WINDOW_CASCADE, -1},
    };
    for (const auto& picture : pictures) {
        // Looked up with constFind because value() would answer a default entry for a missing id
        // and hide the difference.
        const auto entry = FlatMenuImageMap().constFind(static_cast<quint32>(picture.id));
        if (picture.image < 0) {
            EXPECT_EQ(entry, FlatMenuImageMap().cend()) << picture.id;
            continue;
        }
        ASSERT_NE(entry, FlatMenuImageMap().cend()) << picture.id;
        EXPECT_EQ(entry->imageList, frame->ToolBar()) << picture.id;
        EXPECT_EQ(entry->index, picture.image) << picture.id;
        EXPECT_FALSE(FlatMenuImagePixmap(*entry, 1).isNull()) << picture.id;
    }
}

TEST_F(MainFrameMenus, TheFileMenusMnemonicsRunTheFirstItemThatCarriesThem) {
    test::AppHarness h;
    const std::string path = h.MakePackage("noisy.zrb");
    ASSERT_TRUE(h.Start({path}));
    CMainFrame* frame = h.app().MainFrame();
    // The package opened at the start is taken off the list so that the menu has its placeholder
    // at position 11, where a listed file would otherwise stand.
    h.app().RecentFiles().Remove(path);
    QMenu* file = MenuTitled(frame->GestureMenus(), "&File");
    Open(file);
    ASSERT_EQ(file->actions().value(11)->text(), "Recent File");
    const quint32 popup = MenuCharFlags::kPopup;
    // Position 9 counts the separator among the items before it. Earlier labels that merely
    // contain a u, such as Save &Button, do not match, because their ampersand precedes another
    // letter.
    EXPECT_EQ(FlatMenuMenuChar(file, QLatin1Char('u'), popup), 2u << 16 | 9);
    EXPECT_EQ(FlatMenuMenuChar(file, QLatin1Char('s'), popup), 2u << 16 | 3);
    EXPECT_EQ(FlatMenuMenuChar(file, QLatin1Char('q'), popup), 0u);

    QSignalSpy saved(frame->Router().Action(ID_FILE_SAVE), &QAction::triggered);
    QSignalSpy savedAs(frame->Router().Action(ID_FILE_SAVE_AS), &QAction::triggered);
    QTest::keyClick(file, Qt::Key_U);
    EXPECT_EQ(h.prompts.dialogDefaults.size(), 1) << "Save Sound File asked where to save";
    EXPECT_FALSE(file->isVisible());

    Open(file);
    QTest::keyClick(file, Qt::Key_Q);
    EXPECT_TRUE(file->isVisible()) << "no item carries Q";
    QTest::keyClick(file, Qt::Key_S);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(savedAs.count(), 0);
}

TEST_F(MainFrameMenus, RecentFilesAreTakenOverAsTheyAreListed) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start());
    RecentFileList& recent = h.app().RecentFiles();
    recent.Add(h.dir / "one.zrb");
    recent.Add(h.dir / "two.zrb");
    QMenu* file = MenuTitled(h.app().MainFrame()->GestureMenus(), "&File");
    Open(file);
    EXPECT_EQ(FlatMenuTextMap().value(ID_FILE_MRU_FILE1), recent.MenuText(0));
    EXPECT_EQ(FlatMenuTextMap().value(ID_FILE_MRU_FILE1 + 1), recent.MenuText(1));
    file->hide();
    // Added while the menu is closed and after its texts were recorded, so the next opening has to
    // bring the entries of known ids up to date and take in a third one.
    recent.Add(h.dir / "three.zrb");
    Open(file);
    EXPECT_EQ(FlatMenuTextMap().value(ID_FILE_MRU_FILE1), recent.MenuText(0));
    EXPECT_EQ(FlatMenuTextMap().value(ID_FILE_MRU_FILE1 + 2), recent.MenuText(2));
}

TEST_F(MainFrameMenus, SystemMenusAndTheMenuBarKeepThePlatformsLook) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start());
    CMainFrame* frame = h.app().MainFrame();
    for (QMenu* menu : frame->MainMenus()) {
        EXPECT_NE(CFlatMenuStyle::Of(menu), nullptr) << menu->title().toStdString();
    }
    CChildFrame* child = frame->CurrentFrame();
    ASSERT_NE(child, nullptr);
    QMenu* system = child->systemMenu();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(CFlatMenuStyle::Of(system), nullptr);
    EXPECT_EQ(system->findChild<CFlatMenuKeyFilter*>(), nullptr);
    // A widget without a style of its own answers the application's, so equal pointers show that
    // none was set.
    EXPECT_EQ(system->style(), QApplication::style());
    Open(system);
    EXPECT_FALSE(FlatMenuIsOwnerDrawn(system));
    system->hide();
    EXPECT_EQ(frame->menuBar()->style(), QApplication::style());
    EXPECT_FALSE(frame->menuBar()->isNativeMenuBar());
}

} // namespace
} // namespace korvel
