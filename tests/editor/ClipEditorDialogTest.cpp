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
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/CaptionPainter.h"
#include "editor/ClipEditorDialog.h"
#include "editor/ClipPictureView.h"
#include "editor/ClipTimeline.h"
#include "support/FakeClipPreview.h"

namespace korvel {
namespace {

ImportSettings Defaults() {
    return ImportSettings{};
}

// OK without a change is today's conversion: no edit, the stored size as set.
TEST(ClipEditorDialog, UntouchedItMakesNoEdit) {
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
    EXPECT_EQ(edit.crop, (media::CropBox{0, 420, 1080, 1080}));
    ASSERT_TRUE(edit.overlay);
    // The caption is drawn at the stored size, at the bottom, sharp and white.
    const media::RgbaImage drawn = edit.overlay(480, 480);
    ASSERT_EQ(drawn.width, 480);
    int white = 0;
    int whiteAbove = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 480; ++x) {
            const std::uint8_t* p = drawn.at(x, y);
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
    editor.findChildren<QComboBox*>().at(0)->setCurrentIndex(1); // 1:1, stored 480 x 480
    editor.findChildren<QComboBox*>().at(1)->setCurrentIndex(1); // at the top
    editor.findChild<QLineEdit*>()->setText(QStringLiteral("Hello there"));
    QApplication::processEvents();
    const media::ClipEdit edit = editor.Settings().edit;
    ASSERT_TRUE(edit.overlay);
    const media::RgbaImage stored = edit.overlay(480, 480);
    const QImage tool = CaptionPainter(QStringLiteral("Hello there"), CaptionPainter::Place::Top)
                            .Paint(480, 480)
                            .convertToFormat(QImage::Format_RGBA8888);
    const QImage shown =
        editor.findChild<ClipPictureView*>()->Caption().convertToFormat(QImage::Format_RGBA8888);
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
    const auto add = [&](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at >= 0 && at + 1 < text.size()) {
            owners[text.at(at + 1).toLower()] << text;
        }
    };
    const auto collect = [&] {
        owners.clear();
        for (const QAbstractButton* button : editor.findChildren<QAbstractButton*>()) {
            add(button->text());
        }
        for (const QLabel* label : editor.findChildren<QLabel*>()) {
            if (label->buddy()) {
                add(label->text());
            }
        }
    };
    // Stopped, and playing (Play becomes Stop).
    for (const bool playing : {false, true}) {
        if (playing) {
            editor.TogglePlay();
        }
        collect();
        EXPECT_GE(owners.size(), 8);
        for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
            EXPECT_EQ(it.value().size(), 1) << it.value().join(QStringLiteral(", ")).toStdString();
        }
    }
    editor.TogglePlay();
}

TEST(ClipEditorDialog, UseThisPictureTakesTheCroppedPictureOnScreen) {
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), Defaults(), false);
    editor.show();
    editor.Model().SetPosition(1.25);
    editor.Model().SetPreset(CropPreset::Square);
    QPushButton* use = nullptr;
    for (auto* button : editor.findChildren<QPushButton*>()) {
        if (button->text().contains(QStringLiteral("Button"))) {
            use = button;
        }
    }
    ASSERT_NE(use, nullptr);
    QTest::mouseClick(use, Qt::LeftButton);
    ASSERT_TRUE(editor.ButtonPicture());
    EXPECT_EQ(editor.ButtonPicture()->size(), QSize(1080, 1080));
    EXPECT_EQ(qRed(editor.ButtonPicture()->pixel(5, 5)), 8 * 12);
}

// The stored line waits for the estimate of the settings as they are, then gives its figures;
// a change asks again, and the estimate is asked with the settings the conversion takes.
TEST(ClipEditorDialog, TheStoredLineTakesTheEstimate) {
    ImportSettings settings;
    settings.maxAnimationBytes = 500'000;
    ClipEditorDialog editor(test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), settings, false);
    std::atomic<int> asked{0};
    std::optional<std::size_t> budget;
    int side = 0;
    std::mutex mutex;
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
    EXPECT_TRUE(editor.Estimating());
    EXPECT_TRUE(editor.StoredText().contains(QStringLiteral("measuring")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.Estimating(); }));
    const QString line = editor.StoredText();
    EXPECT_TRUE(line.contains(QStringLiteral("240 x 480"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("128 colours"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QLocale().formattedDataSize(123'456))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("made smaller to fit"))) << line.toStdString();
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(budget, std::optional<std::size_t>(500'000));
    }

    auto* maxSide = editor.findChild<QSpinBox*>();
    ASSERT_NE(maxSide, nullptr);
    maxSide->setValue(320);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.Estimating(); }));
    EXPECT_TRUE(editor.StoredText().contains(QStringLiteral("160 x 320")))
        << editor.StoredText().toStdString();
    const std::lock_guard lock(mutex);
    EXPECT_EQ(side, 320);
}

} // namespace
} // namespace korvel
