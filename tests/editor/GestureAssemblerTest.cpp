/*
 * Exercises the path from a picked file to a gesture part: Take reads the file and answers with
 * its bytes or a failure, and for a button it also puts the picture on the preview control.
 * CaptureButtonImage then reads that control, so what it returns depends on the last picture shown
 * there. The assembler works on controls handed to it, which keep their state between calls; the
 * table tests therefore build new ones for each case. Failures are checked by kind and by exact
 * message, captures by their bytes.
 */
#include <sys/stat.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include "editor/GestureAssembler.h"
#include "picture/AnimatedPicture.h"
#include "picture/GifStream.h"
#include "picture/PictureButton.h"
#include "picture/PictureDecoder.h"
#include "platform/SharedBytes.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using Kind = PickProblem::Kind;

// The tool's way: controls of its own that are never shown.
struct Assembler {
    // Both controls are declared ahead of the assembler because members are initialised in
    // declaration order and destroyed in reverse: the assembler is built from controls that exist
    // and goes before they do.
    CPictureButton preview;
    CAnimatedPicture animation;
    GestureAssembler assembler{preview, animation, ButtonCapture::Route::InMemory};
    Assembler() { preview.resize(GestureAssembler::PreviewButtonSize()); }
};

TEST(GestureAssembler, APickedFileBecomesItsPartOrIsRefused) {
    test::TempDir dir;
    test::WriteBytes(dir / "text.gif", {'n', 'o', 'p', 'e'});
    // A FIFO exists and has a name like any file, but nothing writes to it here. A plain blocking
    // open for reading would wait forever, so these cases also show that Take returns instead of
    // hanging.
    ASSERT_EQ(::mkfifo((dir / "pipe.gif").c_str(), 0600), 0);
    const std::string text = (dir / "text.gif").string();
    const std::string pipe = (dir / "pipe.gif").string();
    const std::string gif = test::FixturePath("animations/offsets.gif").string();
    const std::string bmp = test::FixturePath("pictures/bmp-24bit.bmp").string();
    const struct {
        GesturePart part;
        std::string path;
        // Empty when the pick must succeed; message is then not compared.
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
        Assembler a;
        const PickedFile file = a.assembler.Take(c.part, c.path);
        if (!c.refused) {
            // The streamed text is evaluated only when the assertion fails, so failure() is not
            // called on a successful status.
            ASSERT_TRUE(file) << file.status.failure().Line();
            EXPECT_EQ(file.bytes, test::ReadBytes(c.path)) << "the part is the file as picked";
            continue;
        }
        // Must stop the test here: the lines below read a failure, which a successful pick does
        // not have.
        ASSERT_FALSE(file);
        EXPECT_EQ(file.status.failure().kind, *c.refused);
        EXPECT_EQ(file.status.failure().message, c.message);
        EXPECT_TRUE(file.bytes.empty());
    }
}

TEST(GestureAssembler, TheButtonIsTheCaptureOfThePreviewShowingThePicture) {
    Assembler a;
    ASSERT_TRUE(a.assembler.Take(GesturePart::Button, test::FixturePath("pictures/png-alpha.png").string()));
    EXPECT_TRUE(a.preview.HasPicture());
    const std::vector<std::uint8_t> button = a.assembler.CaptureButtonImage();
    // 1334 is a 16 x 16 BMP with one byte per pixel: 14 bytes of file header, 40 of info header,
    // 256 palette entries of 4 bytes and 256 pixels. ASSERT also guards the indexing below.
    ASSERT_EQ(button.size(), 1334u);
    EXPECT_EQ(button[0], 'B');
    EXPECT_EQ(button[1], 'M');
    // The form captures through a temporary file, the tool in memory: the same bytes.
    GestureAssembler form(a.preview, a.animation, ButtonCapture::Route::ThroughTemporaryFile);
    // The second assembler was given the same controls, so the picture is still on the button and
    // no second Take is needed; only the route differs.
    EXPECT_EQ(form.CaptureButtonImage(), button);
}

TEST(GestureAssembler, LoadingAnAnimationAnswersWhetherTheControlShowsIt) {
    const std::vector<std::uint8_t> shown = test::Fixture("animations/transparent.gif");
    // Just the six signature bytes of a GIF, with no screen size or frame after them, so a check
    // of the signature alone would wrongly accept it.
    const std::vector<std::uint8_t> refused{'G', 'I', 'F', '8', '9', 'a'};
    for (const auto& bytes : {shown, refused, std::vector<std::uint8_t>{}}) {
        Assembler a;
        // The three inputs differ from one another, so the expected answer is true for the first
        // only. The byte count in the message tells them apart.
        EXPECT_EQ(a.assembler.LoadAnimation(SharedBytes(bytes)), bytes == shown) << bytes.size();
    }
}

// The form takes a button picture that does not decode, as it always has (its button shows
// blank); the tool, which stores what it captures without showing it, refuses one.
TEST(GestureAssembler, AButtonPictureThatDoesNotDecodeIsTakenByTheFormAndRefusedByTheTool) {
    test::TempDir dir;
    test::WriteBytes(dir / "text.bmp", {'n', 'o', 'p', 'e'});
    const std::string text = (dir / "text.bmp").string();
    const std::string bmp = test::FixturePath("pictures/bmp-24bit.bmp").string();
    using Undecoded = GestureAssembler::UndecodedButton;
    const struct {
        Undecoded undecoded;
        std::string path;
        bool taken;
    } cases[] = {
        {Undecoded::Take, text, true},
        {Undecoded::Take, bmp, true},
        {Undecoded::Refuse, text, false},
        {Undecoded::Refuse, bmp, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.undecoded == Undecoded::Refuse ? " (tool)" : " (form)"));
        CPictureButton preview;
        CAnimatedPicture animation;
        GestureAssembler assembler(preview, animation, ButtonCapture::Route::InMemory, c.undecoded);
        const PickedFile file = assembler.Take(GesturePart::Button, c.path);
        EXPECT_EQ(bool(file), c.taken);
        // Expected for the refused file too, so HasPicture does not tell whether the bytes
        // decoded; the results of Take and ShowOnPreviewButton do.
        EXPECT_TRUE(preview.HasPicture());
        if (!c.taken) {
            // The single refused row uses the text path, which is why the message can be built
            // from it.
            EXPECT_EQ(file.status.failure().kind, Kind::Refused);
            EXPECT_EQ(file.status.failure().message,
                      "The file " + text + " is not a picture that can be shown.");
        }
    }
    // Showing answers whether the picture decoded.
    Assembler a;
    EXPECT_TRUE(a.assembler.ShowOnPreviewButton(test::ReadBytes(bmp)));
    // Follows a picture that decoded on the same button, so the answer has to be about the bytes
    // just given, not about what was shown before.
    EXPECT_FALSE(a.assembler.ShowOnPreviewButton(test::ReadBytes(text)));
    EXPECT_FALSE(a.assembler.ShowOnPreviewButton({}));
}

// A clip or an animated picture picked as the button picture shows its first picture on the
// preview button, which is captured as any picture is; what it became is said. A file that
// decodes as nothing leaves the button blank.
TEST(GestureAssembler, AClipOrAnimationAsTheButtonShowsItsFirstPicture) {
    test::TempDir dir;
    test::WriteBytes(dir / "x.dat", {'n', 'o', 'p', 'e'});
    // The first frame of the animated GIF, cut out as a GIF of its own.
    const std::vector<std::uint8_t> animated = test::Fixture("animations/offsets.gif");
    GifStream stream(animated);
    stream.RewindToFirstBlock();
    GifFrameInfo info;
    const auto firstFrame = stream.ExtractFrame(info);
    // The frame is dereferenced when it is written out, so a failed extraction must end the test
    // first.
    ASSERT_TRUE(firstFrame);
    test::WriteBytes(dir / "first-frame.gif", *firstFrame);
    Assembler blank;
    // The capture of a button that was never given a picture, kept as the baseline for blank. It
    // uses the same size and route as the cases, so the bytes can be compared directly.
    const std::vector<std::uint8_t> nothing = blank.assembler.CaptureButtonImage();

    using Picture = GestureAssembler::ButtonPicture;
    const struct {
        std::string path;
        Picture picture;
        std::string remark;
        std::string sameAs; // a picture whose capture this one's must be; "" for none
    } cases[] = {
        {test::FixturePath("pictures/bmp-24bit.bmp").string(), Picture::Picture, "", ""},
        {(dir / "first-frame.gif").string(), Picture::Picture, "", ""},
        {test::FixturePath("animations/offsets.gif").string(), Picture::AnimationFirstPicture,
         "the button image is its first picture", (dir / "first-frame.gif").string()},
        {test::FixturePath("media/alpha.apng").string(), Picture::AnimationFirstPicture,
         "the button image is its first picture", ""},
        {test::FixturePath("media/alpha.webp").string(), Picture::AnimationFirstPicture,
         "the button image is its first picture", ""},
        {test::FixturePath("media/rotated.mp4").string(), Picture::ClipFirstPicture,
         "the button image is its first picture", ""},
        {test::FixturePath("media/alpha-vp9.webm").string(), Picture::ClipFirstPicture,
         "the button image is its first picture", ""},
        {(dir / "x.dat").string(), Picture::Nothing, "not a picture the button can show", ""},
        {test::FixturePath("media/tone.mp3").string(), Picture::Nothing, "not a picture the button can show",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Assembler a;
        const PickedFile file = a.assembler.Take(GesturePart::Button, c.path);
        // Assembler leaves out the constructor's last argument; x.dat and tone.mp3 being taken
        // here shows that the default accepts a button picture that does not decode.
        ASSERT_TRUE(file) << "the form takes every picture, and blank buttons too";
        EXPECT_EQ(file.bytes, test::ReadBytes(c.path)) << "the part is the file as picked";
        EXPECT_EQ(a.assembler.LastButtonPicture(), c.picture);
        EXPECT_EQ(GestureAssembler::ButtonPictureRemark(c.picture), c.remark);
        const std::vector<std::uint8_t> capture = a.assembler.CaptureButtonImage();
        // A blank button's capture has this size as well, so only its content can tell it from a
        // picture.
        ASSERT_EQ(capture.size(), 1334u);
        // Compares two booleans and so checks both directions: tone.mp3 must match the blank
        // baseline, and bmp-24bit.bmp must differ from it.
        EXPECT_EQ(capture == nothing, c.picture == Picture::Nothing) << "blank only when nothing decodes";
        if (!c.sameAs.empty()) {
            // Uses separate controls, so each capture comes from its own pick.
            Assembler other;
            ASSERT_TRUE(other.assembler.Take(GesturePart::Button, c.sameAs));
            EXPECT_EQ(capture, other.assembler.CaptureButtonImage());
        }
    }
    // The clip's first picture stands upright as the clip is shown: green at its top left.
    Assembler clip;
    ASSERT_TRUE(clip.assembler.Take(GesturePart::Button, test::FixturePath("media/rotated.mp4").string()));
    const QImage captured = DecodePicture(clip.assembler.CaptureButtonImage());
    ASSERT_FALSE(captured.isNull());
    // A little inside the corner, and tested by bounds because video compression and the capture's
    // palette both shift colours. For palette colours whose channels are multiples of 51, green
    // must be at least 153 and red and blue at most 51.
    const QColor corner = captured.pixelColor(2, 1);
    EXPECT_GT(corner.green(), 150) << corner.name().toStdString();
    EXPECT_LT(corner.red(), 100) << corner.name().toStdString();
    EXPECT_LT(corner.blue(), 100) << corner.name().toStdString();
}

} // namespace
} // namespace korvel
