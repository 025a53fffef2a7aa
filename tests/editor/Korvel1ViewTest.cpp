#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "editor/GestureAssembler.h"
#include "editor/Korvel1View.h"
#include "gesture/Korvel1Doc.h"
#include "resources/DialogTemplates.h"
#include "support/AppHarness.h"
#include "support/FakePrompts.h"
#include "support/FieldText.h"
#include "support/PackageFixtures.h"
#include "support/TempDir.h"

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
        ASSERT_TRUE(view.PickAnimationFile(QString::fromStdString(test::FixturePath(gif).string())));
        const QSize shown = view.AnimationControl().GetDisplaySize();
        EXPECT_EQ(sized.last()[0].toSize(), QSize(391, shown.height() + 160)) << gif;
        EXPECT_EQ(view.AnimationControl().geometry(), QRect(QPoint(30, 120), shown));
    }
    EXPECT_EQ(sized.first()[0].toSize(), QSize(391, 48 + 160)) << "transparent.gif is 64 x 48";
    EXPECT_EQ(fit.count(), 1);
}

TEST(Korvel1View, AnOpenedPackageIsShownWhenTheDocumentSaysLoaded) {
    test::FakePrompts prompts;
    test::TempDir dir;
    const QString path =
        QString::fromStdString(test::WriteSamplePackage(dir / "shown.zrb", "Caf\xE9", 120, 50));
    CKorvel1Doc doc;
    CKorvel1View view(&doc);
    QSignalSpy sized(&view, &CKorvel1View::FrameSizeWanted);
    ASSERT_TRUE(doc.OnOpenDocument(path));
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
        ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString((dir / "g.zrb").string())));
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
        ASSERT_TRUE(view.PickButtonFile(QString::fromStdString(test::FixturePath("pictures/bmp-24bit.bmp"))));
        ASSERT_TRUE(
            view.PickSoundFile(QString::fromStdString(test::FixturePath("sounds/pcm8-mono-8000.wav"))));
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
    ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString((dir / "g.zrb").string())));
    view.OnInitialUpdate();
    ASSERT_TRUE(view.PickSoundFile(QString::fromStdString(test::FixturePath("sounds/pcm8-mono-8000.wav"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.FileNameEdit(IDC_SOUND_FILE)->text(), "pcm8-mono-8000.wav");
    EXPECT_EQ(view.FileNameEdit(IDC_SOUND_FILE)->toolTip(), QString());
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
    ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString((dir / "g.zrb").string())));
    view.OnInitialUpdate();
    QCoreApplication::processEvents(); // the sound is checked once the event loop runs
    QLineEdit* const fields[] = {view.FileNameEdit(IDC_BUTTON_FILE), view.FileNameEdit(IDC_ANIMATION_FILE),
                                 view.FileNameEdit(IDC_SOUND_FILE), view.TagLineEdit()};
    ASSERT_EQ(fields[2]->text(), "<Cannot Be Played>");
    for (QLineEdit* field : fields) {
        ASSERT_GT(field->fontMetrics().horizontalAdvance(field->text()), field->width());
        EXPECT_TRUE(test::ShowsTextFromStart(*field)) << field->text().toStdString();
    }
    ASSERT_TRUE(view.PickButtonFile(QString::fromStdString(test::FixturePath("pictures/bmp-24bit.bmp"))));
    EXPECT_EQ(fields[0]->text(), "bmp-24bit.bmp");
    EXPECT_TRUE(test::ShowsTextFromStart(*fields[0]));
}

} // namespace
} // namespace korvel
