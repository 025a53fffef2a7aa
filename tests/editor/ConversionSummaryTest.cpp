/*
 * Checks the wording that sums up a converted part. Two helpers fill in reports, a table pairs
 * them with the expected text, and each row is put into a PartConversion before ConversionSummary
 * turns it into words. A second table pins down how numbers are written.
 */
#include <gtest/gtest.h>

#include "editor/ConversionSummary.h"
#include "editor/PartConverter.h"

namespace korvel {
namespace {

media::AnimationReport Animation(double seconds, bool cut, int frames) {
    media::AnimationReport report;
    report.sourceWidth = 1920;
    report.sourceHeight = 1080;
    report.width = 480;
    report.height = 270;
    report.sourceSeconds = seconds;
    report.seconds = seconds;
    report.cut = cut;
    // Twice the frames kept, so a rate worked out from the wrong count shows up: 200 frames in 10
    // s are 20 fps, not 40.
    report.sourcePictures = frames * 2;
    report.frames = frames;
    return report;
}

media::AudioReport Sound(int channels, std::uint64_t frames) {
    media::AudioReport report;
    report.sampleRate = 44100;
    report.sourceRate = 44100;
    report.channels = channels;
    report.sourceChannels = channels;
    report.frames = frames;
    return report;
}

TEST(ConversionSummary, ThePartKeptThenTheSizeAndTheRate) {
    media::AudioReport cutSound = Sound(2, 44100 * 30);
    cutSound.cut = true;
    cutSound.cutSeconds = 30;
    // cutSeconds is not set here, so the length in the text has to come from the sound itself:
    // 22050 frames at 44100 Hz are 0.5 s.
    media::AudioReport truncated = Sound(1, 22050);
    truncated.truncated = true;
    media::AudioReport fromClip = Sound(1, 44100 * 3);
    fromClip.fromClip = true;
    const struct {
        std::optional<media::AnimationReport> animation;
        std::optional<media::AudioReport> sound;
        std::string facts;
    } cases[] = {
        {Animation(10, true, 200), std::nullopt, "the first 10 s, 480 x 270, 20 fps"},
        {Animation(3, false, 50), std::nullopt, "3 s, 480 x 270, 16.67 fps"},
        {std::nullopt, Sound(2, 44100 * 5 / 2), "2.5 s, 44100 Hz, stereo"},
        {std::nullopt, cutSound, "the first 30 s, 44100 Hz, stereo"},
        {std::nullopt, truncated, "the first 0.5 s, 44100 Hz, mono"},
        {std::nullopt, fromClip, "sound track, 3 s, 44100 Hz, mono"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        PartConversion conversion;
        conversion.animation = c.animation;
        conversion.sound = c.sound;
        EXPECT_EQ(ConversionSummary::Facts(conversion), c.facts);
    }
}

TEST(ConversionSummary, NumbersAsTheReportsWriteThem) {
    // At most two decimals, with trailing zeros dropped, so 0.004 becomes a plain 0.
    const struct {
        double value;
        const char* text;
    } cases[] = {{10, "10"}, {2.5, "2.5"}, {29.97, "29.97"}, {18.3333, "18.33"}, {0, "0"}, {0.004, "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ConversionSummary::Number(c.value), c.text) << c.value;
    }
}

} // namespace
} // namespace korvel
