/*
 * Checks the command that plays a WAV file or a gesture package's sound: what reaches the audio
 * output, what it prints and its exit code. Most tests call the command in this process and
 * capture its two streams, while DiskAudio sends the output to a file whose samples can be
 * compared with the source. The device test shuts the shared SoundPlayer down on both sides of its
 * run, because the player outlives a single command. The interrupt test forks, so that the signal
 * hits a child and not the test program.
 */
#include <chrono>
#include <cstring>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/KorvelTool.h"
#include "cli/PlayCommand.h"
#include "gesture/GesturePackageFile.h"
#include "platform/SoundPlayer.h"
#include "support/DiskAudio.h"
#include "support/StdinFrom.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::DiskAudio;
using test::Fixture;
using test::FixturePath;
using test::MakeWav;
using test::TempDir;
using test::WavData;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct PlayRun {
    int code;
    std::string out;
    std::string err;
};

// The arguments are those after the command's name, so an empty list stands for a bare `korvel
// play`. Text is taken from the streams after the command has returned.
PlayRun RunPlay(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = RunPlayCommand(args, out, err);
    return {code, out.str(), err.str()};
}

// Button and animation are filler bytes, as the tests here care about the sound alone. The sound
// may be empty or junk and is written as given. A failed ASSERT leaves this helper but does not
// stop the calling test.
void WritePackage(const std::filesystem::path& path, Bytes sound) {
    GesturePackage package;
    package.button = Bytes(1334, 0x42);
    package.animation = Bytes(100, 0x47);
    package.sound = std::move(sound);
    package.tagLine = "hello";
    const Guid guid{0x9A1B2C3D, 0x12AB, 0x4E5F, {0x8A, 0x6B, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C}};
    ASSERT_TRUE(WriteGesturePackageFile(path, package, guid));
}

// Whether the output holds `wav`'s samples exactly, whole, after the silence before it.
testing::AssertionResult HoldsTheWholeSound(const std::vector<std::int16_t>& out, const Bytes& wav) {
    const auto data = WavData(wav);
    // FindSound is asked about two channels and its result counts frames; times 2 it becomes an
    // index into the interleaved samples.
    const std::size_t first = test::FindSound(out, 2).first * 2;
    // The WAV data is counted in bytes and the output in 16-bit samples, hence the halving. This
    // check must come before memcmp, which would otherwise read past the end of a shortened
    // output.
    if (first + data.size() / 2 > out.size()) {
        return testing::AssertionFailure()
               << "only " << out.size() - first << " samples of " << data.size() / 2 << " reached the output";
    }
    if (std::memcmp(out.data() + first, data.data(), data.size()) != 0) {
        return testing::AssertionFailure() << "the samples differ";
    }
    return testing::AssertionSuccess();
}

TEST(PlayCommand, PlaysAWavFileOrAPackagesSoundAndReturnsWhenItHasPlayed) {
    TempDir dir;
    const Bytes wav = Fixture("sounds/pcm16-stereo-48000.wav");
    // The upper-case extension checks that a package is recognised whatever the case of its name.
    const auto package = dir / "Gesture.ZRB";
    WritePackage(package, wav);
    for (const std::filesystem::path& file : {FixturePath("sounds/pcm16-stereo-48000.wav"), package}) {
        SCOPED_TRACE(file);
        DiskAudio disk;
        // The time is taken around the whole call, since the command has to block until the sound
        // is over. The limit of 90 ms leaves 10 ms of slack for a sound of 100 ms.
        const auto started = Clock::now();
        const auto run = RunPlay({file});
        const auto took = Clock::now() - started;
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_GE(took, 90ms) << "the sound lasts 100 ms";
        // The device is closed at once: what has not reached the output by now never will.
        EXPECT_TRUE(HoldsTheWholeSound(disk.Finish(), wav));
    }
}

TEST(PlayCommand, PlaysAWavFromStandardInput) {
    const Bytes wav = Fixture("sounds/pcm16-stereo-48000.wav");
    DiskAudio disk;
    test::StdinFrom input(FixturePath("sounds/pcm16-stereo-48000.wav"));
    const auto run = RunPlay({"-"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(HoldsTheWholeSound(disk.Finish(), wav));
}

TEST(PlayCommand, WhatCannotBePlayedIsAFileErrorNamingTheFile) {
    TempDir dir;
    const auto text = dir / "notes.wav";
    test::WriteBytes(text, {'h', 'e', 'l', 'l', 'o', '\n'});
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // The command therefore has to look at the file type first; otherwise the test would hang.
    const auto fifo = dir / "pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto fifoPackage = dir / "pipe.zrb";
    ASSERT_EQ(::mkfifo(fifoPackage.c_str(), 0600), 0);
    const auto silent = dir / "silent.zrb";
    WritePackage(silent, {});
    const auto junkSound = dir / "junk.zrb";
    WritePackage(junkSound, Bytes(50, 0x52));
    const auto broken = dir / "broken.zrb";
    Bytes cut = test::ReadBytes(junkSound);
    // The button image starts at offset 43, so a file cut to 100 bytes has 100 - 43 = 57 bytes
    // left for an image of 1334. Those are the numbers in the expected message.
    cut.resize(100);
    test::WriteBytes(broken, cut);
    const auto missing = dir / "missing.wav";

    const std::string notWav = ": cannot play: not a WAV sound that can be played (";
    const struct {
        std::filesystem::path file;
        std::string message; // the whole message, or its start up to SDL's own words
        bool exact;
    } cases[] = {
        {text, text.string() + notWav, false},
        {fifo, "Could not read " + fifo.string() + ": not a regular file\n", true},
        {missing, "Could not read " + missing.string() + ": No such file or directory\n", true},
        {dir.path(), "Could not read " + dir.path().string() + ": it is a folder, not a file\n", true},
        {fifoPackage,
         std::string(kPackageErrorMessage) + "\n" + fifoPackage.string() + ": not a regular file\n", true},
        {broken,
         std::string(kPackageErrorMessage) + "\n" + broken.string() +
             ": the button image at offset 43 claims 1334 bytes, but only 57 bytes are left in the file\n",
         true},
        {silent, silent.string() + ": the package holds no sound\n", true},
        {junkSound,
         junkSound.string() + ": cannot play the package's sound: not a WAV sound that can be played (",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh output for each case: the check at the end of the loop relies on no earlier case
        // having created the file.
        DiskAudio disk;
        const auto run = RunPlay({c.file});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        if (c.exact) {
            EXPECT_EQ(run.err, c.message);
        } else {
            EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
            // The rest of the message varies, so its shape is checked instead: a single line that
            // closes the bracket opened in the expected start.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(run.err.ends_with(")\n")) << run.err;
        }
        EXPECT_FALSE(std::filesystem::exists(disk.file())) << "no device was opened";
    }
}

// Succeeding without a sound would report failure as success.
TEST(PlayCommand, NoAudioDeviceIsAFileError) {
    // SDL picks its driver when audio starts, so a player still open from an earlier test would
    // ignore the variable set next.
    SoundPlayer::Instance().Shutdown();
    ::setenv("SDL_AUDIODRIVER", "korvel_no_such_driver", 1);
    const auto file = FixturePath("sounds/pcm8-mono-8000.wav");
    const auto run = RunPlay({file});
    ::unsetenv("SDL_AUDIODRIVER");
    // Shut down again once the variable is gone, so the next test starts audio with the normal
    // choice of driver.
    SoundPlayer::Instance().Shutdown();
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, file.string() + ": cannot play: no audio output device is available (Audio target "
                                       "'korvel_no_such_driver' not available)\n");
}

TEST(PlayCommand, AWrongCommandLineIsAUsageError) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "korvel: play needs a file\n"},
        {{"a.wav", "b.wav"}, "korvel: play takes one file\n"},
        {{"--loud", "a.wav"}, "korvel: play: unknown option '--loud'\n"},
    };
    for (const auto& c : cases) {
        const auto run = RunPlay(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string(c.message) + "Try 'korvel --help'.\n");
    }
}

TEST(PlayCommand, UsageLineLinesUpWithTheOtherCommands) {
    const std::string usage = KorvelTool::CommandHelp("play");
    EXPECT_EQ(usage, "  play FILE                   play a WAV file, or the sound of a gesture package\n");
    // Searching for "play a" skips the command's own name, which is followed by FILE. Both help
    // texts must start in column 30, the length of the prefix taken from the inspect line.
    EXPECT_EQ(usage.find("play a"), std::string("  inspect FILE.zrb [--json]   ").size());
}

// Ctrl+C ends a play that is still waiting for its sound, as it ends any program.
TEST(PlayCommand, CtrlCEndsThePlay) {
    TempDir dir;
    const auto wav = dir / "long.wav";
    test::WriteBytes(wav, MakeWav(48000, 2, std::vector<std::int16_t>(48000 * 2 * 5, 700))); // 5 s
    DiskAudio disk;
    // The output is set up before the fork, so the child plays into the file the parent watches.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // `_exit` ends the child without running the test program's exit handlers or flushing its
        // buffers a second time. Code 3 marks a play that returned with an error.
        std::ostringstream out, err;
        ::_exit(RunPlayCommand({wav}, out, err) == 0 ? 0 : 3);
    }
    // Wait until the sound is reaching the output, then interrupt.
    const auto deadline = Clock::now() + 5s;
    // Existence is tested first because file_size throws for a missing file. At 4 bytes a stereo
    // frame, 4 * 48000 / 5 = 38400 bytes are 0.2 s of output, far from the end of the 5 s sound.
    while (Clock::now() < deadline && (!std::filesystem::exists(disk.file()) ||
                                       std::filesystem::file_size(disk.file()) < 4 * 48000 / 5)) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(::kill(child, SIGINT), 0);
    const auto interrupted = Clock::now();
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so a command that ignores the
    // signal costs 3 s and not the whole sound.
    while (::waitpid(child, &status, WNOHANG) == 0 && Clock::now() - interrupted < 3s) {
        std::this_thread::sleep_for(10ms);
    }
    // The child is killed and reaped before failing, so it does not outlive the test.
    if (Clock::now() - interrupted >= 3s) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "SIGINT did not end the play";
    }
    // The child must have died from the signal itself. A command that caught SIGINT and returned a
    // code would be reported as a normal exit and fail here.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_LT(Clock::now() - interrupted, 1s);
}

} // namespace
} // namespace korvel
