/*
 * Checks the command that draws a package's image into a PNG of limited size. The tests generate
 * pictures, wrap them in gesture or emoticon packages, run the tool and compare the resulting PNG
 * with the source pixel by pixel. That comparison is exact, so both the scale chosen and the
 * sample taken for each pixel are fixed by the tables. The remaining tests cover inputs that must
 * be refused without touching the output path, an output that cannot be written, and mistakes on
 * the command line.
 */
#include <algorithm>
#include <sstream>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "cli/KorvelTool.h"
#include "emoticon/EmoticonPackage.h"
#include "gesture/GesturePackageFile.h"
#include "picture/PictureDecoder.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace korvel {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

using test::RunTool;
using test::ToolRun;

// A picture in which every pixel differs from its neighbours, so a wrong sample shows.
QImage Pattern(int width, int height, bool alpha) {
    // Colours are kept unmultiplied by alpha, which the exact comparison needs. At pixel (1, 0)
    // red is 37 and alpha 9: premultiplied, red would become 1 and come back as 28.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Multiplication binds tighter than &, so each product is cut to 0..255 as a whole.
            // From (0, 0) to (1, 0) red, green and blue go from 0 to 37, 5 and 13.
            image.setPixel(x, y,
                           qRgba((x * 37 + y * 11) & 0xFF, (x * 5 + y * 59) & 0xFF, (x ^ y) * 13 & 0xFF,
                                 alpha ? (x + y) * 9 & 0xFF : 0xFF));
        }
    }
    return image;
}

Bytes Encode(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // An EXPECT, because ASSERT returns without a value and so cannot be used in a function that
    // returns one.
    EXPECT_TRUE(image.save(&buffer, format));
    return Bytes(data.begin(), data.end());
}

QImage ReadPng(const std::filesystem::path& path) {
    const Bytes bytes = ReadBytes(path);
    EXPECT_GE(bytes.size(), 8u);
    // Looks at the PNG signature itself, so a file in another format under a .png name does not
    // pass.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'})) << path;
    // Brought to one format because the PNG may load as another, while the checks compare ARGB
    // values.
    return QImage(QString::fromStdString(path.string()), "png").convertToFormat(QImage::Format_ARGB32);
}

class ThumbnailCommandTest : public ::testing::Test {
protected:
    // An empty or undecodable button is written as it is; the refusal tests depend on that.
    // Animation and sound are filler the thumbnail must not need.
    std::filesystem::path WriteGesture(const std::string& name, Bytes button,
                                       Bytes animation = Bytes(5000, 0x47)) {
        GesturePackage package;
        package.button = std::move(button);
        package.animation = std::move(animation);
        package.sound = Bytes(700, 0x52);
        package.tagLine = "hello";
        const auto path = m_dir / name;
        EXPECT_TRUE(WriteGesturePackageFile(path, package, Guid{}));
        return path;
    }
    // @p trailing is added behind the finished package, so the package's own lengths know nothing
    // of it.
    std::filesystem::path WriteEmoticon(const std::string& name, Bytes image, const Bytes& trailing = {}) {
        Bytes bytes = *SerializeEmoticonPackage({"Hi", std::move(image)});
        bytes.insert(bytes.end(), trailing.begin(), trailing.end());
        const auto path = m_dir / name;
        WriteBytes(path, bytes);
        return path;
    }

    TempDir m_dir;
    // Members are initialised in the order they are declared, so this has to stay below m_dir,
    // whose path it uses.
    std::filesystem::path m_png = m_dir / "thumb.png";
};

// Every output pixel is the source pixel it covers: whole-number factors, nearest-neighbour.
void ExpectScaledCopy(const QImage& source, const QImage& thumbnail, int factor, int divisor,
                      const char* label) {
    ASSERT_FALSE(thumbnail.isNull()) << label;
    for (int y = 0; y < thumbnail.height(); ++y) {
        for (int x = 0; x < thumbnail.width(); ++x) {
            // Enlarging by 8 maps x 0 to 7 onto source pixel 0. Shrinking takes the middle of each
            // block: with divisor 3, x 0 and 1 read source pixels 1 and 4. The limit matters when
            // a side is shorter than the divisor: a height of 1 with divisor 2 gives row 1, which
            // is pulled back to row 0.
            const int sx = std::min(divisor > 1 ? x * divisor + divisor / 2 : x / factor, source.width() - 1);
            const int sy =
                std::min(divisor > 1 ? y * divisor + divisor / 2 : y / factor, source.height() - 1);
            if (thumbnail.pixel(x, y) != source.pixel(sx, sy)) {
                // Stops at the first wrong pixel, as a wrong scale would otherwise report
                // thousands. It returns from this helper and the calling test goes on.
                FAIL() << label << ": pixel " << x << "," << y << " is not source pixel " << sx << "," << sy;
            }
        }
    }
}

TEST_F(ThumbnailCommandTest, DrawsTheButtonImageScaledByTheLargestWholeNumberThatFits) {
    const Bytes button = Encode(Pattern(16, 16, false).convertToFormat(QImage::Format_RGB888), "BMP");
    const auto package = WriteGesture("g.zrb", button);
    // The reference is the decoder's result rather than the generated pattern, so this test judges
    // the scaling and not the decoding.
    const QImage source = DecodePicture(button);
    const struct {
        std::vector<std::string> size;
        // For the 16-pixel button, size 100 gives 100 / 16 = 6 and an edge of 96. Below 16 the
        // divisor is the smallest whose product with the size reaches 16: size 5 takes 4, since 3
        // * 5 = 15 falls short, and the edge is 16 / 4 = 4. One of factor and divisor is always 1.
        int edge, factor, divisor;
    } cases[] = {
        {{}, 128, 8, 1},          {{"-s", "256"}, 256, 16, 1}, {{"-s", "100"}, 96, 6, 1},
        {{"-s", "16"}, 16, 1, 1}, {{"-s", "31"}, 16, 1, 1},    {{"-s", "8"}, 8, 1, 2},
        {{"-s", "5"}, 4, 1, 4},   {{"-s", "1"}, 1, 1, 16},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"thumbnail"};
        args.insert(args.end(), c.size.begin(), c.size.end());
        args.insert(args.end(), {package.string(), m_png.string()});
        const auto run = RunTool(args);
        const std::string label = c.size.empty() ? "default" : c.size[1];
        ASSERT_EQ(run.code, 0) << label << ": " << run.err;
        const QImage thumbnail = ReadPng(m_png);
        EXPECT_EQ(thumbnail.size(), QSize(c.edge, c.edge)) << label;
        ExpectScaledCopy(source, thumbnail, c.factor, c.divisor, label.c_str());
    }
}

TEST_F(ThumbnailCommandTest, KeepsTheAspectAndTheAlphaOfOtherPictures) {
    const struct {
        int width, height;
        // The default size is 128. For 20 x 10 the factor is 128 / 20 = 6; for 300 x 200 the
        // divisor is 3, and 200 / 3 is rounded down to 66. A height of 1 halved would be 0 and is
        // raised to 1.
        QSize expected;
        int factor, divisor;
    } cases[] = {
        {20, 10, {120, 60}, 6, 1},   // up: the longer side decides
        {10, 40, {30, 120}, 3, 1},   //
        {300, 200, {100, 66}, 1, 3}, // down by the smallest divisor that fits
        {129, 1, {64, 1}, 1, 2},     // never below one pixel
    };
    for (const auto& c : cases) {
        // PNG is lossless and keeps alpha, so the generated picture itself can serve as the
        // reference.
        const QImage picture = Pattern(c.width, c.height, true);
        const auto package = WriteGesture("p.zrb", Encode(picture, "PNG"));
        const auto run = RunTool({"thumbnail", package.string(), m_png.string()});
        ASSERT_EQ(run.code, 0) << run.err;
        const QImage thumbnail = ReadPng(m_png);
        EXPECT_EQ(thumbnail.size(), c.expected) << c.width << "x" << c.height;
        ExpectScaledCopy(picture, thumbnail, c.factor, c.divisor, "picture");
    }
}

TEST_F(ThumbnailCommandTest, DrawsAnEmoticonsImageAndIgnoresBytesAfterIt) {
    const Bytes image = Encode(Pattern(16, 16, false).convertToFormat(QImage::Format_RGB888), "BMP");
    // The upper-case extension is deliberate: the kind of package must be recognised whatever the
    // case.
    const auto emoticon = WriteEmoticon("e.ZRK", image, Bytes(3000, 0xEE));
    const auto run = RunTool({"thumbnail", "-s", "64", emoticon.string(), m_png.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    ExpectScaledCopy(DecodePicture(image), ReadPng(m_png), 4, 1, "emoticon");
}

// A file manager shows its generic icon when the thumbnailer fails; an old file at the output
// path (a thumbnail of an earlier version) is left as it was.
TEST_F(ThumbnailCommandTest, WritesNothingForAFileThatIsNotAPackage) {
    const Bytes button = Encode(Pattern(16, 16, false), "BMP");
    Bytes truncated = ReadBytes(WriteGesture("whole.zrb", button));
    // The button image sits near the front and survives this cut, yet the file must be refused: a
    // package counts as a whole or not at all.
    truncated.resize(truncated.size() - 800);
    WriteBytes(m_dir / "cut.zrb", truncated);
    WriteBytes(m_dir / "text.zrb", Bytes{'h', 'e', 'l', 'l', 'o'});
    // Holds a picture that could be decoded, so the refusal has to come from the file's name.
    WriteBytes(m_dir / "picture.png", button);
    WriteGesture("nobutton.zrb", {});
    WriteGesture("garbage.zrb", Bytes(1334, 0x42));
    WriteEmoticon("cut.zrk", button);
    Bytes emoticon = ReadBytes(m_dir / "cut.zrk");
    // One missing byte is enough to make the image shorter than the package claims.
    emoticon.resize(emoticon.size() - 1);
    WriteBytes(m_dir / "cut.zrk", emoticon);
    std::filesystem::create_directory(m_dir / "folder.zrb");

    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"cut.zrb", "Error opening file: Incorrect format, or invalid Gesture."},
        {"text.zrb", "Error opening file: Incorrect format, or invalid Gesture."},
        {"picture.png", "not a gesture or emoticon package (the name must end in .zrb or .zrk)"},
        {"nobutton.zrb", "the package holds no button image"},
        {"garbage.zrb", "the package's image could not be decoded"},
        {"cut.zrk", "not an emoticon package: the image at offset"},
        {"folder.zrb", "it is a folder, not a file"},
        {"missing.zrb", "No such file or directory"},
    };
    const Bytes old{'o', 'l', 'd'};
    for (const auto& c : cases) {
        // Each input runs twice: without an output file, where none may appear, and with an old
        // one, whose bytes must survive.
        for (const bool existing : {false, true}) {
            // Clears what the previous pass left, or the check for a missing output would find the
            // old file.
            std::filesystem::remove(m_png);
            if (existing) {
                WriteBytes(m_png, old);
            }
            const auto run = RunTool({"thumbnail", (m_dir / c.file).string(), m_png.string()});
            EXPECT_EQ(run.code, 1) << c.file;
            EXPECT_EQ(run.out, "") << c.file;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << c.file << ": " << run.err;
            if (existing) {
                EXPECT_EQ(ReadBytes(m_png), old) << c.file;
            } else {
                EXPECT_FALSE(std::filesystem::exists(m_png)) << c.file;
            }
        }
    }
    // Nothing but the old file is left in the folder: no temporary file either.
    std::size_t pngs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        // Matching part of the name also catches a temporary file named after thumb.png. The last
        // pass ran with an old file in place, so exactly one match is expected.
        pngs += entry.path().filename().string().find("thumb") != std::string::npos;
    }
    EXPECT_EQ(pngs, 1u);
}

TEST_F(ThumbnailCommandTest, AnOutputThatCannotBeWrittenFails) {
    const auto package = WriteGesture("g.zrb", Encode(Pattern(16, 16, false), "BMP"));
    // Neither folder exists, and the command is expected to fail rather than create them.
    const auto run = RunTool({"thumbnail", package.string(), (m_dir / "no" / "such" / "t.png").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("Could not write"), std::string::npos) << run.err;
}

TEST_F(ThumbnailCommandTest, CommandLineMistakes) {
    // 0 and 4097 lie just outside the accepted range. `12x` shows that digits followed by other
    // text are refused, and `-5` that the word after -s is read as its value even when it looks
    // like an option.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"thumbnail"}, "thumbnail: needs the package and the PNG to write"},
        {{"thumbnail", "a.zrb"}, "thumbnail: needs the package and the PNG to write"},
        {{"thumbnail", "a.zrb", "b.png", "c.png"}, "thumbnail: needs the package and the PNG to write"},
        {{"thumbnail", "a.zrb", "b.png", "-s"}, "thumbnail: -s needs a value"},
        {{"thumbnail", "-s", "0", "a.zrb", "b.png"}, "thumbnail: -s takes a size from 1 to 4096, not '0'"},
        {{"thumbnail", "-s", "4097", "a.zrb", "b.png"},
         "thumbnail: -s takes a size from 1 to 4096, not '4097'"},
        {{"thumbnail", "-s", "12x", "a.zrb", "b.png"},
         "thumbnail: -s takes a size from 1 to 4096, not '12x'"},
        {{"thumbnail", "-s", "-5", "a.zrb", "b.png"}, "thumbnail: -s takes a size from 1 to 4096, not '-5'"},
        {{"thumbnail", "--size", "5", "a.zrb", "b.png"}, "thumbnail: unknown option '--size'"},
    };
    for (const auto& c : cases) {
        const auto run = RunTool(c.args);
        // The test creates neither a.zrb nor b.png, so code 2 also shows that the command line is
        // judged before the input is opened; a missing input would give 1.
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_EQ(run.err, std::string("korvel: ") + c.message + "\nTry 'korvel --help'.\n");
    }
    EXPECT_NE(RunTool({"--help"}).out.find("  thumbnail [-s SIZE] INPUT OUTPUT.png\n"), std::string::npos);
}

} // namespace
} // namespace korvel
