/*
 * Runs the tool's convert and pack commands on fixture clips, pictures and sounds, and checks the
 * exit code, both output streams, the JSON report and the bytes of the files made. Most tests walk
 * a table of cases: a row becomes an argument list, RunTool runs it, and the result is compared
 * with the row. Each test that writes files has its own temporary folder, so a refusal can be
 * checked by what is absent from it. Where an output path is used again, the order of runs
 * matters, since a later check reads what the latest run left there. Two helpers build WAV files
 * byte by byte for lengths and formats the tests choose, and the last test drives the progress
 * display directly with a string stream.
 */
#include <cmath>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sstream>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "cli/ConversionProgress.h"
#include "cli/KorvelTool.h"
#include "gesture/GesturePackageFile.h"
#include "package/PackageLimitSettings.h"
#include "platform/ProgramSettings.h"
#include "platform/SoundPlayer.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/WavFixtures.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::RunTool;
using test::ToolRun;

// The string goes to the tool as an argument and also into the expected messages, so a path is
// spelled the same way on both sides of a comparison.
std::string Media(const std::string& name) {
    return test::FixturePath("media/" + name).string();
}

std::string Gif(const std::string& name) {
    return test::FixturePath("animations/" + name).string();
}

// The size is compared first because std::equal walks the whole of head: a file shorter than it,
// or an empty one, gives false and is not read past its end.
bool StartsWith(const Bytes& bytes, std::string_view head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

// Text that is not a JSON object gives an empty object, in which a missing key reads as 0, false
// or empty text. The tests therefore check the exit code before they look at the figures.
QJsonObject JsonLine(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

/// A WAV of @p seconds of silence in 8-bit samples at 8000 Hz, mono: a sound that is converted,
/// not copied, however long it is.
Bytes SilentU8Wav(int seconds) {
    // One byte a sample and one channel make the data 8000 bytes a second, so 601 s take 4808000
    // bytes.
    const std::uint32_t dataBytes = 8000u * static_cast<std::uint32_t>(seconds);
    Bytes wav;
    // Writes the low byte first, as WAV numbers are stored: put(8000, 4) appends 40 1F 00 00 in
    // hexadecimal.
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    const auto tag = [&](std::string_view fourcc) { wav.insert(wav.end(), fourcc.begin(), fourcc.end()); };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes: of the 44 header bytes, 36 are
    // counted, and the samples after them.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);    // PCM
    put(1, 2);    // mono
    put(8000, 4); // samples a second
    put(8000, 4); // bytes a second
    put(1, 2);    // bytes a frame
    put(8, 2);    // bits a sample
    tag("data");
    put(dataBytes, 4);
    // Samples of 8 bits are unsigned in a WAV, so silence is the middle value 0x80; zeros would be
    // the lowest level instead.
    wav.resize(wav.size() + dataBytes, 0x80);
    return wav;
}

// Each row is converted to a file of its own and judged by its first bytes and the report; the
// rows whose exact bytes or size matter are looked at again after the loop.
TEST(ConvertCommand, ConvertsClipsAndSoundsAndSaysWhatChanged) {
    test::TempDir dir;
    const struct {
        std::vector<std::string> args; ///< after "convert INPUT OUTPUT"
        std::string input;
        // The names have to differ from row to row, because the checks after the loop read
        // copy.wav, copy.gif, within.gif, fewer.gif and s16.wav by name; a name used twice would
        // leave only the later row's file.
        std::string output;
        std::string head;   ///< the written file's first bytes
        std::string change; ///< a line of the report ("" for a file copied as it is)
    } cases[] = {
        {{}, Media("vfr-3s.mp4"), "clip.gif", "GIF89a", "at most 255 colours per frame"},
        {{}, Media("rotated.mp4"), "upright.gif", "GIF89a", "turned 270 degrees clockwise"},
        {{}, Media("alpha.webp"), "sticker.gif", "GIF89a", "transparency"},
        {{"--max-side", "16"}, Media("vfr-3s.mp4"), "small.gif", "GIF89a", " to 16 x "},
        {{"--max-seconds", "1"}, Media("vfr-3s.mp4"), "short.gif", "GIF89a", "cut at 1 s"},
        {{}, Media("truncated.mp4"), "damaged.gif", "GIF89a", "damaged: only the pictures that decode"},
        {{}, Media("tone.opus"), "tone.wav", "RIFF", "resampled from 48000 Hz to 44100 Hz"},
        {{}, Media("with-sound.mp4"), "track.wav", "RIFF", "sound taken from the clip"},
        {{}, Media("tone.mp3"), "mp3.wav", "RIFF", ""},
        {{}, Media("tone-s16.wav"), "copy.wav", "RIFF", ""},
        {{}, Media("tone-u8.wav"), "s16.wav", "RIFF", ""},
        {{}, test::FixturePath("animations/offsets.gif").string(), "copy.gif", "GIF8", ""},
        // A GIF is held to the bounds given, and only to them: beyond one it is converted.
        {{"--max-side", "32"},
         Gif("transparent.gif"),
         "smaller.gif",
         "GIF89a",
         "scaled from 64 x 48 to 32 x 24"},
        {{"--max-seconds", "0.2"}, Gif("transparent.gif"), "shorter.gif", "GIF89a", "cut at 0.2 s"},
        {{"--max-animation-bytes", "800"},
         Gif("transparent.gif"),
         "fewer.gif",
         "GIF89a",
         "colours per frame"},
        {{"--max-side", "64", "--max-seconds", "0.36", "--max-animation-bytes", "875"},
         Gif("transparent.gif"),
         "within.gif",
         "GIF8",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + " -> " + c.output);
        const std::string output = (dir / c.output).string();
        std::vector<std::string> args = {"convert", c.input, output};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.code, 0) << run.err;
        // Only progress, if anything: a slow machine (or the sanitizer build) may take more
        // than the quiet second, and then the percentage lines are right.
        EXPECT_TRUE(std::regex_match(run.err, std::regex("([0-9]+%\n)*"))) << run.err;
        const Bytes written = test::ReadBytes(output);
        EXPECT_TRUE(StartsWith(written, c.head));
        EXPECT_NE(run.out.find("wrote " + output + "\n"), std::string::npos) << run.out;
        // An empty change only leaves the report's lines unchecked. The row for s16.wav has one
        // too, though its samples are changed; its bits and size are checked after the loop.
        if (c.change.empty()) {
            continue;
        }
        EXPECT_NE(run.out.find(c.change), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("converted " + c.input), std::string::npos) << run.out;
    }
    // A GIF or a 16-bit PCM WAV is copied byte for byte.
    EXPECT_EQ(test::ReadBytes(dir / "copy.wav"), test::ReadBytes(Media("tone-s16.wav")));
    EXPECT_EQ(test::ReadBytes(dir / "copy.gif"), test::Fixture("animations/offsets.gif"));
    // The picture is 64 x 48, so a --max-side of 64 equals its longer side: a bound that is just
    // met counts as kept, and the GIF is not made anew.
    EXPECT_EQ(test::ReadBytes(dir / "within.gif"), test::Fixture("animations/transparent.gif"));
    EXPECT_LE(test::ReadBytes(dir / "fewer.gif").size(), 800u);
    // An 8-bit WAV asked for as a WAV becomes one of 16-bit samples, twice its sound's bytes.
    const Bytes u8 = test::ReadBytes(Media("tone-u8.wav"));
    const Bytes s16 = test::ReadBytes(dir / "s16.wav");
    // The bits a sample stand at byte 34 when the format chunk comes first: 12 bytes of RIFF
    // header, 8 of chunk header and 14 into the chunk. The low byte is enough for 16.
    EXPECT_EQ(s16[34], 16) << "bits per sample";
    // The bound is one and a half times, not twice, because the header does not grow with the
    // samples: the whole file stays a little under double even when the sound's bytes double.
    EXPECT_GT(s16.size(), u8.size() * 3 / 2);
}

// Follows the same figures through three reports: a scaled clip, clips cut short and a converted
// sound. Where it can, a figure is held against the file on disk and not only against a number in
// the test.
TEST(ConvertCommand, JsonGivesTheReportsFigures) {
    test::TempDir dir;
    const ToolRun clip =
        RunTool({"convert", Media("vfr-3s.mp4"), (dir / "a.gif").string(), "--max-side", "32", "--json"});
    ASSERT_EQ(clip.code, 0) << clip.err;
    const QJsonObject animation = JsonLine(clip.out);
    EXPECT_EQ(animation["wrote"].toString().toStdString(), (dir / "a.gif").string());
    EXPECT_TRUE(animation["converted"].toBool());
    // The option bounds the longer side, whichever it is, so the larger of width and height is
    // what must stay within 32.
    EXPECT_LE(std::max(animation["width"].toInt(), animation["height"].toInt()), 32);
    EXPECT_GT(animation["frames"].toInt(), 1);
    EXPECT_NEAR(animation["seconds"].toDouble(), 3.0, 0.1);
    EXPECT_EQ(animation["bytes"].toInteger(), static_cast<qint64>(test::ReadBytes(dir / "a.gif").size()));
    EXPECT_FALSE(animation["changes"].toArray().isEmpty());

    // A cut clip gives the whole clip's figures and, beside them, what was kept; a figure the
    // source does not state is null.
    const struct {
        std::string file;
        std::string maxSeconds;
        // Held as a JSON value and not as a number, like the field after it, so that a row can
        // expect null.
        QJsonValue sourceSeconds;
        QJsonValue sourcePictures;
        // Pictures of the clip that fall within the kept span, not a share of the total: the first
        // clip has 55 pictures in 3 s, yet its first second keeps 10 and not 18, since its
        // pictures are not evenly spaced.
        int keptPictures;
    } cuts[] = {
        {"vfr-3s.mp4", "1", 3.0, 55, 10},
        {"alpha-vp9.webm", "0.25", 0.4, QJsonValue(), 3},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.file);
        const ToolRun cut = RunTool(
            {"convert", Media(c.file), (dir / "cut.gif").string(), "--max-seconds", c.maxSeconds, "--json"});
        ASSERT_EQ(cut.code, 0) << cut.err;
        const QJsonObject report = JsonLine(cut.out);
        EXPECT_TRUE(report["cut"].toBool());
        EXPECT_NEAR(report["sourceSeconds"].toDouble(), c.sourceSeconds.toDouble(), 0.01);
        // Compared as JSON values: the default QJsonValue() of the second row is null, while a key
        // that is absent from this const object reads as undefined, which is not equal to null.
        // The report must therefore name the figure even when the source does not state it.
        EXPECT_EQ(report["sourcePictures"], c.sourcePictures);
        EXPECT_NEAR(report["keptSeconds"].toDouble(), std::stod(c.maxSeconds), 0.01);
        EXPECT_EQ(report["keptPictures"].toInt(), c.keptPictures);
        // No speed or boomerang is asked for here, so the GIF lasts just as long as the span kept
        // of the clip. With such an edit the two would differ.
        EXPECT_EQ(report["seconds"], report["keptSeconds"]);
    }

    const ToolRun sound = RunTool({"convert", Media("tone.opus"), (dir / "a.wav").string(), "--json"});
    ASSERT_EQ(sound.code, 0) << sound.err;
    const QJsonObject wav = JsonLine(sound.out);
    EXPECT_EQ(wav["codec"].toString(), "opus");
    EXPECT_EQ(wav["sourceRate"].toInt(), 48000);
    EXPECT_EQ(wav["sampleRate"].toInt(), 44100);
    // The resampling, then the level, the fades and the format every converted sound is given.
    const QJsonArray changes = wav["changes"].toArray();
    ASSERT_EQ(changes.size(), 4);
    EXPECT_TRUE(changes[1].toString().startsWith("loudness ")) << changes[1].toString().toStdString();
    EXPECT_EQ(changes[2].toString(), "fades 10 ms in, 10 ms out");
    EXPECT_EQ(changes[3].toString(), "format full: 44100 Hz mono");
}

// A sound is kept to its first 600 s, or to --max-seconds when that is given; a cut is told as an
// animation's is: a line of the report, and in JSON the part kept beside the whole sound.
TEST(ConvertCommand, ASoundIsKeptToTheLongestLengthAllowed) {
    test::TempDir dir;
    const std::string longSound = (dir / "long.wav").string();
    // One second over the 600 s kept by default, which makes the first row a cut and leaves the
    // second row, with its bound of 700 s, whole.
    test::WriteBytes(longSound, SilentU8Wav(601));
    const struct {
        std::string input;
        std::vector<std::string> args;
        std::string change; ///< "": not cut
        double keptSeconds;
        double sourceSeconds;
    } cases[] = {
        {longSound, {}, "cut at 600.00 s", 600, 601},
        {longSound, {"--max-seconds", "700"}, "", 601, 601},
        {Media("tone.mp3"), {"--max-seconds", "0.5"}, "cut at 0.50 s", 0.5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + (c.args.empty() ? "" : " " + c.args[0] + " " + c.args[1]));
        std::vector<std::string> args = {"convert", c.input, (dir / "out.wav").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.code, 0) << run.err;
        // The first "cut at" of the report has to stand where the row's full text stands, so a cut
        // told with another length fails. For a row with no cut, the words may not appear at all.
        // That the cut took place is checked from the JSON below.
        EXPECT_EQ(run.out.find("cut at"), c.change.empty() ? std::string::npos : run.out.find(c.change))
            << run.out;
        // The same command runs again over the file it has just written: an output that exists is
        // replaced, and only the form of the report changes.
        args.push_back("--json");
        const ToolRun json = RunTool(args);
        ASSERT_EQ(json.code, 0) << json.err;
        const QJsonObject report = JsonLine(json.out);
        EXPECT_EQ(report["cut"].toBool(), !c.change.empty());
        EXPECT_NEAR(report["keptSeconds"].toDouble(), c.keptSeconds, 0.001);
        EXPECT_EQ(report["seconds"], report["keptSeconds"]);
        // The tolerance is wider than for the kept part because an MP3 is coded in whole frames,
        // so its length need not be exactly the 1 s of the table.
        EXPECT_NEAR(report["sourceSeconds"].toDouble(), c.sourceSeconds, 0.05);
    }
}

// Covers files that cannot be read, converted or saved, bad option values and edits that do not
// suit the clip. Whatever the cause, the reason goes to the error stream, the normal output stays
// empty and the folder stays as it was.
TEST(ConvertCommand, RefusesWhatCannotBeConvertedAndWritesNothing) {
    // Nothing may be put into this folder by the test itself, since each case ends by checking
    // that it is empty. The inputs are fixtures from elsewhere, and gone.mp4 is named but not
    // made.
    test::TempDir dir;
    const std::string gif = (dir / "out.gif").string();
    const std::string wav = (dir / "out.wav").string();
    const struct {
        std::vector<std::string> args;
        // 2 is for a missing operand or a bad --max- value, 1 for a file or an output that fails
        // and for the edit options. These give 1 even when the value cannot be read at all, as
        // with --crop 64x48.
        int code;
        // Searched for anywhere in the error output, so a row may give only the part that matters:
        // the option and its range, or the file and the reason. Progress lines of a slow run do
        // not disturb it.
        std::string message;
    } cases[] = {
        {{Media("text.mp4"), gif},
         1,
         "The file " + Media("text.mp4") +
             " could not be made into an animation: the file is not a clip, an animated picture or a sound "
             "that can be read\n"},
        {{Media("text.mp4"), wav}, 1, "The file " + Media("text.mp4") + " could not be made into a sound: "},
        {{Media("no-streams.mp4"), gif}, 1, "The file " + Media("no-streams.mp4") + " could not be made"},
        {{Media("tone.mp3"), gif}, 1, "no pictures"},
        {{Media("alpha.webp"), wav}, 1, "alpha.webp could not be made into a sound: "},
        {{test::FixturePath("pictures/bmp-24bit.bmp").string(), gif}, 1, "still picture"},
        {{Media("vfr-3s.mp4"), gif, "--max-animation-bytes", "100"},
         1,
         "no animation fits in the size allowed"},
        {{(dir / "gone.mp4").string(), gif},
         1,
         "The file " + (dir / "gone.mp4").string() + " could not be read: "},
        {{Media("vfr-3s.mp4"), (dir / "out.png").string()}, 1, "must end in .gif (an animation) or .wav"},
        {{Media("vfr-3s.mp4"), (dir / "no-folder" / "o.gif").string()}, 1, "could not be saved to"},
        {{Media("vfr-3s.mp4")}, 2, "convert: needs the file to convert"},
        {{Media("vfr-3s.mp4"), gif, "--max-side", "0"}, 2, "--max-side must be a whole number"},
        {{Media("vfr-3s.mp4"), gif, "--max-side", "12px"}, 2, "--max-side must be a whole number"},
        {{Media("vfr-3s.mp4"), gif, "--max-seconds", "-1"}, 2, "--max-seconds must be a number"},
        {{Media("vfr-3s.mp4"), gif, "--max-seconds", "nan"}, 2, "--max-seconds must be a number"},
        {{Media("vfr-3s.mp4"), gif, "--max-animation-bytes", "4294967296"},
         2,
         "--max-animation-bytes must be"},
        // An edit outside the clip (3 s of 64 x 48): the option and the range allowed.
        {{Media("vfr-3s.mp4"), gif, "--start", "4"},
         1,
         "--start must be at least 0 and before the clip's end (the clip is 3 s long)"},
        {{Media("vfr-3s.mp4"), gif, "--start", "1", "--end", "1"}, 1, "--end must be after the start (1 s)"},
        {{Media("vfr-3s.mp4"), gif, "--end", "5"}, 1, "--end must be at most the clip's end"},
        {{Media("vfr-3s.mp4"), gif, "--start", "2", "--length", "4"},
         1,
         "--length must be at most the clip's end"},
        {{Media("with-sound.mp4"), wav, "--start", "4"}, 1, "--start must be"},
        {{Media("vfr-3s.mp4"), gif, "--crop", "64:48:1:0"}, 1, "--crop must lie within the picture, 64 x 48"},
        {{Media("vfr-3s.mp4"), gif, "--crop", "64x48"}, 1, "--crop must be W:H:X:Y"},
        {{Media("vfr-3s.mp4"), gif, "--aspect", "0:1"},
         1,
         "--aspect must be A:B, two whole numbers from 1 to 100"},
        {{Media("vfr-3s.mp4"), gif, "--speed", "5"}, 1, "--speed must be a number from 0.25 to 4"},
        {{Media("vfr-3s.mp4"), gif, "--start", "1:75"}, 1, "--start must be a time in seconds"},
        {{Media("vfr-3s.mp4"), gif, "--end", "2", "--length", "1"},
         1,
         "--end and --length cannot both be given"},
        {{Media("vfr-3s.mp4"), gif, "--caption-at", "middle", "--caption", "x"},
         1,
         "--caption-at must be top or bottom"},
        {{Media("vfr-3s.mp4"), gif, "--caption", "a caption far too long for a picture of 64 pixels"},
         1,
         "--caption must fit across the stored 64 x 48 pictures at 10 pixels"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.code, c.code) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // The whole folder is checked and not just the output's name, so a partly written file
        // left beside it under another name fails as well.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.message;
    }
}

// Runs each edit twice, once for the text report and once for JSON, and expects the same sentence
// from both together with the size and length the edit leads to.
TEST(ConvertCommand, KeepsTheEditAndSaysWhatWasKept) {
    test::TempDir dir;
    const std::string gif = (dir / "out.gif").string();
    const struct {
        std::vector<std::string> args;
        std::string kept; // the report's line
        // The size of the stored GIF after the edit. From 64 x 48 pictures, an aspect of 1:1 keeps
        // the full height and the middle 48 columns, so the crop starts at (64 - 48) / 2 = 8.
        int width, height;
        // The length of the GIF and not of the span: 1 s at speed 2x plays for 0.5 s, and 1 s as a
        // boomerang for 1.8 s, a little less than there and back.
        double seconds;
    } cases[] = {
        {{"--start", "0.5", "--end", "2.5"}, "kept 0.50-2.50 s of 3.00 s", 64, 48, 2},
        {{"--start", "00:01", "--length", "1", "--speed", "2"},
         "kept 1.00-2.00 s of 3.00 s, speed 2x",
         64,
         48,
         0.5},
        {{"--aspect", "1:1", "--reverse"},
         "kept 0.00-3.00 s of 3.00 s, cropped 48 x 48 at 8,0, reversed",
         48,
         48,
         3},
        {{"--crop", "32:16:4:8", "--boomerang", "--length", "1"},
         "kept 0.00-1.00 s of 3.00 s, cropped 32 x 16 at 4,8, boomerang",
         32,
         16,
         1.8},
        {{"--caption", "Hi", "--caption-at", "top", "--length", "1"},
         "kept 0.00-1.00 s of 3.00 s, captioned",
         64,
         48,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        std::vector<std::string> args = {"convert", Media("vfr-3s.mp4"), gif};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = RunTool(args);
        ASSERT_EQ(run.code, 0) << run.err;
        // The two spaces before and the line break after pin the line's end: a row that expects
        // only the span fails if the report adds a speed, a crop or a caption that was not asked
        // for.
        EXPECT_NE(run.out.find("  " + c.kept + "\n"), std::string::npos) << run.out;
        args.push_back("--json");
        run = RunTool(args);
        ASSERT_EQ(run.code, 0) << run.err;
        const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        EXPECT_EQ(report["edit"].toObject()["line"].toString().toStdString(), c.kept);
        EXPECT_EQ(report["width"].toInt(), c.width);
        EXPECT_EQ(report["height"].toInt(), c.height);
        // The tolerance of 0.11 s allows for about one picture of the clip, yet still tells the
        // boomerang's 1.8 s from a plain doubling to 2 s.
        EXPECT_NEAR(report["seconds"].toDouble(), c.seconds, 0.11);
    }
}

// The sound's own options: a value out of range, a fade longer than the sound or a span outside
// it is refused naming the option, with status 1, and nothing is written; by `convert` and by
// `pack` alike.
TEST(ConvertCommand, RefusesSoundValuesOutOfRangeNamingTheOption) {
    test::TempDir dir;
    const std::string wav = (dir / "out.wav").string();
    const std::string package = (dir / "g.zrb").string();
    const struct {
        std::vector<std::string> options;
        // Some values fail against a fixed range and others only against the sound, which lasts 1
        // s. An offset of 61 is outside -60 to 60 for whatever sound; -2 is inside that range but
        // below -1, the limit this sound sets, and so gets the message "cannot be cut so".
        std::string message;
    } cases[] = {
        {{"--loudness", "-41"}, "--loudness must be a loudness from -40 to -5 LUFS, or off"},
        {{"--loudness", "-4"}, "--loudness must be a loudness from -40 to -5 LUFS, or off"},
        {{"--loudness", "loud"}, "--loudness must be a loudness from -40 to -5 LUFS, or off"},
        {{"--fade-in", "2"}, "cannot be cut so: --fade-in must be from 0 to the kept sound's length, 1 s"},
        {{"--fade-out", "x"}, "--fade-out must be a time in seconds"},
        {{"--sound-start", "5"},
         "cannot be cut so: --sound-start must be at least 0 and before the sound's end"},
        {{"--sound-start", "0.8", "--sound-end", "0.5"}, "--sound-end must be after --sound-start"},
        {{"--sound-offset", "-2"}, "cannot be cut so: --sound-offset must be from -1 to 60 s"},
        {{"--sound-offset", "61"}, "--sound-offset must be a time from -60 to 60 s"},
        {{"--sound-format", "cd"}, "--sound-format must be chat (22050 Hz mono) or full"},
        {{"--keep-pitch", "--chipmunk"}, "--keep-pitch and --chipmunk cannot both be given"},
    };
    const std::string button = test::FixturePath("pictures/bmp-24bit.bmp").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> convert = {"convert", Media("tone.mp3"), wav};
        convert.insert(convert.end(), c.options.begin(), c.options.end());
        std::vector<std::string> pack = {
            "pack",    "--button",        button,  "--animation", Media("vfr-3s.mp4"),
            "--sound", Media("tone.mp3"), "--tag", "t",           package};
        // The options follow the package's path here, so pack has to take them after its operand
        // as well as before it.
        pack.insert(pack.end(), c.options.begin(), c.options.end());
        for (const auto& args : {convert, pack}) {
            const ToolRun run = RunTool(args);
            EXPECT_EQ(run.code, 1) << args[0];
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        }
    }
}

// A 16-bit PCM WAV is copied as it is until a sound option asks for more: then it is shaped, and
// the report says the level, the fades and the format.
TEST(ConvertCommand, ShapesAWavOnlyWhenASoundOptionIsGiven) {
    test::TempDir dir;
    const std::string wav = (dir / "out.wav").string();
    ToolRun run = RunTool({"convert", Media("tone-s16.wav"), wav});
    ASSERT_EQ(run.code, 0) << run.err;
    // The plain copy comes first as the reference: without a sound option the bytes are those of
    // the input. The last run of this test gives the same input one option and expects other
    // bytes.
    EXPECT_EQ(test::ReadBytes(wav), test::ReadBytes(Media("tone-s16.wav")));
    run = RunTool({"convert", Media("tone.flac"), wav, "--sound-format", "chat", "--fade-in", "0.05",
                   "--loudness", "off", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(report["format"].toString(), "chat");
    EXPECT_EQ(report["sampleRate"].toInt(), 22050);
    EXPECT_EQ(report["channels"].toInt(), 1);
    EXPECT_DOUBLE_EQ(report["fadeIn"].toDouble(), 0.05);
    EXPECT_TRUE(report["loudness"].toObject()["target"].isNull());
    EXPECT_FALSE(report["loudness"].toObject()["levelled"].toBool());

    // The chat format alone, with no fade or loudness named, so the report below shows what
    // shaping does by itself. The output still holds the FLAC's sound until this run replaces it.
    run = RunTool({"convert", Media("tone-s16.wav"), wav, "--sound-format", "chat"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(test::ReadBytes(wav), test::ReadBytes(Media("tone-s16.wav")));
    EXPECT_NE(run.out.find("  resampled from 8000 Hz to 22050 Hz\n"), std::string::npos) << run.out;
    // A tenth of a second is too short to measure: no gain.
    EXPECT_NE(run.out.find("  loudness not measurable (silent or under 0.4 s), left as it was\n"),
              std::string::npos)
        << run.out;
    // No fade was asked for: 10 ms at each end is the default once a sound is shaped. The two
    // lines are searched for as one text, so they must also stand together and in this order.
    EXPECT_NE(run.out.find("  fades 10 ms in, 10 ms out\n  format chat: 22050 Hz mono\n"), std::string::npos)
        << run.out;
}

// A file that cannot be converted says what is true of it, not that it is of no known kind.
TEST(ConvertCommand, SaysWhyAFileOfAKnownKindCannotBeConverted) {
    // The damaged inputs have a folder of their own, which leaves the output folder empty unless
    // the tool writes to it.
    test::TempDir inputs;
    test::TempDir dir;
    const Bytes clip = test::ReadBytes(Media("vfr-3s.mp4")); // its index after its pictures
    // The first half keeps the start of the file, by which it is known as a clip, but loses the
    // index at its end, without which the pictures cannot be found.
    test::WriteBytes(inputs / "cut.mp4", Bytes(clip.begin(), clip.begin() + clip.size() / 2));
    test::WriteBytes(inputs / "empty.mp4", {});
    const struct {
        std::string input;
        std::string output;
        std::string message;
    } cases[] = {
        {"cut.mp4", "out.gif", " could not be made into an animation: the file is damaged or incomplete\n"},
        {"cut.mp4", "out.wav", " could not be made into a sound: the file is damaged or incomplete\n"},
        {"empty.mp4", "out.gif", " could not be made into an animation: the file is empty\n"},
    };
    for (const auto& c : cases) {
        const std::string input = (inputs / c.input).string();
        const ToolRun run = RunTool({"convert", input, (dir / c.output).string()});
        EXPECT_EQ(run.code, 1);
        // The whole error output is compared, so nothing may stand before or after the one
        // sentence, not even a progress line.
        EXPECT_EQ(run.err, "The file " + input + c.message);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.message;
    }
}

// Uses convert as the reference for pack: the parts stored in the package must equal, byte for
// byte, the files convert makes from the same inputs with the same options.
TEST(PackCommandMedia, PacksAClipAndAnMp3AsConvertMakesThem) {
    test::TempDir dir;
    const std::string button = test::FixturePath("pictures/bmp-24bit.bmp").string();
    const std::string package = (dir / "g.zrb").string();
    // Made before the package is, and without options, as the first pack below has none that shape
    // the parts. The comparison needs a conversion to give the same bytes each time it is run on
    // the same input.
    ASSERT_EQ(RunTool({"convert", Media("vfr-3s.mp4"), (dir / "a.gif").string()}).code, 0);
    ASSERT_EQ(RunTool({"convert", Media("tone.mp3"), (dir / "s.wav").string()}).code, 0);

    const ToolRun text = RunTool({"pack", "--button", button, "--animation", Media("vfr-3s.mp4"), "--sound",
                                  Media("tone.mp3"), "--tag", "t", package});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("converted " + Media("vfr-3s.mp4") + " to a GIF of "), std::string::npos);
    EXPECT_NE(text.out.find("converted " + Media("tone.mp3") + " to a WAV of "), std::string::npos);
    EXPECT_NE(text.out.find("wrote " + package + "\n"), std::string::npos);
    const auto read = ReadGesturePackageFile(package);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->package.animation, test::ReadBytes(dir / "a.gif"));
    EXPECT_EQ(read->package.sound, test::ReadBytes(dir / "s.wav"));

    // Removed so that whatever is found at this path afterwards can only come from the next run.
    std::filesystem::remove(package);
    const ToolRun json =
        RunTool({"pack", "--json", "--max-side", "24", "--button", button, "--animation",
                 Media("rotated.mp4"), "--sound", Media("with-sound.mp4"), "--tag", "t", package});
    ASSERT_EQ(json.code, 0) << json.err;
    const QJsonObject object = JsonLine(json.out);
    EXPECT_EQ(object["wrote"].toString().toStdString(), package);
    const QJsonArray conversions = object["conversions"].toArray();
    ASSERT_EQ(conversions.size(), 2);
    // The bound is 24 on the longer side. For this clip the height is the one checked, on the
    // pictures as they stand after the turn of 270 degrees.
    EXPECT_LE(conversions[0].toObject()["height"].toInt(), 24);
    EXPECT_EQ(conversions[0].toObject()["turned"].toInt(), 270);
    EXPECT_EQ(conversions[0].toObject()["part"].toString(), "animation");
    EXPECT_EQ(conversions[1].toObject()["part"].toString(), "sound");
    EXPECT_TRUE(conversions[1].toObject()["fromClip"].toBool());

    // A GIF and a 16-bit WAV are packed as they are, and nothing is reported converted.
    std::filesystem::remove(package);
    const ToolRun plain = RunTool({"pack", "--json", "--button", button, "--animation",
                                   test::FixturePath("animations/offsets.gif"), "--sound",
                                   Media("tone-s16.wav"), "--tag", "t", package});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_TRUE(JsonLine(plain.out)["conversions"].toArray().isEmpty());
    EXPECT_EQ(ReadGesturePackageFile(package)->package.sound, test::ReadBytes(Media("tone-s16.wav")));

    // A GIF beyond a bound given is converted as convert converts it; within, it is stored as it is.
    for (const char* side : {"32", "64"}) {
        SCOPED_TRACE(side);
        std::filesystem::remove(package);
        const ToolRun gif =
            RunTool({"pack", "--max-side", side, "--button", button, "--animation", Gif("transparent.gif"),
                     "--sound", Media("tone-s16.wav"), "--tag", "t", package});
        ASSERT_EQ(gif.code, 0) << gif.err;
        const Bytes stored = ReadGesturePackageFile(package)->package.animation;
        if (std::string(side) == "64") {
            // The GIF is 64 x 48, so a bound of 64 is just met. The whole output is then the one
            // line, with no word of a conversion.
            EXPECT_EQ(gif.out, "wrote " + package + "\n");
            EXPECT_EQ(stored, test::Fixture("animations/transparent.gif"));
            continue;
        }
        // With a start position of 0, rfind can only match at the beginning, so this checks that
        // the report opens with the conversion's line.
        EXPECT_EQ(gif.out.rfind("converted " + Gif("transparent.gif") + " to a GIF of ", 0), 0u) << gif.out;
        EXPECT_NE(gif.out.find("\n  scaled from 64 x 48 to 32 x 24\n"), std::string::npos) << gif.out;
        // The reference is made with the same --max-side, since a GIF converted under another
        // bound would have other bytes.
        ASSERT_EQ(
            RunTool({"convert", Gif("transparent.gif"), (dir / "small.gif").string(), "--max-side", side})
                .code,
            0);
        EXPECT_EQ(stored, test::ReadBytes(dir / "small.gif"));
    }
}

// One part that can be used does not save the package: in the second row the clip is good and only
// the sound fails, and in the first and third it is the other way round.
TEST(PackCommandMedia, ClipsAndSoundsThatCannotBeConvertedWriteNothing) {
    test::TempDir dir;
    const std::string button = test::FixturePath("pictures/bmp-24bit.bmp").string();
    const std::string package = (dir / "g.zrb").string();
    const struct {
        std::string animation;
        std::string sound;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {Media("text.mp4"),
         Media("tone.mp3"),
         {},
         "The file " + Media("text.mp4") + " could not be made into an animation: "},
        {Media("vfr-3s.mp4"),
         Media("text.mp4"),
         {},
         "The file " + Media("text.mp4") + " could not be made into a sound: "},
        {Media("tone.mp3"), Media("tone.mp3"), {}, "no pictures"},
        {Media("vfr-3s.mp4"), Media("tone.mp3"), {"--max-animation-bytes", "100"}, "no animation fits"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"pack",    "--button", button,  "--animation", c.animation,
                                         "--sound", c.sound,    "--tag", "t",           package};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.code, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(package));
    }
}

// A WAV is stored as it is only when the program's player plays it: one whose header lies is
// refused by both commands with the player's reason, and nothing is written.
TEST(PackCommandMedia, AWavThePlayerRefusesIsNeitherCopiedNorPacked) {
    test::TempDir dir;
    const std::string button = test::FixturePath("pictures/bmp-24bit.bmp").string();
    const std::string package = (dir / "g.zrb").string();
    const std::string copy = (dir / "copy.wav").string();
    for (const auto& wav : test::LyingWavs()) {
        SCOPED_TRACE(wav.name);
        const std::string input = (dir / "in.wav").string();
        test::WriteBytes(input, wav.bytes);
        // The expected reason is asked of the player for the same bytes and not written out here,
        // so the tool's refusal and the player's must agree, however the player words it.
        const std::string message =
            "The file " + input + " cannot be played: " + SoundPlayer::Check(wav.bytes).Reason() + "\n";
        const ToolRun converted = RunTool({"convert", input, copy});
        EXPECT_EQ(converted.code, 1);
        EXPECT_EQ(converted.err, message);
        // This GIF is stored as it is when no bound is given, so the sound is the only part that
        // can fail and no progress line can come before the message.
        const ToolRun packed = RunTool({"pack", "--button", button, "--animation", Gif("offsets.gif"),
                                        "--sound", input, "--tag", "t", package});
        EXPECT_EQ(packed.code, 1);
        EXPECT_EQ(packed.err, message);
        EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path(), input) << "only the input";
    }
    // The counterpart of the refusals: a good WAV at the same path passes the same check and is
    // copied unchanged.
    test::WriteBytes(dir / "in.wav", test::GoodWav());
    EXPECT_EQ(RunTool({"convert", (dir / "in.wav").string(), copy}).code, 0);
    EXPECT_EQ(test::ReadBytes(copy), test::GoodWav());
}

// A 16-bit PCM WAV of @p seconds of two tones, one a channel, at 44100 Hz: a sound stored as it
// is, which the chat format holds in a quarter of its bytes.
Bytes StereoToneWav(double seconds) {
    constexpr int kRate = 44100;
    // Two seconds give 88200 frames of 4 bytes, 352800 bytes of sound and a file of 352844. In the
    // chat format, with half the rate and one channel, they take 88200 bytes.
    const auto frames = static_cast<std::uint32_t>(seconds * kRate);
    Bytes wav;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    const auto tag = [&](std::string_view fourcc) { wav.insert(wav.end(), fourcc.begin(), fourcc.end()); };
    tag("RIFF");
    put(36 + frames * 4, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);         // PCM
    put(2, 2);         // stereo
    put(kRate, 4);     // samples a second
    put(kRate * 4, 4); // bytes a second
    put(4, 2);         // bytes a frame
    put(16, 2);        // bits a sample
    tag("data");
    put(frames * 4, 4);
    for (std::uint32_t n = 0; n < frames; ++n) {
        // The samples of a frame lie side by side, the first channel's before the second's, so the
        // pitches are the inner loop. The two channels differ, which keeps this from being a mono
        // sound stored twice.
        for (const double pitch : {440.0, 660.0}) {
            // A peak of 8000 is about a quarter of what 16 bits hold, far from clipping even if
            // the two tones are added.
            const auto sample =
                static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * pitch * n / kRate));
            // A negative sample is written as its two's complement: -1 becomes 65535, the bytes FF
            // FF.
            put(static_cast<std::uint16_t>(sample), 2);
        }
    }
    return wav;
}

// A pack's JSON report: its conversion of @p part ("animation" or "sound"), or an empty object.
QJsonObject ConversionOf(const QJsonObject& report, const QString& part) {
    for (const QJsonValue conversion : report["conversions"].toArray()) {
        if (conversion.toObject()["part"].toString() == part) {
            return conversion.toObject();
        }
    }
    return {};
}

// --max-bytes holds the whole package: the sound gives up its format first, and only when the
// animation still does not fit beside it does the animation give up its frame rate and colours;
// the span kept never changes, and the report says what was given up.
TEST(PackCommandMedia, MaxBytesHoldsTheWholePackageTheSoundsFormatFirst) {
    test::TempDir dir;
    const std::string button = test::FixturePath("pictures/bmp-24bit.bmp").string();
    const std::string sound = (dir / "stereo.wav").string();
    test::WriteBytes(sound, StereoToneWav(2));
    const std::string package = (dir / "g.zrb").string();
    // Each call removes the last package first, so the sizes read after it belong to this run. The
    // span is fixed at 0.5 s to 2.5 s, and that is what the reports must still say under every
    // budget.
    const auto pack = [&](const std::vector<std::string>& more) {
        std::filesystem::remove(package);
        std::vector<std::string> args = {"pack",    "--button", button,  "--animation", Media("vfr-3s.mp4"),
                                         "--sound", sound,      "--tag", "t",           "--start",
                                         "0.5",     "--end",    "2.5",   package};
        args.insert(args.end(), more.begin(), more.end());
        return RunTool(args);
    };
    // A run without a budget gives the sizes the budgets below are built from.
    const ToolRun whole = pack({"--json"});
    ASSERT_EQ(whole.code, 0) << whole.err;
    const std::size_t wholeBytes = std::filesystem::file_size(package);
    const std::size_t gifBytes = ReadGesturePackageFile(package)->package.animation.size();
    const std::size_t soundBytes = test::ReadBytes(sound).size();
    // The size of the sound in the chat format: 44 bytes of header and 2 s of 22050 samples of 2
    // bytes, 88244 in all.
    const std::size_t chatBytes = 44 + 2 * 22050 * 2;
    // The size the package has when only its sound changes: the whole less the stereo sound's
    // 352844 bytes plus the chat sound's 88244, so 264600 bytes less.
    const std::size_t chatPackage = wholeBytes - soundBytes + chatBytes;

    const struct {
        // The rows go down through the three stages. A budget equal to the whole is met with
        // nothing given up. 100 bytes over the chat package is far too little for the stereo
        // sound, but leaves the animation alone. A third of the GIF less than the chat package
        // means the animation has to shrink too.
        std::size_t budget;
        bool chat;
        bool rateLowered;
        std::string gaveUp;
    } cases[] = {
        {wholeBytes, false, false, "nothing given up"},
        {chatPackage + 100, true, false, "gave up the sound's format (chat)\n"},
        {chatPackage - gifBytes / 3, true, true, "gave up the sound's format (chat), the frame rate ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        const ToolRun run = pack({"--max-bytes", std::to_string(c.budget), "--json"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_LE(std::filesystem::file_size(package), c.budget);
        const auto stored = ReadGesturePackageFile(package);
        ASSERT_TRUE(stored);
        const QJsonObject report = JsonLine(run.out);
        const QJsonObject budget = report["budget"].toObject();
        EXPECT_EQ(budget["maxBytes"].toInteger(), static_cast<qint64>(c.budget));
        // The report's figure is held against the file on disk, so it has to count the finished
        // package and not just the sum of its parts.
        EXPECT_EQ(budget["bytes"].toInteger(), static_cast<qint64>(std::filesystem::file_size(package)));
        const QJsonArray gaveUp = budget["gaveUp"].toArray();
        const QJsonObject animation = ConversionOf(report, "animation");
        EXPECT_DOUBLE_EQ(animation["edit"].toObject()["start"].toDouble(), 0.5);
        EXPECT_DOUBLE_EQ(animation["edit"].toObject()["end"].toDouble(), 2.5);
        if (c.chat) {
            // Asserted and not just expected, as the next check reads the first entry.
            ASSERT_FALSE(gaveUp.isEmpty());
            EXPECT_EQ(gaveUp[0].toString(), "the sound's format (chat)") << "the sound's format first";
            EXPECT_EQ(stored->package.sound.size(), chatBytes);
            EXPECT_EQ(ConversionOf(report, "sound")["format"].toString(), "chat");
        } else {
            EXPECT_TRUE(gaveUp.isEmpty());
            EXPECT_EQ(stored->package.sound, test::ReadBytes(sound))
                << "a WAV that fits is kept byte for byte";
        }
        // The animation may be smaller than without a budget exactly when the row says its rate
        // was lowered. In the first two rows it must not have lost anything.
        EXPECT_EQ(stored->package.animation.size() < gifBytes, c.rateLowered);
        EXPECT_EQ(c.rateLowered, gaveUp.size() > 1 && gaveUp[1].toString().startsWith("the frame rate"));
        // The text report says the same.
        const ToolRun text = pack({"--max-bytes", std::to_string(c.budget)});
        ASSERT_EQ(text.code, 0) << text.err;
        EXPECT_NE(text.out.find("held to --max-bytes " + std::to_string(c.budget) + ": "), std::string::npos)
            << text.out;
        // The second row's text ends in a line break, so nothing may follow the sound's format
        // there, while the third row's goes on to the frame rate. The break added to the output
        // lets the text match at its very end.
        EXPECT_NE((text.out + "\n").find(c.gaveUp), std::string::npos) << text.out;
    }

    // A batch's line takes it too.
    const std::string batch = (dir / "jobs.txt").string();
    // A line of a batch file holds pack's arguments without the word pack. The paths are put in
    // quotes, and the line ends with the package's path, as on the command line.
    const std::string line = "--button '" + button + "' --animation '" + Media("vfr-3s.mp4") + "' --sound '" +
                             sound + "' --tag t --max-bytes " + std::to_string(chatPackage + 100) + " '" +
                             package + "'\n";
    test::WriteBytes(batch, Bytes(line.begin(), line.end()));
    std::filesystem::remove(package);
    const ToolRun batched = RunTool({"pack", "--batch", batch});
    ASSERT_EQ(batched.code, 0) << batched.err;
    EXPECT_NE(batched.out.find("\n  held to --max-bytes "), std::string::npos) << batched.out;
    EXPECT_LE(std::filesystem::file_size(package), chatPackage + 100);

    // Both budgets hold when both are given.
    const ToolRun both = pack({"--max-bytes", std::to_string(wholeBytes), "--max-animation-bytes",
                               std::to_string(gifBytes / 2), "--json"});
    ASSERT_EQ(both.code, 0) << both.err;
    EXPECT_LE(ReadGesturePackageFile(package)->package.animation.size(), gifBytes / 2);
    EXPECT_LE(std::filesystem::file_size(package), wholeBytes);
}

// A budget no gesture of these parts fits is refused, nothing written: below the button, the tag
// line and the least sound, naming the least allowed; above them, with the smallest gesture made
// and the seconds of the span that would fit.
TEST(PackCommandMedia, MaxBytesNothingFitsSaysTheSmallestAndWhatWouldFit) {
    test::TempDir dir;
    const std::string button = test::FixturePath("pictures/bmp-24bit.bmp").string();
    const std::string sound = (dir / "stereo.wav").string();
    test::WriteBytes(sound, StereoToneWav(2));
    const std::string package = (dir / "g.zrb").string();
    // Unlike the test before, this one has no package to remove between runs: each budget it tries
    // is refused, so the file never comes to exist.
    const auto pack = [&](const std::string& budget) {
        return RunTool({"pack", "--button", button, "--animation", Media("vfr-3s.mp4"), "--sound", sound,
                        "--tag", "t", "--max-bytes", budget, package});
    };
    // The message is the last line: a slow conversion's progress may come before it.
    const std::regex least("(^|\n)korvel: pack: --max-bytes must be at least ([0-9]+) bytes for this button, "
                           "tag line and sound\n$");
    // 1000 bytes are less than the sound alone needs even in the chat format, so this is refused
    // with the least budget allowed, a figure the rest of the test goes on to use.
    const ToolRun low = pack("1000");
    EXPECT_EQ(low.code, 1);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(low.err, match, least)) << low.err;
    EXPECT_FALSE(std::filesystem::exists(package));
    // Taken out as a string of its own, because the match is filled again by the next search and
    // would then speak of the other run's output.
    const std::string leastBudget = match[2];
    // The chat sound takes 88244 bytes, and the button and tag line come on top, so the least has
    // to be above that.
    EXPECT_GT(std::stoul(leastBudget), std::size_t{44 + 2 * 22050 * 2}) << "the chat sound at least";
    // One byte under the least gets the same message with the same number, so the figure does not
    // depend on the budget tried and is the true edge.
    const ToolRun below = pack(std::to_string(std::stoul(leastBudget) - 1));
    ASSERT_TRUE(std::regex_search(below.err, match, least)) << below.err;
    EXPECT_EQ(match[2], leastBudget);

    // The least itself passes the first check, but it leaves no room for the animation. The
    // refusal is therefore the other one, with the size of the smallest gesture and the length
    // that would fit.
    const ToolRun none = pack(leastBudget);
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(std::regex_search(none.err, std::regex("(^|\n)korvel: pack: --max-bytes " + leastBudget +
                                                       ": the smallest gesture takes about [0-9]+ kB; it "
                                                       "fits at [0-9.]+ s\n$")))
        << none.err;
    EXPECT_FALSE(std::filesystem::exists(package));

    // 0 is no budget at all and is refused as a wrong command, with status 2, while a whole number
    // that is merely too small gives 1.
    EXPECT_EQ(pack("0").code, 2);
    EXPECT_NE(pack("0").err.find("--max-bytes must be a whole number of bytes above 0"), std::string::npos);
}

// convert --max-bytes holds the one file: a GIF gives up its frame rate and colours before its
// pixels, a WAV its format; a sound even the chat format does not fit is refused with the seconds
// that would.
TEST(ConvertCommand, MaxBytesHoldsTheFileMade) {
    test::TempDir dir;
    const std::string gif = (dir / "a.gif").string();
    ASSERT_EQ(RunTool({"convert", Media("vfr-3s.mp4"), gif}).code, 0);
    const std::size_t full = std::filesystem::file_size(gif);
    // Half of the GIF made without a budget, so something has to be given up whatever size the
    // conversion gives.
    const std::size_t budget = full / 2;
    ToolRun run =
        RunTool({"convert", Media("vfr-3s.mp4"), gif, "--max-bytes", std::to_string(budget), "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_LE(std::filesystem::file_size(gif), budget);
    QJsonObject report = JsonLine(run.out);
    // The width is the clip's own, so halving the bytes was done without scaling.
    EXPECT_EQ(report["width"].toInt(), report["sourceWidth"].toInt()) << "the pixels are given up last";
    EXPECT_TRUE(report["budget"].toObject()["gaveUp"].toArray()[0].toString().startsWith("the frame rate"));

    const std::string input = (dir / "stereo.wav").string();
    test::WriteBytes(input, StereoToneWav(1));
    const std::string wav = (dir / "out.wav").string();
    // One second in the chat format: 44 bytes of header and 22050 samples of 2 bytes, 44144. The
    // stereo input takes 176444, so a budget of 44154 is met only by changing the format, and the
    // file must have exactly the chat size.
    const std::size_t chatBytes = 44 + 22050 * 2;
    run = RunTool({"convert", input, wav, "--max-bytes", std::to_string(chatBytes + 10)});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(std::filesystem::file_size(wav), chatBytes);
    EXPECT_NE(run.out.find("held to --max-bytes " + std::to_string(chatBytes + 10) + ": " +
                           std::to_string(chatBytes) + " bytes; gave up the sound's format (chat)\n"),
              std::string::npos)
        << run.out;
    // Within the budget as it is: copied byte for byte.
    run = RunTool({"convert", input, wav, "--max-bytes", std::to_string(test::ReadBytes(input).size())});
    ASSERT_EQ(run.code, 0) << run.err;
    // The budget was the input's own size, so meeting it exactly is enough and the sound is not
    // shaped, although an option was given.
    EXPECT_EQ(test::ReadBytes(wav), test::ReadBytes(input));

    // The copy from the run before has to go, or the last check would find it and take it for the
    // refused run's output.
    std::filesystem::remove(wav);
    // Room for the header and 22050 bytes, which is half a second of the chat format: 22050 /
    // (22050 x 2) = 0.5 s. The message has to name that length, next to the 44144 bytes, about 44
    // kB, that the full second takes.
    run = RunTool({"convert", input, wav, "--max-bytes", std::to_string(44 + 22050)});
    EXPECT_EQ(run.code, 1);
    // The message ends the error output: a slow conversion's progress may come before it.
    EXPECT_TRUE(run.err.ends_with("korvel: convert: --max-bytes 22094: the smallest sound of " + input +
                                  " takes about 44 kB; it fits at 0.5 s\n"))
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(wav));
}

// The package reader's limits hold for the writer: a part beyond them is refused before the
// package is written (or the part read), so that every package pack writes opens again.
TEST(PackCommandMedia, APartBeyondTheReadersLimitsIsRefusedAndNothingWritten) {
    test::TempDir dir;
    // Settings of this test's own, which no other test run meanwhile sees.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir / "config"));
    // The settings path holds for the whole process, so it must be put back for later tests. A
    // destructor does so on each way out of the test, a failed assertion included, and as it is
    // declared after the folder it runs before the folder's own.
    const struct Restore {
        ~Restore() {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config"));
        }
    } restore;
    const std::string package = (dir / "g.zrb").string();
    test::WriteBytes(dir / "s.wav", test::GoodWav());
    const std::string sound = (dir / "s.wav").string();
    const std::string button = test::FixturePath("pictures/bmp-24bit.bmp").string();
    const std::string gif = Gif("offsets.gif");
    const auto gifBytes = std::to_string(test::Fixture("animations/offsets.gif").size());
    const struct {
        QString key;
        // The good WAV is 16044 bytes, so 16043 is one too few and 16044 just enough. At 100 both
        // the animation and the sound are too large, and the message names the animation, which is
        // thus the part checked first. The 1334 bytes in the button's row are those of the stored
        // image.
        int limit;
        std::string message; // empty: the package is written
    } cases[] = {
        {kMaxMediaBytesKey, 16043,
         "The file " + sound +
             " is too large for a package: the sound is 16044 bytes, more than the 16043 "
             "bytes a package may hold there\n"},
        {kMaxMediaBytesKey, 100,
         "The file " + gif + " is too large for a package: the animation is " + gifBytes +
             " bytes, more than the 100 bytes a package may hold there\n"},
        {kMaxImageBytesKey, 1000,
         "The gesture could not be saved to " + package +
             ": the button image is 1334 bytes, more than the 1000 bytes a package may hold there\n"},
        {kMaxMediaBytesKey, 16044, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // The limit is set through the same settings the tool reads and taken away right after the
        // run, before the checks, so that it cannot reach the next row.
        ProgramSettings().setValue(c.key, c.limit);
        const ToolRun run = RunTool(
            {"pack", "--button", button, "--animation", gif, "--sound", sound, "--tag", "t", package});
        ProgramSettings().remove(c.key);
        if (c.message.empty()) {
            EXPECT_EQ(run.code, 0) << run.err;
            // Opened with limits equal to the sizes of the button image and the sound, so the
            // reader must also take a part that just meets its limit.
            EXPECT_TRUE(ReadGesturePackageFile(package, {1334, 16044}).ok());
            continue;
        }
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(package));
    }
}

// Feeds the display the same run of fractions in both styles, with the quiet time either far
// longer than the test or zero, and compares the full text it writes.
TEST(ConversionProgress, QuietForShortConversionsThenBarOrLines) {
    using std::chrono::milliseconds;
    // Chosen to fall within and across tenths. As lines, a percentage is written only when a new
    // tenth is reached, rounded down: 0.05 adds nothing to 0%, 0.12 gives 10%, 0.19 nothing more,
    // 0.5 goes straight to 50% and 0.99 gives 90%.
    const double fractions[] = {0.0, 0.05, 0.12, 0.19, 0.5, 0.99, 1.0};
    const struct {
        ConversionProgress::Style style;
        milliseconds quiet;
        // The bar has 40 cells, filled by the fraction rounded down: 0.12 x 40 = 4.8 fills 4, and
        // 0.99 x 40 = 39.6 fills 39, so it looks full only at 100%. Each drawing starts with a
        // carriage return to cover the one before, and a line break comes only at the end.
        std::string shown;
    } cases[] = {
        {ConversionProgress::Style::Lines, milliseconds(60'000), ""},
        {ConversionProgress::Style::Bar, milliseconds(60'000), ""},
        {ConversionProgress::Style::Lines, milliseconds(0), "0%\n10%\n50%\n90%\n100%\n"},
        {ConversionProgress::Style::Bar, milliseconds(0),
         "\r[" + std::string(0, '#') + std::string(40, ' ') + "] 0%" + "\r[##" + std::string(38, ' ') +
             "] 5%" + "\r[####" + std::string(36, ' ') + "] 12%" + "\r[#######" + std::string(33, ' ') +
             "] 19%" + "\r[" + std::string(20, '#') + std::string(20, ' ') + "] 50%" + "\r[" +
             std::string(39, '#') + " ] 99%" + "\r[" + std::string(40, '#') + "] 100%\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        {
            // Lives in a block of its own, so that it is destroyed before the text is read and
            // whatever it writes at its end is part of the comparison.
            ConversionProgress progress(err, c.style, c.quiet);
            for (const double fraction : fractions) {
                EXPECT_TRUE(progress.Report(fraction));
            }
        }
        EXPECT_EQ(err.str(), c.shown);
    }
    // A string stream is not a terminal, where a bar could be redrawn in place, so the style
    // chosen for it is lines.
    std::ostringstream other;
    EXPECT_EQ(ConversionProgress::StyleFor(other), ConversionProgress::Style::Lines);
}

} // namespace
} // namespace korvel
