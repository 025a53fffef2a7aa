/*
 * Drives the gesture editor through its form, its commands and dropped files, and checks the
 * outcome in the document, the main window and written packages. The Editor fixture brings up the
 * application with a document, view and frame, and its prompts object records messages and
 * supplies answers. A picked button picture reaches the document later, when its capture runs or a
 * save forces it, so a test has to wait or save before looking at the button. The pack command is
 * tested too, and also makes the button bytes that the editor's are compared with.
 */
#include <sstream>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/CommandRouter.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "cli/PackCommand.h"
#include "editor/GestureAssembler.h"
#include "editor/Korvel1View.h"
#include "editor/PropertiesDialog.h"
#include "gesture/Korvel1Doc.h"
#include "picture/MemoryStream.h"
#include "picture/PictureButton.h"
#include "resources/CommandIds.h"
#include "resources/DialogTemplates.h"
#include "support/AppHarness.h"
#include "support/DiskAudio.h"
#include "support/Editor.h"
#include "widgets/ButtonCapture.h"

namespace korvel {
namespace {

using test::AppHarness;
using test::Editor;

// Drops @p path on @p target as a file manager would; false when the target refuses it.
bool Drop(QWidget* target, const std::filesystem::path& path) {
    // Both events hold a pointer to this data rather than a copy, so it has to live until the
    // second sendEvent returns. The enter comes first because its acceptance decides whether a
    // drop follows, as in a real drag; the result therefore tells how the enter was answered, not
    // what the drop did.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.native()))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    QApplication::processEvents();
    return true;
}

QImage Decode(const std::vector<std::uint8_t>& bytes) {
    // The format is recognised from the bytes, and bytes that cannot be decoded give a null image,
    // so callers check isNull or the size before reading pixels.
    return QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

TEST(ButtonCapture, CapturesTheButtonAsDrawnOnTheButtonColour) {
    // A 16 x 16 button shows the whole picture; a smaller one leaves the rest in the button
    // colour (the form's preview button is 16 x 16 for that reason).
    const auto picture = test::Fixture("pictures/bmp-24bit.bmp");
    const QImage source = Decode(picture);
    ASSERT_FALSE(source.isNull());
    for (const QSize size : {QSize(16, 16), QSize(15, 16), QSize(40, 40)}) {
        CPictureButton button;
        button.resize(size);
        button.SetPicture(MakeMemoryStream(picture.data(), static_cast<std::uint32_t>(picture.size())));
        const auto bmp = ButtonCapture::CaptureToBmp(&button);
        // The same length for the three buttons, because the captured image stays 16 x 16 whatever
        // the button measures.
        ASSERT_EQ(bmp.size(), 1334u);
        const QImage captured = Decode(bmp);
        ASSERT_EQ(captured.size(), QSize(16, 16));
        // The picture's top-left corner is its top-left pixel whatever the stretch.
        EXPECT_EQ(captured.pixel(0, 0), source.pixel(0, 0)) << size.width();
        // A button 15 wide has columns 0 to 14, so column 15 of the capture lies outside it and
        // must show the button colour. The red values may differ by up to 7 rather than having to
        // match exactly.
        if (size.width() < 16) {
            const QColor face = button.palette().color(QPalette::Button);
            EXPECT_LT(std::abs(QColor(captured.pixel(15, 8)).red() - face.red()), 8);
        }
    }
}

TEST(Editor, APickedButtonPictureIsCapturedOnceAfterHalfASecond) {
    Editor e;
    // Both picks fall inside one delay, so the capture that follows has to be of the later
    // picture.
    ASSERT_TRUE(e.view->PickButtonFile(e.Fixture("pictures/png-alpha.png")));
    ASSERT_TRUE(e.view->PickButtonFile(e.Fixture("pictures/bmp-24bit.bmp"))); // replaces the first
    EXPECT_TRUE(e.view->IsCapturePending());
    EXPECT_EQ(e.doc->ButtonLength(), 0u) << "not yet: the capture comes 500 ms later";
    // Runs the event loop past the 500 ms delay with 200 ms to spare; a plain sleep would not let
    // the capture run.
    QTest::qWait(700);
    EXPECT_FALSE(e.view->IsCapturePending());
    ASSERT_EQ(e.doc->ButtonLength(), 1334u);
    EXPECT_EQ(e.doc->Button()[0], 'B');
    EXPECT_TRUE(e.doc->IsModified()) << "a new button image is a change";
    EXPECT_EQ(e.view->FileNameEdit(IDC_BUTTON_FILE)->text(), "bmp-24bit.bmp");
    // The stored image is the second picture as the button drew it: the same bytes as the tool's.
    std::ostringstream out, err;
    const std::string package = (e.h.dir / "tool.zrb").string();
    // The pack command refuses to write without an animation, a sound and a tag, so these are
    // filled in although just the button is compared.
    ASSERT_EQ(RunPackCommand({"--button", e.Fixture("pictures/bmp-24bit.bmp").native(), "--animation",
                              e.Fixture("animations/offsets.gif").native(), "--sound",
                              e.Fixture("sounds/pcm16-mono-22050.wav").native(), "--tag", "t", package},
                             out, err),
              0)
        << err.str();
    EXPECT_EQ(ReadGesturePackageFile(package)->package.button, e.doc->Button());
}

// A clip picked as the button picture becomes its first picture on the button, captured as any
// picture is (the tool makes the same button image of it), and the status bar says so; a file
// that decodes as nothing leaves the button blank, and the status bar says why.
TEST(Editor, AClipAsTheButtonPictureIsItsFirstPictureAndTheStatusBarSaysSo) {
    Editor e;
    test::WriteBytes(e.h.dir / "x.dat", {'n', 'o', 'p', 'e'});
    const struct {
        std::filesystem::path path;
        QString message;
        bool blank;
    } cases[] = {
        {e.Fixture("media/rotated.mp4"), "rotated.mp4: the button image is its first picture", false},
        {e.h.dir / "x.dat", "x.dat: not a picture the button can show", true},
    };
    // The face of a preview button given bytes that are no picture.
    CPictureButton blank;
    // The same size as the form's preview button, so that the two blank captures can match byte
    // for byte.
    blank.resize(GestureAssembler::PreviewButtonSize());
    const std::uint8_t notPicture[] = {'n', 'o', 'p', 'e'};
    blank.SetPicture(MakeMemoryStream(notPicture, sizeof notPicture));
    const std::vector<std::uint8_t> nothing = ButtonCapture::CaptureToBmp(&blank);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.native());
        ASSERT_TRUE(e.view->PickButtonFile(c.path));
        EXPECT_EQ(e.h.app().MainFrame()->statusBar()->currentMessage(), c.message);
        EXPECT_TRUE(e.h.prompts.messages.empty())
            << "no message box: the form's own messages stay as they are";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !e.view->IsCapturePending(); }, 5000));
        ASSERT_EQ(e.doc->ButtonLength(), 1334u);
        // A blank button is captured at full length too, so the length cannot tell the two cases
        // apart. Comparing with the blank reference can: the clip's image must differ from it and
        // the unreadable file's must equal it.
        EXPECT_EQ(e.doc->Button() == nothing, c.blank);
        if (c.blank) {
            continue;
        }
        std::ostringstream out, err;
        const std::string package = (e.h.dir / "tool.zrb").string();
        ASSERT_EQ(RunPackCommand({"--button", c.path.native(), "--animation",
                                  e.Fixture("animations/offsets.gif").native(), "--sound",
                                  e.Fixture("sounds/pcm16-mono-22050.wav").native(), "--tag", "t", package},
                                 out, err),
                  0)
            << err.str();
        EXPECT_EQ(ReadGesturePackageFile(package)->package.button, e.doc->Button());
    }
    // A picture shown as it is says nothing.
    e.h.app().MainFrame()->statusBar()->clearMessage();
    // The bar was cleared first, so the message of the last case cannot be mistaken for one from
    // this pick.
    ASSERT_TRUE(e.view->PickButtonFile(e.Fixture("pictures/bmp-24bit.bmp")));
    EXPECT_EQ(e.h.app().MainFrame()->statusBar()->currentMessage(), "");
}

TEST(Editor, SavingRunsAPendingCaptureFirst) {
    Editor e;
    // The other parts are set first and the button is picked last, so that its capture is still
    // pending when the save starts.
    ASSERT_TRUE(e.view->PickAnimationFile(e.Fixture("animations/offsets.gif")));
    ASSERT_TRUE(e.view->PickSoundFile(e.Fixture("sounds/pcm16-mono-22050.wav")));
    e.doc->SetTagLine("t");
    ASSERT_TRUE(e.view->PickButtonFile(e.Fixture("pictures/bmp-24bit.bmp")));
    const std::filesystem::path path = e.h.dir / "quick.zrb";
    e.h.prompts.files = {path};
    e.doc->OnFileSave(); // within the 500 ms
    EXPECT_TRUE(e.h.prompts.Texts().isEmpty()) << e.h.prompts.Texts().join(", ").toStdString();
    const auto saved = ReadGesturePackageFile(path);
    ASSERT_TRUE(saved.ok());
    // A full image shows that the capture ran before the package was written; without it the
    // button would still have length 0, as it has right after a pick.
    EXPECT_EQ(saved->package.button.size(), 1334u);
    EXPECT_EQ(saved->package.animation, test::Fixture("animations/offsets.gif"));
    EXPECT_EQ(saved->package.sound, test::Fixture("sounds/pcm16-mono-22050.wav"));
}

TEST(Editor, APickedAnimationIsPlacedAndSizesTheWindow) {
    Editor e;
    ASSERT_TRUE(e.view->PickAnimationFile(e.Fixture("animations/transparent.gif")));
    EXPECT_EQ(e.view->AnimationControl().geometry(), QRect(30, 120, 64, 48));
    // The height follows the picture: 48 for this one plus 160 gives 208.
    EXPECT_EQ(e.frame->size(), QSize(391, 48 + 160));
    EXPECT_TRUE(e.doc->IsModified());
    EXPECT_EQ(e.doc->Animation(), test::Fixture("animations/transparent.gif"));
    // A picture that is not a GIF shows as a still picture.
    ASSERT_TRUE(e.view->PickAnimationFile(e.Fixture("pictures/bmp-24bit.bmp")));
    EXPECT_FALSE(e.view->AnimationControl().LoadedAsGif());
}

// A picked animation is held once: the control shows the document's own block, as it does an
// opened package's, rather than a copy of it.
TEST(Editor, APickedAnimationIsHeldOnce) {
    Editor e;
    ASSERT_TRUE(e.view->PickAnimationFile(e.Fixture("animations/transparent.gif")));
    EXPECT_EQ(e.doc->Animation(), test::Fixture("animations/transparent.gif"));
    EXPECT_GE(e.doc->SharedAnimation().Shared().use_count(), 2) << "the control shares the document's block";
}

TEST(Editor, FilesThatCannotBeTakenLeaveThePreviousPart) {
    Editor e;
    ASSERT_TRUE(e.view->PickAnimationFile(e.Fixture("animations/offsets.gif")));
    ASSERT_TRUE(e.view->PickSoundFile(e.Fixture("sounds/pcm16-mono-22050.wav")));
    const auto animation = e.doc->Animation();
    const auto sound = e.doc->Sound();
    // Opening a FIFO for plain reading blocks while it has no writer, so the pick has to turn it
    // down by its file type, whatever its name ends in.
    ASSERT_EQ(::mkfifo((e.h.dir / "pipe.wav").c_str(), 0600), 0);
    // The name says GIF but the content does not decode. The details, which give the reason when a
    // file could not be read, are empty for this one.
    test::WriteBytes(e.h.dir / "text.gif", {'n', 'o', 'p', 'e'});
    const struct {
        std::function<bool()> pick;
        QString message;
        QString details;
    } cases[] = {
        {[&] { return e.view->PickSoundFile((e.h.dir / "pipe.wav")); },
         "The file " + QString::fromStdString((e.h.dir / "pipe.wav").string()) + " could not be read.",
         "not a regular file"},
        {[&] { return e.view->PickSoundFile((e.h.dir / "gone.wav")); },
         "The file " + QString::fromStdString((e.h.dir / "gone.wav").string()) + " could not be read.",
         "No such file or directory"},
        {[&] { return e.view->PickAnimationFile((e.h.dir / "text.gif")); },
         "The file " + QString::fromStdString((e.h.dir / "text.gif").string()) +
             " is not an animation or picture that can be shown.",
         ""},
    };
    for (const auto& c : cases) {
        e.h.prompts.messages.clear();
        EXPECT_FALSE(c.pick());
        ASSERT_EQ(e.h.prompts.messages.size(), 1u);
        EXPECT_EQ(e.h.prompts.messages[0].text, c.message);
        EXPECT_EQ(e.h.prompts.messages[0].details, c.details);
        EXPECT_EQ(e.doc->Animation(), animation);
        EXPECT_EQ(e.doc->Sound(), sound);
    }
    EXPECT_EQ(e.view->FileNameEdit(IDC_ANIMATION_FILE)->text(), "offsets.gif");
    EXPECT_TRUE(e.view->AnimationControl().LoadedAsGif()) << "the previous animation is shown again";
}

TEST(Editor, PropertiesShowTheSizes) {
    Editor e;
    // The sizes show how the text is rounded: 15999 gives 15 KB and 999 gives 0 KB, so the
    // remainder is dropped. The total, 1334 + 15999 + 999 + 10 = 18342 bytes, gives 18 KB, which
    // fits units of 1000. The unit goes with the part and not with the size: 1334 is shown in
    // bytes, 999 in KB.
    e.doc->SetButton(std::vector<std::uint8_t>(1334, 1));
    e.doc->SetAnimation(std::vector<std::uint8_t>(15999, 2));
    e.doc->SetSound(std::vector<std::uint8_t>(999, 3));
    e.doc->SetTagLine("0123456789");
    QStringList shown;
    // Runs while the command has the dialog up, so the labels are read here and kept for the check
    // after Execute. If no dialog came, the list would stay empty and that check would fail.
    e.h.prompts.onDialog = [&](QDialog& dialog) {
        for (int id :
             {IDC_BUTTON_SIZE, IDC_ANIMATION_SIZE, IDC_SOUND_SIZE, IDC_TAGLINE_SIZE, IDC_TOTAL_SIZE}) {
            // Controls are found by object name, the word control followed by the id. A missing
            // one adds a question mark instead of dereferencing null, and the list comparison then
            // shows which it was.
            auto* label = dialog.findChild<QLabel*>(QStringLiteral("control%1").arg(id));
            shown << (label ? label->text() : QStringLiteral("?"));
        }
        EXPECT_EQ(dialog.windowTitle(), "Gesture Properties");
    };
    EXPECT_TRUE(e.h.app().MainFrame()->Router().Execute(ID_VIEW_PROPERTIES));
    EXPECT_EQ(shown, (QStringList{"1334 Bytes", "15 KB", "0 KB", "10 Bytes", "18 KB"}));
}

TEST(Editor, EditCommandsFollowTheFocusedBox) {
    Editor e;
    CommandRouter& router = e.h.app().MainFrame()->Router();
    QLineEdit* tagLine = e.view->TagLineEdit();
    e.h.app().MainFrame()->activateWindow();
    tagLine->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != tagLine) {
        GTEST_SKIP() << "the offscreen platform gives no focus here";
    }
    // Starts from an empty clipboard, so that the text pasted below comes from the cut.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(router.Update(ID_EDIT_COPY));
    EXPECT_FALSE(router.Update(ID_EDIT_UNDO));
    // insert leaves an undo step, while setText would clear the history and keep Undo off. Copy
    // also needs a selection, hence selectAll.
    tagLine->insert("hello");
    tagLine->selectAll();
    EXPECT_TRUE(router.Update(ID_EDIT_COPY));
    EXPECT_TRUE(router.Update(ID_EDIT_UNDO));
    EXPECT_TRUE(router.Execute(ID_EDIT_CUT));
    EXPECT_EQ(tagLine->text(), "");
    EXPECT_EQ(e.doc->TagLine(), "");
    EXPECT_TRUE(router.Update(ID_EDIT_PASTE));
    EXPECT_TRUE(router.Execute(ID_EDIT_PASTE));
    EXPECT_EQ(e.doc->TagLine(), "hello");
    // The focus on a button: all four are off.
    e.view->FileNameEdit(IDC_BUTTON_FILE)->parentWidget()->setFocus();
    QApplication::processEvents();
    // The clipboard still holds the cut text, so Paste is off here because of the focus and not
    // for want of something to paste.
    for (int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO}) {
        EXPECT_FALSE(router.Update(id)) << id;
    }
}

TEST(PackCommand, MessagesForWhatCannotBePacked) {
    test::TempDir dir;
    const std::string picture = test::FixturePath("pictures/bmp-24bit.bmp").string();
    const std::string gif = test::FixturePath("animations/offsets.gif").string();
    const std::string wav = test::FixturePath("sounds/pcm16-mono-22050.wav").string();
    const std::string out = (dir / "g.zrb").string();
    // The first four cases leave out one part, the next four give a value that is refused, and the
    // last two lack an option's value and a file. The long tag has 65536 characters, one over the
    // limit. Code 1 goes with a package that could not be made, 2 with an incomplete command line.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"--animation", gif, "--sound", wav, "--tag", "t", out},
         1,
         "You must select a Button file before saving."},
        {{"--button", picture, "--sound", wav, "--tag", "t", out},
         1,
         "You must select an animation file before saving."},
        {{"--button", picture, "--animation", gif, "--tag", "t", out},
         1,
         "You must select a wav file before saving."},
        {{"--button", picture, "--animation", gif, "--sound", wav, out},
         1,
         "Please enter a tag line before saving."},
        {{"--button", picture, "--animation", gif, "--sound", wav, "--tag", "snow \u2603", out},
         1,
         "cannot hold"},
        {{"--button", picture, "--animation", gif, "--sound", wav, "--tag", std::string(65536, 'x'), out},
         1,
         "at most 65535"},
        {{"--button", picture, "--animation", wav, "--sound", wav, "--tag", "t", out},
         1,
         "is not an animation or picture that can be shown"},
        {{"--button", picture, "--animation", gif, "--sound", wav, "--tag", "t", (dir / "g.gif").string()},
         1,
         "must end in .zrb"},
        {{"--button"}, 2, "--button needs a value"},
        {{"--button", picture, "--animation", gif, "--sound", (dir / "gone.wav").string(), "--tag", "t", out},
         1,
         "The file " + (dir / "gone.wav").string() + " could not be read: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream o, e;
        EXPECT_EQ(RunPackCommand(c.args, o, e), c.code) << c.message;
        // The table may hold a part of the message, so the text is searched for and not compared
        // whole.
        EXPECT_NE(e.str().find(c.message), std::string::npos) << e.str();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {

TEST(Editor, DroppedMediaArePickedAndPackagesLeftToTheMainWindow) {
    Editor e;
    const auto drop = [&](const std::filesystem::path& path) { return Drop(e.view, path); };
    EXPECT_TRUE(drop(e.Fixture("animations/offsets.gif")));
    EXPECT_EQ(e.doc->Animation(), test::Fixture("animations/offsets.gif"));
    EXPECT_TRUE(drop(e.Fixture("sounds/pcm8-mono-8000.wav")));
    EXPECT_EQ(e.doc->Sound(), test::Fixture("sounds/pcm8-mono-8000.wav"));
    EXPECT_TRUE(drop(e.Fixture("pictures/png-alpha.png")));
    EXPECT_TRUE(e.view->IsCapturePending());
    // A package is not the form's: it goes on to the main window, which opens it.
    const auto sound = e.doc->Sound();
    EXPECT_TRUE(drop(e.Fixture("packages/sample.zrb")));
    QApplication::processEvents();
    // The editor's own window and the one opened for the package.
    EXPECT_EQ(e.h.app().DocTemplate()->Frames().size(), 2u);
    EXPECT_EQ(e.doc->Sound(), sound);
}

TEST(Editor, EveryStopOfTheAnimationSilencesThePreviewsSound) {
    // The form decides: whatever stops its animation stops the sound that a preview started,
    // even with no animation loaded.
    const struct {
        const char* what;
        std::function<void(Editor&)> stop;
    } cases[] = {
        {"a click on the animation",
         [](Editor& e) { QTest::mouseClick(e.view->findChild<CAnimatedPicture*>(), Qt::LeftButton); }},
        {"a picker, even when its dialog is cancelled", [](Editor& e) { e.view->OnSoundFileBrowse(); }},
        {"a file dropped on the form",
         [](Editor& e) { EXPECT_TRUE(Drop(e.view, e.Fixture("pictures/bmp-24bit.bmp"))); }},
        {"another gesture window becoming the active one",
         [](Editor& e) {
             e.h.app().OpenDocumentFile({});
             QApplication::processEvents();
         }},
        {"a preview of a gesture without a sound",
         [](Editor& e) {
             // The first preview is still sounding when the document loses its sound, so the
             // second preview has nothing to start and must still stop it.
             e.doc->SetSound({});
             e.view->OnPreview();
         }},
        {"a picked animation standing still after 50 ms",
         [](Editor& e) {
             ASSERT_TRUE(e.view->PickAnimationFile(e.Fixture("animations/offsets.gif")));
             QTest::qWait(300);
         }},
        {"the window closing",
         [](Editor& e) {
             // Supplies No for a question asked on closing, so that the close can go on.
             e.h.prompts.answers = {UserPrompts::Answer::No};
             EXPECT_TRUE(e.frame->close());
         }},
    };
    // 48000 frames a second times 2 channels times 3 seconds is 288000 samples. The rate and
    // channel count must agree with those given to MakeWav below, or the playing time changes.
    std::vector<std::int16_t> tone(48000 * 2 * 3); // three seconds: still playing when checked
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(i % 2 ? 8000 : -8000);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the editor, so it is destroyed after it and is still there while the
        // window is taken down.
        test::DiskAudio disk;
        Editor e;
        e.doc->SetSound(test::MakeWav(48000, 2, tone));
        e.view->OnPreview();
        // Without this a case would pass when no sound had started at all.
        ASSERT_TRUE(SoundPlayer::Instance().IsPlaying());
        c.stop(e);
        EXPECT_FALSE(SoundPlayer::Instance().IsPlaying());
    }
}

} // namespace
} // namespace korvel
