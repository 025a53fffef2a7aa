/*
 * Checks how commands reach their handlers and how the main window and gesture windows present
 * them. The first tests put a router on a bare window with recording targets, so the order of the
 * chain and the enabling rules can be controlled exactly. The later ones start the whole
 * application through the harness and look at the real menus, toolbar, captions and system menu.
 * Where a window has been closed or a file dropped, pending events are processed before the result
 * is read.
 */
#include <QAction>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/CommandRouter.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "gesture/Korvel1Doc.h"
#include "resources/CommandIds.h"
#include "support/AppHarness.h"

namespace korvel {
namespace {

// A target that handles the commands it is told to, with a switchable enabling rule, and
// records what it ran.
struct Target : CCmdTarget {
    // Ids outside this list are refused by both overrides, which lets the router go on to the next
    // target.
    std::vector<int> handles;
    // The answer the rule gives for each handled id; it does not affect OnCommand.
    bool enabled = true;
    // Ids in the order they ran, repeats included, so its size counts the runs.
    std::vector<int> ran;
    // Runs a handled command even while enabled is false. A disabled command missing from ran was
    // therefore held back by the router, not by this target.
    bool OnCommand(int id) override {
        if (std::find(handles.begin(), handles.end(), id) == handles.end()) {
            return false;
        }
        ran.push_back(id);
        return true;
    }
    // Answers true for a handled command even when it is disabled, which keeps "handled but
    // disabled" apart from "not handled". For other ids the state is left untouched.
    bool OnUpdateCommand(CCmdUI& ui) override {
        if (std::find(handles.begin(), handles.end(), ui.id) == handles.end()) {
            return false;
        }
        ui.enabled = enabled;
        return true;
    }
};

// The chain is view, then app. Save is handled by both, New by app alone and Cut by neither, which
// covers the three outcomes of offering a command.
TEST(CommandRouter, OffersCommandsAlongTheChainAndDisablesWhatNothingHandles) {
    QMainWindow window;
    Target view, app;
    view.handles = {ID_FILE_SAVE};
    app.handles = {ID_FILE_SAVE, ID_FILE_NEW};
    // The callback captures the targets by reference, so they are declared before the router and
    // outlive it.
    CommandRouter router(&window, [&] { return std::vector<CCmdTarget*>{&view, &app}; });
    QAction* save = router.Action(ID_FILE_SAVE, "&Save");
    QAction* cut = router.Action(ID_EDIT_CUT, "Cu&t");
    // Both texts come from string 57603, split at its newline.
    EXPECT_EQ(save->statusTip(), "Save the active gesture");
    EXPECT_EQ(save->toolTip(), "Save Gesture");

    EXPECT_TRUE(router.Execute(ID_FILE_SAVE));
    EXPECT_EQ(view.ran, std::vector<int>{ID_FILE_SAVE}) << "the first target that handles it gets it";
    EXPECT_TRUE(app.ran.empty());
    EXPECT_TRUE(router.Execute(ID_FILE_NEW));
    EXPECT_EQ(app.ran, std::vector<int>{ID_FILE_NEW});

    // No target takes Cut, so running it reports failure and its action is left disabled.
    EXPECT_FALSE(router.Execute(ID_EDIT_CUT));
    EXPECT_FALSE(cut->isEnabled());

    // The rule is asked again just before a command runs: a stale enabled action runs nothing.
    router.Update(ID_FILE_SAVE);
    EXPECT_TRUE(save->isEnabled());
    // The rule changes without an update, so the action still looks enabled. This matters because
    // triggering a disabled QAction does nothing, and the router would then not be tested.
    view.enabled = false;
    save->trigger();
    // The one run is the Execute call above; the trigger added none and also refreshed the action
    // to disabled.
    EXPECT_EQ(view.ran.size(), 1u);
    EXPECT_FALSE(save->isEnabled());
}

// The action starts out disabled although app handles the command, because no rule has been asked
// yet. Only the menu's opening signal brings it up to date.
TEST(CommandRouter, MenusRunTheRulesBeforeTheyOpen) {
    QMainWindow window;
    Target app;
    app.handles = {ID_FILE_NEW};
    CommandRouter router(&window, [&] { return std::vector<CCmdTarget*>{&app}; });
    QMenu menu;
    menu.addAction(router.Action(ID_FILE_NEW, "&New"));
    router.WatchMenu(&menu);
    EXPECT_FALSE(router.Action(ID_FILE_NEW)->isEnabled());
    // Emitting the signal directly stands for opening the menu, so no popup has to be shown.
    emit menu.aboutToShow();
    EXPECT_TRUE(router.Action(ID_FILE_NEW)->isEnabled());
}

TEST(MainFrame, MenusToolbarAndUnhandledCommands) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start({}));
    CMainFrame* frame = h.app().MainFrame();
    // With Gest1 active the gesture menus show: File, Edit, View, Tools, Window, Help.
    QStringList titles;
    for (QAction* menu : frame->menuBar()->actions()) {
        titles << menu->text();
    }
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Tools", "&Window", "&Help"}));
    QStringList file;
    for (QAction* item : frame->GestureMenus()[0]->actions()) {
        // Separators are written as "-" so that one list comparison checks the grouping as well as
        // the order and texts.
        file << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    EXPECT_EQ(file, (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Close", "&Save\tCtrl+S", "Save &As...",
                                 "&Delete Gesture...", "-", "Save &Button", "Save Ani&mation",
                                 "Save So&und File", "-", "Recent File", "-", "E&xit"}));
    // Eleven toolbar buttons, docked on the left.
    int buttons = 0;
    for (QAction* action : frame->ToolBar()->actions()) {
        buttons += action->isSeparator() ? 0 : 1;
    }
    EXPECT_EQ(buttons, 11);
    EXPECT_EQ(frame->toolBarArea(frame->ToolBar()), Qt::LeftToolBarArea);

    CommandRouter& router = frame->Router();
    EXPECT_TRUE(router.Update(ID_FILE_SAVE));
    EXPECT_TRUE(router.Update(ID_FILE_NEW));
    EXPECT_TRUE(router.Update(ID_VIEW_TOOLBAR));
    // These ids have texts in the string table, but no target in the running program handles them.
    for (int unhandled : {ID_HELP_CONTENTS, ID_NEXT_PANE, ID_PREV_PANE}) {
        EXPECT_FALSE(router.Execute(unhandled)) << unhandled;
    }
    // View > Toolbar hides and shows the toolbar.
    EXPECT_TRUE(router.Execute(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(frame->ToolBar()->isVisible());
    EXPECT_TRUE(router.Execute(ID_VIEW_TOOLBAR));
    // A widget counts as visible only when its parents are shown too, so this also relies on the
    // main window being on screen.
    EXPECT_TRUE(frame->ToolBar()->isVisible());

    // Closing the last gesture brings back the short menus, and Save is no longer handled.
    frame->CurrentFrame()->close();
    QApplication::processEvents();
    // Without clearing, the six earlier titles would precede the new ones.
    titles.clear();
    for (QAction* menu : frame->menuBar()->actions()) {
        titles << menu->text();
    }
    EXPECT_EQ(titles, (QStringList{"&File", "&View", "&Help"}));
    EXPECT_FALSE(router.Execute(ID_FILE_SAVE));
    EXPECT_EQ(test::ShownTitle(*frame), "Zandro Korvel");
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {

// Start leaves one gesture window open, so the dropped package makes the second. The test then
// follows the caption through an edit and a save under a new name.
TEST(MainFrame, DroppedPackagesOpenAndTheCaptionFollowsTheGesture) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start());
    CMainFrame* frame = h.app().MainFrame();
    const std::string path = h.MakePackage("dropped.zrb");
    // The drag events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    // The enter event comes first, as in a real drag, and must be accepted for the drop to be
    // offered.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QApplication::processEvents();
    EXPECT_TRUE(h.prompts.Texts().isEmpty()) << h.prompts.Texts().join(", ").toStdString();
    // Stops here on failure, since the lines below work on the current window and expect it to be
    // the dropped gesture's.
    ASSERT_EQ(h.app().DocTemplate()->Frames().size(), 2u);
    EXPECT_EQ(test::ShownTitle(*frame), "Zandro Korvel - dropped.zrb");
    CKorvel1Doc* doc = frame->CurrentFrame()->Document();
    // Sets the file name that the save-as prompt will answer with, so it must come before
    // OnFileSaveAs.
    h.prompts.files = {(h.dir / "renamed.zrb")};
    doc->SetTagLine("x");
    // The edit marks the document as modified and adds the "*"; saving takes it away and shows the
    // new name.
    EXPECT_EQ(test::ShownTitle(*frame), "Zandro Korvel - dropped.zrb*");
    doc->OnFileSaveAs();
    EXPECT_EQ(test::ShownTitle(*frame), "Zandro Korvel - renamed.zrb");
}

// Equal minimum and maximum sizes fix the window's size, and the system menu must agree by not
// showing Size or Maximize.
TEST(ChildFrame, FixedSizeAndSystemMenuPrompts) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start());
    CChildFrame* child = h.app().MainFrame()->CurrentFrame();
    EXPECT_EQ(child->minimumSize(), child->maximumSize()) << "the user cannot resize it";
    EXPECT_FALSE(child->windowFlags() & Qt::WindowMaximizeButtonHint);
    QStringList visible;
    for (QAction* action : child->systemMenu()->actions()) {
        if (action->isVisible() && !action->isSeparator()) {
            // Joins text and prompt with "|" so that one lookup checks that an item is shown and
            // carries the right status tip.
            visible << action->text() + "|" + action->statusTip();
        }
    }
    EXPECT_TRUE(visible.contains("&Move|Change the window position")) << visible.join(", ").toStdString();
    EXPECT_TRUE(visible.contains("&Close|Close the active window and ask to save its gesture"));
    for (const QString& item : visible) {
        EXPECT_FALSE(item.startsWith("&Size") || item.startsWith("Ma&ximize")) << item.toStdString();
    }
}

} // namespace
} // namespace korvel
