#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClipWriter.h"
#include "GifPlayback.h"
#include "media/AnimationImporter.h"
#include "support/TempDir.h"

extern "C" {
#include <libavutil/crc.h>
}

namespace korvel::media {
namespace {

using test::ClipSpec;
using test::ClipWriter;
using test::GifPlayback;

// The clip of @p wanted, made in @p dir, as bytes.
std::vector<std::uint8_t> MakeClip(const test::TempDir& dir, const ClipSpec& wanted,
                                   const std::string& name) {
    const auto path = dir / name;
    const std::string error = ClipWriter::Write(path, wanted);
    EXPECT_EQ(error, "") << name;
    return error.empty() ? test::ReadBytes(path) : std::vector<std::uint8_t>{};
}

ClipSpec ClipOf(const char* format, const char* codec, bool fastStart = false) {
    ClipSpec wanted;
    wanted.format = format;
    wanted.codec = codec;
    wanted.fastStart = fastStart;
    return wanted;
}

// A clip whose bytes end before the length its container states is damaged, whatever the
// container: the pictures before the cut make the GIF, and the report says it is damaged.
TEST(MadeClip, AClipCutShortOfItsStatedLengthIsDamaged) {
    test::TempDir dir;
    struct Clip {
        const char* name;
        ClipSpec wanted;
    };
    const Clip clips[] = {
        {"fast-start.mp4", ClipOf("mp4", "mpeg4", true)},
        {"clip.mkv", ClipOf("matroska", "mpeg4")},
        {"clip.webm", ClipOf("webm", "libvpx")},
    };
    for (const Clip& clip : clips) {
        const std::vector<std::uint8_t> whole = MakeClip(dir, clip.wanted, clip.name);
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

// A PNG chunk: its length, its type and data, and the CRC of the two.
void AddChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    auto be32 = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    be32(static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const AVCRC* table = av_crc_get_table(AV_CRC_32_IEEE_LE);
    be32(av_crc(table, 0xFFFFFFFFu, png.data() + start, png.size() - start) ^ 0xFFFFFFFFu);
}

// The start of an animated PNG of one picture of @p side x @p side pixels: its header chunks and
// a picture's first bytes, as far as a demuxer reads before it looks at the pictures.
std::vector<std::uint8_t> ApngHead(std::uint8_t sideHigh, std::uint8_t sideLow) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const std::vector<std::uint8_t> size = {0, 0, sideHigh, sideLow, 0, 0, sideHigh, sideLow};
    std::vector<std::uint8_t> header = size;
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, not interlaced
    AddChunk(png, "IHDR", header);
    AddChunk(png, "acTL", {0, 0, 0, 1, 0, 0, 0, 0}); // one picture, looping
    std::vector<std::uint8_t> control = {0, 0, 0, 0};
    control.insert(control.end(), size.begin(), size.end());
    control.insert(control.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0}); // at 0, 0 for 1/10 s
    AddChunk(png, "fcTL", control);
    AddChunk(png, "IDAT", {0x78, 0x9C, 0xED, 0xC1, 0x01, 0x0D, 0x00, 0x00});
    return png;
}

// A file that cannot become an animation says why: what is wrong is told apart from a file of
// no known kind. An animated picture stays one to the probe, so that the form converts it too and
// shows the importer's reason, as the tool does.
TEST(MadeClip, AFileThatCannotBeReadSaysWhy) {
    test::TempDir dir;
    ClipSpec indexLast = ClipOf("mp4", "mpeg4");
    const std::vector<std::uint8_t> mp4 = MakeClip(dir, indexLast, "index-last.mp4");
    ASSERT_FALSE(mp4.empty());
    auto part = [&mp4](int percent) {
        return std::vector<std::uint8_t>(mp4.begin(), mp4.begin() + mp4.size() * percent / 100);
    };
    const std::string incomplete = "the file is damaged or incomplete";
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        MediaError error;
        std::string text; ///< empty: not checked
        MediaKind probed;
    } cases[] = {
        {"an MP4 cut before its index, at 10 %", part(10), MediaError::Incomplete, incomplete,
         MediaKind::Unknown},
        {"at 50 %", part(50), MediaError::Incomplete, incomplete, MediaKind::Unknown},
        {"at 90 %", part(90), MediaError::Incomplete, incomplete, MediaKind::Unknown},
        {"an empty file", {}, MediaError::Empty, "the file is empty", MediaKind::Unknown},
        {"a 16384 x 16384 APNG", ApngHead(0x40, 0x00), MediaError::TooLarge,
         "the pictures are too large: 16384 x 16384", MediaKind::AnimatedPicture},
        {"a 16 x 16 APNG cut in its first picture", ApngHead(0, 16), MediaError::NoFrames, "",
         MediaKind::AnimatedPicture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MediaSource source = MediaSource::FromBytes(c.bytes);
        const auto imported = AnimationImporter::Import(source, {});
        ASSERT_FALSE(imported.ok());
        EXPECT_EQ(imported.failure().error(), c.error) << imported.failure().Text();
        if (!c.text.empty()) {
            EXPECT_EQ(imported.failure().Text(), c.text);
        }
        const auto probed = MediaProbe::Probe(source);
        ASSERT_TRUE(probed.ok());
        EXPECT_EQ(probed->kind, c.probed) << MediaKindName(probed->kind);
    }
}

// Scaling makes no picture thinner than 8 pixels on a side: such a clip is refused with its
// shape, never made into a strip of a pixel or two. Pictures as thin as that unscaled stay so.
TEST(MadeClip, ScalingRefusesToMakePicturesTooThinToShow) {
    test::TempDir dir;
    const struct {
        int width, height;
        int maxSide;
        std::optional<std::size_t> maxBytes;
        std::string refused; ///< the detail; empty: converted
        int gifWidth, gifHeight;
    } cases[] = {
        {16000, 16, 480, {}, "16000 x 16 would become 480 x 1", 0, 0},
        {16, 16000, 480, {}, "16 x 16000 would become 1 x 480", 0, 0},
        {64, 48, 8, {}, "64 x 48 would become 8 x 6", 0, 0},
        {64, 48, 10, {}, "", 10, 8},
        {480, 60, 480, {}, "", 480, 60},
        {100, 4, 480, {}, "", 100, 4},
        // A byte budget shrinks the pictures no further than that either.
        {960, 60, 480, 2000, "", 0, 0},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(name + " in " + std::to_string(c.maxSide));
        ClipSpec wanted = ClipOf("matroska", "ffv1");
        wanted.width = c.width;
        wanted.height = c.height;
        wanted.pictures = 5;
        const std::vector<std::uint8_t> clip = MakeClip(dir, wanted, name + ".mkv");
        ASSERT_FALSE(clip.empty());
        AnimationOptions options;
        options.maxSide = c.maxSide;
        options.maxBytes = c.maxBytes;
        const auto imported = AnimationImporter::Import(MediaSource::FromBytes(clip), options);
        if (!c.refused.empty()) {
            EXPECT_FALSE(imported.ok())
                << "made " << imported->report.width << " x " << imported->report.height;
            if (imported.ok()) {
                continue;
            }
            EXPECT_EQ(imported.failure().error(), MediaError::TooThin);
            EXPECT_EQ(imported.failure().Text(), "the pictures are too thin to show: " + c.refused);
            continue;
        }
        if (c.maxBytes && !imported.ok()) {
            EXPECT_EQ(imported.failure().error(), MediaError::BudgetTooSmall) << imported.failure().Text();
            continue;
        }
        ASSERT_TRUE(imported.ok()) << imported.failure().Text();
        const GifPlayback gif = GifPlayback::Play(imported->gif);
        ASSERT_TRUE(gif.ok);
        if (c.gifWidth > 0) {
            EXPECT_EQ(gif.width, c.gifWidth);
            EXPECT_EQ(gif.height, c.gifHeight);
        }
        EXPECT_GE(std::min(gif.width, gif.height), std::min({8, c.width, c.height}));
    }
}

} // namespace
} // namespace korvel::media
