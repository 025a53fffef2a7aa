#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "editor/ImportSettings.h"
#include "editor/Korvel1View.h"
#include "editor/PartConverter.h"
#include "gesture/Korvel1Doc.h"
#include "resources/DialogTemplates.h"
#include "support/AppHarness.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

constexpr int kConversionTimeoutMs = 20000;

struct Editor {
    test::AppHarness h;
    CChildFrame* frame = nullptr;
    CKorvel1View* view = nullptr;
    CKorvel1Doc* doc = nullptr;
    Editor() {
        EXPECT_TRUE(h.Start());
        frame = h.app().MainFrame()->CurrentFrame();
        view = frame->View();
        doc = frame->Document();
    }
    ~Editor() { ImportSettings{}.Save(); }
    static QString Media(const std::string& name) {
        return QString::fromStdString(test::FixturePath("media/" + name).string());
    }
    // Waits for the conversions under way and queued to end; false when they do not.
    bool WaitForConversions() {
        return QTest::qWaitFor([this] { return !view->IsConverting(); }, kConversionTimeoutMs);
    }
};

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::string_view head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

TEST(EditorMedia, APickedClipAndSoundAreConvertedOffTheWindowThread) {
    Editor e;
    ASSERT_TRUE(e.view->PickAnimationFile(Editor::Media("vfr-3s.mp4")));
    EXPECT_TRUE(e.view->IsConverting()) << "the pick returns while the conversion runs";
    EXPECT_TRUE(e.doc->Animation().empty());
    ASSERT_TRUE(e.WaitForConversions());
    EXPECT_TRUE(StartsWith(e.doc->Animation(), "GIF89a"));
    EXPECT_EQ(e.doc->Animation(),
              PartConverter::Convert(GesturePart::Animation, Editor::Media("vfr-3s.mp4").toStdString(), {})
                  .file.bytes)
        << "the document holds what korvel convert makes";
    EXPECT_TRUE(e.view->AnimationControl().LoadedAsGif());
    EXPECT_EQ(e.view->FileNameEdit(IDC_ANIMATION_FILE)->text(), "vfr-3s.mp4");
    EXPECT_TRUE(e.view->ConversionReport().startsWith("vfr-3s.mp4: "))
        << e.view->ConversionReport().toStdString();
    EXPECT_TRUE(e.view->ConversionReport().contains("colours per frame"));
    EXPECT_EQ(e.h.app().MainFrame()->statusBar()->currentMessage(), e.view->ConversionReport());
    EXPECT_TRUE(e.view->FileNameEdit(IDC_ANIMATION_FILE)->toolTip().contains("colours per frame"));
    EXPECT_TRUE(e.doc->IsModified());
    EXPECT_EQ(e.view->ConversionProgress(), nullptr) << "the dialog is gone";

    ASSERT_TRUE(e.view->PickSoundFile(Editor::Media("with-sound.mp4")));
    ASSERT_TRUE(e.WaitForConversions());
    EXPECT_TRUE(StartsWith(e.doc->Sound(), "RIFF"));
    EXPECT_EQ(e.view->FileNameEdit(IDC_SOUND_FILE)->text(), "with-sound.mp4");
    EXPECT_EQ(e.view->ConversionReport(), "with-sound.mp4: sound taken from the clip");
    EXPECT_TRUE(e.h.prompts.messages.empty());

    // A WAV of 16-bit samples is taken byte for byte, at once.
    ASSERT_TRUE(e.view->PickSoundFile(Editor::Media("tone-s16.wav")));
    EXPECT_FALSE(e.view->IsConverting());
    EXPECT_EQ(e.doc->Sound(), test::ReadBytes(Editor::Media("tone-s16.wav").toStdString()));
}

TEST(EditorMedia, CancellingKeepsThePreviousPart) {
    Editor e;
    ASSERT_TRUE(
        e.view->PickAnimationFile(QString::fromStdString(test::FixturePath("animations/offsets.gif"))));
    ASSERT_TRUE(e.view->PickSoundFile(Editor::Media("tone-s16.wav")));
    const auto animation = e.doc->Animation();
    const auto sound = e.doc->Sound();
    for (const auto& [pick, path] : {std::pair{&CKorvel1View::PickAnimationFile, Editor::Media("vfr-3s.mp4")},
                                     std::pair{&CKorvel1View::PickSoundFile, Editor::Media("tone.flac")}}) {
        ASSERT_TRUE((e.view->*pick)(path));
        ASSERT_NE(e.view->ConversionProgress(), nullptr);
        // The dialog's Cancel button, as the user clicks it.
        auto* cancel = e.view->ConversionProgress()->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        ASSERT_TRUE(e.WaitForConversions());
        EXPECT_EQ(e.doc->Animation(), animation);
        EXPECT_EQ(e.doc->Sound(), sound);
    }
    EXPECT_EQ(e.view->FileNameEdit(IDC_ANIMATION_FILE)->text(), "offsets.gif");
    EXPECT_EQ(e.view->FileNameEdit(IDC_SOUND_FILE)->text(), "tone-s16.wav");
    EXPECT_TRUE(e.view->AnimationControl().LoadedAsGif());
    EXPECT_TRUE(e.h.prompts.messages.empty()) << "a cancel is not a failure";
}

TEST(EditorMedia, AFileThatCannotBeConvertedIsNamedWithTheReason) {
    Editor e;
    ASSERT_TRUE(
        e.view->PickAnimationFile(QString::fromStdString(test::FixturePath("animations/offsets.gif"))));
    ASSERT_TRUE(e.view->PickSoundFile(Editor::Media("tone-s16.wav")));
    const auto animation = e.doc->Animation();
    const auto sound = e.doc->Sound();
    const QString text = Editor::Media("text.mp4");
    const struct {
        bool (CKorvel1View::*pick)(const QString&);
        QString path;
        QString message;
        QString details;
    } cases[] = {
        {&CKorvel1View::PickAnimationFile, text, "The file " + text + " could not be made into an animation.",
         "the file is not a clip, an animated picture or a sound that can be read"},
        {&CKorvel1View::PickSoundFile, text, "The file " + text + " could not be made into a sound.",
         "the file is not a clip, an animated picture or a sound that can be read"},
        {&CKorvel1View::PickAnimationFile, Editor::Media("tone.mp3"),
         "The file " + Editor::Media("tone.mp3") + " could not be made into an animation.",
         "the file has no pictures to make an animation of"},
    };
    for (const auto& c : cases) {
        e.h.prompts.messages.clear();
        ASSERT_TRUE((e.view->*c.pick)(c.path));
        ASSERT_TRUE(e.WaitForConversions());
        ASSERT_EQ(e.h.prompts.messages.size(), 1u);
        EXPECT_EQ(e.h.prompts.messages[0].text, c.message);
        EXPECT_EQ(e.h.prompts.messages[0].details, c.details);
        EXPECT_EQ(e.doc->Animation(), animation);
        EXPECT_EQ(e.doc->Sound(), sound);
    }
    EXPECT_EQ(e.view->FileNameEdit(IDC_ANIMATION_FILE)->text(), "offsets.gif");
    EXPECT_TRUE(e.view->AnimationControl().LoadedAsGif());
}

TEST(EditorMedia, DroppedClipsAndSoundsAreConvertedInTurn) {
    Editor e;
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(Editor::Media("rotated.mp4")), QUrl::fromLocalFile(Editor::Media("tone.ogg"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.view, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.view, &dropped);
    QApplication::processEvents();
    ASSERT_TRUE(e.WaitForConversions());
    EXPECT_TRUE(StartsWith(e.doc->Animation(), "GIF89a"));
    EXPECT_TRUE(StartsWith(e.doc->Sound(), "RIFF"));
    EXPECT_EQ(e.view->FileNameEdit(IDC_ANIMATION_FILE)->text(), "rotated.mp4");
    EXPECT_EQ(e.view->FileNameEdit(IDC_SOUND_FILE)->text(), "tone.ogg");
}

TEST(EditorMedia, TheSettingsBoundTheAnimation) {
    Editor e;
    ImportSettings chosen;
    chosen.maxSide = 20;
    chosen.maxSeconds = 1;
    chosen.Save();
    const ImportSettings loaded = ImportSettings::Load();
    EXPECT_EQ(loaded.maxSide, 20);
    EXPECT_EQ(loaded.maxSeconds, 1);
    EXPECT_FALSE(loaded.maxAnimationBytes);
    ASSERT_TRUE(e.view->PickAnimationFile(Editor::Media("vfr-3s.mp4")));
    ASSERT_TRUE(e.WaitForConversions());
    EXPECT_TRUE(e.view->ConversionReport().contains(" to 20 x ")) << e.view->ConversionReport().toStdString();
    EXPECT_TRUE(e.view->ConversionReport().contains("cut at 1 s"))
        << e.view->ConversionReport().toStdString();
    EXPECT_LE(e.view->AnimationControl().GetDisplaySize().width(), 20);

    // A GIF picked in the program is stored as it is, whatever the settings bound it to: only
    // bounds given on the tool's command line hold a GIF.
    chosen.maxAnimationBytes = 100;
    chosen.Save();
    EXPECT_FALSE(ImportSettings::Load().AnimationOptions().gif.Any());
    const std::filesystem::path gif = test::FixturePath("animations/transparent.gif"); // 64 x 48
    ASSERT_TRUE(e.view->PickAnimationFile(QString::fromStdString(gif.string())));
    EXPECT_FALSE(e.view->IsConverting());
    EXPECT_EQ(e.doc->Animation(), test::ReadBytes(gif));
    EXPECT_TRUE(e.h.prompts.messages.empty());
}

TEST(ImportSettings, DefaultsFromTheEngineAndOnlyPositiveValues) {
    ImportSettings{}.Save();
    const ImportSettings defaults = ImportSettings::Load();
    EXPECT_EQ(defaults.maxSide, 480);
    EXPECT_EQ(defaults.maxSeconds, 10);
    EXPECT_FALSE(defaults.maxAnimationBytes);
    ImportSettings budget;
    budget.maxAnimationBytes = 500000;
    budget.Save();
    EXPECT_EQ(ImportSettings::Load().maxAnimationBytes, 500000u);
    EXPECT_EQ(ImportSettings::Load().AnimationOptions().maxBytes, 500000u);
    ImportSettings{}.Save();
    EXPECT_FALSE(ImportSettings::Load().maxAnimationBytes) << "no budget removes it";
}

} // namespace
} // namespace korvel
