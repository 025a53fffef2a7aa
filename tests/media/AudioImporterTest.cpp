#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "media/AudioImporter.h"
#include "media/WavFormat.h"
#include "media/WavWriter.h"
#include "support/TempDir.h"

namespace korvel::media {
namespace {

using test::Fixture;
using test::FixturePath;

/// The samples of a WAV the importer wrote, one vector per channel.
std::vector<std::vector<double>> Channels(const std::vector<std::uint8_t>& wav) {
    const auto format = WavFormat::Read(wav);
    EXPECT_TRUE(format && format->Is16BitPcm());
    if (!format || wav.size() < WavWriter::kHeaderBytes) {
        return {};
    }
    std::vector<std::vector<double>> channels(format->channels);
    const std::size_t count = (wav.size() - WavWriter::kHeaderBytes) / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = WavWriter::kHeaderBytes + 2 * i;
        const auto sample = static_cast<std::int16_t>(wav[at] | (wav[at + 1] << 8));
        channels[i % format->channels].push_back(sample);
    }
    return channels;
}

/// How well @p samples follow amplitude * sin(2 pi f t) started @p lag samples early: the RMS
/// of the difference relative to the tone's own RMS, over the middle of the sound (codecs ring
/// at the very ends).
double ToneError(const std::vector<double>& samples, double rate, double frequency, double amplitude, int lag) {
    const std::size_t skip = samples.size() / 20;
    double error = 0;
    std::size_t count = 0;
    for (std::size_t n = skip; n + skip < samples.size(); ++n) {
        const double t = (static_cast<double>(n) + lag) / rate;
        const double d = samples[n] - amplitude * std::sin(2 * std::numbers::pi * frequency * t);
        error += d * d;
        ++count;
    }
    return std::sqrt(error / static_cast<double>(count)) / (amplitude / std::numbers::sqrt2);
}

/// The lag in [-20, 20] samples at which @p samples fit the tone best.
int BestLag(const std::vector<double>& samples, double rate, double frequency, double amplitude) {
    int best = 0;
    for (int lag = -20; lag <= 20; ++lag) {
        if (ToneError(samples, rate, frequency, amplitude, lag) < ToneError(samples, rate, frequency, amplitude, best)) {
            best = lag;
        }
    }
    return best;
}

double Rms(const std::vector<double>& samples) {
    double sum = 0;
    for (const double s : samples) {
        sum += s * s;
    }
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

struct SoundCase {
    const char* file;
    int rate;
    int channels;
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

constexpr double kEighth = 32768.0 / 8; // the amplitude of FFmpeg's sine source
constexpr double kHalf = 32768.0 / 2;

TEST(AudioImporterTest, DecodesEachFormatToTheSourcesRateChannelsAndExactLength) {
    const SoundCase cases[] = {
        {"tone.mp3", 44100, 1, 44100, 44100, 1, false, false, false, 440, kEighth, 0.1, false},
        {"tone.ogg", 44100, 1, 44100, 44100, 1, false, false, false, 440, kEighth, 0.05, false},
        {"tone.opus", 44100, 1, 44100, 48000, 1, true, false, false, 440, kEighth, 0.05, false},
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
        const MediaResult<AudioImport> result = AudioImporter::Import(FixturePath(std::string("media/") + c.file));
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

        const auto format = WavFormat::Read(result->wav);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->sampleRate, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(format->channels, c.channels);
        const auto channels = Channels(result->wav);
        ASSERT_EQ(channels.size(), static_cast<std::size_t>(c.channels));
        EXPECT_EQ(channels[0].size(), c.frames);
        if (c.frequency > 0) {
            // The tone starts where the source's did: the encoder's delay is gone.
            EXPECT_EQ(BestLag(channels[0], c.rate, c.frequency, c.amplitude), 0);
            const double error = ToneError(channels[0], c.rate, c.frequency, c.amplitude, 0);
            EXPECT_LT(error, c.maxError);
        } else {
            for (const auto& channel : channels) {
                EXPECT_GT(Rms(channel), 1000);
            }
        }
        if (c.silentRight) {
            EXPECT_LT(Rms(channels[1]), c.amplitude / 100);
        }
    }
}

} // namespace
} // namespace korvel::media
