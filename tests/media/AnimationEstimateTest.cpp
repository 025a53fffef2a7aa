#include <chrono>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "SampleClips.h"
#include "media/AnimationImporter.h"
#include "support/TempDir.h"

namespace korvel::media {
namespace {

using test::SampleClips;
using test::SampleKind;

struct EditCase {
    const char* name;
    ClipEdit edit;
};

ClipEdit Cropped() {
    ClipEdit edit;
    edit.start = 1;
    edit.end = 7;
    edit.crop = CropBox{40, 10, 160, 120};
    return edit;
}

ClipEdit Faster() {
    ClipEdit edit;
    edit.start = 0.5;
    edit.speed = 2;
    return edit;
}

ClipEdit Boomerang() {
    ClipEdit edit;
    edit.end = 6;
    edit.boomerang = true;
    return edit;
}

// Five kinds of clip, each 8 s, with no edit, a span with a crop, a faster speed and a
// boomerang: the estimate's size, frames and bytes are what the import then writes, the bytes
// within a tenth.
TEST(AnimationEstimate, ForeseesTheStoredBytes) {
    const test::TempDir dir;
    const EditCase edits[] = {
        {"none", {}}, {"crop", Cropped()}, {"speed", Faster()}, {"boomerang", Boomerang()}};
    for (const SampleKind kind : SampleClips::kKinds) {
        const auto clip = dir / (std::string(SampleClips::Name(kind)) + SampleClips::Extension(kind));
        ASSERT_EQ(SampleClips::Write(clip, kind, 256, 144, 8, 15), "") << SampleClips::Name(kind);
        for (const EditCase& edit : edits) {
            SCOPED_TRACE(std::string(SampleClips::Name(kind)) + ", " + edit.name);
            AnimationOptions options;
            options.edit = edit.edit;
            const auto estimate = AnimationImporter::Estimate(clip, options);
            ASSERT_TRUE(estimate) << estimate.failure().Text();
            const auto import = AnimationImporter::Import(clip, options);
            ASSERT_TRUE(import) << import.failure().Text();
            const AnimationReport& made = import->report;
            EXPECT_TRUE(estimate->sampled);
            EXPECT_EQ(estimate->width, made.width);
            EXPECT_EQ(estimate->height, made.height);
            EXPECT_EQ(estimate->colours, made.colours);
            // A slide show's few frames are its cuts and the odd key picture whose coding noise
            // keeps it from merging into the frame before it: pieces of the span see few of them.
            const double frameSlack = kind == SampleKind::SlideShow ? 8 : made.frames * 0.05 + 1;
            EXPECT_NEAR(estimate->frames, made.frames, frameSlack);
            EXPECT_NEAR(estimate->seconds, made.seconds, 0.2);
            const double error = double(estimate->bytes) / double(made.bytes) - 1;
            EXPECT_LE(std::abs(error), 0.10) << estimate->bytes << " foreseen, " << made.bytes << " written";
        }
    }
}

// A span of a few seconds is encoded whole: the estimate is the bytes written.
TEST(AnimationEstimate, EncodesAShortSpanWhole) {
    const test::TempDir dir;
    const auto clip = dir / "cartoon.mp4";
    ASSERT_EQ(SampleClips::Write(clip, SampleKind::Cartoon, 160, 90, 4, 15), "");
    AnimationOptions options;
    options.edit.start = 1;
    options.edit.end = 3.5;
    const auto estimate = AnimationImporter::Estimate(clip, options);
    ASSERT_TRUE(estimate) << estimate.failure().Text();
    const auto import = AnimationImporter::Import(clip, options);
    ASSERT_TRUE(import) << import.failure().Text();
    EXPECT_FALSE(estimate->sampled);
    EXPECT_EQ(estimate->frames, import->report.frames);
    EXPECT_EQ(estimate->bytes, import->report.bytes);
}

// With a byte budget the estimate says what the budget gives: within it, at the size the
// import then lowers the pictures to; a budget nothing fits fails as the import does.
TEST(AnimationEstimate, SaysWhatAByteBudgetGives) {
    const test::TempDir dir;
    const auto clip = dir / "camera.mp4";
    ASSERT_EQ(SampleClips::Write(clip, SampleKind::Camera, 256, 144, 8, 15), "");
    AnimationOptions options;
    const auto whole = AnimationImporter::Import(clip, options);
    ASSERT_TRUE(whole) << whole.failure().Text();
    options.maxBytes = whole->report.bytes / 3;
    const auto estimate = AnimationImporter::Estimate(clip, options);
    ASSERT_TRUE(estimate) << estimate.failure().Text();
    const auto import = AnimationImporter::Import(clip, options);
    ASSERT_TRUE(import) << import.failure().Text();
    EXPECT_TRUE(estimate->lowered);
    EXPECT_LE(estimate->bytes, *options.maxBytes);
    EXPECT_NEAR(estimate->width, import->report.width, import->report.width * 0.1);
    EXPECT_LE(std::abs(double(estimate->bytes) / double(import->report.bytes) - 1), 0.15);

    options.maxBytes = 2000;
    const auto tooSmall = AnimationImporter::Estimate(clip, options);
    ASSERT_FALSE(tooSmall);
    EXPECT_EQ(tooSmall.failure().error(), MediaError::BudgetTooSmall);
}

// The estimate refuses what the import refuses, with the same words, and stops when asked to.
TEST(AnimationEstimate, RefusesAndCancelsAsTheImportDoes) {
    const test::TempDir dir;
    const auto clip = dir / "screen.mp4";
    ASSERT_EQ(SampleClips::Write(clip, SampleKind::Screen, 160, 90, 8, 15), "");
    AnimationOptions options;
    options.edit.start = 9;
    const auto estimate = AnimationImporter::Estimate(clip, options);
    const auto import = AnimationImporter::Import(clip, options);
    ASSERT_FALSE(estimate);
    ASSERT_FALSE(import);
    EXPECT_EQ(estimate.failure().error(), MediaError::EditOutside);
    EXPECT_EQ(estimate.failure().Text(), import.failure().Text());

    const auto cancelled = AnimationImporter::Estimate(clip, {}, [](double) { return false; });
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.failure().error(), MediaError::Cancelled);
}

} // namespace
} // namespace korvel::media
