/*
 * Checks how picked files become the parts of a gesture, without a window or a document. Take
 * reads a file for one part and returns its bytes or a problem; for a button it also puts the
 * picture on the preview, which CaptureButtonImage then turns into the stored image. The button
 * therefore needs two calls in that order, while an animation or a sound is complete after Take.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "editor/GestureAssembler.h"
#include "picture/AnimatedPicture.h"
#include "picture/PictureButton.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using Kind = PickProblem::Kind;

// The tool's way: controls of its own that are never shown.
struct Assembler {
    // Both controls stand before the assembler because members are built in order and it is given
    // them.
    CPictureButton preview;
    CAnimatedPicture animation;
    GestureAssembler assembler{preview, animation, ButtonCapture::Route::InMemory};
    // The capture depends on the preview's size, so it is set before any picture is taken.
    Assembler() { preview.resize(GestureAssembler::PreviewButtonSize()); }
};

TEST(GestureAssembler, APickedFileBecomesItsPartOrIsRefused) {
    test::TempDir dir;
    test::WriteBytes(dir / "text.gif", {'n', 'o', 'p', 'e'});
    ASSERT_EQ(::mkfifo((dir / "pipe.gif").c_str(), 0600), 0);
    const std::string text = (dir / "text.gif").string();
    const std::string pipe = (dir / "pipe.gif").string();
    const std::string gif = test::FixturePath("animations/offsets.gif").string();
    const std::string bmp = test::FixturePath("pictures/bmp-24bit.bmp").string();
    const struct {
        GesturePart part;
        std::string path;
        // Empty when the file must be accepted.
        std::optional<Kind> refused;
        std::string message;
    } cases[] = {
        {GesturePart::Animation, gif, std::nullopt, ""},
        {GesturePart::Animation, bmp, std::nullopt, ""}, // a still picture shows too
        {GesturePart::Animation, text, Kind::Refused,
         "The file " + text + " is not an animation or picture that can be shown."},
        {GesturePart::Animation, pipe, Kind::Unreadable, "The file " + pipe + " could not be read."},
        {GesturePart::Sound, text, std::nullopt, ""}, // taken as it is
        {GesturePart::Sound, pipe, Kind::Unreadable, "The file " + pipe + " could not be read."},
        {GesturePart::Button, bmp, std::nullopt, ""},
        {GesturePart::Button, pipe, Kind::Unreadable, "The file " + pipe + " could not be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // New controls for each row, so that nothing loaded by an earlier one can affect the
        // result.
        Assembler a;
        const PickedFile file = a.assembler.Take(c.part, c.path);
        if (!c.refused) {
            ASSERT_TRUE(file) << file.problem->Line();
            EXPECT_EQ(file.bytes, test::ReadBytes(c.path)) << "the part is the file as picked";
            continue;
        }
        // A refusal carries its kind and message and no bytes, so a caller cannot store half a
        // part.
        ASSERT_FALSE(file);
        EXPECT_EQ(file.problem->kind, *c.refused);
        EXPECT_EQ(file.problem->message, c.message);
        EXPECT_TRUE(file.bytes.empty());
    }
}

TEST(GestureAssembler, TheButtonIsTheCaptureOfThePreviewShowingThePicture) {
    Assembler a;
    ASSERT_TRUE(a.assembler.Take(GesturePart::Button, test::FixturePath("pictures/png-alpha.png").string()));
    EXPECT_TRUE(a.preview.HasPicture());
    const std::vector<std::uint8_t> button = a.assembler.CaptureButtonImage();
    ASSERT_EQ(button.size(), 1334u);
    EXPECT_EQ(button[0], 'B');
    EXPECT_EQ(button[1], 'M');
    // The form captures through a temporary file, the tool in memory: the same bytes.
    GestureAssembler form(a.preview, a.animation, ButtonCapture::Route::ThroughTemporaryFile);
    // Works on the same preview, which still shows the picture, so no second Take is needed.
    EXPECT_EQ(form.CaptureButtonImage(), button);
}

TEST(GestureAssembler, LoadingAnAnimationAnswersWhetherTheControlShowsIt) {
    const std::vector<std::uint8_t> shown = test::Fixture("animations/transparent.gif");
    // Only the six signature bytes of a GIF, with no picture after them: a right beginning is not
    // enough.
    const std::vector<std::uint8_t> refused{'G', 'I', 'F', '8', '9', 'a'};
    for (const auto& bytes : {shown, refused, std::vector<std::uint8_t>{}}) {
        Assembler a;
        // Of the three inputs only the first equals shown, so true is expected once, and false for
        // the cut-off and the empty one.
        EXPECT_EQ(a.assembler.LoadAnimation(bytes), bytes == shown) << bytes.size();
    }
}

} // namespace
} // namespace korvel
