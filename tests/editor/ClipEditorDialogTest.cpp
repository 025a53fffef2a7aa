/*
 * Drives the clip editor window as a user would, with keys, clicks and changed controls, and
 * compares what it hands to the conversion (the settings, their edit, the sound span) and what its
 * stored line says. Most tests run on a fake clip preview, one on a WAV built here. Controls are
 * found by type, text or position among the window's children, so a new label or another order of
 * creation can break a test. Estimates come back through the event loop, so tests that set an
 * estimator wait until the window is no longer estimating before they read its text.
 */
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/CaptionPainter.h"
#include "editor/ClipEditorDialog.h"
#include "editor/ClipPictureView.h"
#include "editor/ClipTimeline.h"
#include "editor/SoundPreview.h"
#include "editor/SoundTimeline.h"
#include "gesture/GesturePackage.h"
#include "support/FakeClipPreview.h"

namespace korvel {
namespace {

// Value-initialised settings: the 480 that the tests expect as the longest side is the default of
// ImportSettings itself.
ImportSettings Defaults() {
    return ImportSettings{};
}

// OK without a change is today's conversion: no edit, the stored size as set.
TEST(ClipEditorDialog, UntouchedItMakesNoEdit) {
    // The clip stands up at 1080 x 1920, so a longest side of 480 divides both by four and the
    // stored line reads 270 x 480.
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), Defaults(), true);
    editor.show();
    QApplication::processEvents();
    EXPECT_TRUE(editor.Settings().edit.IsNone());
    EXPECT_EQ(editor.Settings().maxSide, 480);
    EXPECT_FALSE(editor.Model().Changed());
    EXPECT_TRUE(editor.ConvertSound());
    EXPECT_FALSE(editor.ButtonPicture());
    EXPECT_TRUE(editor.StoredText().contains(QStringLiteral("270 x 480")));
}

// The span, crop and caption set by keyboard alone reach the edit.
TEST(ClipEditorDialog, KeysSetTheSpanCropAndCaption) {
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), Defaults(), false);
    editor.show();
    QApplication::processEvents();
    auto* timeline = editor.findChild<ClipTimeline*>();
    ASSERT_NE(timeline, nullptr);
    timeline->setFocus();
    QTest::keyClick(timeline, Qt::Key_Right, Qt::ShiftModifier); // 1 s
    QTest::keyClick(timeline, Qt::Key_I);
    QTest::keyClick(timeline, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(timeline, Qt::Key_Right);
    QTest::keyClick(timeline, Qt::Key_O); // 2.1 s
    // The crop box is the first combo box among the window's children, the caption's place the
    // second and the sound format the last; the tests below count on that order.
    auto* crop = editor.findChildren<QComboBox*>().at(0);
    crop->setFocus();
    QTest::keyClick(crop, Qt::Key_Down); // 1:1
    auto* caption = editor.findChild<QLineEdit*>();
    caption->setFocus();
    QTest::keyClicks(caption, QStringLiteral("Hello"));
    QApplication::processEvents();

    const media::ClipEdit edit = editor.Settings().edit;
    EXPECT_NEAR(edit.start, 1.0, 1e-9);
    ASSERT_TRUE(edit.end);
    EXPECT_NEAR(*edit.end, 2.1, 1e-9);
    // The largest square in 1080 x 1920 is 1080 on a side, centred at (1920 - 1080) / 2 = 420 from
    // the top.
    EXPECT_EQ(edit.crop, (media::CropBox{0, 420, 1080, 1080}));
    // Asserted, not just expected, because the overlay is called next.
    ASSERT_TRUE(edit.overlay);
    // The caption is drawn at the stored size, at the bottom, sharp and white.
    const media::RgbaImage drawn = edit.overlay(480, 480);
    ASSERT_EQ(drawn.width, 480);
    // Splits the white pixels at row 360, where the lowest quarter of the 480 rows begins. A
    // caption at the bottom must leave its white there and none above.
    int white = 0;
    int whiteAbove = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 480; ++x) {
            const std::uint8_t* p = drawn.at(x, y);
            // Opaque and nearly white: the blended edges of the letters and their dark outline do
            // not count.
            if (p[3] == 255 && p[0] > 240 && p[1] > 240 && p[2] > 240) {
                (y >= 360 ? white : whiteAbove) += 1;
            }
        }
    }
    EXPECT_GT(white, 100);
    EXPECT_EQ(whiteAbove, 0);
    EXPECT_TRUE(editor.StoredText().contains(QStringLiteral("480 x 480")));
}

// The caption the window shows over the picture is the one the conversion stores, drawn as the
// tool draws it: one painter, at the stored size.
TEST(ClipEditorDialog, ThePreviewShowsTheCaptionThatIsStored) {
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), Defaults(), false);
    editor.show();
    // Qt also emits its change signals when the index or the text is set from code, so the window
    // follows these calls as it would a user's choices.
    editor.findChildren<QComboBox*>().at(0)->setCurrentIndex(1); // 1:1, stored 480 x 480
    editor.findChildren<QComboBox*>().at(1)->setCurrentIndex(1); // at the top
    editor.findChild<QLineEdit*>()->setText(QStringLiteral("Hello there"));
    QApplication::processEvents();
    const media::ClipEdit edit = editor.Settings().edit;
    ASSERT_TRUE(edit.overlay);
    const media::RgbaImage stored = edit.overlay(480, 480);
    // Both QImages are brought to RGBA8888, the byte order of the stored overlay, so that rows can
    // be compared byte for byte.
    const QImage tool = CaptionPainter(QStringLiteral("Hello there"), CaptionPainter::Place::Top)
                            .Paint(480, 480)
                            .convertToFormat(QImage::Format_RGBA8888);
    const QImage shown =
        editor.findChild<ClipPictureView*>()->Caption().convertToFormat(QImage::Format_RGBA8888);
    // The sizes are asserted first, because the loop reads a whole stored row out of all three
    // pictures.
    ASSERT_EQ(shown.size(), QSize(480, 480));
    ASSERT_EQ(stored.width, 480);
    ASSERT_EQ(stored.height, 480);
    for (int y = 0; y < 480; ++y) {
        ASSERT_EQ(std::memcmp(shown.constScanLine(y), stored.at(0, y), stored.stride()), 0) << "row " << y;
        ASSERT_EQ(std::memcmp(tool.constScanLine(y), stored.at(0, y), stored.stride()), 0) << "row " << y;
    }
}

// Every control with an Alt key has one of its own: a letter two of them share only moves the
// focus between them, and the second cannot be pressed from the keyboard.
TEST(ClipEditorDialog, EachAltKeyReachesOneControl) {
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), Defaults(), false);
    QMap<QChar, QStringList> owners;
    // Files a text under the letter after its first ampersand, in lower case because Alt keys
    // ignore case: "Separate sou&nd" goes under n. A text without an ampersand, or with one at its
    // very end, has no key and is skipped.
    const auto add = [&](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at >= 0 && at + 1 < text.size()) {
            owners[text.at(at + 1).toLower()] << text;
        }
    };
    // Starts from an empty map on each call, since a button's text changes while the clip plays
    // and the old letter must not linger.
    const auto collect = [&] {
        owners.clear();
        for (const QAbstractButton* button : editor.findChildren<QAbstractButton*>()) {
            add(button->text());
        }
        // A label's Alt key works through its buddy, the control it passes the focus to; a label
        // without one claims no letter.
        for (const QLabel* label : editor.findChildren<QLabel*>()) {
            if (label->buddy()) {
                add(label->text());
            }
        }
    };
    // Stopped, and playing (Play becomes Stop).
    for (const bool playing : {false, true}) {
        // Playing starts only in the second round, so that both texts of the button are checked
        // against the other controls.
        if (playing) {
            editor.TogglePlay();
        }
        collect();
        // Without a minimum an empty map would pass, as the loop below would have nothing to look
        // at.
        EXPECT_GE(owners.size(), 8);
        for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
            // On a clash the message lists the texts that share the letter.
            EXPECT_EQ(it.value().size(), 1) << it.value().join(QStringLiteral(", ")).toStdString();
        }
    }
    // Stops the playing that the second round began, before the window goes.
    editor.TogglePlay();
}

TEST(ClipEditorDialog, UseThisPictureTakesTheCroppedPictureOnScreen) {
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), Defaults(), false);
    editor.show();
    // Position and crop are set on the model directly; the button must still take the picture as
    // it then stands.
    editor.Model().SetPosition(1.25);
    editor.Model().SetPreset(CropPreset::Square);
    QPushButton* use = nullptr;
    // The button is known by the word in its text; a second button with that word would take its
    // place here, as the last match wins.
    for (auto* button : editor.findChildren<QPushButton*>()) {
        if (button->text().contains(QStringLiteral("Button"))) {
            use = button;
        }
    }
    ASSERT_NE(use, nullptr);
    QTest::mouseClick(use, Qt::LeftButton);
    ASSERT_TRUE(editor.ButtonPicture());
    // The picture keeps the clip's own pixels, 1080 x 1080 after the crop, and is not reduced to
    // the stored size of 480.
    EXPECT_EQ(editor.ButtonPicture()->size(), QSize(1080, 1080));
    // The fake's red value tells its pictures apart: 8 * 12 = 96 is the one expected at 1.25 s.
    EXPECT_EQ(qRed(editor.ButtonPicture()->pixel(5, 5)), 8 * 12);
}

// The stored line waits for the estimate of the settings as they are, then gives its figures;
// a change asks again, and the estimate is asked with the settings the conversion takes.
TEST(ClipEditorDialog, TheStoredLineTakesTheEstimate) {
    ImportSettings settings;
    // Set so that the budget has a value to be recognised by when it reaches the estimator.
    settings.maxAnimationBytes = 500'000;
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), settings, false);
    std::atomic<int> asked{0};
    std::optional<std::size_t> budget;
    int side = 0;
    std::mutex mutex;
    // The estimator may run on another thread than the test, so what it notes down is guarded by
    // the mutex. It answers with made-up figures derived from the side it was asked for, which
    // lets the test tell one request from the next.
    editor.SetEstimator([&](const media::AnimationOptions& options, const media::ImportProgress&) {
        {
            const std::lock_guard lock(mutex);
            budget = options.maxBytes;
            side = options.maxSide;
        }
        ++asked;
        media::AnimationEstimate estimate;
        estimate.width = options.maxSide / 2;
        estimate.height = options.maxSide;
        estimate.seconds = 2.5;
        estimate.frameRate = 20;
        estimate.colours = 128;
        estimate.bytes = 123'456;
        estimate.lowered = true;
        return EstimateWorker::Estimate(estimate);
    });
    // These two checks come before any event is processed: the answer is delivered through the
    // event loop, so until then the window must still be measuring.
    EXPECT_TRUE(editor.Estimating());
    EXPECT_TRUE(editor.StoredText().contains(QStringLiteral("measuring")));
    // Runs the event loop while it waits, which lets the answer reach the window; a plain sleep
    // would not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.Estimating(); }));
    const QString line = editor.StoredText();
    // The estimator halves the side for the width: a side of 480 gives 240 x 480, and later 320
    // gives 160 x 320.
    EXPECT_TRUE(line.contains(QStringLiteral("240 x 480"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("128 colours"))) << line.toStdString();
    // The expected size is formatted with the default locale, as the window does, so the test does
    // not depend on the language it runs in.
    EXPECT_TRUE(line.contains(QLocale().formattedDataSize(123'456))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("made smaller to fit"))) << line.toStdString();
    {
        // The lock ends with this block. Held any longer it would stop the estimator at the next
        // request, and the wait below would run out.
        const std::lock_guard lock(mutex);
        EXPECT_EQ(budget, std::optional<std::size_t>(500'000));
    }

    // The first spin box among the children is the one for the longest side.
    auto* maxSide = editor.findChild<QSpinBox*>();
    ASSERT_NE(maxSide, nullptr);
    maxSide->setValue(320);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.Estimating(); }));
    EXPECT_TRUE(editor.StoredText().contains(QStringLiteral("160 x 320")))
        << editor.StoredText().toStdString();
    const std::lock_guard lock(mutex);
    EXPECT_EQ(side, 320);
}

// A whole gesture's budget: the animation gets what the button, the tag line and the chat sound
// leave, its pixels given up last; the sound keeps its format only when the animation foreseen
// fits beside it.
TEST(ClipEditorDialog, TheGesturesBudgetSharesItsBytes) {
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), ImportSettings{},
                            true);
    // The sizes of both sound formats depend on the source's rate and channels, so these are given
    // before any budget is shared out.
    editor.SetSoundSource(48000, 2);
    editor.SetGestureRest({1334, 5, 0, 0});
    // Holds the byte budget of the last request, or 0 if it had no budget or another order than
    // pixels last. A value other than 0 thus shows that the right kind of request has arrived.
    std::atomic<std::size_t> asked{0};
    editor.SetEstimator([&](const media::AnimationOptions& options, const media::ImportProgress&) {
        asked = options.budgetOrder == media::BudgetOrder::PixelsLast ? options.maxBytes.value_or(0) : 0;
        media::AnimationEstimate estimate;
        // The animation is foreseen at 300,000 bytes whatever the budget; the sound format chosen
        // depends on whether these fit beside the full sound.
        estimate.bytes = 300'000;
        estimate.lowered = options.maxBytes.has_value();
        return EstimateWorker::Estimate(estimate);
    });
    QSpinBox* budget = nullptr;
    for (QSpinBox* box : editor.findChildren<QSpinBox*>()) {
        // Qt shows a spin box's special text at its minimum, so "No limit" both identifies the
        // budget box and means that 0 sets no budget.
        if (box->specialValueText() == QStringLiteral("No limit")) {
            budget = box;
        }
    }
    ASSERT_NE(budget, nullptr);
    EXPECT_FALSE(editor.Settings().maxBytes) << "no limit unless one is set";
    // The bytes of the package with neither animation nor sound in it; what the budget leaves
    // beyond them is shared between those two.
    const std::size_t fixed = GesturePackageBytes({1334, 0, 0}, 5);
    const std::size_t chat = editor.Model().SoundBytes(SoundFormat::Chat);
    const std::size_t full = editor.Model().SoundBytes(SoundFormat::Full);
    // The second case needs the formats to differ clearly. With full more than 100,000 bytes above
    // chat, the 400,000 left beside chat shrink below the foreseen 300,000 beside full, so chat is
    // chosen.
    ASSERT_LT(chat, full);
    const struct {
        const char* what;
        std::size_t bytes;
        SoundFormat format;
    } cases[] = {
        {"the full sound fits beside", fixed + full + 400'000, SoundFormat::Full},
        {"only the chat sound fits beside", fixed + chat + 400'000, SoundFormat::Chat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The box counts in KiB. Rounding up keeps the case from losing the bytes it needs: 1025
        // bytes become 2 KiB, not 1.
        const int kib = static_cast<int>((c.bytes + 1023) / 1024);
        budget->setValue(kib);
        // Both conditions are needed: the window must be done, and the request must be one made
        // after the last reset.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.Estimating() && asked != 0; }));
        const ImportSettings settings = editor.Settings();
        EXPECT_EQ(settings.maxBytes, std::size_t(kib) * 1024);
        EXPECT_EQ(settings.budgetOrder, media::BudgetOrder::PixelsLast);
        // The chat sound's size is taken off in both cases, even when the full sound is kept in
        // the end. The animation's share thus does not depend on the choice of format, which is
        // made afterwards from the estimate.
        EXPECT_EQ(settings.maxAnimationBytes, std::size_t(kib) * 1024 - fixed - chat);
        EXPECT_EQ(asked.load(), std::size_t(kib) * 1024 - fixed - chat) << "the estimate is asked so";
        EXPECT_EQ(settings.sound.format, c.format);
        const QString line = editor.StoredText();
        EXPECT_TRUE(line.contains("made smaller to fit the gesture in")) << line.toStdString();
        EXPECT_EQ(line.contains("the sound as chat to fit"), c.format == SoundFormat::Chat)
            << line.toStdString();
        // Reset, so that the next round waits for its own request and does not accept the figure
        // of this one.
        asked = 0;
    }
    // Going back to 0 must take the budget out of the settings again, not store a budget of zero
    // bytes.
    budget->setValue(0);
    EXPECT_FALSE(editor.Settings().maxBytes);
}

// A budget nothing fits: the line says the smallest gesture and the span that would fit.
TEST(ClipEditorDialog, ABudgetTooSmallSaysWhatWouldFit) {
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), ImportSettings{},
                            false);
    editor.SetGestureRest({1334, 0, 0, 0});
    // Fails for any budget, naming 400,000 bytes as the smallest animation possible; without a
    // budget it gives an empty estimate. The window first asks without one, before the box is set.
    editor.SetEstimator([](const media::AnimationOptions& options, const media::ImportProgress&) {
        if (options.maxBytes) {
            return EstimateWorker::Estimate(media::MediaFailure::NothingFits(400'000));
        }
        return EstimateWorker::Estimate(media::AnimationEstimate{});
    });
    for (QSpinBox* box : editor.findChildren<QSpinBox*>()) {
        if (box->specialValueText() == QStringLiteral("No limit")) {
            // 200 KiB are 204,800 bytes, about half of the 400,000 that the animation needs at
            // least.
            box->setValue(200);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.Estimating(); }));
    const QString line = editor.StoredText();
    EXPECT_TRUE(line.contains(QStringLiteral("the gesture does not fit in ") +
                              QLocale().formattedDataSize(200 * 1024)))
        << line.toStdString();
    // The size named is that of the whole gesture, the smallest animation together with the rest
    // of the package, not that of the animation alone.
    EXPECT_TRUE(line.contains(
        QLocale().formattedDataSize(static_cast<qint64>(GesturePackageBytes({1334, 400'000, 0}, 0)))))
        << line.toStdString();
    // 400 kB for the span's seconds; about half of that fits in 200 KiB.
    const double seconds = editor.Model().StoredSeconds();
    // The package's other bytes come off the budget first; the remainder is divided by the
    // animation's bytes per second. Over a 10 s span these are 40,000, and 204,800 bytes would
    // last 5.12 s before that deduction. The result is cut down to a tenth of a second, since
    // rounding up would name a span that does not fit.
    const double fits =
        std::floor((200.0 * 1024 - double(GesturePackageBytes({1334, 0, 0}, 0))) / (400'000 / seconds) * 10) /
        10;
    EXPECT_TRUE(line.endsWith(QStringLiteral("; it fits at ") + QLocale().toString(fits, 'f', 2) + " s"))
        << line.toStdString();
}

// Compares the whole text with its ampersand, which Qt keeps in text(), so a moved Alt key needs a
// change in the tests too. Gives null when no box matches.
QCheckBox* CheckBox(const QWidget& window, const QString& text) {
    for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
        if (box->text() == text) {
            return box;
        }
    }
    return nullptr;
}

// A 16-bit PCM WAV of @p frames of a rising ramp at @p rate, mono.
std::vector<std::uint8_t> RampWav(std::uint32_t frames, std::uint32_t rate) {
    std::vector<std::uint8_t> wav;
    // Writes the lowest byte first, as WAV wants its numbers: 32036 in four bytes is 24 7D 00 00
    // in hexadecimal.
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
    // The RIFF size counts what follows it: 36 bytes of headers and two bytes a frame, which is
    // 32036 for 16000 frames.
    put(36 + frames * 2, 4);
    tag("WAVE");
    tag("fmt ");
    // The format block: its length of 16, PCM, one channel, the rate, the bytes per second, the
    // bytes per frame and the bits per sample. The bytes per second and per frame follow from
    // 16-bit mono, so another sample size or channel count has to change them together.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(frames * 2, 4);
    for (std::uint32_t n = 0; n < frames; ++n) {
        // Climbs from 0 to just under full scale: the last of 16000 samples is 15999 * 32767 /
        // 16000 = 32764. The product is formed in 32 bits, which holds for up to about 131,000
        // frames.
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(n * 32767 / frames)), 2);
    }
    return wav;
}

// "Separate sound" gives the sound a strip of its own whose handles move by keyboard, as the
// pictures' do, without moving the pictures' span; the sound's conversion then takes that span.
TEST(ClipEditorDialog, ASeparateSoundHasItsOwnHandles) {
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), Defaults(), true);
    editor.show();
    QApplication::processEvents();
    // The strip is there from the start and merely hidden; findChild finds hidden children as
    // well.
    auto* strip = editor.findChild<SoundTimeline*>();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible()) << "linked, the sound is the pictures' waveform";
    QCheckBox* separate = CheckBox(editor, QStringLiteral("Separate sou&nd"));
    ASSERT_NE(separate, nullptr);
    // Sent to the window and not to the box, so the key has to find its way through the n marked
    // in the box's text.
    QTest::keyClick(&editor, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(separate->hasFocus());
    QTest::keyClick(separate, Qt::Key_Space);
    ASSERT_TRUE(separate->isChecked());
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(editor.Model().Sound().separate);
    strip->setFocus();
    // On this strip Right alone is a grid step of 0.05 s, not a picture: the start is marked at 1
    // and the end at 1 + 1 + 0.05 = 2.05.
    QTest::keyClick(strip, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(strip, Qt::Key_I);
    QTest::keyClick(strip, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(strip, Qt::Key_Right);
    QTest::keyClick(strip, Qt::Key_O);
    EXPECT_NEAR(editor.Model().SoundIn(), 1, 1e-9);
    EXPECT_NEAR(editor.Model().SoundOut(), 2.05, 1e-9);
    EXPECT_DOUBLE_EQ(editor.Model().In(), 0) << "the pictures' span stays";
    // The span that the conversion is given must agree with the one in the model.
    const media::SoundSpan span = editor.SoundSpan();
    EXPECT_NEAR(span.start, 1, 1e-9);
    EXPECT_NEAR(span.end.value_or(-1), 2.05, 1e-9);
    // Linking again puts the sound back on the pictures' span. That one was not touched, so no
    // span is left to apply, although the strip's handles had been moved.
    QTest::keyClick(separate, Qt::Key_Space);
    EXPECT_FALSE(strip->isVisible());
    EXPECT_TRUE(editor.SoundSpan().IsNone()) << "linked again, untouched";
}

// The sound's controls set its choices; the formats say what each stores; the measured
// loudness shows once it is given, nothing before.
TEST(ClipEditorDialog, TheSoundsControlsSetItsChoices) {
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), Defaults(), true);
    editor.SetSoundSource(44100, 2);
    editor.show();
    QApplication::processEvents();
    EXPECT_EQ(editor.LoudnessText(), QString());
    QLabel* loudness = nullptr;
    for (QLabel* label : editor.findChildren<QLabel*>()) {
        // The label is found by its tool tip, because its text is empty until a loudness is given.
        if (label->toolTip() == QStringLiteral("The sound's loudness as measured")) {
            loudness = label;
        }
    }
    ASSERT_NE(loudness, nullptr);
    EXPECT_TRUE(loudness->text().isEmpty());
    editor.SetMeasuredLoudness(-23.4);
    EXPECT_EQ(loudness->text(), QLocale().toString(-23.4, 'f', 1) + QStringLiteral(" LUFS"));
    // An empty value takes the figure away again, leaving no stale number beside the sound.
    editor.SetMeasuredLoudness(std::nullopt);
    EXPECT_TRUE(loudness->text().isEmpty());

    auto* format = editor.findChildren<QComboBox*>().back();
    // A reference, so the checks below see each change that the controls make.
    const ClipEditorModel& model = editor.Model();
    // Each entry names the size its format would have for the sound as it stands, and the figure
    // must come from the model's own rule.
    EXPECT_TRUE(format->itemText(0).contains(
        QLocale().formattedDataSize(static_cast<qint64>(model.SoundBytes(SoundFormat::Chat)))))
        << format->itemText(0).toStdString();
    EXPECT_TRUE(format->itemText(1).contains(
        QLocale().formattedDataSize(static_cast<qint64>(model.SoundBytes(SoundFormat::Full)))))
        << format->itemText(1).toStdString();
    format->setCurrentIndex(1);
    EXPECT_EQ(model.Sound().format, SoundFormat::Full);

    for (QRadioButton* radio : editor.findChildren<QRadioButton*>()) {
        if (radio->text() == QStringLiteral("C&hipmunk")) {
            radio->click();
        }
    }
    EXPECT_FALSE(model.Sound().keepPitch);
    // Evening out is on by default, so one click switches it off.
    CheckBox(editor, QStringLiteral("Even out &loudness to"))->click();
    EXPECT_FALSE(model.Sound().evenLoudness);
    QList<QSpinBox*> spins = editor.findChildren<QSpinBox*>();
    QSpinBox* fadeIn = nullptr;
    for (QSpinBox* spin : spins) {
        // Stops at the first box in milliseconds, which is the fade in; another box with the same
        // suffix may follow it.
        if (spin->suffix() == QStringLiteral(" ms")) {
            fadeIn = spin;
            break;
        }
    }
    ASSERT_NE(fadeIn, nullptr);
    // The box shows milliseconds while the model keeps seconds: the default of 0.010 reads 10, and
    // 250 is stored as 0.25.
    EXPECT_EQ(fadeIn->value(), 10);
    fadeIn->setValue(250);
    EXPECT_DOUBLE_EQ(model.Sound().fadeIn, 0.25);
}

// On a sound alone the window shows no pictures, no filmstrip and none of their controls: the
// sound's strip has the focus and its handles, and its keys set the sound's span.
TEST(ClipEditorDialog, ASoundAloneShowsOnlyTheSound) {
    // 16000 frames at 8000 a second make exactly 2 s.
    auto preview = SoundPreview::Make(RampWav(16000, 8000), {});
    ASSERT_NE(preview, nullptr);
    EXPECT_DOUBLE_EQ(preview->Info().seconds, 2);
    // The preview is moved into the window, so its length had to be read before this.
    ClipEditorDialog editor(std::move(preview), QStringLiteral("tone.wav"), Defaults(), true);
    editor.SetSoundSource(8000, 1);
    editor.show();
    QApplication::processEvents();
    EXPECT_TRUE(editor.SoundOnly());
    EXPECT_FALSE(editor.findChild<ClipTimeline*>()->isVisible());
    EXPECT_FALSE(editor.findChild<ClipPictureView*>()->isVisible());
    EXPECT_EQ(CheckBox(editor, QStringLiteral("Separate sou&nd"))->isVisible(), false);
    auto* strip = editor.findChild<SoundTimeline*>();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_TRUE(strip->hasFocus());
    // Other line edits may exist; it is the caption's, known by its placeholder, that must not be
    // visible.
    for (QLineEdit* edit : editor.findChildren<QLineEdit*>()) {
        EXPECT_FALSE(edit->isVisible() && edit->placeholderText().contains("text")) << "no caption";
    }
    EXPECT_FALSE(editor.Model().SoundChanged());
    // Two grid steps of 0.05 s put the start at 0.1, which leaves 2 - 0.1 = 1.9 s for the stored
    // line.
    QTest::keyClick(strip, Qt::Key_Right);
    QTest::keyClick(strip, Qt::Key_Right);
    QTest::keyClick(strip, Qt::Key_I);
    EXPECT_NEAR(editor.Model().SoundIn(), 0.1, 1e-9);
    EXPECT_TRUE(editor.Model().SoundChanged());
    EXPECT_TRUE(editor.StoredText().contains(QLocale().toString(1.9, 'f', 2)))
        << editor.StoredText().toStdString();
    // Four peaks over 16000 frames are one for each quarter. On a rising ramp the last quarter is
    // the loudest, and its peak of nearly full scale comes out as about 1.
    const std::vector<float> peaks = SoundPreview::Peaks(RampWav(16000, 8000), 4);
    ASSERT_EQ(peaks.size(), 4u);
    EXPECT_LT(peaks[0], peaks[3]) << "a rising ramp";
    EXPECT_NEAR(peaks[3], 1, 0.01);
}

} // namespace
} // namespace korvel
