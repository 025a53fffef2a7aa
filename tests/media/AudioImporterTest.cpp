#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OggVorbisWriter.h"
#include "media/AudioImporter.h"
#include "media/AvInput.h"
#include "media/MediaProbe.h"
#include "media/WavWriter.h"
#include "platform/WavFormat.h"
#include "support/TempDir.h"

namespace korvel::media {
namespace {

using test::Fixture;
using test::FixturePath;

/// The samples of a WAV the importer wrote, one vector per channel.
std::vector<std::vector<double>> Channels(const std::vector<std::uint8_t>& wav) {
    const auto format = WavFormat::Read(wav);
    // A non-fatal check, since a fatal one can't be used in a function that returns a value; the
    // early return below then keeps a missing format from being dereferenced.
    EXPECT_TRUE(format && format->Is16BitPcm());
    if (!format || wav.size() < WavWriter::kHeaderBytes) {
        return {};
    }
    std::vector<std::vector<double>> channels(format->channels);
    // Takes all that follows the fixed-size header as samples of two bytes, so the file must have
    // no further chunk after the sound.
    const std::size_t count = (wav.size() - WavWriter::kHeaderBytes) / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = WavWriter::kHeaderBytes + 2 * i;
        // Joins the bytes low one first. The cast restores the sign: bytes 0x00 and 0x80 give
        // 32768, which becomes -32768.
        const auto sample = static_cast<std::int16_t>(wav[at] | (wav[at + 1] << 8));
        // Samples are interleaved, so in stereo the even ones go to channel 0 and the odd ones to
        // channel 1.
        channels[i % format->channels].push_back(sample);
    }
    return channels;
}

/// How well @p samples follow amplitude * sin(2 pi f t) started @p lag samples early: the RMS
/// of the difference relative to the tone's own RMS, over the middle of the sound (codecs ring
/// at the very ends).
double ToneError(const std::vector<double>& samples, double rate, double frequency, double amplitude,
                 int lag) {
    // Leaves out a twentieth at each end: of 44100 samples, the first and last 2205 are not
    // compared.
    const std::size_t skip = samples.size() / 20;
    double error = 0;
    std::size_t count = 0;
    for (std::size_t n = skip; n + skip < samples.size(); ++n) {
        const double t = (static_cast<double>(n) + lag) / rate;
        const double d = samples[n] - amplitude * std::sin(2 * std::numbers::pi * frequency * t);
        error += d * d;
        ++count;
    }
    // The divisor is the RMS of a sine with this amplitude. A perfect match gives 0 and silence
    // about 1. An empty vector gives 0 / 0, a NaN, which fails any less-than check.
    return std::sqrt(error / static_cast<double>(count)) / (amplitude / std::numbers::sqrt2);
}

/// The lag in [-20, 20] samples at which @p samples fit the tone best.
int BestLag(const std::vector<double>& samples, double rate, double frequency, double amplitude) {
    // Starts at no shift and moves only to a strictly smaller error. At 44100 Hz a 440 Hz tone
    // repeats about every 100 samples, so the 41 lags tried span less than one period and have one
    // clear best fit.
    int best = 0;
    for (int lag = -20; lag <= 20; ++lag) {
        if (ToneError(samples, rate, frequency, amplitude, lag) <
            ToneError(samples, rate, frequency, amplitude, best)) {
            best = lag;
        }
    }
    return best;
}

// Root mean square, in 16-bit sample units. An empty channel counts as silence, which also avoids
// dividing by zero.
double Rms(const std::vector<double>& samples) {
    double sum = 0;
    for (const double s : samples) {
        sum += s * s;
    }
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// One input file with what its import must report. The plain rate and channel fields describe the
// WAV written, the source ones the file read: tone.opus is read at 48000 Hz and written at 44100
// Hz.
struct SoundCase {
    const char* file;
    int rate;
    int channels;
    // Samples per channel, counted at the rate written, so 22050 frames at 44100 Hz are half a
    // second.
    std::uint64_t frames;
    int sourceRate;
    int sourceChannels;
    bool resampled;
    bool downmixed;
    bool fromClip;
    double frequency; ///< the tone on the first channel (0: not a single tone)
    double amplitude;
    double maxError;  ///< the largest ToneError allowed: lossy codecs at low bit rates are rough
    bool silentRight; ///< a second channel of silence
};

// In 16-bit sample units these are 4096 and 16384.
constexpr double kEighth = 32768.0 / 8; // the amplitude of FFmpeg's sine source
constexpr double kHalf = 32768.0 / 2;

TEST(AudioImporterTest, DecodesEachFormatToTheSourcesRateChannelsAndExactLength) {
    // The surround row has frequency 0 because it mixes several tones; its amplitude and maxError
    // are then unused, and loudness is checked instead.
    const SoundCase cases[] = {
        {"tone.mp3", 44100, 1, 44100, 44100, 1, false, false, false, 440, kEighth, 0.1, false},
        {"tone.ogg", 44100, 1, 44100, 44100, 1, false, false, false, 440, kEighth, 0.05, false},
        {"tone.opus", 44100, 1, 44100, 48000, 1, true, false, false, 440, kEighth, 0.05, false},
        {"tone-cover.mp3", 44100, 1, 22050, 44100, 1, false, false, false, 440, kEighth, 0.1, false},
        {"tone.webm", 44100, 1, 22050, 48000, 1, true, false, false, 440, kEighth, 0.05, false},
        {"tone.flac", 22050, 1, 4410, 22050, 1, false, false, false, 440, kEighth, 0.001, false},
        {"tone.m4a", 44100, 2, 44100, 44100, 2, false, false, false, 440, kHalf, 0.05, true},
        {"surround.flac", 8000, 2, 800, 8000, 6, false, true, false, 0, 0, 0, false},
        {"with-sound.mp4", 22050, 1, 22050, 22050, 1, false, false, true, 440, kEighth, 0.25, false},
        {"tone-s24.wav", 22050, 1, 2205, 22050, 1, false, false, false, 440, kHalf, 0.001, false},
        {"tone-f32.wav", 8000, 2, 800, 8000, 2, false, false, false, 440, kHalf, 0.001, true},
        {"tone-u8.wav", 1000, 1, 1000, 1000, 1, false, false, false, 100, kHalf, 0.02, false},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.file);
        const MediaResult<AudioImport> result =
            AudioImporter::Import(FixturePath(std::string("media/") + c.file));
        ASSERT_TRUE(result) << result.failure().Text();
        const AudioReport& report = result->report;
        EXPECT_EQ(report.sampleRate, c.rate);
        EXPECT_EQ(report.channels, c.channels);
        EXPECT_EQ(report.frames, c.frames);
        EXPECT_EQ(report.sourceRate, c.sourceRate);
        EXPECT_EQ(report.sourceChannels, c.sourceChannels);
        EXPECT_EQ(report.resampled, c.resampled);
        EXPECT_EQ(report.downmixed, c.downmixed);
        EXPECT_EQ(report.fromClip, c.fromClip);
        EXPECT_FALSE(report.cut);
        EXPECT_FALSE(report.truncated);

        // Reads the header of the WAV itself, so that a report which disagrees with the bytes
        // written is noticed.
        const auto format = WavFormat::Read(result->wav);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->sampleRate, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(format->channels, c.channels);
        const auto channels = Channels(result->wav);
        // Fatal on a mismatch, because channels[0] and channels[1] are indexed below.
        ASSERT_EQ(channels.size(), static_cast<std::size_t>(c.channels));
        EXPECT_EQ(channels[0].size(), c.frames);
        if (c.frequency > 0) {
            // The tone starts where the source's did: the encoder's delay is gone.
            EXPECT_EQ(BestLag(channels[0], c.rate, c.frequency, c.amplitude), 0);
            // With the best lag checked separately, this limit is mainly about noise, distortion
            // and level. It is still sensitive to timing: one sample of shift at 440 Hz and 44100
            // Hz would alone add an error of about 0.063, over the 0.05 allowed for several files.
            const double error = ToneError(channels[0], c.rate, c.frequency, c.amplitude, 0);
            EXPECT_LT(error, c.maxError);
        } else {
            // Without a single tone to fit, the check is that no channel came out silent or nearly
            // so.
            for (const auto& channel : channels) {
                EXPECT_GT(Rms(channel), 1000);
            }
        }
        // Allows a hundredth of the tone's amplitude, here about 164, because a lossy codec need
        // not return exact zeros for silence.
        if (c.silentRight) {
            EXPECT_LT(Rms(channels[1]), c.amplitude / 100);
        }
    }
}

/// The amplitude of the @p frequency component of @p samples (Goertzel's algorithm).
double ToneAmplitude(const std::vector<double>& samples, double rate, double frequency) {
    // The phase the wanted tone advances per sample, in radians: 300 Hz at 8000 Hz gives about
    // 0.236.
    const double w = 2 * std::numbers::pi * frequency / rate;
    double s1 = 0;
    double s2 = 0;
    for (const double x : samples) {
        // A two-step recurrence that resonates at w. Components at w build up in s1 and s2 while
        // others largely cancel, so one pass gives a single frequency without a full transform.
        const double s0 = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of that frequency's component. Rounding can push it slightly below
    // zero when the tone is absent, hence the max before the square root.
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    // A sine of amplitude A sums to a magnitude of about A times half the sample count, so
    // doubling and dividing by the count gives A back.
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

TEST(AudioImporterTest, SurroundIsMixedDownToItsOwnSides) {
    // surround.flac carries 300 Hz front left, 400 front right, 500 centre, 600 LFE, 700 back
    // left, 800 back right: each side keeps its own channels and the centre, not the other's.
    const MediaResult<AudioImport> result = AudioImporter::Import(FixturePath("media/surround.flac"));
    ASSERT_TRUE(result) << result.failure().Text();
    const auto channels = Channels(result->wav);
    ASSERT_EQ(channels.size(), 2u);
    // The centre's 500 Hz is expected on both sides. The 600 Hz of the LFE is in neither list, so
    // the test leaves open whether the downmix keeps it.
    const struct {
        std::size_t channel;
        double own[3];
        double other[2];
    } sides[] = {{0, {300, 500, 700}, {400, 800}}, {1, {400, 500, 800}, {300, 700}}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.channel);
        for (const double frequency : side.own) {
            // The import has 800 frames at 8000 Hz, a tenth of a second, in which each of these
            // tones completes whole cycles (300 Hz makes 30). They therefore don't leak into one
            // another's measurement, and the limits of 500 and 50 separate present from absent
            // clearly.
            EXPECT_GT(ToneAmplitude(channels[side.channel], 8000, frequency), 500) << frequency;
        }
        for (const double frequency : side.other) {
            EXPECT_LT(ToneAmplitude(channels[side.channel], 8000, frequency), 50) << frequency;
        }
    }
}

// Imports from memory instead of a path, which lets tests pass shortened or generated data without
// writing a file.
MediaResult<AudioImport> ImportBytes(const std::vector<std::uint8_t>& bytes,
                                     const AudioImportOptions& options = {}) {
    return AudioImporter::Import(MediaSource::FromBytes(bytes), options);
}

TEST(AudioImporterTest, A16BitPcmWavIsStoredAsItIsAndOtherWavsAreConverted) {
    const std::vector<std::uint8_t> s16 = Fixture("media/tone-s16.wav");
    EXPECT_TRUE(AudioImporter::IsStoredAsIs(MediaSource::FromBytes(s16)));
    const MediaResult<AudioImport> result = ImportBytes(s16);
    // A WAV that needs no conversion comes back as a failure with its own error code, not as a
    // copy. Callers must tell StoredAsIs apart from real failures, or ask IsStoredAsIs first.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().error(), MediaError::StoredAsIs);
    // Includes a sound that isn't a WAV and a file with no sound at all, for which the answer must
    // be a plain false as well.
    for (const char* file : {"tone-s24.wav", "tone-f32.wav", "tone-u8.wav", "tone.mp3", "text.mp4"}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes = Fixture(std::string("media/") + file);
        EXPECT_FALSE(AudioImporter::IsStoredAsIs(MediaSource::FromBytes(bytes)));
    }
}

TEST(AudioImporterTest, TheWavWrittenIsOneAStoredWavWouldBe) {
    const MediaResult<AudioImport> result = AudioImporter::Import(FixturePath("media/tone-s24.wav"));
    ASSERT_TRUE(result) << result.failure().Text();
    // Feeds the importer's output back to its own check: what it writes must not need converting
    // again.
    EXPECT_TRUE(AudioImporter::IsStoredAsIs(MediaSource::FromBytes(result->wav)));
    // 2205 mono frames of two bytes are 4410 bytes after the header, with nothing added behind
    // them.
    EXPECT_EQ(result->wav.size(), WavWriter::kHeaderBytes + 2205 * 2);
}

TEST(AudioImporterTest, ReportsWhatChanged) {
    const struct {
        const char* file;
        std::vector<std::string> changes;
    } cases[] = {
        {"tone.mp3", {}},
        {"tone.opus", {"resampled from 48000 Hz to 44100 Hz"}},
        {"surround.flac", {"downmixed from 6 channels to 2"}},
        {"with-sound.mp4", {"sound taken from the clip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const MediaResult<AudioImport> result =
            AudioImporter::Import(FixturePath(std::string("media/") + c.file));
        ASSERT_TRUE(result) << result.failure().Text();
        EXPECT_EQ(result->report.Changes(), c.changes);
    }
}

TEST(AudioImporterTest, ALongerSoundIsCutAtTheLongestLengthAllowed) {
    // The frames expected are the limit times the stored rate, rounded down: 0.25 s at 44100 Hz is
    // 11025, and 0.0105 s at 1000 Hz is 10.5, which gives 10.
    const struct {
        const char* file;
        double maxSeconds;
        std::uint64_t frames;
    } cases[] = {
        {"tone.mp3", 0.5, 22050},
        {"tone.opus", 0.25, 11025}, // counted at the stored rate
        {"tone-u8.wav", 0.0105, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        AudioImportOptions options;
        options.maxSeconds = c.maxSeconds;
        const MediaResult<AudioImport> result =
            AudioImporter::Import(FixturePath(std::string("media/") + c.file), options);
        ASSERT_TRUE(result) << result.failure().Text();
        EXPECT_EQ(result->report.frames, c.frames);
        EXPECT_TRUE(result->report.cut);
        // The report gives the length really kept, not the limit asked for: 10 frames at 1000 Hz
        // are 0.01 s, though the limit was 0.0105 s.
        EXPECT_DOUBLE_EQ(result->report.cutSeconds,
                         static_cast<double>(c.frames) / result->report.sampleRate);
        ASSERT_EQ(Channels(result->wav).size(), 1u);
        EXPECT_EQ(Channels(result->wav)[0].size(), c.frames);
        ASSERT_FALSE(result->report.Changes().empty());
        // Searching backwards from position 0 can match only there, so this is a test of the
        // prefix. The cut line comes last, even for tone.opus, which also reports resampling.
        EXPECT_EQ(result->report.Changes().back().rfind("cut at ", 0), 0u);
    }
    // A sound exactly as long as the limit is not cut: 44100 frames at 44100 Hz are 1.0 s.
    AudioImportOptions exact;
    exact.maxSeconds = 1.0;
    const MediaResult<AudioImport> whole = AudioImporter::Import(FixturePath("media/tone.mp3"), exact);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->report.frames, 44100u);
    EXPECT_FALSE(whole->report.cut);
}

TEST(AudioImporterTest, ProgressRisesToTheEndAndCanCancel) {
    std::vector<double> seen;
    const MediaResult<AudioImport> result =
        AudioImporter::Import(FixturePath("media/tone.ogg"), {}, [&](double fraction) {
            seen.push_back(fraction);
            return true;
        });
    ASSERT_TRUE(result);
    // At least one report between the start and the end is required. The order check below allows
    // equal values in a row.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    for (const int cancelAt : {0, 1, 5}) {
        SCOPED_TRACE(cancelAt);
        int calls = 0;
        // Answers true to the first cancelAt calls and false to the next: with 5, the sixth call
        // cancels. With 0 the very first report already does, before any progress is made.
        const MediaResult<AudioImport> cancelled = AudioImporter::Import(
            FixturePath("media/tone.ogg"), {}, [&](double) { return calls++ < cancelAt; });
        ASSERT_FALSE(cancelled);
        EXPECT_EQ(cancelled.failure().error(), MediaError::Cancelled);
        EXPECT_EQ(calls, cancelAt + 1); // nothing more is asked once cancelled
    }
}

TEST(AudioImporterTest, BadInputFailsWithItsReason) {
    const std::vector<std::uint8_t> flac = Fixture("media/tone.flac");
    const std::vector<std::uint8_t> garbage = [] {
        std::vector<std::uint8_t> bytes(20000);
        std::uint32_t x = 12345;
        for (auto& b : bytes) {
            x = x * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        return bytes;
    }();
    const std::vector<std::uint8_t> m4a = Fixture("media/tone.m4a");
    const std::vector<std::uint8_t> halfM4a(m4a.begin(),
                                            m4a.begin() + static_cast<std::ptrdiff_t>(m4a.size() / 2));
    // A FLAC header whose frames are all noise: the container is there, the sound is not.
    std::vector<std::uint8_t> flacNoise(flac.begin(), flac.begin() + 200);
    flacNoise.insert(flacNoise.end(), garbage.begin(), garbage.end());
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        MediaError error;
    } cases[] = {
        {"empty", {}, MediaError::Empty},
        {"text", Fixture("media/text.mp4"), MediaError::UnknownFormat},
        {"noise", garbage, MediaError::UnknownFormat},
        {"a clip without sound", Fixture("media/vfr-3s.mp4"), MediaError::NoSound},
        {"a container without streams", Fixture("media/no-streams.mp4"), MediaError::NoSound},
        {"a GIF", Fixture("animations/alpha.gif"), MediaError::UnknownFormat},
        {"FLAC header, noise after", flacNoise, MediaError::NoSamples},
        // Its index comes after the samples.
        {"an MP4 cut before its index", halfM4a, MediaError::Incomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MediaResult<AudioImport> result = ImportBytes(c.bytes);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.failure().error(), c.error) << result.failure().Text();
    }
    const MediaResult<AudioImport> missing = AudioImporter::Import(FixturePath("media/no-such-file.mp3"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().error(), MediaError::Unreadable);
}

TEST(AudioImporterTest, ASoundCutShortFailsOrGivesWhatDecodes) {
    const struct {
        const char* file;
        double part; ///< how much of the file is kept
    } cases[] = {
        {"tone.mp3", 0.5},
        {"tone.flac", 0.97}, // the sound begins after 8 KiB of metadata padding
        {"tone-s24.wav", 0.5},
        {"tone-f32.wav", 0.7},
        // Matroska states the whole file's length, not its track's.
        {"tone.webm", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::uint8_t> bytes = Fixture(std::string("media/") + c.file);
        const MediaResult<AudioImport> whole = ImportBytes(bytes);
        ASSERT_TRUE(whole);
        bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * c.part));
        const MediaResult<AudioImport> failed = ImportBytes(bytes);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.failure().error(), MediaError::DecodeFailed) << failed.failure().Text();

        AudioImportOptions keep;
        keep.keepTruncated = true;
        const MediaResult<AudioImport> kept = ImportBytes(bytes, keep);
        ASSERT_TRUE(kept) << kept.failure().Text();
        EXPECT_TRUE(kept->report.truncated);
        EXPECT_EQ(kept->report.Changes().back().rfind("the file ends early", 0), 0u);
        EXPECT_LT(kept->report.frames, whole->report.frames * 0.9);
        EXPECT_GT(kept->report.frames, whole->report.frames * 0.2);
    }
}

TEST(AudioImporterTest, AFileCutOffBeforeItsFirstSoundFails) {
    // MP4 files written in one pass keep the index after the samples; this Ogg file holds all its
    // sound in one page after the headers, and so does the Opus one. Cut off, neither has a sample left that
    // can be found.
    for (const char* file : {"tone.m4a", "tone.ogg", "tone.opus"}) {
        SCOPED_TRACE(file);
        std::vector<std::uint8_t> bytes = Fixture(std::string("media/") + file);
        for (const double part : {0.1, 0.5, 0.9}) {
            const MediaResult<AudioImport> result = ImportBytes(std::vector<std::uint8_t>(
                bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * part)));
            ASSERT_FALSE(result) << part;
            // The reason may differ with the file and the place of the cut, so the check is only
            // that the failure is not reported as an internal one.
            EXPECT_NE(result.failure().error(), MediaError::Internal) << result.failure().Text();
        }
    }
}

/// How far @p decoded (16-bit samples) is from the @p original samples an encoder was given: the
/// RMS of the difference relative to the original's, over the middle (codecs ring at the ends).
/// Samples a place early or late make it large, so this also tells that the sound starts where
/// the original did.
double Deviation(const std::vector<double>& decoded, const std::vector<float>& original) {
    if (decoded.size() != original.size() || original.size() < 20) {
        return 1;
    }
    const std::size_t skip = original.size() / 20;
    double error = 0;
    double power = 0;
    for (std::size_t n = skip; n + skip < original.size(); ++n) {
        const double d = decoded[n] / 32768.0 - original[n];
        error += d * d;
        power += static_cast<double>(original[n]) * original[n];
    }
    return std::sqrt(error / power);
}

struct VorbisCase {
    const char* name;
    int rate;
    int channels;
    std::size_t frames;
    test::OggPages pages;
};

// Sounds of a length that is no whole number of blocks, on pages as encoders lay them out, one
// packet on each page, and all on one page (a short sound).
constexpr VorbisCase kVorbisCases[] = {
    {"48 kHz, a page per packet", 48000, 1, 48022, test::OggPages::OneEach},
    {"44.1 kHz stereo, a page per packet", 44100, 2, 44100, test::OggPages::OneEach},
    {"8 kHz, a page per packet", 8000, 1, 3000, test::OggPages::OneEach},
    {"44.1 kHz stereo, usual pages", 44100, 2, 44100, test::OggPages::Usual},
    {"22.05 kHz, usual pages", 22050, 1, 12345, test::OggPages::Usual},
    {"44.1 kHz, 10 s, usual pages", 44100, 1, 441000, test::OggPages::Usual},
    {"48 kHz, all on one page", 48000, 1, 48022, test::OggPages::AllOnOne},
    {"22.05 kHz, all on one page", 22050, 1, 12345, test::OggPages::AllOnOne},
    {"8 kHz, all on one page", 8000, 1, 3000, test::OggPages::AllOnOne},
};

/// Imports an Ogg Vorbis stream of @p c with @p modes modes and checks that the WAV holds the
/// samples the encoder was given, no more and no fewer.
void ExpectTheEncodersSound(const VorbisCase& c, int modes) {
    const auto tones = test::FixtureTones(c.rate, c.channels, c.frames);
    const std::vector<std::uint8_t> ogg = test::WriteOggVorbis({tones, c.rate, c.pages, modes});
    const MediaResult<AudioImport> result = ImportBytes(ogg);
    ASSERT_TRUE(result) << result.failure().Text();
    const AudioReport& report = result->report;
    EXPECT_EQ(report.container, "ogg");
    EXPECT_EQ(report.codec, "vorbis");
    EXPECT_EQ(report.sampleRate, c.rate);
    EXPECT_EQ(report.channels, c.channels);
    EXPECT_EQ(report.frames, c.frames);
    EXPECT_TRUE(report.Changes().empty());
    const auto channels = Channels(result->wav);
    ASSERT_EQ(channels.size(), static_cast<std::size_t>(c.channels));
    for (int ch = 0; ch < c.channels; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_LT(Deviation(channels[ch], tones[ch]), 0.03);
    }
}

TEST(AudioImporterTest, OggVorbisIsExactlyAsLongAsTheEncoderWasGiven) {
    // The last page's granule position tells where the sound ends in the last packet; the rest of
    // it is the encoder's padding.
    for (const VorbisCase& c : kVorbisCases) {
        SCOPED_TRACE(c.name);
        ExpectTheEncodersSound(c, 2);
    }
}

TEST(AudioImporterTest, AnOggVorbisFileFfmpegRefusesIsReadWithLibvorbisfile) {
    // A setup header with 64 modes, the most the format allows: FFmpeg's Ogg demuxer refuses the
    // headers, libvorbisfile reads them.
    for (const VorbisCase& c : kVorbisCases) {
        SCOPED_TRACE(c.name);
        const auto tones = test::FixtureTones(c.rate, c.channels, c.frames);
        const std::vector<std::uint8_t> ogg = test::WriteOggVorbis({tones, c.rate, c.pages, 64});
        const MediaSource source = MediaSource::FromBytes(ogg);
        ASSERT_FALSE(AvInput::Open(source)); // what this case is about
        const MediaResult<MediaInfo> info = MediaProbe::Probe(source);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->kind, MediaKind::Sound);
        EXPECT_EQ(info->container, "ogg");
        EXPECT_EQ(info->audioCodec, "vorbis");
        EXPECT_NEAR(info->seconds, static_cast<double>(c.frames) / c.rate, 1e-6);
        ExpectTheEncodersSound(c, 64);
    }
}

TEST(AudioImporterTest, VorbisSurroundIsMixedDownToItsOwnSidesByEitherReader) {
    // Vorbis orders three channels left, centre, right and six front left, centre, front right,
    // back left, back right, LFE; each carries a tone of its own (440, 660, 880, ... Hz).
    const struct {
        int channels;
        std::vector<double> left;
        std::vector<double> right;
    } cases[] = {
        {3, {440}, {880}},
        {6, {440, 1100}, {880, 1320}},
    };
    for (const auto& c : cases) {
        for (const int modes : {2, 64}) {
            SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(modes) + " modes");
            const auto tones = test::FixtureTones(44100, c.channels, 22050);
            const MediaResult<AudioImport> result =
                ImportBytes(test::WriteOggVorbis({tones, 44100, test::OggPages::Usual, modes}));
            ASSERT_TRUE(result) << result.failure().Text();
            EXPECT_TRUE(result->report.downmixed);
            EXPECT_EQ(result->report.frames, 22050u);
            const auto channels = Channels(result->wav);
            ASSERT_EQ(channels.size(), 2u);
            const std::vector<double>* own[2] = {&c.left, &c.right};
            for (std::size_t side = 0; side < 2; ++side) {
                SCOPED_TRACE(side);
                EXPECT_GT(ToneAmplitude(channels[side], 44100, 660), 1000); // the centre
                for (const double frequency : *own[side]) {
                    EXPECT_GT(ToneAmplitude(channels[side], 44100, frequency), 1000) << frequency;
                }
                for (const double frequency : *own[1 - side]) {
                    EXPECT_LT(ToneAmplitude(channels[side], 44100, frequency), 100) << frequency;
                }
            }
        }
    }
}

TEST(AudioImporterTest, TheLibvorbisfileReaderCutsFailsAndCancelsAsTheOtherDoes) {
    // A page per packet, so that a file cut off keeps many whole pages.
    const auto tones = test::FixtureTones(44100, 1, 132300);
    const std::vector<std::uint8_t> ogg = test::WriteOggVorbis({tones, 44100, test::OggPages::OneEach, 64});

    AudioImportOptions shorter;
    shorter.maxSeconds = 0.25;
    const MediaResult<AudioImport> cut = ImportBytes(ogg, shorter);
    ASSERT_TRUE(cut) << cut.failure().Text();
    EXPECT_EQ(cut->report.frames, 11025u);
    EXPECT_TRUE(cut->report.cut);
    EXPECT_EQ(Channels(cut->wav)[0].size(), 11025u);

    // Cut off after the headers' 4 KB and about half of the sound.
    const std::vector<std::uint8_t> half(ogg.begin(),
                                         ogg.begin() + static_cast<std::ptrdiff_t>(ogg.size() * 6 / 10));
    const MediaResult<AudioImport> failed = ImportBytes(half);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().error(), MediaError::DecodeFailed) << failed.failure().Text();
    AudioImportOptions keep;
    keep.keepTruncated = true;
    const MediaResult<AudioImport> kept = ImportBytes(half, keep);
    ASSERT_TRUE(kept) << kept.failure().Text();
    EXPECT_TRUE(kept->report.truncated);
    EXPECT_GT(kept->report.frames, 132300 * 0.3);
    EXPECT_LT(kept->report.frames, 132300 * 0.7);

    std::vector<double> seen;
    const MediaResult<AudioImport> whole =
        AudioImporter::Import(MediaSource::FromBytes(ogg), {}, [&](double fraction) {
            seen.push_back(fraction);
            return true;
        });
    ASSERT_TRUE(whole);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    int calls = 0;
    const MediaResult<AudioImport> cancelled =
        AudioImporter::Import(MediaSource::FromBytes(ogg), {}, [&](double) { return calls++ < 2; });
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.failure().error(), MediaError::Cancelled);
}

} // namespace
} // namespace korvel::media
