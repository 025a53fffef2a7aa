/*
 * Tests the document commands that write out the parts of an open gesture package and the one that
 * deletes the gesture. Each test writes a sample package, opens it in a LoneDocument and sends
 * command ids through OnCommand. Answers are queued in h.prompts before a command runs, and the
 * questions and messages it raised are read back afterwards.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "gesture/GesturePackageFile.h"
#include "gesture/Korvel1Doc.h"
#include "platform/FileName.h"
#include "resources/CommandIds.h"
#include "support/DocumentFixtures.h"

namespace korvel {
namespace {

using test::LoneDocument;

TEST(DocumentCommands, ThePartsAreWrittenOutExactlyAsStored) {
    LoneDocument h;
    const std::string path = test::WriteSamplePackage(h.dir / "parts.zrb");
    ASSERT_TRUE(h.doc.OnOpenDocument(path));
    const auto stored = ReadGesturePackageFile(path)->package;
    test::WriteBytes(h.dir / "a.gif", std::vector<std::uint8_t>(100000, 7)); // replaced completely
    // The paths are used up in order, so they have to match the order of the three commands below:
    // button, animation, sound.
    h.prompts.files = {h.Path("b.bmp"), h.Path("a.gif"), h.Path("s.wav")};
    EXPECT_TRUE(h.doc.OnCommand(ID_FILE_SAVEBUTTON));
    EXPECT_TRUE(h.doc.OnCommand(ID_FILE_SAVEANIMATION));
    EXPECT_TRUE(h.doc.OnCommand(ID_FILE_SAVESOUND));
    EXPECT_EQ(test::ReadBytes(h.dir / "b.bmp"), stored.button);
    EXPECT_EQ(test::ReadBytes(h.dir / "a.gif"), stored.animation);
    EXPECT_EQ(test::ReadBytes(h.dir / "s.wav"), stored.sound);
    EXPECT_FALSE(h.doc.IsModified());
    // A part that cannot be written is named in a message.
    const QString bad = FileNameFromPath(h.Path("missing/s.wav"));
    h.prompts.files = {FileNameToPath(bad)};
    h.doc.OnCommand(ID_FILE_SAVESOUND);
    // Exactly one message in total also shows that the three successful saves above raised none.
    ASSERT_EQ(h.prompts.messages.size(), 1u);
    EXPECT_EQ(h.prompts.messages[0].text, "The file " + bad + " could not be written.");
    EXPECT_EQ(h.prompts.messages[0].details, "No such file or directory");
}

TEST(DocumentCommands, DeleteGestureAsksThenClosesThroughTheCloseRequestWithoutThePrompt) {
    LoneDocument h;
    const std::string path = test::WriteSamplePackage(h.dir / "doomed.zrb");
    ASSERT_TRUE(h.doc.OnOpenDocument(path));
    // The modified flag is what would normally make closing ask about saving; without it the last
    // part of this test would prove nothing.
    h.doc.SetModifiedFlag(true);
    h.prompts.yesNo = {false};
    h.doc.OnCommand(ID_FILE_DELETEGESTURE);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(h.closeRequests, 0);
    h.prompts.yesNo = {true};
    h.doc.OnCommand(ID_FILE_DELETEGESTURE);
    EXPECT_EQ(h.prompts.questions, (QStringList{"Delete current gesture?", "Delete current gesture?"}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(h.closeRequests, 1);
    // The close that follows asks nothing, though the gesture was modified.
    EXPECT_TRUE(h.doc.SaveModified());
    // Still the two delete questions, so SaveModified returned true without adding one.
    EXPECT_EQ(h.prompts.questions.size(), 2);
    EXPECT_TRUE(h.prompts.messages.empty());
}

} // namespace
} // namespace korvel
