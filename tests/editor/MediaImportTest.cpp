#include <algorithm>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QSpinBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "editor/ClipEditorDialog.h"
#include "editor/ClipTimeline.h"
#include "editor/ConversionSummary.h"
#include "editor/ImportSettings.h"
#include "editor/Korvel1View.h"
#include "editor/MediaKinds.h"
#include "editor/PartConverter.h"
#include "editor/SoundTimeline.h"
#include "gesture/Korvel1Doc.h"
#include "picture/PictureFormats.h"
#include "platform/FileName.h"
#include "resources/DialogTemplates.h"
#include "support/AppHarness.h"
#include "support/Editor.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "widgets/StatusNotice.h"

namespace korvel {
namespace {

// An upper bound, not a delay: the wait ends as soon as the conversions do, so the full 20 s pass
// only when one hangs.
constexpr int kConversionTimeoutMs = 20000;

// The form, with the import settings put back to their defaults when the test ends.
struct Editor : test::Editor {
    ~Editor() { ImportSettings{}.Save(); }
    static std::filesystem::path MediaPath(const std::string& name) { return Fixture("media/" + name); }
    static QString Media(const std::string& name) { return QString::fromStdString(MediaPath(name).native()); }
    // Waits for the conversions under way and queued to end; false when they do not.
    bool WaitForConversions() {
        return QTest::qWaitFor([this] { return !view->IsConverting(); }, kConversionTimeoutMs);
    }
};

// The size is compared first, so an empty or short part gives false and std::equal never reads
// past its end.
bool StartsWith(const std::vector<std::uint8_t>& bytes, std::string_view head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

TEST(EditorMedia, APickedClipAndSoundAreConvertedOffTheWindowThread) {
    Editor e;
    ASSERT_TRUE(e.view->PickAnimationFile(Editor::MediaPath("vfr-3s.mp4")));
    EXPECT_TRUE(e.view->IsConverting()) << "the pick returns while the conversion runs";
    EXPECT_TRUE(e.doc->Animation().empty());
    ASSERT_TRUE(e.WaitForConversions());
    EXPECT_TRUE(StartsWith(e.doc->Animation(), "GIF89a"));
    EXPECT_EQ(e.doc->Animation(),
              PartConverter::Convert(GesturePart::Animation, Editor::Media("vfr-3s.mp4").toStdString(), {})
                  .file.bytes)
        << "the document holds what korvel convert makes";
    EXPECT_TRUE(e.view->AnimationControl().LoadedAsGif());
    EXPECT_GE(e.doc->SharedAnimation().Shared().use_count(), 2) << "the control shares the document's block";
    EXPECT_EQ(e.view->FileNameEdit(IDC_ANIMATION_FILE)->text(), "vfr-3s.mp4");
    EXPECT_TRUE(e.view->ConversionReport().startsWith("vfr-3s.mp4: "))
        << e.view->ConversionReport().toStdString();
    EXPECT_TRUE(e.view->ConversionReport().contains("colours per frame"));
    // The status bar says what matters first, and its Details button opens the whole report.
    StatusNotice* notice = StatusNotice::Of(e.h.app().MainFrame());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->IsPosted());
    const PartConversion made =
        PartConverter::Convert(GesturePart::Animation, Editor::Media("vfr-3s.mp4").toStdString(), {});
    ASSERT_TRUE(made.animation);
    const media::AnimationReport& report = *made.animation;
    EXPECT_EQ(notice->Line(),
              QString("vfr-3s.mp4: %1 s, %2 x %3, %4 fps")
                  .arg(QString::fromStdString(ConversionSummary::Number(report.seconds)))
                  .arg(report.width)
                  .arg(report.height)
                  .arg(QString::fromStdString(ConversionSummary::Number(report.FrameRate()))));
    notice->DetailsButton()->click();
    ASSERT_EQ(e.h.prompts.messages.size(), 1u);
    EXPECT_EQ(e.h.prompts.messages[0].text,
              "vfr-3s.mp4 was converted into the animation: " + notice->Line().mid(12) + ".");
    EXPECT_EQ(e.h.prompts.messages[0].details.split('\n'),
              e.view->ConversionReport().mid(12).split(QStringLiteral("; ")))
        << "every change, one a line";
    EXPECT_TRUE(e.h.prompts.messages[0].details.contains("colours per frame"));
    e.h.prompts.messages.clear();
    EXPECT_TRUE(e.view->FileNameEdit(IDC_ANIMATION_FILE)->toolTip().contains("colours per frame"));
    EXPECT_TRUE(e.doc->IsModified());
    EXPECT_EQ(e.view->ConversionProgress(), nullptr) << "the dialog is gone";

    ASSERT_TRUE(e.view->PickSoundFile(Editor::MediaPath("with-sound.mp4")));
    ASSERT_TRUE(e.WaitForConversions());
    EXPECT_TRUE(StartsWith(e.doc->Sound(), "RIFF"));
    EXPECT_EQ(e.view->FileNameEdit(IDC_SOUND_FILE)->text(), "with-sound.mp4");
    // Taken from the clip, and given the level, fades and format of every converted sound.
    EXPECT_TRUE(e.view->ConversionReport().startsWith("with-sound.mp4: sound taken from the clip; loudness "))
        << e.view->ConversionReport().toStdString();
    EXPECT_TRUE(notice->Line().startsWith("with-sound.mp4: sound track, ")) << notice->Line().toStdString();
    EXPECT_TRUE(e.h.prompts.messages.empty());

    // A WAV of 16-bit samples is taken byte for byte, at once.
    ASSERT_TRUE(e.view->PickSoundFile(Editor::MediaPath("tone-s16.wav")));
    EXPECT_FALSE(e.view->IsConverting());
    EXPECT_EQ(e.doc->Sound(), test::ReadBytes(Editor::Media("tone-s16.wav").toStdString()));
}

TEST(EditorMedia, CancellingKeepsThePreviousPart) {
    Editor e;
    ASSERT_TRUE(e.view->PickAnimationFile(test::FixturePath("animations/offsets.gif")));
    ASSERT_TRUE(e.view->PickSoundFile(Editor::MediaPath("tone-s16.wav")));
    const auto animation = e.doc->Animation();
    const auto sound = e.doc->Sound();
    for (const auto& [pick, path] :
         {std::pair{&CKorvel1View::PickAnimationFile, Editor::MediaPath("vfr-3s.mp4")},
          std::pair{&CKorvel1View::PickSoundFile, Editor::MediaPath("tone.flac")}}) {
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
    ASSERT_TRUE(e.view->PickAnimationFile(test::FixturePath("animations/offsets.gif")));
    ASSERT_TRUE(e.view->PickSoundFile(Editor::MediaPath("tone-s16.wav")));
    const auto animation = e.doc->Animation();
    const auto sound = e.doc->Sound();
    const QString text = Editor::Media("text.mp4");
    // The tool's reasons for a clip cut before its index and for an empty file.
    test::TempDir dir;
    const std::vector<std::uint8_t> clip = test::ReadBytes(Editor::Media("vfr-3s.mp4").toStdString());
    test::WriteBytes(dir / "cut.mp4",
                     std::vector<std::uint8_t>(clip.begin(), clip.begin() + clip.size() / 2));
    test::WriteBytes(dir / "empty.mp4", {});
    const QString cut = QString::fromStdString((dir / "cut.mp4").string());
    const QString empty = QString::fromStdString((dir / "empty.mp4").string());
    const struct {
        bool (CKorvel1View::*pick)(const std::filesystem::path&);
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
        {&CKorvel1View::PickAnimationFile, cut, "The file " + cut + " could not be made into an animation.",
         "the file is damaged or incomplete"},
        {&CKorvel1View::PickSoundFile, cut, "The file " + cut + " could not be made into a sound.",
         "the file is damaged or incomplete"},
        {&CKorvel1View::PickAnimationFile, empty,
         "The file " + empty + " could not be made into an animation.", "the file is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        e.h.prompts.messages.clear();
        ASSERT_TRUE((e.view->*c.pick)(FileNameToPath(c.path)));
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

// A clip and a sound dropped together are both converted; of two clips only the first is taken,
// so the editor opens once.
TEST(EditorMedia, DroppedClipsAndSoundsAreConvertedInTurn) {
    Editor e;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Editor::Media("rotated.mp4")),
                  QUrl::fromLocalFile(Editor::Media("tone.ogg")),
                  QUrl::fromLocalFile(Editor::Media("vfr-3s.mp4"))});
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
    EXPECT_EQ(e.h.prompts.dialogTitles, QStringList{"Edit rotated.mp4"});
}

// The editor measures the clip's sound as it opens and shows its loudness; its Full format is
// the track's own rate and channels.
TEST(EditorMedia, TheEditorShowsTheClipsSoundAsItIs) {
    Editor e;
    QString loudness;
    QString full;
    e.h.prompts.editorAnswers = {QDialog::Rejected};
    e.h.prompts.onDialog = [&](QDialog& dialog) {
        auto& editor = dynamic_cast<ClipEditorDialog&>(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.LoudnessText().isEmpty(), 20000);
        loudness = editor.LoudnessText();
        full = editor.findChildren<QComboBox*>().back()->itemText(1);
    };
    ASSERT_TRUE(e.view->PickAnimationFile(Editor::MediaPath("with-sound.mp4")));
    EXPECT_TRUE(loudness.endsWith(" LUFS")) << loudness.toStdString();
    EXPECT_TRUE(full.contains(QLocale().toString(22.05) + " kHz mono")) << full.toStdString();
}

// The editor's widgets, for tests that answer it as a user would.
struct EditorWindow {
    ClipEditorDialog& dialog;
    ClipTimeline* Timeline() const { return dialog.findChild<ClipTimeline*>(); }
    QComboBox* Crop() const { return dialog.findChildren<QComboBox*>().at(0); }
    QCheckBox* Sound() const {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (box->text().contains("s&ound")) {
                return box;
            }
        }
        return nullptr;
    }
    // Keeps the span 1.00 to 2.00 s by keyboard, and crops 1:1.
    void KeepASecondSquare() const {
        QTest::keyClick(Timeline(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(Timeline(), Qt::Key_I);
        QTest::keyClick(Timeline(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(Timeline(), Qt::Key_O);
        QTest::keyClick(Crop(), Qt::Key_Down);
    }
};

// The seconds of sound in a WAV the converter wrote (16-bit PCM).
double WavSeconds(const std::vector<std::uint8_t>& wav) {
    const auto le = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int n = bytes - 1; n >= 0; --n) {
            value = value << 8 | wav.at(at + static_cast<std::size_t>(n));
        }
        return value;
    };
    const double bytesPerSecond = le(28, 4);
    for (std::size_t at = 12; at + 8 <= wav.size(); at += 8 + le(at + 4, 4)) {
        if (std::equal(wav.begin() + static_cast<std::ptrdiff_t>(at),
                       wav.begin() + static_cast<std::ptrdiff_t>(at) + 4, "data")) {
            return le(at + 4, 4) / bytesPerSecond;
        }
    }
    return -1;
}

// A picked clip or animated picture opens the editor before its conversion: untouched, OK
// converts it exactly as a pick did before; an edit gives the edited GIF, the one the tool makes
// for the same edit; Cancel converts nothing and keeps what the gesture had. A GIF is taken as
// it is, without the editor.
TEST(EditorMedia, APickedClipOpensTheEditorFirst) {
    Editor e;
    ASSERT_TRUE(e.view->PickAnimationFile(test::FixturePath("animations/offsets.gif")));
    EXPECT_TRUE(e.h.prompts.dialogTitles.isEmpty()) << "a GIF does not open the editor";
    const std::filesystem::path clip = Editor::MediaPath("vfr-3s.mp4");
    const std::vector<std::uint8_t> gif = e.doc->Animation();
    ImportSettings edited;
    edited.edit.start = 1;
    edited.edit.end = 2;
    edited.edit.crop = media::CropBox{8, 0, 48, 48}; // 1:1 in 64 x 48
    const std::vector<std::uint8_t> plain =
        PartConverter::Convert(GesturePart::Animation, clip, {}).file.bytes;
    const std::vector<std::uint8_t> square =
        PartConverter::Convert(GesturePart::Animation, clip, edited).file.bytes;
    ASSERT_TRUE(StartsWith(plain, "GIF89a") && StartsWith(square, "GIF89a"));
    ASSERT_NE(plain, square);
    const struct {
        const char* what;
        int answer;
        bool edit;
        const std::vector<std::uint8_t>& stored;
        QString field;
    } cases[] = {
        {"Cancel", QDialog::Rejected, false, gif, "offsets.gif"},
        {"Cancel after an edit", QDialog::Rejected, true, gif, "offsets.gif"},
        {"OK untouched", QDialog::Accepted, false, plain, "vfr-3s.mp4"},
        {"OK with a span and a crop", QDialog::Accepted, true, square, "vfr-3s.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e.h.prompts.dialogTitles.clear();
        e.h.prompts.editorAnswers = {c.answer};
        e.h.prompts.onDialog = [&](QDialog& dialog) {
            if (c.edit) {
                EditorWindow{dynamic_cast<ClipEditorDialog&>(dialog)}.KeepASecondSquare();
            }
        };
        ASSERT_TRUE(e.view->PickAnimationFile(clip));
        EXPECT_EQ(e.h.prompts.dialogTitles, QStringList{"Edit vfr-3s.mp4"});
        ASSERT_TRUE(e.WaitForConversions());
        EXPECT_TRUE(e.doc->Animation() == c.stored) << "stored " << e.doc->Animation().size() << " bytes";
        EXPECT_EQ(e.view->FileNameEdit(IDC_ANIMATION_FILE)->text(), c.field);
        EXPECT_TRUE(e.h.prompts.messages.empty());
    }
}

// The clip's sound goes with its picture when the gesture has none: untouched, the same first
// seconds the animation keeps. A sound dropped with the clip is the sound instead, and the
// editor opens for a dropped clip as for a picked one.
TEST(EditorMedia, TheClipsSoundGoesWithItUnlessASoundComesWithIt) {
    const QString clip = Editor::Media("with-sound.mp4");
    const QString ogg = Editor::Media("tone.ogg");
    const struct {
        const char* what;
        QList<QUrl> dropped; // empty: the clip is picked
        bool soundTicked;
        QString soundField;
    } cases[] = {
        {"picked", {}, true, "with-sound.mp4"},
        {"dropped", {QUrl::fromLocalFile(clip)}, true, "with-sound.mp4"},
        {"dropped with a sound", {QUrl::fromLocalFile(ogg), QUrl::fromLocalFile(clip)}, false, "tone.ogg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        ImportSettings chosen;
        chosen.maxSeconds = 0.5; // with-sound.mp4 is 1 s
        chosen.Save();
        std::optional<bool> ticked;
        e.h.prompts.onDialog = [&](QDialog& dialog) {
            QCheckBox* sound = EditorWindow{dynamic_cast<ClipEditorDialog&>(dialog)}.Sound();
            ticked = sound && sound->isChecked();
            // The editor opens before any conversion's dialog.
            EXPECT_FALSE(e.view->IsConverting());
        };
        if (c.dropped.isEmpty()) {
            ASSERT_TRUE(e.view->PickAnimationFile(FileNameToPath(clip)));
        } else {
            QMimeData data;
            data.setUrls(c.dropped);
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(e.view, &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(e.view, &dropped);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !e.h.prompts.dialogTitles.isEmpty(); }));
        }
        EXPECT_EQ(e.h.prompts.dialogTitles, QStringList{"Edit with-sound.mp4"});
        EXPECT_EQ(ticked, c.soundTicked);
        ASSERT_TRUE(e.WaitForConversions());
        EXPECT_TRUE(StartsWith(e.doc->Animation(), "GIF89a"));
        EXPECT_EQ(e.view->FileNameEdit(IDC_SOUND_FILE)->text(), c.soundField);
        if (c.soundTicked) {
            EXPECT_NEAR(WavSeconds(e.doc->Sound()), 0.5, 0.05) << "the animation's first half second";
        }
        EXPECT_TRUE(e.h.prompts.messages.empty());
    }
}

// "Edit Animation..." on an opened package's animation: the window is named after the gesture,
// not the field's mark, and the edited animation keeps the field's name, not the name of the
// file the editor read.
TEST(EditorMedia, AnOpenedPackagesAnimationIsEditedUnderTheGesturesName) {
    Editor e;
    CKorvel1Doc* doc = e.h.app().OpenDocumentFile(e.h.MakePackage("party.zrb", "Hello", 64, 48));
    ASSERT_NE(doc, nullptr);
    CKorvel1View* view = e.h.app().MainFrame()->CurrentFrame()->View();
    const std::vector<std::uint8_t> before = doc->Animation();
    const QString field = view->FileNameEdit(IDC_ANIMATION_FILE)->text();
    e.h.prompts.onDialog = [&](QDialog& dialog) {
        dynamic_cast<ClipEditorDialog&>(dialog).findChildren<QComboBox*>().at(0)->setCurrentIndex(1); // 1:1
    };
    view->EditAnimationAction()->trigger();
    EXPECT_EQ(e.h.prompts.dialogTitles, QStringList{"Edit Animation of party.zrb"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsConverting(); }, kConversionTimeoutMs));
    EXPECT_NE(doc->Animation(), before);
    EXPECT_EQ(view->AnimationControl().GetDisplaySize(), QSize(48, 48));
    EXPECT_EQ(view->FileNameEdit(IDC_ANIMATION_FILE)->text(), field);
    EXPECT_TRUE(e.h.prompts.messages.empty());
}

// "Edit Animation..." on the GIF the editor made from a clip opens the clip again, as it was
// left: the span, crop and caption are the clip's (the caption is not in the pictures twice),
// and OK without a change keeps that very GIF. Once the clip is gone, or another animation is
// picked, the stored GIF is what the editor opens, never under the clip's name.
// A 16-bit PCM WAV of @p seconds of a quiet ramp at 8 kHz, mono, as a picked sound.
std::vector<std::uint8_t> RampWav(double seconds) {
    const auto frames = static_cast<std::uint32_t>(seconds * 8000);
    std::vector<std::uint8_t> wav;
    const auto put = [&wav](std::uint32_t value, int bytes) {
        for (int n = 0; n < bytes; ++n) {
            wav.push_back(static_cast<std::uint8_t>(value >> (8 * n)));
        }
    };
    const auto tag = [&wav](const char* text) {
        for (int n = 0; n < 4; ++n) {
            wav.push_back(static_cast<std::uint8_t>(text[n]));
        }
    };
    tag("RIFF");
    put(36 + frames * 2, 4);
    tag("WAVE");
    tag("fmt ");
    for (const auto& [value, bytes] :
         {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}}) {
        put(value, bytes);
    }
    tag("data");
    put(frames * 2, 4);
    for (std::uint32_t n = 0; n < frames; ++n) {
        put(n % 2000, 2);
    }
    return wav;
}

// The editor's stored line says what the whole package takes, within a tenth of what the save
// writes: the button and the tag line, the GIF estimated and the clip's sound in the format
// chosen, at the clip's own rate and channels.
TEST(EditorMedia, TheStoredLineSaysTheWholePackagesBytes) {
    for (const bool chat : {false, true}) {
        SCOPED_TRACE(chat ? "chat" : "full");
        Editor e;
        ASSERT_TRUE(e.view->PickButtonFile(Editor::Fixture("pictures/bmp-24bit.bmp")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !e.doc->Button().empty(); }, kConversionTimeoutMs));
        QString line;
        e.h.prompts.editorAnswers = {QDialog::Accepted};
        e.h.prompts.onDialog = [&](QDialog& dialog) {
            auto& editor = dynamic_cast<ClipEditorDialog&>(dialog);
            if (chat) {
                for (QComboBox* box : editor.findChildren<QComboBox*>()) {
                    if (box->count() == 2 && box->itemText(0).startsWith("Chat")) {
                        box->setCurrentIndex(0);
                    }
                }
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor.StoredText().contains("the gesture about"); },
                                        kConversionTimeoutMs));
            line = editor.StoredText();
        };
        ASSERT_TRUE(e.view->PickAnimationFile(Editor::MediaPath("with-sound.mp4")));
        ASSERT_TRUE(e.WaitForConversions());
        ASSERT_TRUE(StartsWith(e.doc->Sound(), "RIFF"));
        const QTemporaryDir folder;
        const std::filesystem::path saved = folder.filePath("g.zrb").toStdString();
        ASSERT_TRUE(e.doc->OnSaveDocument(saved));
        const auto bytes = static_cast<double>(std::filesystem::file_size(saved));

        const QRegularExpressionMatch figure =
            QRegularExpression(R"(; the gesture about ([0-9.,]+) (bytes|KiB|MiB)$)").match(line);
        ASSERT_TRUE(figure.hasMatch()) << line.toStdString();
        const double scale = figure.captured(2) == "MiB"   ? 1024.0 * 1024
                             : figure.captured(2) == "KiB" ? 1024
                                                           : 1;
        EXPECT_NEAR(QLocale().toDouble(figure.captured(1)) * scale, bytes, bytes / 10)
            << line.toStdString() << "; saved " << bytes << " bytes";
    }
}

// The gesture's budget set in the editor holds the saved package, the animation giving up what
// the sound leaves it.
TEST(EditorMedia, TheEditorsBudgetHoldsTheSavedGesture) {
    Editor e;
    ASSERT_TRUE(e.view->PickButtonFile(Editor::Fixture("pictures/bmp-24bit.bmp")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !e.doc->Button().empty(); }, kConversionTimeoutMs));
    constexpr int kBudgetKiB = 53;
    QString line;
    e.h.prompts.editorAnswers = {QDialog::Accepted};
    e.h.prompts.onDialog = [&](QDialog& dialog) {
        auto& editor = dynamic_cast<ClipEditorDialog&>(dialog);
        for (QSpinBox* box : editor.findChildren<QSpinBox*>()) {
            if (box->specialValueText() == QStringLiteral("No limit")) {
                box->setValue(kBudgetKiB);
            }
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.StoredText().contains("the gesture about"); },
                                    kConversionTimeoutMs));
        line = editor.StoredText();
    };
    ASSERT_TRUE(e.view->PickAnimationFile(Editor::MediaPath("with-sound.mp4")));
    ASSERT_TRUE(e.WaitForConversions());
    EXPECT_TRUE(line.contains("made smaller to fit the gesture in")) << line.toStdString();
    const QTemporaryDir folder;
    const std::filesystem::path saved = folder.filePath("g.zrb").toStdString();
    ASSERT_TRUE(e.doc->OnSaveDocument(saved));
    EXPECT_LE(std::filesystem::file_size(saved), std::uintmax_t{kBudgetKiB} * 1024);
    EXPECT_TRUE(StartsWith(e.doc->Sound(), "RIFF"));
}

// "Edit Sound..." opens the editor on the gesture's sound alone, a WAV included: Cancel, and
// OK untouched, keep it byte for byte; a span stores that span, as long to the millisecond,
// under the field's name.
TEST(EditorMedia, EditSoundCutsTheGesturesSound) {
    Editor e;
    QTemporaryDir folder;
    const QString picked = folder.filePath(QStringLiteral("ramp.wav"));
    const std::vector<std::uint8_t> ramp = RampWav(2);
    {
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(ramp.data()), static_cast<qint64>(ramp.size()));
    }
    ASSERT_TRUE(e.view->PickSoundFile(picked.toStdString()));
    ASSERT_EQ(e.doc->Sound(), ramp);
    EXPECT_EQ(e.view->EditSoundAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    EXPECT_NE(e.view->EditSoundAction()->shortcut(), e.view->EditAnimationAction()->shortcut());
    const struct {
        const char* what;
        int answer;
        bool edit;
        double seconds;
    } cases[] = {
        {"Cancel", QDialog::Rejected, false, 2},
        {"Cancel after an edit", QDialog::Rejected, true, 2},
        {"OK untouched", QDialog::Accepted, false, 2},
        {"OK with a span", QDialog::Accepted, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e.h.prompts.dialogTitles.clear();
        e.h.prompts.editorAnswers = {c.answer};
        bool soundOnly = false;
        e.h.prompts.onDialog = [&](QDialog& dialog) {
            auto& editor = dynamic_cast<ClipEditorDialog&>(dialog);
            soundOnly = editor.SoundOnly();
            if (c.edit) {
                SoundTimeline* strip = editor.findChild<SoundTimeline*>();
                for (int n = 0; n < 4; ++n) {
                    QTest::keyClick(strip, Qt::Key_Right);
                }
                QTest::keyClick(strip, Qt::Key_I); // 0.2 s
                QTest::keyClick(strip, Qt::Key_Right, Qt::ShiftModifier);
                QTest::keyClick(strip, Qt::Key_O); // 1.2 s
            }
        };
        e.view->EditSoundAction()->trigger();
        ASSERT_TRUE(e.WaitForConversions());
        EXPECT_EQ(e.h.prompts.dialogTitles, QStringList{"Edit ramp.wav"});
        EXPECT_TRUE(soundOnly);
        if (c.seconds == 2) {
            EXPECT_EQ(e.doc->Sound(), ramp) << "byte for byte";
        } else {
            EXPECT_NEAR(WavSeconds(e.doc->Sound()), c.seconds, 0.001);
            EXPECT_EQ(e.view->FileNameEdit(IDC_SOUND_FILE)->text(), "ramp.wav");
        }
    }
}

TEST(EditorMedia, AClipsAnimationIsEditedAsTheClipAgain) {
    Editor e;
    const test::TempDir dir;
    const std::filesystem::path clip = dir / "phone.mp4";
    test::WriteBytes(clip.string(), test::Fixture("media/vfr-3s.mp4"));
    const auto caption = [](ClipEditorDialog& dialog) {
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            if (!edit->placeholderText().isEmpty()) {
                return edit;
            }
        }
        return static_cast<QLineEdit*>(nullptr);
    };
    e.h.prompts.onDialog = [&](QDialog& dialog) {
        auto& editor = dynamic_cast<ClipEditorDialog&>(dialog);
        EditorWindow{editor}.KeepASecondSquare();
        caption(editor)->setText("Hi");
    };
    ASSERT_TRUE(e.view->PickAnimationFile(clip));
    ASSERT_TRUE(e.WaitForConversions());
    const std::vector<std::uint8_t> made = e.doc->Animation();
    ASSERT_TRUE(StartsWith(made, "GIF89a"));

    struct Seen {
        double clipSeconds, in, out;
        std::string caption;
        QString captionField;
        CropPreset preset;
        int cropCombo;
        bool changed;
    };
    std::optional<Seen> seen;
    const auto editAgain = [&](int answer) {
        seen.reset();
        e.h.prompts.dialogTitles.clear();
        e.h.prompts.editorAnswers = {answer};
        e.h.prompts.onDialog = [&](QDialog& dialog) {
            auto& editor = dynamic_cast<ClipEditorDialog&>(dialog);
            const ClipEditorModel& m = editor.Model();
            seen = Seen{m.ClipSeconds(),
                        m.In(),
                        m.Out(),
                        m.Caption(),
                        caption(editor)->text(),
                        m.Preset(),
                        EditorWindow{editor}.Crop()->currentIndex(),
                        m.Changed()};
        };
        e.view->EditAnimationAction()->trigger();
        EXPECT_TRUE(e.WaitForConversions());
    };
    for (const int answer : {QDialog::Accepted, QDialog::Rejected}) {
        SCOPED_TRACE(answer);
        editAgain(answer);
        EXPECT_EQ(e.h.prompts.dialogTitles, QStringList{"Edit phone.mp4"});
        ASSERT_TRUE(seen);
        EXPECT_NEAR(seen->clipSeconds, 3, 0.1) << "the whole clip, not the second kept";
        EXPECT_NEAR(seen->in, 1, 1e-9);
        EXPECT_NEAR(seen->out, 2, 1e-9);
        EXPECT_EQ(seen->caption, "Hi");
        EXPECT_EQ(seen->captionField, "Hi");
        EXPECT_EQ(seen->preset, CropPreset::Square);
        EXPECT_EQ(seen->cropCombo, 1);
        EXPECT_TRUE(e.doc->Animation() == made) << "OK unchanged, or Cancel, keeps the very GIF";
        EXPECT_EQ(e.view->FileNameEdit(IDC_ANIMATION_FILE)->text(), "phone.mp4");
    }

    // A change on top converts the clip again, with what was restored and the change.
    std::optional<ImportSettings> asked;
    e.h.prompts.editorAnswers = {QDialog::Accepted};
    e.h.prompts.onDialog = [&](QDialog& dialog) {
        auto& editor = dynamic_cast<ClipEditorDialog&>(dialog);
        editor.findChild<QDoubleSpinBox*>()->setValue(2);
        asked = editor.Settings();
    };
    e.view->EditAnimationAction()->trigger();
    ASSERT_TRUE(e.WaitForConversions());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->edit.start, 1);
    EXPECT_TRUE(e.doc->Animation() ==
                PartConverter::Convert(GesturePart::Animation, clip, *asked).file.bytes);
    EXPECT_NE(e.doc->Animation(), made);
    editAgain(QDialog::Rejected);
    EXPECT_EQ(e.h.prompts.dialogTitles, QStringList{"Edit phone.mp4"});
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->caption, "Hi");

    // The clip gone: the stored GIF, its second at twice the speed, the caption in its pictures.
    std::filesystem::remove(clip);
    editAgain(QDialog::Rejected);
    EXPECT_EQ(e.h.prompts.dialogTitles, QStringList{"Edit Animation"});
    ASSERT_TRUE(seen);
    EXPECT_NEAR(seen->clipSeconds, 0.5, 0.1);
    EXPECT_EQ(seen->caption, "");
    EXPECT_FALSE(seen->changed);

    // A GIF picked since: the GIF, even with the clip back.
    test::WriteBytes(clip.string(), test::Fixture("media/vfr-3s.mp4"));
    ASSERT_TRUE(e.view->PickAnimationFile(test::FixturePath("animations/offsets.gif")));
    editAgain(QDialog::Rejected);
    EXPECT_EQ(e.h.prompts.dialogTitles, QStringList{"Edit offsets.gif"});
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->in, 0);
    EXPECT_EQ(seen->caption, "");
    EXPECT_TRUE(e.h.prompts.messages.empty());
}

// A message that follows a conversion is not hidden behind its progress dialog: the dialog is
// closed before the message and does not come back while the message waits (a message box runs
// an event loop of its own, in which the dialog's deferred deletion does not run), also for a
// conversion that was queued behind another.
TEST(EditorMedia, TheProgressIsClosedBeforeAMessage) {
    Editor e;
    constexpr int kLongerThanTheDialogsDelayMs = 1000;
    QStringList shownWithMessage;
    e.h.prompts.onMessage = [&](const test::FakePrompts::Message& message) {
        const auto progressShown = [&] {
            const QList<QProgressDialog*> dialogs = e.view->findChildren<QProgressDialog*>();
            return std::any_of(dialogs.begin(), dialogs.end(),
                               [](QProgressDialog* d) { return d->isVisible(); });
        };
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (progressShown()) {
                loop.quit();
            }
        });
        poll.start(10);
        QTimer::singleShot(kLongerThanTheDialogsDelayMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (progressShown()) {
            shownWithMessage << message.text;
        }
    };
    ASSERT_TRUE(e.view->PickAnimationFile(Editor::MediaPath("text.mp4")));
    ASSERT_TRUE(e.view->PickSoundFile(Editor::MediaPath("text.mp4"))); // queued behind the first
    ASSERT_TRUE(e.WaitForConversions());
    EXPECT_EQ(e.h.prompts.messages.size(), 2u);
    EXPECT_TRUE(shownWithMessage.isEmpty()) << shownWithMessage.join('\n').toStdString();
    EXPECT_EQ(e.view->ConversionProgress(), nullptr);
}

// The suffixes of the file dialog filter's entry @p entry (in the program's notation).
QStringList Suffixes(const QString& filter, int entry) {
    QStringList suffixes;
    for (const QString& pattern : filter.split('|').value(entry * 2 + 1).split(';')) {
        if (pattern.startsWith("*.")) {
            suffixes << pattern.mid(2);
        }
    }
    return suffixes;
}

// A dropped file is taken as the picker that offers its name takes it, in any case; a PNG,
// which the button and the animation picker both offer, by whether it moves.
TEST(EditorMedia, ADroppedFileGoesWhereItsPickerWouldTakeIt) {
    using Kind = CKorvel1View::DroppedKind;
    const test::TempDir dir;
    const QString still = QString::fromStdString(test::FixturePath("pictures/png-alpha.png").string());
    const QString moving = QString::fromStdString((dir / "moving.png").string());
    test::WriteBytes(moving.toStdString(), test::Fixture("media/alpha.apng"));
    const QString movingUpper = QString::fromStdString((dir / "MOVING.PNG").string());
    test::WriteBytes(movingUpper.toStdString(), test::Fixture("media/alpha.apng"));
    const struct {
        QString path;
        Kind kind;
    } cases[] = {
        {"/m/a.gif", Kind::Animation},    {"/m/A.MP4", Kind::Animation},  {"/m/a.m4v", Kind::Animation},
        {"/m/a.mov", Kind::Animation},    {"/m/a.WebM", Kind::Animation}, {"/m/a.mkv", Kind::Animation},
        {"/m/a.webp", Kind::Animation},   {"/m/a.apng", Kind::Animation}, {moving, Kind::Animation},
        {movingUpper, Kind::Animation},   {still, Kind::Button},          {"/m/a.wav", Kind::Sound},
        {"/m/a.MP3", Kind::Sound},        {"/m/a.oga", Kind::Sound},      {"/m/a.opus", Kind::Sound},
        {"/m/a.aac", Kind::Sound},        {"/m/a.bmp", Kind::Button},     {"/m/A.JPG", Kind::Button},
        {"/m/a.jpeg", Kind::Button},      {"/m/a.ico", Kind::Button},     {"/m/a.xpm", Kind::Button},
        {"/m/a.zrb", Kind::None},         {"/m/a.txt", Kind::None},       {"/m/README", Kind::None},
        {"/m/missing.png", Kind::Button},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CKorvel1View::KindOfDropped(FileNameToPath(c.path)), c.kind) << c.path.toStdString();
    }
    // Every name a picker offers: the animation's and the sound's go to them (a GIF, which the
    // button picker offers too, is an animation), the others the button picker offers to it.
    const QStringList animations = Suffixes(CKorvel1View::AnimationFilter(), 0);
    const QStringList sounds = Suffixes(CKorvel1View::SoundFilter(), 0);
    EXPECT_TRUE(animations.contains("mkv") && animations.contains("png"))
        << animations.join(' ').toStdString();
    EXPECT_TRUE(sounds.contains("aac")) << sounds.join(' ').toStdString();
    EXPECT_EQ(Suffixes(CKorvel1View::ButtonFilter(), 0), PictureFormats::Suffixes());
    for (const QString& suffix : animations) {
        const QString path = suffix == "png" ? moving : "/m/x." + suffix.toUpper();
        EXPECT_EQ(CKorvel1View::KindOfDropped(FileNameToPath(path)), Kind::Animation) << suffix.toStdString();
    }
    for (const QString& suffix : sounds) {
        EXPECT_EQ(CKorvel1View::KindOfDropped(FileNameToPath("/m/x." + suffix)), Kind::Sound)
            << suffix.toStdString();
    }
    for (const QString& suffix : PictureFormats::Suffixes()) {
        if (!animations.contains(suffix)) {
            EXPECT_EQ(CKorvel1View::KindOfDropped(FileNameToPath("/m/x." + suffix)), Kind::Button)
                << suffix.toStdString();
        }
    }
}

// The pickers, the drops and the converter read one table of kinds: a picker offers every name
// the converter takes for its part, and the converter takes a name by its name alone exactly
// when the table says it converts it.
TEST(EditorMedia, ThePickersOfferEveryNameTheConverterTakes) {
    const QStringList animations = Suffixes(CKorvel1View::AnimationFilter(), 0);
    const QStringList sounds = Suffixes(CKorvel1View::SoundFilter(), 0);
    for (const MediaKind& kind : MediaKinds::All()) {
        const QString suffix =
            QString::fromLatin1(kind.suffix.data(), static_cast<qsizetype>(kind.suffix.size()));
        const QStringList& offered = kind.part == GesturePart::Animation ? animations : sounds;
        EXPECT_TRUE(offered.contains(suffix)) << suffix.toStdString();
        EXPECT_EQ(PartConverter::HasMediaName("/m/x." + suffix.toUpper().toStdString()),
                  kind.taking == MediaTaking::Converted)
            << suffix.toStdString();
    }
    EXPECT_EQ(animations.size() + sounds.size(), static_cast<qsizetype>(MediaKinds::All().size()));
    EXPECT_FALSE(PartConverter::HasMediaName("/m.mp4/readme"));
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
    ASSERT_TRUE(e.view->PickAnimationFile(Editor::MediaPath("vfr-3s.mp4")));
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
    ASSERT_TRUE(e.view->PickAnimationFile(gif));
    EXPECT_FALSE(e.view->IsConverting());
    EXPECT_EQ(e.doc->Animation(), test::ReadBytes(gif));
    EXPECT_TRUE(e.h.prompts.messages.empty());
}

TEST(ImportSettings, DefaultsFromTheEngineAndOnlyPositiveValues) {
    // Overwrites whatever an earlier run stored, so that the values loaded next are the defaults.
    ImportSettings{}.Save();
    const ImportSettings defaults = ImportSettings::Load();
    EXPECT_EQ(defaults.maxSide, 480);
    EXPECT_EQ(defaults.maxSeconds, 10);
    EXPECT_FALSE(defaults.maxAnimationBytes);
    ImportSettings budget;
    budget.maxAnimationBytes = 500000;
    budget.Save();
    // The budget comes back as saved, and the same 500000 is handed on in the animation options.
    EXPECT_EQ(ImportSettings::Load().maxAnimationBytes, 500000u);
    EXPECT_EQ(ImportSettings::Load().AnimationOptions().maxBytes, 500000u);
    // Saving without a budget has to remove the stored 500000; skipping the unset value would
    // leave the old one in force. It also leaves the defaults for the tests that follow.
    ImportSettings{}.Save();
    EXPECT_FALSE(ImportSettings::Load().maxAnimationBytes) << "no budget removes it";
}

} // namespace
} // namespace korvel
