#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "editor/GestureAssembler.h"
#include "editor/Korvel1View.h"
#include "emoticon/EmoticonAssembler.h"
#include "gesture/Korvel1Doc.h"
#include "platform/FileName.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "support/AppHarness.h"
#include "support/FakePrompts.h"
#include "support/FieldText.h"
#include "support/GifWriter.h"
#include "support/PackageFixtures.h"
#include "support/TempDir.h"
#include "support/WavFixtures.h"
#include "widgets/GroupFrame.h"

namespace korvel {
namespace {

// Types @p text into @p widget one key event per character (QTest's helpers take ASCII only).
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

TEST(Korvel1View, TheTagLineGoesIntoTheDocumentAsPackageText) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start());
    CChildFrame* frame = h.app().MainFrame()->CurrentFrame();
    QLineEdit* tagLine = frame->View()->TagLineEdit();
    CKorvel1Doc* doc = frame->Document();
    ASSERT_FALSE(doc->IsModified());
    tagLine->setFocus();
    Type(tagLine, QString::fromUtf8("Caf\u00E9"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->TagLine(), "Caf\xE9"); // one byte for the accented letter
    // A character the package encoding cannot hold is refused as it is typed.
    Type(tagLine, QString::fromUtf8("\u2603!"));
    EXPECT_EQ(tagLine->text(), QString::fromUtf8("Caf\u00E9!"));
    EXPECT_EQ(doc->TagLine(), "Caf\xE9!");
}

TEST(Korvel1View, AsksItsFrameForTheSizeOfWhatItShows) {
    // A view and its document on their own: the frame is whoever listens.
    test::FakePrompts prompts;
    CKorvel1Doc doc;
    CKorvel1View view(&doc);
    QSignalSpy fit(&view, &CKorvel1View::FrameFitWanted);
    QSignalSpy sized(&view, &CKorvel1View::FrameSizeWanted);
    view.OnInitialUpdate(); // a new gesture: the frame fits the form
    ASSERT_EQ(fit.count(), 1);
    EXPECT_EQ(fit[0][0].toSize(), CKorvel1View::FormSize());
    EXPECT_EQ(sized.count(), 0);
    // A picked animation: 391 wide, its height plus 160 high, whatever came before.
    for (const char* gif : {"animations/transparent.gif", "animations/offsets.gif"}) {
        ASSERT_TRUE(view.PickAnimationFile(test::FixturePath(gif)));
        const QSize shown = view.AnimationControl().GetDisplaySize();
        EXPECT_EQ(sized.last()[0].toSize(), QSize(391, shown.height() + 160)) << gif;
        EXPECT_EQ(view.AnimationControl().geometry(), QRect(QPoint(30, 120), shown));
    }
    EXPECT_EQ(sized.first()[0].toSize(), QSize(391, 48 + 160)) << "transparent.gif is 64 x 48";
    EXPECT_EQ(fit.count(), 1);
}

// A GIF of @p width x @p height whose right quarter is green and the rest red, in two frames.
std::vector<std::uint8_t> QuarteredGif(int width, int height) {
    const int left = width * 3 / 4;
    return test::EncodeGif(width, height,
                           {{.width = left, .height = height, .rgb = 0xFF0000},
                            {.left = left, .width = width - left, .height = height, .rgb = 0x00FF00}});
}

// An animation wider than the frame widens it, keeping as much room on its right as below it;
// one the frame may not grow to hold is shown scaled down, whole and in proportion. The stored
// GIF and the animation's own size do not change.
TEST(Korvel1View, AWideOrTallAnimationIsShownWhole) {
    test::FakePrompts prompts;
    test::TempDir dir;
    const struct {
        const char* what;
        QSize gif;
        QSize shown;
        QSize frame;
    } cases[] = {
        {"small", {64, 48}, {64, 48}, {391, 208}},
        {"wide", {480, 120}, {480, 120}, {530, 280}},
        {"wider than the room", {1900, 100}, {950, 50}, {1000, 210}},
        {"taller than the room", {120, 1280}, {60, 640}, {391, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> gif = QuarteredGif(c.gif.width(), c.gif.height());
        const std::string path = (dir / "a.gif").string();
        test::WriteBytes(path, gif);
        CKorvel1Doc doc;
        CKorvel1View view(&doc);
        view.SetFrameRoom([] { return CKorvel1View::FrameRoom{QSize(1000, 800), QMargins(4, 24, 4, 4)}; });
        QSignalSpy sized(&view, &CKorvel1View::FrameSizeWanted);
        ASSERT_TRUE(view.PickAnimationFile(path));
        ASSERT_EQ(sized.count(), 1);
        EXPECT_EQ(sized[0][0].toSize(), c.frame);
        const CAnimatedPicture& control = view.AnimationControl();
        EXPECT_EQ(control.geometry(), QRect(QPoint(30, 120), c.shown));
        EXPECT_EQ(control.GetDisplaySize(), c.gif);
        EXPECT_EQ(doc.Animation(), gif) << "the GIF is stored as it was picked";
        // The whole animation shows: the first frame's red to three quarters across, and past
        // it what is not red yet (or the second frame's green).
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return control.CanvasSnapshot().pixel(0, 0) == qRgb(0xFF, 0, 0); }));
        view.StopPlayback();
        const QImage shown = const_cast<CAnimatedPicture&>(control).grab().toImage();
        ASSERT_EQ(shown.size(), c.shown);
        const int middle = c.shown.height() / 2;
        EXPECT_EQ(shown.pixel(1, middle), qRgb(0xFF, 0, 0));
        EXPECT_EQ(shown.pixel(c.shown.width() * 7 / 10, middle), qRgb(0xFF, 0, 0));
        EXPECT_NE(shown.pixel(c.shown.width() - 2, middle), qRgb(0xFF, 0, 0));
    }
}

TEST(Korvel1View, AnOpenedPackageIsShownWhenTheDocumentSaysLoaded) {
    test::FakePrompts prompts;
    test::TempDir dir;
    const QString path =
        QString::fromStdString(test::WriteSamplePackage(dir / "shown.zrb", "Caf\xE9", 120, 50));
    CKorvel1Doc doc;
    CKorvel1View view(&doc);
    QSignalSpy sized(&view, &CKorvel1View::FrameSizeWanted);
    ASSERT_TRUE(view.OpenPackage(FileNameToPath(path), {}));
    // Filled before the first update, which then places the animation and sizes the frame.
    EXPECT_EQ(view.FileNameEdit(IDC_BUTTON_FILE)->text(), "<Internal Button File>");
    EXPECT_EQ(view.FileNameEdit(IDC_ANIMATION_FILE)->text(), "<Internal Animation File>");
    EXPECT_EQ(view.FileNameEdit(IDC_SOUND_FILE)->text(), "<Internal Sound File>");
    EXPECT_EQ(view.TagLineEdit()->text(), QString::fromUtf8("Caf\u00E9"));
    EXPECT_TRUE(view.PreviewButton().HasPicture());
    EXPECT_TRUE(view.AnimationControl().LoadedAsGif());
    EXPECT_FALSE(doc.IsModified()) << "filling the boxes is no edit";
    view.OnInitialUpdate();
    ASSERT_EQ(sized.count(), 1);
    EXPECT_EQ(sized[0][0].toSize(), QSize(391, 50 + 160));
    EXPECT_EQ(view.AnimationControl().geometry(), QRect(30, 120, 120, 50));
}

TEST(Korvel1View, TheToolsPreviewButtonIsTheFormsSize) {
    test::FakePrompts prompts;
    CKorvel1Doc doc;
    CKorvel1View view(&doc);
    EXPECT_EQ(GestureAssembler::PreviewButtonSize(), view.PreviewButton().size());
}

// A colour of the capture's palette that no face colour is: the colour cube's, by block.
QRgb BlockColour(int x, int y) {
    static constexpr int levels[] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    return qRgb(levels[x % 6], levels[y % 6], levels[(x + 2 * y) % 6]);
}

// A picture of 16 x 16 blocks of one colour each, every block @p blockWidth x @p blockHeight
// pixels, as a BMP file's bytes.
std::vector<std::uint8_t> BlockPicture(int blockWidth, int blockHeight) {
    QImage picture(16 * blockWidth, 16 * blockHeight, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, BlockColour(x / blockWidth, y / blockHeight));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

// The stored button image is the whole picture squeezed to 16 x 16, to its last column: the
// preview button is as large as the image (a 15-pixel one left a column of its face colour). The
// form, the tool and the Emoticon Creator, whose button is 16 x 16, store the same bytes.
TEST(Korvel1View, AButtonPicturesCaptureIsAllPicture) {
    test::FakePrompts prompts;
    test::TempDir dir;
    const struct { int blockWidth, blockHeight; } cases[] = {{2, 2}, {1, 1}, {4, 2}, {3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(16 * c.blockWidth) + " x " + std::to_string(16 * c.blockHeight));
        const std::string path = (dir / "picture.bmp").string();
        test::WriteBytes(path, BlockPicture(c.blockWidth, c.blockHeight));

        CKorvel1Doc doc;
        CKorvel1View view(&doc);
        ASSERT_TRUE(view.PickButtonFile(path));
        view.CaptureButton();
        const std::vector<std::uint8_t> form = doc.Button();
        ASSERT_EQ(form.size(), 1334u);
        const QImage stored = QImage::fromData(form.data(), int(form.size()), "BMP");
        ASSERT_EQ(stored.size(), QSize(16, 16));
        const QRgb face = view.PreviewButton().palette().color(QPalette::Button).rgb();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(stored.pixel(x, y), BlockColour(x, y)) << x << ", " << y;
            }
            EXPECT_NE(stored.pixel(15, y), face);
        }

        CPictureButton toolPreview;
        CAnimatedPicture toolAnimation;
        toolPreview.resize(GestureAssembler::PreviewButtonSize());
        GestureAssembler tool(toolPreview, toolAnimation, ButtonCapture::Route::InMemory);
        ASSERT_TRUE(tool.Take(GesturePart::Button, path));
        EXPECT_EQ(tool.CaptureButtonImage(), form) << "the tool stores what the form stores";

        CPictureButton emoticonButton;
        EmoticonAssembler emoticon(emoticonButton, ButtonCapture::Route::InMemory);
        ASSERT_TRUE(emoticon.TakePicture(path));
        EXPECT_EQ(emoticon.CaptureImage(), form) << "an emoticon's image is captured alike";
    }
}

// The group box frames the preview button as the template has it: the frame's top line runs
// through the title's middle, and the button sits inside the frame, clear of its lines, at the
// template's place.
TEST(Korvel1View, ThePreviewButtonSitsInsideItsGroupFrame) {
    test::FakePrompts prompts;
    CKorvel1Doc doc;
    CKorvel1View view(&doc);
    const auto* group = view.findChild<GroupFrame*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Button");
    EXPECT_EQ(group->geometry(), DialogUnits::Rect(19, 14, 34, 32));
    const QRect button = view.PreviewButton().geometry();
    EXPECT_EQ(button, QRect(DialogUnits::Rect(31, 27, 10, 10).topLeft(), QSize(16, 16)));
    const QRect frame = group->FrameRect().translated(group->pos());
    const QRect title = group->TitleRect();
    EXPECT_GT(group->FrameRect().top(), title.top());
    EXPECT_LT(group->FrameRect().top(), title.bottom());
    EXPECT_TRUE(frame.adjusted(2, 2, -2, -2).contains(button)) << "the button is clear of the frame's lines";
    EXPECT_LT(title.translated(group->pos()).bottom(), button.top()) << "and below the title";
}

// A package opens whatever its button image and sound hold; the form says which of them cannot
// be used, in the part's field (its tip has the sentence), until a file is picked for it.
TEST(Korvel1View, AnOpenedPackageSaysWhichOfItsPartsCannotBeUsed) {
    test::FakePrompts prompts;
    test::TempDir dir;
    const std::vector<std::uint8_t> notAPicture{'n', 'o', 'p', 'e'};
    const std::vector<std::uint8_t> notASound{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const struct {
        bool buttonShown, soundPlays;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.buttonShown ? "button shown" : "button broken") +
                     (c.soundPlays ? ", sound plays" : ", sound broken"));
        GesturePackage package = test::SamplePackage();
        if (!c.buttonShown) {
            package.button = notAPicture;
        }
        if (!c.soundPlays) {
            package.sound = notASound;
        }
        WriteGesturePackageFile(dir / "g.zrb", package, Guid{});
        CKorvel1Doc doc;
        CKorvel1View view(&doc);
        ASSERT_TRUE(view.OpenPackage((dir / "g.zrb"), {}));
        view.OnInitialUpdate();
        QCoreApplication::processEvents(); // the sound is checked once the event loop runs
        EXPECT_TRUE(prompts.messages.empty());
        QLineEdit* button = view.FileNameEdit(IDC_BUTTON_FILE);
        QLineEdit* sound = view.FileNameEdit(IDC_SOUND_FILE);
        EXPECT_EQ(button->text(), c.buttonShown ? "<Internal Button File>" : "<Cannot Be Shown>");
        EXPECT_EQ(button->toolTip(),
                  c.buttonShown ? QString() : "The button image of this gesture cannot be shown.");
        EXPECT_EQ(sound->text(), c.soundPlays ? "<Internal Sound File>" : "<Cannot Be Played>");
        EXPECT_EQ(sound->toolTip(), c.soundPlays ? QString() : "The sound of this gesture cannot be played.");
        EXPECT_EQ(view.FileNameEdit(IDC_ANIMATION_FILE)->text(), "<Internal Animation File>");
        EXPECT_FALSE(doc.IsModified());

        // A picked file replaces the part, and the mark goes with it.
        ASSERT_TRUE(view.PickButtonFile(test::FixturePath("pictures/bmp-24bit.bmp")));
        ASSERT_TRUE(view.PickSoundFile(test::FixturePath("sounds/pcm8-mono-8000.wav")));
        EXPECT_EQ(button->text(), "bmp-24bit.bmp");
        EXPECT_EQ(button->toolTip(), QString());
        EXPECT_EQ(sound->text(), "pcm8-mono-8000.wav");
        EXPECT_EQ(sound->toolTip(), QString());
    }
}

// The opened sound is checked after the open returns; a sound picked before that keeps its name.
TEST(Korvel1View, ASoundPickedBeforeTheOpenedOneIsCheckedKeepsItsName) {
    test::FakePrompts prompts;
    test::TempDir dir;
    GesturePackage package = test::SamplePackage();
    package.sound = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    WriteGesturePackageFile(dir / "g.zrb", package, Guid{});
    CKorvel1Doc doc;
    CKorvel1View view(&doc);
    ASSERT_TRUE(view.OpenPackage((dir / "g.zrb"), {}));
    view.OnInitialUpdate();
    ASSERT_TRUE(view.PickSoundFile(test::FixturePath("sounds/pcm8-mono-8000.wav")));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.FileNameEdit(IDC_SOUND_FILE)->text(), "pcm8-mono-8000.wav");
    EXPECT_EQ(view.FileNameEdit(IDC_SOUND_FILE)->toolTip(), QString());
}

// A picked WAV that the player does not play is marked at once, as an opened package's is; a
// good one picked after it shows its name again.
TEST(Korvel1View, APickedSoundThatDoesNotPlayIsMarkedAtOnce) {
    test::FakePrompts prompts;
    test::TempDir dir;
    CKorvel1Doc doc;
    CKorvel1View view(&doc);
    view.OnInitialUpdate();
    QLineEdit* const sound = view.FileNameEdit(IDC_SOUND_FILE);
    for (const auto& wav : test::LyingWavs()) {
        SCOPED_TRACE(wav.name);
        test::WriteBytes(dir / "lying.wav", wav.bytes);
        ASSERT_TRUE(view.PickSoundFile((dir / "lying.wav")));
        EXPECT_EQ(sound->text(), "<Cannot Be Played>");
        EXPECT_EQ(sound->toolTip(), "The sound of this gesture cannot be played.");
        EXPECT_EQ(doc.Sound().size(), wav.bytes.size());

        test::WriteBytes(dir / "good.wav", test::GoodWav());
        ASSERT_TRUE(view.PickSoundFile((dir / "good.wav")));
        EXPECT_EQ(sound->text(), "good.wav");
        EXPECT_EQ(sound->toolTip(), QString());
    }
    EXPECT_TRUE(prompts.messages.empty());
}

// A field narrower than its text shows the text's start, whoever filled it: an opened package's
// parts, a sound found not to play after the open, its tag line, a picked file's name.
TEST(Korvel1View, AFieldTooNarrowForItsTextShowsItsStart) {
    test::FakePrompts prompts;
    test::TempDir dir;
    GesturePackage package = test::SamplePackage(std::string(80, 'w'));
    package.sound = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    WriteGesturePackageFile(dir / "g.zrb", package, Guid{});
    CKorvel1Doc doc;
    CKorvel1View view(&doc);
    // Large enough a font that no field holds its text.
    QFont large = view.font();
    large.setPixelSize(30);
    view.setFont(large);
    ASSERT_TRUE(view.OpenPackage((dir / "g.zrb"), {}));
    view.OnInitialUpdate();
    QCoreApplication::processEvents(); // the sound is checked once the event loop runs
    QLineEdit* const fields[] = {view.FileNameEdit(IDC_BUTTON_FILE), view.FileNameEdit(IDC_ANIMATION_FILE),
                                 view.FileNameEdit(IDC_SOUND_FILE), view.TagLineEdit()};
    ASSERT_EQ(fields[2]->text(), "<Cannot Be Played>");
    for (QLineEdit* field : fields) {
        ASSERT_GT(field->fontMetrics().horizontalAdvance(field->text()), field->width());
        EXPECT_TRUE(test::ShowsTextFromStart(*field)) << field->text().toStdString();
    }
    ASSERT_TRUE(view.PickButtonFile(test::FixturePath("pictures/bmp-24bit.bmp")));
    EXPECT_EQ(fields[0]->text(), "bmp-24bit.bmp");
    EXPECT_TRUE(test::ShowsTextFromStart(*fields[0]));
}

} // namespace
} // namespace korvel
