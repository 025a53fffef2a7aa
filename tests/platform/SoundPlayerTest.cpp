#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <signal.h>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/SoundPlayer.h"
#include "support/DiskAudio.h"
#include "support/TempDir.h"
#include "support/WavFixtures.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::DiskAudio;
using test::FindSound;
using test::Fixture;
using test::MakeWav;
using test::WavData;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000; // what the disk driver gives the player: it asks for 48 kHz stereo
constexpr std::size_t kBufferFrames = 1024;

SoundPlayer& Player() {
    return SoundPlayer::Instance();
}

// The two tones every fixture holds (tools/make-sound-fixtures.sh): channel 0, and mono, is
// 0.5 sin(2 pi 440 t + 0.7); channel 1 is 0.4 sin(2 pi 660 t + 1.9).
double Tone(int channel, double t) {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    return channel == 0 ? 0.5 * std::sin(kTwoPi * 440 * t + 0.7) : 0.4 * std::sin(kTwoPi * 660 * t + 1.9);
}

// `value` in every sample for `seconds`, at the device's own format: easy to count in the output.
Bytes Level(std::int16_t value, double seconds) {
    return MakeWav(kRate, 2, std::vector<std::int16_t>(std::size_t(kRate * seconds) * 2, value));
}

std::size_t CountFrames(const std::vector<std::int16_t>& samples, std::int16_t value) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        n += samples[i] == value && samples[i + 1] == value;
    }
    return n;
}

std::size_t Milliseconds(Clock::duration d) {
    return std::size_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

struct Encoding {
    const char* file;
    int channels;
    double seconds;  // of the tones; ADPCM pads its last block beyond them
    double rmsError; // full scale 1.0, away from the first and last millisecond
    double maxError;
};

void PrintTo(const Encoding& encoding, std::ostream* os) {
    *os << encoding.file;
}

class SoundPlayerEncodingTest : public ::testing::TestWithParam<Encoding> {};

// Every encoding reaches the 48 kHz stereo 16-bit output as the tones it holds, whole and once.
TEST_P(SoundPlayerEncodingTest, PlaysTheTonesItHolds) {
    const Encoding& c = GetParam();
    DiskAudio disk;
    const Bytes wav = Fixture(std::string("sounds/") + c.file);
    ASSERT_FALSE(wav.empty());
    testing::internal::CaptureStderr();
    const SoundStart start = Player().Start(wav);
    const auto format = Player().OutputFormat();
    const bool finished = Player().WaitUntilFinished(3s);
    const auto out = disk.Finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(start.ok()) << start.detail;
    ASSERT_TRUE(format);
    EXPECT_EQ(format->rate, kRate);
    EXPECT_EQ(format->channels, 2);
    EXPECT_TRUE(finished);

    const auto heard = FindSound(out, 2);
    const std::size_t frames = std::size_t(std::lround(c.seconds * kRate));
    ASSERT_GE(heard.frames(), frames - 1);
    EXPECT_LE(heard.frames(), std::size_t(start.duration.count() + 1) * kRate / 1000);

    // Compare with the tones from the first loud frame on. A resampled sound may sit a fraction
    // of a frame off, so the alignment is searched in twentieths of a frame.
    const std::size_t edge = kRate / 1000; // the resampler's ringing at both ends
    double rms = 1e9, worst = 0;
    for (int shift = -60; shift <= 60; ++shift) {
        double sum = 0, max = 0;
        for (std::size_t f = edge; f + edge < frames; ++f) {
            const double t = (double(f) + shift / 20.0) / kRate;
            for (int ch = 0; ch < 2; ++ch) {
                const double error = out[(heard.first + f) * 2 + std::size_t(ch)] / 32768.0 -
                                     Tone(c.channels == 1 ? 0 : ch, t);
                sum += error * error;
                max = std::max(max, std::abs(error));
            }
        }
        if (std::sqrt(sum / double(2 * (frames - 2 * edge))) < rms) {
            rms = std::sqrt(sum / double(2 * (frames - 2 * edge)));
            worst = max;
        }
    }
    EXPECT_LE(rms, c.rmsError);
    EXPECT_LE(worst, c.maxError);
}

// Tolerances: about twice what was measured. 16-bit and float at 48 kHz only round; the others
// add 8-bit steps, the companding of A-law and mu-law, ADPCM's error, and SDL's resampler.
INSTANTIATE_TEST_SUITE_P(Fixtures, SoundPlayerEncodingTest,
                         ::testing::Values(Encoding{"pcm16-stereo-48000.wav", 2, 0.1, 5e-5, 1e-4},
                                           Encoding{"pcm16-mono-48000.wav", 1, 0.1, 5e-5, 1e-4},
                                           Encoding{"pcm16-ext-stereo-48000.wav", 2, 0.05, 5e-5, 1e-4},
                                           Encoding{"float-mono-48000.wav", 1, 0.05, 5e-5, 1e-4},
                                           Encoding{"float-ext-stereo-8000.wav", 2, 0.1, 0.001, 0.003},
                                           Encoding{"pcm8-mono-8000.wav", 1, 0.1, 0.005, 0.012},
                                           Encoding{"pcm8-stereo-44100.wav", 2, 0.05, 0.005, 0.012},
                                           Encoding{"pcm16-mono-22050.wav", 1, 0.1, 0.001, 0.003},
                                           Encoding{"pcm24-mono-44100.wav", 1, 0.1, 0.001, 0.003},
                                           Encoding{"pcm32-stereo-22050.wav", 2, 0.1, 0.001, 0.003},
                                           Encoding{"ima-adpcm-mono-22050.wav", 1, 0.1, 0.008, 0.03},
                                           Encoding{"ima-adpcm-stereo-44100.wav", 2, 0.1, 0.005, 0.02},
                                           Encoding{"ms-adpcm-mono-8000.wav", 1, 0.1, 0.01, 0.03},
                                           Encoding{"ms-adpcm-stereo-22050.wav", 2, 0.1, 0.005, 0.06},
                                           Encoding{"alaw-mono-8000.wav", 1, 0.1, 0.008, 0.03},
                                           Encoding{"alaw-stereo-44100.wav", 2, 0.05, 0.008, 0.03},
                                           Encoding{"mulaw-mono-8000.wav", 1, 0.1, 0.01, 0.03},
                                           Encoding{"mulaw-stereo-22050.wav", 2, 0.1, 0.01, 0.035}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             std::erase(name, '-');
                             return name;
                         });

// A sound in the device's own format is not touched on its way: byte for byte, then silence.
TEST(SoundPlayer, ASoundInTheDeviceFormatReachesTheOutputUnchanged) {
    for (const char* file : {"sounds/pcm16-stereo-48000.wav", "sounds/pcm16-ext-stereo-48000.wav"}) {
        SCOPED_TRACE(file);
        DiskAudio disk;
        const Bytes wav = Fixture(file);
        ASSERT_TRUE(Player().Play(wav));
        EXPECT_TRUE(Player().WaitUntilFinished(2s));
        const auto out = disk.Finish();
        const auto data = WavData(wav);
        ASSERT_FALSE(data.empty());
        const std::size_t first = FindSound(out, 2).first * 2;
        ASSERT_LE(first + data.size() / 2, out.size());
        EXPECT_EQ(std::memcmp(out.data() + first, data.data(), data.size()), 0);
        EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(first + data.size() / 2), out.end(),
                                [](std::int16_t s) { return s == 0; }));
    }
}

TEST(SoundPlayer, ASecondSoundReplacesTheFirstAtOnce) {
    DiskAudio disk;
    const auto started = Clock::now();
    ASSERT_TRUE(Player().Play(Level(1000, 0.6)));
    std::this_thread::sleep_for(100ms);
    const std::size_t before = Milliseconds(Clock::now() - started);
    ASSERT_TRUE(Player().Play(Level(-2000, 0.1)));
    EXPECT_TRUE(Player().WaitUntilFinished(2s));
    const auto out = disk.Finish();

    const std::size_t firstFrames = CountFrames(out, 1000);
    EXPECT_GT(firstFrames, 0u);
    EXPECT_LE(firstFrames, before * kRate / 1000 + 2 * kBufferFrames);
    EXPECT_EQ(CountFrames(out, -2000), std::size_t(kRate / 10));
    // Nothing of the first sound after the second began, and nothing but the two and silence.
    const auto second = std::find(out.begin(), out.end(), std::int16_t(-2000));
    EXPECT_EQ(std::find(second, out.end(), std::int16_t(1000)), out.end());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(),
                            [](std::int16_t s) { return s == 0 || s == 1000 || s == -2000; }));
}

// Stop silences at once, and so does a request to play something that does not play: it
// replaces the sound with nothing.
TEST(SoundPlayer, StopAndUnplayableDataSilenceAtOnce) {
    const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'W', 'A', 'V'};
    const struct {
        const char* name;
        std::function<void()> silence;
    } cases[] = {
        {"Stop", [] { Player().Stop(); }},
        {"no data", [] { EXPECT_FALSE(Player().Play({})); }},
        {"not a WAV", [&] { EXPECT_FALSE(Player().Play(text)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskAudio disk;
        const auto started = Clock::now();
        ASSERT_TRUE(Player().Play(Level(1000, 0.6)));
        std::this_thread::sleep_for(150ms);
        c.silence();
        const std::size_t stoppedAfter = Milliseconds(Clock::now() - started);
        EXPECT_FALSE(Player().IsPlaying());
        EXPECT_TRUE(Player().WaitUntilFinished(0ms));
        std::this_thread::sleep_for(100ms);
        const auto out = disk.Finish();

        const std::size_t played = CountFrames(out, 1000);
        EXPECT_GT(played, 0u);
        EXPECT_LE(played, stoppedAfter * kRate / 1000 + 2 * kBufferFrames);
        EXPECT_EQ(played + CountFrames(out, 0), out.size() / 2) << "only the sound and silence";
        const auto heard = FindSound(out, 2);
        EXPECT_EQ(heard.frames(), played) << "the sound in one piece, silence after it";
    }
}

TEST(SoundPlayer, TellsWhenTheSoundHasPlayedOut) {
    DiskAudio disk;
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_TRUE(Player().WaitUntilFinished(0ms));

    const auto started = Clock::now();
    const SoundStart start = Player().Start(Level(1000, 0.3));
    ASSERT_TRUE(start.ok());
    EXPECT_EQ(start.duration, 300ms);
    EXPECT_TRUE(Player().IsPlaying());
    EXPECT_FALSE(Player().WaitUntilFinished(50ms));
    EXPECT_TRUE(Player().WaitUntilFinished(2s));
    const std::size_t waited = Milliseconds(Clock::now() - started);
    EXPECT_FALSE(Player().IsPlaying());
    // The disk driver's clock runs a little fast (21 ms for each 21.3 ms buffer).
    EXPECT_GE(waited, 280u);
    EXPECT_LE(waited, 600u);
    // Everything had reached the output when the wait ended.
    const auto written = test::ReadBytes(disk.file());
    std::vector<std::int16_t> samples(written.size() / 2);
    std::memcpy(samples.data(), written.data(), samples.size() * 2);
    EXPECT_EQ(CountFrames(samples, 1000), std::size_t(kRate * 3 / 10));
}

Bytes Le(std::uint32_t value, int bytes) {
    Bytes out;
    for (int i = 0; i < bytes; ++i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
    return out;
}

// A WAV file with the given fmt fields and `dataBytes` bytes of a pattern as its samples.
Bytes WavWithFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                    std::uint32_t dataBytes = 64) {
    const std::uint16_t align = std::uint16_t(std::max(1, channels * bits / 8));
    Bytes fmt;
    for (const Bytes& field :
         {Le(tag, 2), Le(channels, 2), Le(rate, 4), Le(rate * align, 4), Le(align, 2), Le(bits, 2)}) {
        fmt.insert(fmt.end(), field.begin(), field.end());
    }
    Bytes wav = {'R', 'I', 'F', 'F'};
    const Bytes riffSize = Le(4 + 8 + std::uint32_t(fmt.size()) + 8 + dataBytes, 4);
    wav.insert(wav.end(), riffSize.begin(), riffSize.end());
    for (const char* part : {"WAVE", "fmt "}) {
        wav.insert(wav.end(), part, part + 4);
    }
    const Bytes fmtSize = Le(std::uint32_t(fmt.size()), 4), dataSize = Le(dataBytes, 4);
    wav.insert(wav.end(), fmtSize.begin(), fmtSize.end());
    wav.insert(wav.end(), fmt.begin(), fmt.end());
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    wav.insert(wav.end(), dataSize.begin(), dataSize.end());
    for (std::uint32_t i = 0; i < dataBytes; ++i) {
        wav.push_back(std::uint8_t(i * 37 + 1));
    }
    return wav;
}

// What does not play is answered at once, without opening a device, writing or printing anything.
TEST(SoundPlayer, DataThatIsNotAPlayableWavIsRefusedQuietly) {
    const Bytes good = MakeWav(kRate, 2, std::vector<std::int16_t>(960, 500));
    Bytes cutInFmt(good.begin(), good.begin() + 30);
    Bytes noWave = good;
    std::copy_n("WAVX", 4, noWave.begin() + 8);
    Bytes noData(good.begin(), good.begin() + 36);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}},
        {"RIFF but not WAVE", noWave},
        {"cut inside the fmt chunk", cutInFmt},
        {"no data chunk", noData},
        {"MPEG layer 3 inside", WavWithFormat(0x55, 2, 44100, 0)},
        {"64-bit float", WavWithFormat(3, 1, 44100, 64)},
        {"no channels", WavWithFormat(1, 0, 44100, 16)},
        {"nine channels", WavWithFormat(1, 9, 44100, 16, 9 * 2 * 8)},
        {"65535 channels", WavWithFormat(1, 65535, 44100, 16)},
        {"rate 0", WavWithFormat(1, 1, 0, 16)},
        {"rate 10 Hz", WavWithFormat(1, 1, 10, 16)},
        {"rate 2^31 - 1", WavWithFormat(1, 1, 0x7FFFFFFF, 16)},
        {"12-bit samples", WavWithFormat(1, 1, 8000, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskAudio disk;
        testing::internal::CaptureStderr();
        const SoundStart start = Player().Start(c.bytes);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(start.result, SoundResult::NotWav) << start.detail;
        EXPECT_FALSE(start.detail.empty());
        EXPECT_FALSE(Player().OutputFormat());
        EXPECT_FALSE(Player().IsPlaying());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        EXPECT_FALSE(std::filesystem::exists(disk.file()));
    }
}

// Check answers what Start would, without a device and without stopping what plays.
TEST(SoundPlayer, CheckTellsASoundThatPlaysFromOneThatDoesNot) {
    const struct {
        const char* name;
        Bytes bytes;
        SoundResult result;
    } cases[] = {
        {"16-bit stereo", MakeWav(kRate, 2, std::vector<std::int16_t>(960, 500)), SoundResult::Playing},
        {"IMA ADPCM", test::Fixture("sounds/ima-adpcm-mono-22050.wav"), SoundResult::Playing},
        {"nothing", {}, SoundResult::NotWav},
        {"a WAV header alone", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, SoundResult::NotWav},
        {"nine channels", WavWithFormat(1, 9, 44100, 16, 9 * 2 * 8), SoundResult::NotWav},
        {"eleven minutes", WavWithFormat(1, 1, 1000, 8, 1000 * 660), SoundResult::TooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskAudio disk;
        const SoundStart check = SoundPlayer::Check(c.bytes);
        EXPECT_EQ(check.result, c.result) << check.detail;
        EXPECT_FALSE(Player().OutputFormat()) << "no device was opened";
        EXPECT_FALSE(std::filesystem::exists(disk.file()));
    }
    EXPECT_EQ(SoundPlayer::Check(MakeWav(8000, 1, std::vector<std::int16_t>(4000))).duration.count(), 500);
}

// A file is checked as its bytes are, but only its first megabyte is read: a WAV of any size
// costs the same to check, and its length comes from its header.
TEST(SoundPlayer, CheckFileAnswersAsCheckWithoutReadingTheWholeFile) {
    test::TempDir dir;
    const auto open = [&](const std::string& name, const Bytes& bytes, std::uint64_t size) {
        test::WriteBytes(dir / name, bytes);
        std::filesystem::resize_file(dir / name, size); // sparse: no disk used
        return OpenRegularFile(dir / name);
    };
    std::vector<test::LyingWav> wavs = test::LyingWavs();
    wavs.push_back({"good", test::GoodWav()});
    for (const auto& wav : wavs) {
        SCOPED_TRACE(wav.name);
        const SoundStart check = SoundPlayer::Check(wav.bytes);
        const SoundStart file = SoundPlayer::CheckFile(*open("s.wav", wav.bytes, wav.bytes.size()));
        EXPECT_EQ(file.result, check.result);
        EXPECT_EQ(file.Reason(), check.Reason());
        EXPECT_EQ(file.duration, check.duration);
    }

    // A header that claims minutes of 16-bit mono at 8 kHz (16000 bytes a second) over a sparse file.
    const auto claiming = [](std::uint32_t dataBytes) {
        Bytes wav = MakeWav(8000, 1, {});
        for (int i = 0; i < 4; ++i) {
            wav[40 + i] = std::uint8_t(dataBytes >> (8 * i));
            wav[4 + i] = std::uint8_t((dataBytes + 36) >> (8 * i));
        }
        return wav;
    };
    const struct {
        const char* name;
        std::uint32_t dataBytes;
        std::uint64_t fileSize;
        SoundResult result;
        std::int64_t ms;
    } cases[] = {
        {"590 s", 16000 * 590, 44 + 16000 * 590, SoundResult::Playing, 590000},
        {"a claim beyond the file's end: what it holds", 16000 * 700, 44 + 16000 * 300, SoundResult::Playing,
         300000},
        {"601 s", 16000 * 601, 44 + 16000 * 601, SoundResult::TooLong, 0},
        {"2 GiB (3 h 22 min at 44.1 kHz stereo)", 0x80000000u, 44 + 0x80000000ull, SoundResult::TooLong, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SoundStart file = SoundPlayer::CheckFile(*open("long.wav", claiming(c.dataBytes), c.fileSize));
        EXPECT_EQ(file.result, c.result) << file.Reason();
        EXPECT_EQ(file.duration.count(), c.ms);
    }
}

// An 8-bit 1 kHz WAV grows 192 times on its way to 48 kHz stereo: a 5.5 MB one would queue a
// gigabyte. What a sound may queue is bounded by how long it plays, ten minutes.
TEST(SoundPlayer, ASoundLongerThanTenMinutesIsRefusedBeforeItIsConverted) {
    DiskAudio disk;
    const std::uint32_t frames = 1000 * 601;
    Bytes wav = MakeWav(1000, 1, {});
    wav[34] = 8; // bits per sample
    wav[32] = 1; // block align
    for (int i = 0; i < 4; ++i) {
        wav[28 + i] = std::uint8_t((1000u >> (8 * i)) & 0xFF);  // byte rate
        wav[40 + i] = std::uint8_t((frames >> (8 * i)) & 0xFF); // data size
        wav[4 + i] = std::uint8_t(((frames + 36) >> (8 * i)) & 0xFF);
    }
    wav.resize(wav.size() + frames, 0x80);
    const SoundStart start = Player().Start(wav);
    EXPECT_EQ(start.result, SoundResult::TooLong);
    EXPECT_FALSE(Player().IsPlaying());
}

TEST(SoundPlayer, StopBeforeAnySoundDoesNotStartTheAudioSystem) {
    Player().Shutdown();
    Player().Stop();
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// Without an audio device the player answers so, and nothing reaches the terminal: neither SDL's
// messages nor libasound's ("ALSA lib ... cannot find card"), here made certain by a
// configuration that names a card no machine has.
TEST(SoundPlayer, NoAudioDeviceIsAQuietRefusal) {
    test::TempDir dir;
    const auto alsaConfig = dir / "asound.conf";
    {
        std::ofstream conf(alsaConfig);
        conf << "pcm.!default { type hw card \"korvel_no_such_card\" }\n";
    }
    const struct {
        const char* driver;
        bool alsaConfig;
    } cases[] = {{"korvel_no_such_driver", false}, {"alsa", true}};
    const Bytes wav = Fixture("sounds/pcm16-mono-22050.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        Player().Shutdown();
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.alsaConfig) {
            ::setenv("ALSA_CONFIG_PATH", alsaConfig.c_str(), 1);
        }
        testing::internal::CaptureStderr();
        const SoundStart start = Player().Start(wav);
        const bool again = Player().Play(wav); // tries to open a device again
        Player().Stop();
        EXPECT_FALSE(Player().IsPlaying());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(start.result, SoundResult::NoDevice);
        EXPECT_FALSE(start.detail.empty());
        EXPECT_FALSE(again);
        Player().Shutdown();
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("ALSA_CONFIG_PATH");
    }
}

// SDL would otherwise catch SIGINT and SIGTERM for its event loop, and Ctrl+C or kill would no
// longer end a process that has played a sound.
TEST(SoundPlayer, LeavesTheProcessSignalHandlersAlone) {
    const int signals[] = {SIGINT, SIGTERM};
    struct sigaction before[2] = {};
    for (int i = 0; i < 2; ++i) {
        ::sigaction(signals[i], nullptr, &before[i]);
    }
    DiskAudio disk;
    ASSERT_TRUE(Player().Play(Fixture("sounds/pcm8-mono-8000.wav")));
    for (int i = 0; i < 2; ++i) {
        struct sigaction now = {};
        ::sigaction(signals[i], nullptr, &now);
        EXPECT_EQ(now.sa_handler, before[i].sa_handler) << signals[i];
    }
}

// A Stop, or another sound, asked for while a long sound is being converted goes ahead at once
// instead of waiting for the conversion, and wins: nothing of the long sound is heard.
TEST(SoundPlayer, ARequestDuringAConversionGoesAheadAndWins) {
    // Ten minutes at 8 kHz mono, resampled to the device's 48 kHz stereo: converted whole, that
    // takes about 0.4 s in an optimised build, from an input of only 9.6 MB.
    const Bytes longSound = MakeWav(8000, 1, std::vector<std::int16_t>(std::size_t(8000) * 600, 3000));
    const struct {
        const char* name;
        std::function<void()> request;
        std::size_t framesHeard; // of the level -2000
    } cases[] = {
        {"Stop", [] { Player().Stop(); }, 0},
        {"another sound", [] { EXPECT_TRUE(Player().Play(Level(-2000, 0.1))); }, kRate / 10},
    };
    // How long the whole conversion takes on this machine now, with nothing in its way.
    Clock::duration conversion{};
    {
        DiskAudio disk;
        const auto started = Clock::now();
        EXPECT_TRUE(Player().Start(longSound).ok());
        conversion = Clock::now() - started;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskAudio disk;
        SoundStart first;
        const auto began = Clock::now();
        std::thread starter([&] {
            first = Player().Start(longSound);
            // SDL keeps state (its error text) for each thread that calls it, and frees it by
            // itself only for the threads it starts.
            SDL_TLSCleanup();
        });
        // The device is open before the conversion begins.
        const auto deadline = Clock::now() + 5s;
        while (!Player().OutputFormat() && Clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        // Waiting for the conversion (the player's state included), the request would return only
        // once most of it had been done; the interrupted conversion itself may end before or after
        // the request returns.
        c.request();
        const auto requestReturned = Clock::now() - began;
        starter.join();
        EXPECT_LT(requestReturned, conversion / 2)
            << "the request waited for the conversion: it returned " << Milliseconds(requestReturned)
            << " ms after the sound's start, "
            << "the whole conversion takes " << Milliseconds(conversion) << " ms";
        EXPECT_TRUE(first.ok()) << first.detail;
        EXPECT_TRUE(Player().WaitUntilFinished(2s));
        const auto out = disk.Finish();
        EXPECT_EQ(CountFrames(out, -2000), c.framesHeard);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0 || s == -2000; }))
            << "the long sound was heard";
    }
}

// The window thread plays and stops while the animation's stop comes from elsewhere.
TEST(SoundPlayer, PlayAndStopFromTwoThreads) {
    DiskAudio disk;
    const Bytes wav = Fixture("sounds/pcm8-mono-8000.wav");
    std::atomic<bool> done = false;
    std::thread stopper([&] {
        while (!done) {
            Player().Stop();
            (void)Player().IsPlaying();
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(Player().Play(wav));
        std::this_thread::sleep_for(2ms);
    }
    done = true;
    stopper.join();
    Player().Stop();
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_TRUE(Player().WaitUntilFinished(0ms));
}

} // namespace
} // namespace korvel
