/*
 * Runs the commands that act on a gesture document through the router of a started application.
 * The harness replaces the user: answers and dialog hooks are set before a command runs, and the
 * questions and messages it raised are read afterwards. Start leaves one new gesture window open,
 * so an opened package is the second window and a count of one means that it has closed.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/CommandRouter.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "emoticon/EmoticonDialog.h"
#include "gesture/Korvel1Doc.h"
#include "resources/CommandIds.h"
#include "support/AppHarness.h"

namespace korvel {
namespace {

using test::AppHarness;

// The same four commands are checked in three situations: off for a new gesture, on for an opened
// package, and not run without a window, where Save Button stands for the group. The Emoticon
// Creator needs only an open gesture, even a new one.
TEST(AppDocumentCommands, EnablingRulesFollowTheParts) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    CommandRouter& router = h.app().MainFrame()->Router();
    for (int id : {ID_FILE_SAVEBUTTON, ID_FILE_SAVEANIMATION, ID_FILE_SAVESOUND, ID_FILE_DELETEGESTURE}) {
        EXPECT_FALSE(router.Update(id)) << id << " on a new gesture";
    }
    EXPECT_TRUE(router.Update(ID_TOOLS_EMOTICONCREATOR));
    h.app().OpenDocumentFile(h.MakePackage("g.zrb"));
    for (int id : {ID_FILE_SAVEBUTTON, ID_FILE_SAVEANIMATION, ID_FILE_SAVESOUND, ID_FILE_DELETEGESTURE}) {
        EXPECT_TRUE(router.Update(id)) << id << " on an opened package";
    }
    // With no gesture window none of them is offered.
    for (CChildFrame* frame : h.app().DocTemplate()->Frames()) {
        frame->close();
    }
    QApplication::processEvents();
    EXPECT_FALSE(router.Execute(ID_TOOLS_EMOTICONCREATOR));
    EXPECT_FALSE(router.Execute(ID_FILE_SAVEBUTTON));
}

TEST(AppDocumentCommands, EmoticonCreatorRunsTheCreatorAndLeavesTheGestureAlone) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    QStringList ran;
    // The hook sees the dialogs the program runs; the cast records only the Emoticon Creator, so
    // the list also shows that it ran exactly once.
    h.prompts.onDialog = [&](QDialog& dialog) {
        if (qobject_cast<CEmoticonDialog*>(&dialog)) {
            ran << dialog.windowTitle();
        }
    };
    EXPECT_TRUE(h.app().MainFrame()->Router().Execute(ID_TOOLS_EMOTICONCREATOR));
    EXPECT_EQ(ran, QStringList{"Emoticon Creator"});
    EXPECT_FALSE(h.app().MainFrame()->CurrentFrame()->Document()->IsModified());
}

TEST(AppDocumentCommands, DeleteGestureAsksDeletesAndClosesWithoutThePrompt) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    const std::string path = h.MakePackage("doomed.zrb");
    CKorvel1Doc* doc = h.app().OpenDocumentFile(path);
    ASSERT_TRUE(doc);
    // With unsaved changes a normal close would ask about saving, so this makes the missing prompt
    // meaningful.
    doc->SetModifiedFlag(true);
    CommandRouter& router = h.app().MainFrame()->Router();
    // First answer is no: the file and both windows must remain.
    h.prompts.yesNo = {false};
    router.Execute(ID_FILE_DELETEGESTURE);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 2u);
    h.prompts.yesNo = {true};
    router.Execute(ID_FILE_DELETEGESTURE);
    QApplication::processEvents();
    // The list is compared whole, so a question about saving would show up as an extra entry.
    EXPECT_EQ(h.prompts.questions, (QStringList{"Delete current gesture?", "Delete current gesture?"}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 1u);
    EXPECT_TRUE(h.prompts.messages.empty());
    // Comes after the check for no messages, so anything the failed opening reports cannot disturb
    // it.
    EXPECT_FALSE(h.app().OpenDocumentFile(path)) << "it is gone";
}

TEST(AppDocumentCommands, AFailedDeletionIsToldAndTheWindowStillCloses) {
    AppHarness h;
    ASSERT_TRUE(h.Start());
    const std::string path = h.MakePackage("vanishing.zrb");
    ASSERT_TRUE(h.app().OpenDocumentFile(path));
    // Removing the file behind the program's back makes its own deletion fail.
    std::filesystem::remove(path);
    h.prompts.yesNo = {true};
    h.app().MainFrame()->Router().Execute(ID_FILE_DELETEGESTURE);
    QApplication::processEvents();
    // Must stop on failure, because the next check reads the first message.
    ASSERT_EQ(h.prompts.messages.size(), 1u);
    EXPECT_EQ(h.prompts.messages[0].text,
              "The file " + QString::fromStdString(path) + " could not be deleted.");
    // Only the window from Start is left: the gesture's window closes even though its file could
    // not be deleted.
    EXPECT_EQ(h.app().DocTemplate()->Frames().size(), 1u);
}

} // namespace
} // namespace korvel
