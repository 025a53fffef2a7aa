/*
 * Exercises the emoticon Creator dialog and the korvel emoticon command on picture fixtures,
 * writing into temporary directories. The dialog tests set a text, load a picture, let the event
 * loop run until the image is captured and then call OnCompile, which checks the text, then the
 * image, and then asks for a file. The harness plays the user: h.prompts.files supplies the chosen
 * paths and h.prompts.messages collects what was shown. The command is held to the dialog's
 * wording for a missing text or picture, and to the same package bytes.
 */
#include <sstream>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "cli/EmoticonCommand.h"
#include "emoticon/EmoticonDialog.h"
#include "emoticon/EmoticonPackage.h"
#include "platform/FileName.h"
#include "support/AppHarness.h"

namespace korvel {
namespace {

std::filesystem::path Fixture(const std::string& name) {
    return test::FixturePath(name);
}

TEST(EmoticonCreator, ChecksTheTextThenTheImage) {
    test::AppHarness h;
    CEmoticonDialog creator;
    EXPECT_FALSE(creator.m_btnImage.IsOwnerDraw()) << "an ordinary push button until a picture is loaded";
    EXPECT_EQ(creator.m_btnImage.text(), "Load Image");
    creator.OnCompile();
    creator.TextEdit()->setText("wave");
    creator.OnCompile();
    // Two compiles, two messages: the first had no text and stopped there without mentioning the
    // picture, the second got past the text check and stopped at the image.
    ASSERT_EQ(h.prompts.messages.size(), 2u);
    EXPECT_EQ(h.prompts.messages[0].text, "Please enter the text for your Emote.");
    EXPECT_EQ(h.prompts.messages[1].text, "Please select a picture before compiling.");
    for (const auto& m : h.prompts.messages) {
        EXPECT_EQ(m.title, "Zandro Korvel");
        EXPECT_EQ(m.icon, UserPrompts::Icon::Warning);
    }
    // Within 100 ms of loading, the capture has not run yet.
    ASSERT_TRUE(creator.LoadImageFile(Fixture("pictures/bmp-24bit.bmp")));
    creator.OnCompile();
    EXPECT_EQ(h.prompts.messages.back().text, "Please select a picture before compiling.");
}

TEST(EmoticonCreator, CompilesTheCapturedImageAndTheText) {
    test::AppHarness h;
    CEmoticonDialog creator;
    creator.TextEdit()->setText("A");
    ASSERT_TRUE(creator.LoadImageFile(Fixture("pictures/png-alpha.png")));
    ASSERT_TRUE(creator.LoadImageFile(Fixture("pictures/bmp-24bit.bmp"))); // replaces the first
    EXPECT_TRUE(creator.m_btnImage.IsOwnerDraw());
    EXPECT_EQ(creator.m_btnImage.size(), QSize(16, 16));
    // The capture runs from the event loop, so m_pImage is filled only after a wait; 250 ms leaves
    // a margin over the 100 ms delay.
    QTest::qWait(250);
    ASSERT_EQ(creator.m_pImage.size(), 1334u);

    // Cancelling the file dialog keeps the Creator open with its text and image.
    creator.OnCompile();
    // A QDialog starts with result 0 and keeps it until it is finished, so 0 here means that the
    // cancelled compile did not accept the dialog.
    EXPECT_EQ(creator.result(), 0);
    EXPECT_EQ(creator.TextEdit()->text(), "A");
    // A write that fails says so, and the Creator stays open.
    const QString bad = QString::fromStdString((h.dir / "missing" / "e.zrk").string());
    // The directory "missing" is never created, so no file can be opened in it and the write has
    // to fail.
    h.prompts.files = {FileNameToPath(bad)};
    creator.OnCompile();
    EXPECT_EQ(h.prompts.messages.back().text, "The emoticon could not be saved to " + bad + ".");
    EXPECT_EQ(creator.result(), 0);

    const QString path = QString::fromStdString((h.dir / "smile.zrk").string());
    h.prompts.files = {FileNameToPath(path)};
    creator.OnCompile();
    EXPECT_EQ(creator.result(), QDialog::Accepted);
    const auto bytes = test::ReadBytes(path.toStdString());
    // 1340 is 1 byte of text length, 1 byte for "A", 4 bytes of image length and the 1334 bytes of
    // the image.
    ASSERT_EQ(bytes.size(), 1340u);
    const auto parsed = ParseEmoticonPackage(bytes);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->package.text, "A");
    EXPECT_EQ(parsed->package.image, creator.m_pImage);

    // korvel emoticon gives the same image for the same picture.
    std::ostringstream out, err;
    const std::string toolPath = (h.dir / "tool.zrk").string();
    ASSERT_EQ(RunEmoticonCommand(
                  {"--image", Fixture("pictures/bmp-24bit.bmp").native(), "--text", "A", toolPath}, out, err),
              0)
        << err.str();
    // Comparing the whole files ties the picture conversion and the layout of both paths together,
    // down to the last byte.
    EXPECT_EQ(test::ReadBytes(toolPath), bytes);
}

TEST(EmoticonCreator, TheTextHoldsAtMost255BytesOfPackageText) {
    test::AppHarness h;
    CEmoticonDialog creator;
    QLineEdit* text = creator.TextEdit();
    text->setFocus();
    // The text is typed through key events as a user would enter it. The field is full at 255, the
    // most a one-byte text length can record, so the "y" is dropped.
    QTest::keyClicks(text, QString(255, QLatin1Char('x')));
    QTest::keyClicks(text, QStringLiteral("y"));
    EXPECT_EQ(text->text().size(), 255);
}

TEST(EmoticonCreator, EnterAndEscapeCloseWithoutWriting) {
    // Each key gets its own harness and dialog, since the first key already closes its dialog and
    // nothing recorded for it may carry over.
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        test::AppHarness h;
        CEmoticonDialog creator;
        creator.show();
        creator.TextEdit()->setText("A");
        QTest::keyClick(creator.TextEdit(), static_cast<Qt::Key>(key));
        EXPECT_FALSE(creator.isVisible()) << key;
        EXPECT_TRUE(h.prompts.dialogDefaults.isEmpty()) << "no save dialog";
    }
}

TEST(EmoticonCommand, TheCreatorsMessagesAndLimits) {
    test::TempDir dir;
    const std::string out = (dir / "e.zrk").string();
    const std::string picture = test::FixturePath("pictures/bmp-24bit.bmp").string();
    // Each case has one fault and is otherwise complete, so the message can only come from that
    // fault. For example, 256 letters is one more than the length byte can record.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--image", picture, out}, "Please enter the text for your Emote."},
        {{"--text", "hi", out}, "Please select a picture before compiling."},
        {{"--image", picture, "--text", std::string(256, 'x'), out}, "at most 255"},
        {{"--image", picture, "--text", "snow \u2603", out}, "cannot hold"},
        {{"--image", picture, "--text", "hi", (dir / "e.zrb").string()}, "must end in .zrk"},
        {{"--image", (dir / "gone.bmp").string(), "--text", "hi", out},
         "The file " + (dir / "gone.bmp").string() + " could not be read: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream o, e;
        EXPECT_EQ(RunEmoticonCommand(c.args, o, e), 1) << c.message;
        // The table holds only the telling part of some messages, such as "at most 255", so the
        // output is searched rather than compared.
        EXPECT_NE(e.str().find(c.message), std::string::npos) << e.str();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace korvel
