#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClipWriter.h"
#include "GifPlayback.h"
#include "media/AnimationImporter.h"
#include "support/TempDir.h"

namespace korvel::media {
namespace {

using test::ClipSpec;
using test::ClipWriter;
using test::GifPlayback;

// The clip of @p spec, made in @p dir, as bytes.
std::vector<std::uint8_t> MakeClip(const test::TempDir& dir, const ClipSpec& spec, const std::string& name) {
    const auto path = dir / name;
    const std::string error = ClipWriter::Write(path, spec);
    EXPECT_EQ(error, "") << name;
    return error.empty() ? test::ReadBytes(path) : std::vector<std::uint8_t>{};
}

ClipSpec Spec(const char* format, const char* codec, bool fastStart = false) {
    ClipSpec spec;
    spec.format = format;
    spec.codec = codec;
    spec.fastStart = fastStart;
    return spec;
}

// A clip whose bytes end before the length its container states is damaged, whatever the
// container: the pictures before the cut make the GIF, and the report says it is damaged.
TEST(MadeClip, AClipCutShortOfItsStatedLengthIsDamaged) {
    test::TempDir dir;
    struct Clip {
        const char* name;
        ClipSpec spec;
    };
    const Clip clips[] = {
        {"fast-start.mp4", Spec("mp4", "mpeg4", true)},
        {"clip.mkv", Spec("matroska", "mpeg4")},
        {"clip.webm", Spec("webm", "libvpx")},
    };
    for (const Clip& clip : clips) {
        const std::vector<std::uint8_t> whole = MakeClip(dir, clip.spec, clip.name);
        ASSERT_FALSE(whole.empty());
        {
            SCOPED_TRACE(std::string(clip.name) + " whole");
            const auto imported = AnimationImporter::Import(MediaSource::FromBytes(whole), {});
            ASSERT_TRUE(imported.ok()) << imported.failure().Text();
            EXPECT_FALSE(imported->report.damaged);
            EXPECT_NEAR(imported->report.seconds, 3, 0.15);
        }
        for (const int percent : {10, 50, 90}) {
            SCOPED_TRACE(std::string(clip.name) + " cut at " + std::to_string(percent) + " %");
            const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + whole.size() * percent / 100);
            const auto imported = AnimationImporter::Import(MediaSource::FromBytes(cut), {});
            if (!imported) {
                // Cut before a picture that decodes: a failure that says the file is damaged.
                EXPECT_EQ(imported.failure().error(), MediaError::DecodeFailed) << imported.failure().Text();
                continue;
            }
            EXPECT_TRUE(imported->report.damaged);
            EXPECT_LT(imported->report.seconds, 3);
            EXPECT_TRUE(GifPlayback::Play(imported->gif).ok);
        }
    }
}

} // namespace
} // namespace korvel::media
