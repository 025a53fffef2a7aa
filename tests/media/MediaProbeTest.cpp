/*
 * Checks how media is classified, by two routes. The first test opens fixture files as a
 * MediaSource and has MediaProbe::Probe report kind, streams and size; the second passes short
 * hand-made byte sequences to MediaProbe::Sniff, which needs no file. Both are driven by tables,
 * with the case name traced so that a failure tells which row it came from.
 */
#include <gtest/gtest.h>

#include "media/MediaProbe.h"
#include "support/TestPaths.h"

namespace korvel::media {
namespace {

TEST(MediaProbe, TellsFilesByTheirContent) {
    struct Case {
        const char* file;
        MediaKind kind;
        bool pictures, sound;
        int width, height;
    };
    // The size is that of moving pictures, so still.webp reports no pictures and 0 x 0, just like
    // the sound files. A file with no streams or with plain text in it is still a successful
    // probe, with the kind Unknown.
    const Case cases[] = {
        {"vfr-3s.mp4", MediaKind::Clip, true, false, 64, 48},
        {"rotated.mp4", MediaKind::Clip, true, false, 32, 64}, // as shown, upright
        {"with-sound.mp4", MediaKind::Clip, true, true, 32, 32},
        {"alpha-vp9.webm", MediaKind::Clip, true, false, 32, 32},
        {"alpha-prores.mov", MediaKind::Clip, true, false, 32, 32},
        {"alpha.apng", MediaKind::AnimatedPicture, true, false, 32, 32},
        {"alpha.webp", MediaKind::AnimatedPicture, true, false, 32, 32},
        {"still.webp", MediaKind::StillPicture, false, false, 0, 0},
        {"tone.mp3", MediaKind::Sound, false, true, 0, 0},
        {"tone.opus", MediaKind::Sound, false, true, 0, 0},
        {"tone.m4a", MediaKind::Sound, false, true, 0, 0},
        {"no-streams.mp4", MediaKind::Unknown, false, false, 0, 0},
        {"text.mp4", MediaKind::Unknown, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto source = MediaSource::OpenFile(std::filesystem::path(KORVEL_TEST_DATA_DIR) / "media" / c.file);
        ASSERT_TRUE(source.ok());
        const auto info = MediaProbe::Probe(*source);
        // The failure text is evaluated only when the assertion fails, so failure() is not called
        // on a good result.
        ASSERT_TRUE(info.ok()) << info.failure().Text();
        EXPECT_EQ(info->kind, c.kind) << MediaKindName(info->kind);
        EXPECT_EQ(info->hasPictures, c.pictures);
        EXPECT_EQ(info->hasSound, c.sound);
        EXPECT_EQ(info->width, c.width);
        EXPECT_EQ(info->height, c.height);
    }
}

TEST(MediaProbe, SniffsSignatures) {
    // Takes ints so that letters and numbers can stand side by side in one list, and narrows each
    // to a byte.
    auto bytes = [](std::initializer_list<int> list) {
        std::vector<std::uint8_t> b;
        for (const int v : list) {
            b.push_back(static_cast<std::uint8_t>(v));
        }
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> head;
        MediaKind kind;
    };
    // WAV and WebP both start with RIFF and differ at byte 8. In a PNG the first chunk's length is
    // at byte 8 and its type at byte 12: acTL makes it animated, while IDAT or a length past the
    // end leaves it a still picture. In the extended WebP, byte 20 holds the flags, where 2 marks
    // animation. The letters BM alone do not make a BMP, as the text case shows.
    const Case cases[] = {
        {"GIF", bytes({'G', 'I', 'F', '8', '9', 'a'}), MediaKind::Gif},
        {"WAV", bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}), MediaKind::Wav},
        {"JPEG", bytes({0xFF, 0xD8, 0xFF, 0xE0}), MediaKind::StillPicture},
        {"PNG", bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 'I', 'D', 'A', 'T'}),
         MediaKind::StillPicture},
        {"APNG", bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 8, 'a', 'c', 'T', 'L'}),
         MediaKind::AnimatedPicture},
        {"BMP", bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0}), MediaKind::StillPicture},
        {"text starting BM",
         bytes({'B', 'M', 'W', ' ', 'i', 's', ' ', 'a', ' ', 'c', 'a', 'r', ' ', ' ', 'x', 'y', 'z', '!'}),
         MediaKind::Unknown},
        {"still WebP", bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'}),
         MediaKind::StillPicture},
        {"animated WebP",
         bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 2}),
         MediaKind::AnimatedPicture},
        {"PNG chunk length past the end",
         bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0xFF, 0xFF, 0xFF, 0xFF, 'x', 'x', 'x', 'x'}),
         MediaKind::StillPicture},
        {"empty", {}, MediaKind::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MediaProbe::Sniff(c.head), c.kind);
    }
}

} // namespace
} // namespace korvel::media
