/*
 * Small clips are written in several formats, opened from memory through ClipPreviewSource, and
 * checked for the right picture, filmstrip, waveform or WAV at given times. Most expectations come
 * from arithmetic on the clip itself: a numbered picture n shows from n/10 to (n+1)/10 of a second
 * and carries its number in its colour, so a wrong seek shows up as a wrong number. Where the clip
 * has a pattern instead, the filmstrip is compared with pictures asked for singly. The splitting
 * of a filmstrip into parts is checked on plain numbers, with no clip at all.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClipWriter.h"
#include "GifPlayback.h"
#include "media/AnimationImporter.h"
#include "media/ClipPreviewSource.h"
#include "platform/WavFormat.h"
#include "support/TempDir.h"

namespace korvel::media {
namespace {

using test::ClipSpec;
using test::ClipWriter;

// 3 s of numbered pictures at 10 a second, a key picture every 5.
ClipSpec Numbered(const char* format, const char* codec, int soundRate = 0) {
    // Size, length and picture rate stay at ClipSpec's defaults. The tests below count on these
    // being 64 by 48, 30 pictures and 10 a second, so a change to the defaults breaks their
    // numbers.
    ClipSpec wanted;
    wanted.format = format;
    wanted.codec = codec;
    wanted.numbered = true;
    wanted.soundRate = soundRate;
    return wanted;
}

// Returns the file's bytes, or an empty vector when writing fails. The check on the error is an
// EXPECT because gtest's ASSERT macros need a function returning void, so each caller has to
// assert that the result is not empty before opening it.
std::vector<std::uint8_t> MakeClip(const test::TempDir& dir, const ClipSpec& wanted,
                                   const std::string& name) {
    const auto path = dir / name;
    const std::string error = ClipWriter::Write(path, wanted);
    EXPECT_EQ(error, "") << name;
    return error.empty() ? test::ReadBytes(path) : std::vector<std::uint8_t>{};
}

// Which numbered picture @p image is, by the red of its middle.
int PictureNumber(const RgbaImage& image) {
    // Numbers are 8 levels of red apart, so rounding absorbs a coding error of under 4 levels: a
    // red of 90 gives 11.25, which is picture 11. The last picture, 29, needs 232 and still fits
    // in a byte.
    return static_cast<int>(std::lround(image.at(image.width / 2, image.height / 2)[0] / 8.0));
}

// Times in an order that seeks back, jumps ahead past the decoding-on distance, asks again for
// the same picture, steps one picture on and lands on a picture's very start.
constexpr double kTimes[] = {0.05, 2.55, 0.95, 0.95, 1.0, 1.05, 1.15, 2.99, 0.0, 1.75, 0.45, 2.85};

TEST(ClipPreview, ThePictureAtATimeIsThePictureShowingThen) {
    test::TempDir dir;
    struct Kind {
        const char* name;
        ClipSpec wanted;
    };
    const Kind kinds[] = {
        {"clip.mkv", Numbered("matroska", "mpeg4")},
        {"clip.mp4", Numbered("mp4", "mpeg4")},
        {"clip.webm", Numbered("webm", "libvpx")},
        {"clip.apng", Numbered("apng", "apng")},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<std::uint8_t> bytes = MakeClip(dir, kind.wanted, kind.name);
        ASSERT_FALSE(bytes.empty());
        auto preview = ClipPreviewSource::Open(MediaSource::FromBytes(bytes));
        ASSERT_TRUE(preview.ok()) << preview.failure().Text();
        const ClipPreviewInfo& info = (*preview)->Info();
        EXPECT_EQ(info.width, 64);
        EXPECT_EQ(info.height, 48);
        EXPECT_NEAR(info.seconds, 3.0, 0.01);
        EXPECT_NEAR(info.frameRate, 10, 0.01);
        for (const double at : kTimes) {
            // One source answers all the times in turn, so whatever position an earlier request
            // left behind must not affect the next answer.
            auto picture = (*preview)->PictureAt(at, 32);
            ASSERT_TRUE(picture.ok()) << at << ": " << picture.failure().Text();
            EXPECT_EQ(picture->picture.width, 32) << at;
            EXPECT_EQ(picture->picture.height, 24) << at;
            // The tiny addition keeps a product that falls just below a whole number from being
            // floored to the picture before. For 1.15 s this gives floor(11.5), picture 11, and
            // 2.99 s gives 29, the last one.
            const int wanted = std::min(29, static_cast<int>(std::floor(at * 10 + 1e-9)));
            EXPECT_EQ(PictureNumber(picture->picture), wanted) << at;
            // The span returned is the picture's own, not the time asked for: 1.15 s must give 1.1
            // to 1.2.
            EXPECT_NEAR(picture->start, wanted / 10.0, 1e-6) << at;
            EXPECT_NEAR(picture->end, (wanted + 1) / 10.0, 1e-6) << at;
        }
    }
}

// A GIF cannot seek: it is read again from its start for a time before the one shown.
TEST(ClipPreview, AGifShowsThePictureAtATimeToo) {
    test::TempDir dir;
    const std::vector<std::uint8_t> clip = MakeClip(dir, Numbered("matroska", "mpeg4"), "clip.mkv");
    ASSERT_FALSE(clip.empty());
    // The GIF is made by the importer from a Matroska clip, so this test also depends on the
    // importer keeping the picture rate and the colours. GIF delays count hundredths of a second,
    // so a tenth is held exactly.
    const auto gif = AnimationImporter::Import(MediaSource::FromBytes(clip), {});
    ASSERT_TRUE(gif.ok()) << gif.failure().Text();
    auto preview = ClipPreviewSource::Open(MediaSource::FromBytes(gif->gif));
    ASSERT_TRUE(preview.ok()) << preview.failure().Text();
    EXPECT_EQ((*preview)->Info().kind, MediaKind::Gif);
    EXPECT_NEAR((*preview)->Info().seconds, 3.0, 0.01);
    EXPECT_FALSE((*preview)->Info().sound);
    for (const double at : kTimes) {
        auto picture = (*preview)->PictureAt(at, 64);
        ASSERT_TRUE(picture.ok()) << at;
        EXPECT_EQ(PictureNumber(picture->picture), std::min(29, static_cast<int>(std::floor(at * 10 + 1e-9))))
            << at;
    }
}

TEST(ClipPreview, TheFilmstripComesAlongTheClip) {
    test::TempDir dir;
    const std::vector<std::uint8_t> bytes = MakeClip(dir, Numbered("matroska", "mpeg4"), "clip.mkv");
    ASSERT_FALSE(bytes.empty());
    auto preview = ClipPreviewSource::Open(MediaSource::FromBytes(bytes));
    ASSERT_TRUE(preview.ok());
    // A slot still at -1 afterwards is a picture that was never delivered.
    std::vector<int> numbers(6, -1);
    std::vector<int> order;
    // The callback changes both vectors without a lock, so the test relies on its calls not
    // overlapping.
    const MediaStatus made = (*preview)->Filmstrip(6, 16, [&](int index, double seconds, RgbaImage picture) {
        // Each picture is taken from the middle of its share of the clip. Six shares of 3 s are
        // 0.5 s each, so index 2 is at 1.25 s, which is picture 12.
        EXPECT_NEAR(seconds, 0.25 + 0.5 * index, 1e-9);
        EXPECT_EQ(picture.width, 16);
        numbers.at(static_cast<std::size_t>(index)) = PictureNumber(picture);
        order.push_back(index);
        return true;
    });
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(numbers, (std::vector<int>{2, 7, 12, 17, 22, 27}));
    // Each once, as they are made, the first before the last.
    ASSERT_EQ(order.size(), 6u);
    // Only the first and last are compared, since the pictures between may arrive in another
    // order.
    EXPECT_LT(std::find(order.begin(), order.end(), 0), std::find(order.begin(), order.end(), 5));
    // Answering false stops it.
    int delivered = 0;
    // The second call answers false, as 2 < 2 does not hold. The strip must then report failure
    // and make no third call.
    EXPECT_FALSE((*preview)->Filmstrip(6, 16, [&](int, double, RgbaImage) { return ++delivered < 2; }).ok());
    EXPECT_EQ(delivered, 2);
}

TEST(ClipPreview, EachFilmstripPictureIsThePictureAtItsTimeThumbnailed) {
    test::TempDir dir;
    struct Kind {
        const char* name;
        const char* format;
        const char* codec;
    };
    // 6 s of a moving pattern, a key picture every half second: parts of the strip are made at
    // once, each from its own key pictures. H.264 and VP8 filter their pictures in the loop.
    const Kind kinds[] = {
        {"clip.mkv", "matroska", "mpeg4"},
        {"clip.mp4", "mp4", "libx264"},
        {"clip.webm", "webm", "libvpx"},
        {"clip.apng", "apng", "apng"},
    };
    // Twenty pictures over 6 s are 0.3 s apart, starting at 0.15 s. Each time falls halfway
    // through a clip picture (1.5, 4.5, 7.5 and so on in tenths), so rounding cannot tip it into a
    // neighbour.
    constexpr int kCount = 20;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ClipSpec wanted;
        wanted.format = kind.format;
        wanted.codec = kind.codec;
        wanted.pictures = 60;
        wanted.width = 96;
        wanted.height = 64;
        const std::vector<std::uint8_t> bytes = MakeClip(dir, wanted, kind.name);
        ASSERT_FALSE(bytes.empty());
        auto preview = ClipPreviewSource::Open(MediaSource::FromBytes(bytes));
        ASSERT_TRUE(preview.ok()) << preview.failure().Text();
        std::vector<RgbaImage> strip(kCount);
        std::vector<int> order;
        const MediaStatus made =
            (*preview)->Filmstrip(kCount, 48, [&](int index, double seconds, RgbaImage picture) {
                EXPECT_NEAR(seconds, 6.0 * (index + 0.5) / kCount, 1e-9);
                // Stored by index and not by arrival, because the comparison below pairs strip[n]
                // with the nth time.
                strip.at(static_cast<std::size_t>(index)) = std::move(picture);
                order.push_back(index);
                return true;
            });
        ASSERT_TRUE(made.ok()) << made.failure().Text();
        ASSERT_EQ(order.size(), std::size_t{kCount});
        EXPECT_LT(std::find(order.begin(), order.end(), 0),
                  std::find(order.begin(), order.end(), kCount - 1));
        std::vector<RgbaImage> exact;
        for (int n = 0; n < kCount; ++n) {
            // The reference comes from the same source after the strip is done, at the same times
            // and width, so the source must also still answer single requests after making a
            // strip.
            auto picture = (*preview)->PictureAt(6.0 * (n + 0.5) / kCount, 48);
            ASSERT_TRUE(picture.ok());
            exact.push_back(std::move(picture->picture));
        }
        for (std::size_t n = 0; n < exact.size(); ++n) {
            SCOPED_TRACE(n);
            ASSERT_EQ(strip[n].width, 48);
            ASSERT_EQ(strip[n].height, 32);
            const double psnr = test::Psnr(strip[n], exact[n]);
            EXPECT_GE(psnr, 35);
            for (std::size_t other = 0; other < exact.size(); ++other) {
                // A high score alone could also fit a neighbouring picture of a slowly moving
                // pattern. The strip picture must therefore resemble its own reference more than
                // any of the other nineteen.
                EXPECT_TRUE(other == n || test::Psnr(strip[n], exact[other]) < psnr) << "like " << other;
            }
        }
    }
}

TEST(ClipPreview, AFilmstripIsMadeInPartsOfItsOwnKeyPictures) {
    struct Case {
        const char* what;
        int count;
        // For each strip picture, the time of the key picture it is decoded from; empty when there
        // is no index. Picture 3 is at 2.1 s, so its entry is 2.
        std::vector<double> keys;
        bool seeks;
        unsigned cores;
        double seconds;
        // Index of the first strip picture in each part. With an index, parts begin where the key
        // time changes, so no two parts decode from the same key picture: 20 pictures in three
        // parts start at 0, 7 and 13.
        std::vector<int> starts;
        // Decoder threads for each part. The expected values share the cores out among the parts,
        // rounded down: 15 cores with one spared leave 14, giving 2 each for six parts, 7 for two
        // and 14 for one.
        int threads;
    };
    // Key pictures every 2 s of 12 s, 20 pictures 0.6 s apart.
    const std::vector<double> everyTwo = {0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 6, 6, 6, 8, 8, 8, 8, 10, 10, 10};
    const Case cases[] = {
        {"a part a key picture, a core spared", 20, everyTwo, true, 15, 12, {0, 3, 7, 10, 13, 17}, 2},
        {"two cores: two parts, none spared", 20, everyTwo, true, 2, 12, {0, 10}, 1},
        {"four cores: three spared", 20, everyTwo, true, 4, 12, {0, 7, 13}, 1},
        {"one core", 20, everyTwo, true, 1, 12, {0}, 1},
        {"no index: parts 1.5 s long", 8, {}, true, 15, 12, {0, 1, 2, 3, 4, 5, 6, 7}, 1},
        {"no index, a short clip", 6, {}, true, 15, 3, {0, 3}, 7},
        {"one key picture", 5, {0, 0, 0, 0, 0}, true, 8, 10, {0}, 7},
        {"a source that cannot seek", 20, {}, false, 15, 12, {0}, 14},
        {"one picture", 1, {0}, true, 15, 12, {0}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plan = ClipPreviewSource::PlanFilmstrip(c.count, c.keys, c.seeks, c.cores, c.seconds);
        EXPECT_EQ(plan.starts, c.starts);
        EXPECT_EQ(plan.decoderThreads, c.threads);
    }
}

TEST(ClipPreview, TheWaveformAndTheSoundFollowTheClipsSound) {
    test::TempDir dir;
    const std::vector<std::uint8_t> bytes = MakeClip(dir, Numbered("matroska", "mpeg4", 8000), "sound.mkv");
    ASSERT_FALSE(bytes.empty());
    auto preview = ClipPreviewSource::Open(MediaSource::FromBytes(bytes));
    ASSERT_TRUE(preview.ok());
    ASSERT_TRUE((*preview)->Info().sound);
    // The track's own format, which the editor's "Full" keeps.
    EXPECT_EQ((*preview)->Info().soundRate, 8000);
    EXPECT_EQ((*preview)->Info().soundChannels, 1);
    // Six peaks over 3 s cover 0.5 s each, so the change from silence to sound at 1.5 s falls
    // exactly between the third and the fourth.
    const auto peaks = (*preview)->Waveform(6, nullptr);
    ASSERT_TRUE(peaks.ok()) << peaks.failure().Text();
    ASSERT_EQ(peaks->size(), 6u);
    for (std::size_t n = 0; n < 6; ++n) {
        // Silent for the first 1.5 s, half full scale after (the resampler rings a little).
        EXPECT_NEAR((*peaks)[n], n < 3 ? 0.0 : 0.5, n < 3 ? 0.01 : 0.1) << n;
    }

    struct Case {
        SoundSpan span;
        std::size_t frames; // the WAV's sample frames at 48 kHz
        std::uint32_t rate; // its stated rate
        bool loudFirst;     // whether its first tenth of a second is loud
    };
    const Case cases[] = {
        {{0.5, 1.0}, 24000, 48000, false},
        {{2.0, 2.5}, 24000, 48000, true},
        {{1.0, 2.0, 1, true}, 48000, 48000, true},         // backwards: the loud part first
        {{1.0, 2.0, 1, false, true}, 95998, 48000, false}, // there and back, each end once
        {{1.0, 2.0, 2}, 24000, 48000, false},              // twice as fast: half the samples
    };
    for (const Case& c : cases) {
        // The span's end is optional, and the trace shows -1 when it is not set.
        SCOPED_TRACE(std::to_string(c.span.start) + "-" + std::to_string(c.span.end.value_or(-1)));
        const auto wav = (*preview)->SoundWav(c.span);
        ASSERT_TRUE(wav.ok()) << wav.failure().Text();
        const auto format = WavFormat::Read(*wav);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->sampleRate, c.rate);
        EXPECT_EQ(format->channels, 2);
        // A frame is two channels of two bytes, so 24000 frames take 96000 bytes.
        EXPECT_EQ(format->dataBytes, c.frames * 4);
        int loudest = 0;
        // The bound covers the second byte of each sample, so a WAV shorter than expected ends the
        // loop early and is not read past its end.
        for (std::size_t n = 0; n < 4800 && format->dataOffset + 2 * n + 1 < wav->size(); ++n) {
            const auto* at = wav->data() + format->dataOffset + 2 * n;
            // Samples are little-endian. The cast to 16 bits restores the sign, and the absolute
            // value is taken as an int, where even -32768 fits.
            loudest = std::max(loudest, std::abs(static_cast<std::int16_t>(at[0] | (at[1] << 8))));
        }
        // Half of full scale is about 16384, so 8000 lies well clear of both the tone and the
        // silence with its slight ringing.
        EXPECT_EQ(loudest > 8000, c.loudFirst);
    }
}

TEST(ClipPreview, AStillPictureOrASoundIsNoClipToPreview) {
    test::TempDir dir;
    // Just the twelve bytes that open a WAV, with no format or data chunk after them. Opening must
    // give a failure result, as it must for no bytes at all.
    const std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(ClipPreviewSource::Open(MediaSource::FromBytes(wav)).ok());
    const std::vector<std::uint8_t> nothing;
    EXPECT_FALSE(ClipPreviewSource::Open(MediaSource::FromBytes(nothing)).ok());
}

} // namespace
} // namespace korvel::media
