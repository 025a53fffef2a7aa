// The tool's edits where they reach past the conversion: the button taken from the animation's
// picture at a time, the sound cut with the pictures, and the real program's command line.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include "gesture/GesturePackageFile.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/WavFixtures.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::RunTool;
using test::ToolRun;

// Runs the ffmpeg command line with @p arguments; true when it succeeded.
bool Ffmpeg(const std::string& arguments) {
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y " + arguments;
    return std::system(command.c_str()) == 0;
}

// The red a numbered clip's picture @p n shows: each picture is one colour, its red 8 x its number.
int RedOf(int n) {
    return 8 * n;
}

// A 3 s clip of 64 x 48 pictures at 10 a second, picture n all of one colour (RedOf(n), 128,
// 128), with key pictures every 5; with a sound, it is silent up to 1.5 s and a tone after.
std::filesystem::path NumberedClip(const test::TempDir& dir, const std::string& name, bool sound = false) {
    const auto path = dir / name;
    const std::string pictures =
        "-f lavfi -i \"nullsrc=s=64x48:r=10:d=3,format=rgb24,geq=r='8*N':g=128:b=128\"";
    const std::string tone =
        " -f lavfi -i \"aevalsrc='if(gte(t,1.5),0.5*sin(2*PI*440*t),0)':s=22050:d=3\" -c:a "
        "pcm_s16le";
    EXPECT_TRUE(Ffmpeg(pictures + (sound ? tone : "") + " -c:v mpeg4 -q:v 2 -g 5 -pix_fmt yuv420p '" +
                       path.string() + "'"));
    return path;
}

QImage Decoded(const Bytes& bytes) {
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()))
        .convertToFormat(QImage::Format_RGB32);
}

// The largest difference of any channel between two pictures of one size (256 when the sizes differ).
int LargestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) {
        return 256;
    }
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue())});
        }
    }
    return largest;
}

// A picture of one colour as a PNG file: what a numbered clip's picture would be, picked as the button.
std::filesystem::path SolidPng(const test::TempDir& dir, const std::string& name, QColor colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    const auto path = dir / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return path;
}

Bytes StoredButton(const std::filesystem::path& package) {
    const auto read = ReadGesturePackageFile(package);
    EXPECT_TRUE(read.ok());
    return read.ok() ? read->package.button : Bytes{};
}

TEST(PackButtonFromAnimation, StoresWhatThePictureAtTheTimeGivesAsTheButton) {
    const test::TempDir dir;
    const auto clip = NumberedClip(dir, "clip.mkv").string();
    const auto wav = (dir / "sound.wav").string();
    test::WriteBytes(wav, test::GoodWav());
    // The time, and the picture showing then (a picture lasts 0.1 s).
    const struct {
        const char* at;
        int picture;
    } cases[] = {{"0", 0}, {"1.25", 12}, {"00:02.95", 29}};
    std::vector<Bytes> buttons;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const auto package = dir / ("from-" + std::to_string(c.picture) + ".zrb");
        const ToolRun run = RunTool({"pack", "--button-from-animation", c.at, "--animation", clip, "--sound",
                                     wav, "--tag", "t", package.string()});
        ASSERT_EQ(run.code, 0) << run.err;
        const Bytes button = StoredButton(package);
        // The same picture picked as the button picture gives the same button, within the clip's
        // coding error.
        const auto picked = dir / ("picked-" + std::to_string(c.picture) + ".zrb");
        const auto png = SolidPng(dir, "picture.png", QColor(RedOf(c.picture), 128, 128));
        const ToolRun pickedRun = RunTool({"pack", "--button", png.string(), "--animation", clip, "--sound",
                                           wav, "--tag", "t", picked.string()});
        ASSERT_EQ(pickedRun.code, 0) << pickedRun.err;
        EXPECT_LE(LargestDifference(Decoded(button), Decoded(StoredButton(picked))), 6);
        buttons.push_back(button);
    }
    // Each time gave its own picture, not the first one.
    for (std::size_t i = 1; i < buttons.size(); ++i) {
        EXPECT_GT(LargestDifference(Decoded(buttons[0]), Decoded(buttons[i])), 40) << cases[i].at;
    }
}

TEST(PackButtonFromAnimation, ATimeOutsideTheClipIsRefusedAndNothingWritten) {
    const test::TempDir inputs;
    const test::TempDir dir;
    const auto clip = NumberedClip(inputs, "clip.mkv").string();
    const auto wav = (inputs / "sound.wav").string();
    test::WriteBytes(wav, test::GoodWav());
    for (const char* at : {"3.5", "10", "01:00"}) {
        SCOPED_TRACE(at);
        const ToolRun run = RunTool({"pack", "--button-from-animation", at, "--animation", clip, "--sound",
                                     wav, "--tag", "t", (dir / "g.zrb").string()});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find("gives no button picture"), std::string::npos) << run.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

// The loudest sample of each quarter of a 16-bit mono WAV's samples, and its seconds.
struct WavShape {
    double seconds = 0;
    std::vector<int> quarters;
};

WavShape ShapeOf(const Bytes& wav) {
    WavShape shape;
    if (wav.size() < 44) {
        return shape;
    }
    const auto u32 = [&wav](std::size_t at) {
        return std::uint32_t(wav[at]) | std::uint32_t(wav[at + 1]) << 8 | std::uint32_t(wav[at + 2]) << 16 |
               std::uint32_t(wav[at + 3]) << 24;
    };
    const std::uint32_t rate = u32(24);
    const int channels = wav[22];
    // The data chunk, after whatever chunks come before it.
    std::size_t at = 12;
    while (at + 8 <= wav.size() &&
           !std::equal(wav.begin() + std::ptrdiff_t(at), wav.begin() + std::ptrdiff_t(at) + 4, "data")) {
        at += 8 + u32(at + 4);
    }
    if (at + 8 > wav.size() || rate == 0 || channels == 0) {
        return shape;
    }
    const std::size_t begin = at + 8;
    const std::size_t frames =
        std::min<std::size_t>(u32(at + 4), wav.size() - begin) / (2 * std::size_t(channels));
    shape.seconds = double(frames) / rate;
    shape.quarters.assign(4, 0);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t byte = begin + i * 2 * std::size_t(channels);
        const int sample = std::int16_t(wav[byte] | wav[byte + 1] << 8);
        int& loudest = shape.quarters[std::min<std::size_t>(3, i * 4 / frames)];
        loudest = std::max(loudest, std::abs(sample));
    }
    return shape;
}

TEST(PackCommandEdit, TheClipsOwnSoundFollowsTheAnimationsEdit) {
    const test::TempDir dir;
    const auto clip = NumberedClip(dir, "clip.mkv", true).string();
    // The same sound under another name is another file's sound: taken as it is.
    const auto other = (dir / "other.mkv").string();
    std::filesystem::copy_file(clip, other);
    const struct {
        std::vector<std::string> edit;
        std::string sound;
        double seconds;
        std::vector<bool> loud; // each quarter of the stored sound
    } cases[] = {
        {{"--start", "1", "--end", "2"}, clip, 1, {false, false, true, true}},
        {{"--start", "1", "--end", "2", "--reverse"}, clip, 1, {true, true, false, false}},
        {{"--start", "1", "--length", "1", "--speed", "2"}, clip, 0.5, {false, false, true, true}},
        {{"--start", "1", "--end", "2"}, other, 3, {false, false, true, true}},
        // The clip itself by another way to it is its own sound.
        {{"--start", "1", "--end", "2"}, (dir / "." / "clip.mkv").string(), 1, {false, false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound + " " + c.edit[c.edit.size() - 1]);
        const auto package = dir / "g.zrb";
        std::filesystem::remove(package);
        std::vector<std::string> args = {
            "pack",  "--json", "--button-from-animation", "0.5", "--animation", clip, "--sound", c.sound,
            "--tag", "t"};
        args.insert(args.end(), c.edit.begin(), c.edit.end());
        args.push_back(package.string());
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.code, 0) << run.err;
        const auto read = ReadGesturePackageFile(package);
        ASSERT_TRUE(read.ok());
        const WavShape shape = ShapeOf(read->package.sound);
        EXPECT_NEAR(shape.seconds, c.seconds, 0.05);
        if (c.sound == clip) {
            // As long as the pictures, within one picture of the GIF's (0.05 s).
            const QJsonArray conversions =
                QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object()["conversions"].toArray();
            ASSERT_FALSE(conversions.isEmpty());
            EXPECT_NEAR(shape.seconds, conversions[0].toObject()["seconds"].toDouble(), 0.05);
        }
        ASSERT_EQ(shape.quarters.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(shape.quarters[i] > 4000, c.loud[i]) << shape.quarters[i];
        }
    }
}

// The real program, not the tool's class: its main once handed its words to Qt, which takes
// -reverse (and --reverse) for its own right-to-left option and drops it from the command line.
TEST(KorvelProgram, ConvertReverseReachesTheTool) {
    const test::TempDir dir;
    const auto clip = NumberedClip(dir, "clip.mkv").string();
    for (const char* reverse : {"--reverse", "-reverse"}) {
        SCOPED_TRACE(reverse);
        const auto gif = dir / "reversed.gif";
        std::filesystem::remove(gif);
        QProcess tool;
        tool.start(KORVEL_TOOL_BINARY,
                   {"convert", QString::fromStdString(clip), QString::fromStdString(gif.string()), reverse});
        ASSERT_TRUE(tool.waitForFinished(120'000));
        const std::string err = tool.readAllStandardError().toStdString();
        if (std::string(reverse) == "-reverse") {
            // One dash is no option of the tool's: refused, not taken by Qt and ignored.
            EXPECT_EQ(tool.exitCode(), 2) << err;
            EXPECT_FALSE(std::filesystem::exists(gif));
            continue;
        }
        ASSERT_EQ(tool.exitCode(), 0) << err;
        EXPECT_NE(tool.readAllStandardOutput().toStdString().find("reversed"), std::string::npos);
        QImageReader reader(QString::fromStdString(gif.string()));
        const QImage first = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(first.isNull());
        // The first picture shown is the clip's last, 29.
        EXPECT_NEAR(QColor(first.pixel(32, 24)).red(), RedOf(29), 8);
    }
}

} // namespace
} // namespace korvel
