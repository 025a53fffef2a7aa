/*
 * Checks SoundShaper::Apply from the outside: made-up sounds are encoded as WAV bytes, shaped with
 * a SoundSpan for the pictures and a SoundShape for the sound, then decoded and measured again.
 * Sound carries the samples both ways, Tone makes input whose pitch, length and peak are known
 * beforehand, and Frequency recovers the pitch from the output. NoLevelNoFades turns off levelling
 * and fades, so that a test can look at one effect by itself. The last test expects refusals
 * instead, and checks that each names the value at fault.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "media/SoundLeveller.h"
#include "media/SoundShaper.h"
#include "media/WavWriter.h"

namespace korvel::media {
namespace {

// Interleaved 16-bit samples with the two numbers needed to read them: with two channels, frame 3
// is samples 6 and 7. The channels must not be zero, since Frames divides by them.
struct Sound {
    int rate = 44100;
    int channels = 1;
    std::vector<std::int16_t> samples;

    std::vector<std::uint8_t> Wav() const {
        WavWriter writer(static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels));
        writer.Append(samples);
        return writer.Finish();
    }
    // Reads the fields at fixed places, low byte first, and takes the samples to follow the header
    // directly; a WAV with further chunks before its data would be misread.
    static Sound Of(const std::vector<std::uint8_t>& wav) {
        Sound sound;
        sound.channels = wav[22] | wav[23] << 8;
        // Three of the rate's four bytes are enough for the rates used here: 48000 is 0xBB80,
        // stored as 0x80, 0xBB, 0.
        sound.rate = wav[24] | wav[25] << 8 | wav[26] << 16;
        // Looking at at + 1 keeps both bytes of a sample inside the data; an odd byte at the end
        // is ignored.
        for (std::size_t at = WavWriter::kHeaderBytes; at + 1 < wav.size(); at += 2) {
            // The cast brings the sign back: 0xFF, 0xFF make 65535, which becomes -1.
            sound.samples.push_back(static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8));
        }
        return sound;
    }
    std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// @p seconds of a tone of @p hertz at @p amplitude (of full scale) in every channel.
Sound Tone(double hertz, double seconds, double amplitude, int channels = 1, int rate = 44100) {
    Sound sound{rate, channels, {}};
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const double value =
            amplitude * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c) {
            // Clamping before scaling keeps the result within -32767..32767, so the cast cannot
            // wrap; an amplitude over 1 gives flat tops instead.
            sound.samples.push_back(
                static_cast<std::int16_t>(std::lrint(std::clamp(value, -1.0, 1.0) * 32767)));
        }
    }
    return sound;
}

// The tone's frequency, from its rising zero crossings.
double Frequency(const Sound& sound) {
    // Counts the steps from below zero to zero or above, in the first channel only. A sample of
    // exactly 0 counts once, because the next pair no longer starts below zero.
    int crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 1; i < sound.Frames(); ++i) {
        const auto at = [&](std::size_t frame) { return sound.samples[frame * std::size_t(sound.channels)]; };
        if (at(i - 1) < 0 && at(i) >= 0) {
            if (crossings == 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    // The first and last of n crossings enclose n - 1 whole periods: 441 crossings spread over
    // 44000 frames at 44100 Hz give 440 * 44100 / 44000 = 441 Hz. With fewer than two there is no
    // period to measure and no distance to divide by, hence the 0.
    return crossings > 1 ? (crossings - 1) * double(sound.rate) / double(last - first) : 0;
}

SoundShape NoLevelNoFades() {
    SoundShape shape;
    // An empty loudness asks for no levelling at all, which is not the same as a target of 0.
    shape.loudness.reset();
    shape.fadeIn = shape.fadeOut = 0;
    return shape;
}

TEST(SoundShaper, BringsLoudQuietAndClippedSoundsToTheTargetUnderTheTruePeakCeiling) {
    // The fixed seed repeats the same noise on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.3);
    Sound clipped = Tone(220, 3, 4.0, 2); // a square-ish tone far over full scale, clipped
    Sound bursts{44100, 1, {}};
    for (int i = 0; i < 3 * 44100; ++i) {
        // 11025 frames are a quarter of a second, so the three seconds alternate six bursts of
        // noise with six silences of the same length.
        const double value = (i / 11025) % 2 == 0 ? noise(random) : 0.0;
        bursts.samples.push_back(static_cast<std::int16_t>(std::lrint(std::clamp(value, -1.0, 1.0) * 32767)));
    }
    const struct {
        const char* name;
        Sound sound;
        double target;
    } cases[] = {
        {"loud", Tone(1000, 3, 0.99, 2), -16},
        {"quiet", Tone(440, 3, 0.01), -16},
        {"clipped", clipped, -16},
        {"noise bursts", bursts, -16},
        {"quiet to a loud target", Tone(440, 3, 0.02), -9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundShape shape;
        shape.loudness = c.target;
        const auto shaped = SoundShaper::Apply(c.sound.Wav(), {}, shape);
        ASSERT_TRUE(shaped) << shaped.failure().Text();
        ASSERT_TRUE(shaped->levelled);
        const Sound out = Sound::Of(shaped->wav);
        // Measured afresh, not taken from the shaper's own report.
        const auto level = SoundLeveller::Measure(out.samples, out.channels, out.rate);
        ASSERT_TRUE(level && level->loudness && level->truePeak);
        EXPECT_NEAR(*level->loudness, c.target, 1.0);
        EXPECT_LE(*level->truePeak, SoundShape::kMaxTruePeak);
        // The shaper's report has to match the finished sound far more closely than the sound has
        // to match the target.
        EXPECT_NEAR(*shaped->after.loudness, *level->loudness, 0.01);
        ASSERT_TRUE(shaped->before.loudness);
        // The input must not already round to the target, or the case would pass with no levelling
        // done.
        EXPECT_NE(std::lround(*shaped->before.loudness), std::lround(c.target));
    }
}

TEST(SoundShaper, GivesSilenceAndASoundTooShortToMeasureNoGain) {
    // One second of stereo zeros, and a faint tone of only 0.2 s: neither yields a loudness, so
    // there is nothing to work out a gain from even though the default shape is used.
    for (const Sound& sound :
         {Sound{44100, 2, std::vector<std::int16_t>(2 * 44100, 0)}, Tone(440, 0.2, 0.01)}) {
        const auto shaped = SoundShaper::Apply(sound.Wav(), {}, SoundShape{});
        ASSERT_TRUE(shaped) << shaped.failure().Text();
        EXPECT_FALSE(shaped->before.loudness);
        const Sound out = Sound::Of(shaped->wav);
        ASSERT_EQ(out.samples.size(), sound.samples.size());
        // Only the fades change it: the middle is as it was.
        const std::size_t middle = out.samples.size() / 2;
        EXPECT_EQ(out.samples[middle], sound.samples[middle]);
    }
}

TEST(SoundShaper, FadesRampFromAndToSilenceSoACutNeverClicks) {
    // With a constant level, whatever differs from 20000 in the output is the fades' doing.
    const Sound loud{44100, 2, std::vector<std::int16_t>(2 * 44100, 20000)};
    SoundShape shape = NoLevelNoFades();
    shape.fadeIn = 0.010;
    shape.fadeOut = 0.050;
    const auto shaped = SoundShaper::Apply(loud.Wav(), {}, shape);
    ASSERT_TRUE(shaped) << shaped.failure().Text();
    const Sound out = Sound::Of(shaped->wav);
    ASSERT_EQ(out.Frames(), loud.Frames());
    // Reads the second channel, which would show it if the ramp were applied to the first one
    // only.
    const auto at = [&](std::size_t frame) { return out.samples[2 * frame + 1]; };
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(out.Frames() - 1), 0);
    // Rising over the first 441 frames, falling over the last 2205, whole between.
    for (std::size_t i = 1; i < 441; ++i) {
        EXPECT_GE(at(i), at(i - 1));
    }
    // Halfway up the ramp. A fade that jumped to full level right after frame 0 would still pass
    // the loop above, but not this.
    EXPECT_LT(at(220), 20000);
    // 0.010 s * 44100 is 441 frames, 0 to 440, so frame 441 is the first whole one. 0.050 s is
    // 2205 frames, so the one 2206 from the end is the last whole one.
    EXPECT_EQ(at(441), 20000);
    EXPECT_EQ(at(out.Frames() - 2206), 20000);
    EXPECT_LT(at(out.Frames() - 1000), 20000);
    EXPECT_GT(at(out.Frames() - 1000), 0);
}

TEST(SoundShaper, KeepsThePitchAtTwiceTheSpeedWhereChipmunkDoublesIt) {
    const Sound tone = Tone(440, 2, 0.5);
    SoundSpan pictures;
    pictures.speed = 2;
    for (const bool keepPitch : {true, false}) {
        SCOPED_TRACE(keepPitch ? "keep pitch" : "chipmunk");
        SoundShape shape = NoLevelNoFades();
        shape.keepPitch = keepPitch;
        const auto shaped = SoundShaper::Apply(tone.Wav(), pictures, shape);
        ASSERT_TRUE(shaped) << shaped.failure().Text();
        const Sound out = Sound::Of(shaped->wav);
        EXPECT_EQ(out.Frames(), tone.Frames() / 2) << "half as long either way";
        // Both ways turn 88200 frames into 44100, so only the pitch tells them apart.
        EXPECT_NEAR(Frequency(out), keepPitch ? 440 : 880, 5);
    }
}

// A boomerang's way back leaves out the turning pictures' sound, so it begins elsewhere than the
// way there ends; it crosses over instead of jumping there.
TEST(SoundShaper, ABoomerangTurnsWithoutAClick) {
    const Sound tone = Tone(100, 1, 0.5);
    SoundSpan pictures;
    pictures.boomerang = true;
    pictures.turnSeconds = 0.0125; // a quarter of the tone's period further on
    const auto shaped = SoundShaper::Apply(tone.Wav(), pictures, NoLevelNoFades());
    ASSERT_TRUE(shaped) << shaped.failure().Text();
    const Sound out = Sound::Of(shaped->wav);
    // Makes sure a way back was added at all; without one there would be no turn, and the check of
    // the steepest step would prove nothing.
    ASSERT_GT(out.Frames(), tone.Frames());
    // The largest step between neighbouring samples. They are neighbouring frames only because the
    // sound is mono; in stereo this would compare one channel with the other.
    const auto steepest = [](const Sound& sound) {
        int most = 0;
        for (std::size_t i = 1; i < sound.samples.size(); ++i) {
            most = std::max(most, std::abs(sound.samples[i] - sound.samples[i - 1]));
        }
        return most;
    };
    // At half scale the 100 Hz tone moves by at most about 16384 * 2 * pi * 100 / 44100 = 233 per
    // sample, so the limit is near 467. A hard cut from a zero crossing to a place a quarter
    // period away would jump by about 16384.
    EXPECT_LE(steepest(out), 2 * steepest(tone));
}

TEST(SoundShaper, ChatFormatIs22050HzMonoAndFullKeepsTheSource) {
    const Sound stereo = Tone(440, 1, 0.5, 2, 48000);
    for (const SoundFormat format : {SoundFormat::Chat, SoundFormat::Full}) {
        SoundShape shape;
        shape.format = format;
        const auto shaped = SoundShaper::Apply(stereo.Wav(), {}, shape);
        ASSERT_TRUE(shaped) << shaped.failure().Text();
        const Sound out = Sound::Of(shaped->wav);
        const bool chat = format == SoundFormat::Chat;
        EXPECT_EQ(out.rate, chat ? 22050 : 48000);
        EXPECT_EQ(out.channels, chat ? 1 : 2);
        EXPECT_EQ(out.Frames(), chat ? 22050u : 48000u);
        // The pitch shows that the samples were resampled and not just relabelled: 48000 Hz
        // samples played at 22050 Hz would read as about 202 Hz.
        EXPECT_NEAR(Frequency(out), 440, 2);
    }
}

TEST(SoundShaper, TakesItsOwnSpanAndPlaceAgainstThePictures) {
    const Sound tone = Tone(440, 4, 0.5);
    SoundSpan pictures;
    pictures.start = 1;
    pictures.end = 2;
    SoundShape shape = NoLevelNoFades();
    // Linked: the pictures' second; its own: 2.5 s from 0.5 s; half a second later than the pictures.
    const struct {
        std::optional<double> start, end;
        double offset;
        std::size_t frames;
        std::size_t silent;
    } cases[] = {
        {{}, {}, 0, 44100, 0},       {0.5, 3, 0, 110250, 0},    {0.5, {}, 0, 44100, 0},
        {{}, {}, 0.5, 66150, 22050}, {{}, {}, -0.25, 33075, 0},
    };
    for (const auto& c : cases) {
        shape.start = c.start;
        shape.end = c.end;
        shape.offset = c.offset;
        const auto shaped = SoundShaper::Apply(tone.Wav(), pictures, shape);
        ASSERT_TRUE(shaped) << shaped.failure().Text();
        const Sound out = Sound::Of(shaped->wav);
        EXPECT_EQ(out.Frames(), c.frames);
        const auto loud =
            std::find_if(out.samples.begin(), out.samples.end(), [](std::int16_t s) { return s != 0; });
        // Each span starts on a whole number of the tone's periods, where the sample itself is 0,
        // so the first sound comes slightly after the silence ends.
        EXPECT_NEAR(double(loud - out.samples.begin()), double(c.silent), 2);
    }
    // Pictures played twice as fast: linked, the sound is too; a span of its own keeps its own
    // speed, and without an end it lasts as long as the pictures play.
    pictures.speed = 2;
    // The loop above left the offset at -0.25, which would shorten the results here.
    shape.offset = 0;
    const struct {
        std::optional<double> start, end;
        std::size_t frames;
    } faster[] = {{{}, {}, 22050}, {0.5, 3, 110250}, {0.5, {}, 22050}};
    for (const auto& c : faster) {
        shape.start = c.start;
        shape.end = c.end;
        const auto shaped = SoundShaper::Apply(tone.Wav(), pictures, shape);
        ASSERT_TRUE(shaped) << shaped.failure().Text();
        EXPECT_NEAR(double(Sound::Of(shaped->wav).Frames()), double(c.frames), 2);
    }
}

TEST(SoundShaper, RefusesValuesThatDoNotFitTheSoundNamingThem) {
    const Sound tone = Tone(440, 2, 0.5);
    // Applies one change to a default shape, so each case below departs from the defaults only in
    // the values it sets.
    const auto with = [](auto set) {
        SoundShape shape;
        set(shape);
        return shape;
    };
    // The tone lasts two seconds: a start of 3 lies past its end, an end of 1 comes before the
    // start of 1.5, an offset of -2 would take all of it away, a fade of 2.5 s is longer than it,
    // and -1 is no length.
    const struct {
        SoundShape shape;
        const char* named;
    } cases[] = {
        {with([](SoundShape& s) { s.start = 3; }), "sound-start must be"},
        {with([](SoundShape& s) { s.start = 1.5, s.end = 1; }), "sound-end must be"},
        {with([](SoundShape& s) { s.offset = -2; }), "sound-offset must be"},
        {with([](SoundShape& s) { s.fadeIn = 2.5; }), "fade-in must be"},
        {with([](SoundShape& s) { s.fadeOut = -1; }), "fade-out must be"},
    };
    for (const auto& c : cases) {
        const auto shaped = SoundShaper::Apply(tone.Wav(), {}, c.shape);
        ASSERT_FALSE(shaped) << c.named;
        EXPECT_EQ(shaped.failure().error(), MediaError::EditOutside);
        // Only the beginning of the text is fixed, so the rest may be reworded as long as the
        // value at fault comes first.
        EXPECT_TRUE(shaped.failure().detail().starts_with(c.named)) << shaped.failure().detail();
    }
}

} // namespace
} // namespace korvel::media
