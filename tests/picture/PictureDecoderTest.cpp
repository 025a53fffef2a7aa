#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "picture/PictureDecoder.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixtures' pattern (tools/make-picture-fixtures.sh): 32 x 16 pixels in four quadrants.
constexpr int kPatternWidth = 32;
constexpr int kPatternHeight = 16;

int Quadrant(int x, int y) {
    return (x >= kPatternWidth / 2 ? 1 : 0) + (y >= kPatternHeight / 2 ? 2 : 0);
}

QRgb PatternColour(int x, int y) {
    static const QRgb kColours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    return kColours[Quadrant(x, y)];
}
QRgb BlackWhiteColour(int x, int y) {
    const int q = Quadrant(x, y);
    return q == 0 || q == 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}
QRgb GreyColour(int x, int y) {
    static const int kGreys[] = {0x20, 0x60, 0xA0, 0xE0};
    const int g = kGreys[Quadrant(x, y)];
    return qRgb(g, g, g);
}

// The largest difference of any channel, alpha included.
int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// Compares every pixel against the pattern; reports the first that is too far off.
void ExpectPattern(const QImage& image, QRgb (*expected)(int, int), int tolerance, const std::string& name) {
    ASSERT_FALSE(image.isNull()) << name;
    ASSERT_EQ(image.size(), QSize(kPatternWidth, kPatternHeight)) << name;
    EXPECT_EQ(image.format(), QImage::Format_ARGB32) << name;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.pixel(x, y);
            ASSERT_LE(Distance(got, expected(x, y)), tolerance)
                << name << " at " << x << "," << y << ": "
                << QColor::fromRgba(got).name(QColor::HexArgb).toStdString();
        }
    }
}

Bytes Pictures(const std::string& name) {
    return test::Fixture("pictures/" + name);
}

constexpr QRgb kClear = 0; // transparent black, as decoded transparency is

TEST(DecodePicture, DecodesEveryBmpVariantToThePattern) {
    struct Case {
        const char* file;
        QRgb (*colour)(int, int);
        int tolerance;
    };
    const Case cases[] = {
        {"bmp-1bit.bmp", BlackWhiteColour, 0}, {"bmp-4bit.bmp", PatternColour, 0},
        {"bmp-8bit.bmp", PatternColour, 0},    {"bmp-rle4.bmp", PatternColour, 0},
        {"bmp-rle8.bmp", PatternColour, 0},    {"bmp-16bit.bmp", PatternColour, 8}, // five bits a channel
        {"bmp-24bit.bmp", PatternColour, 0},   {"bmp-32bit.bmp", PatternColour, 0},
        {"bmp-topdown.bmp", PatternColour, 0},
    };
    for (const auto& c : cases) {
        ExpectPattern(DecodePicture(Pictures(c.file)), c.colour, c.tolerance, c.file);
    }
}

TEST(DecodePicture, DecodesJpegVariantsCloseToThePattern) {
    struct Case {
        const char* file;
        QRgb (*colour)(int, int);
        int tolerance;
    };
    const Case cases[] = {
        {"jpeg-baseline.jpg", PatternColour, 6},
        {"jpeg-progressive.jpg", PatternColour, 6},
        {"jpeg-grey.jpg", GreyColour, 6},
        {"jpeg-cmyk.jpg", PatternColour, 6},
    };
    for (const auto& c : cases) {
        ExpectPattern(DecodePicture(Pictures(c.file)), c.colour, c.tolerance, c.file);
    }
}

TEST(DecodePicture, KeepsThePngsAlpha) {
    ExpectPattern(
        DecodePicture(Pictures("png-alpha.png")),
        [](int x, int y) { return Quadrant(x, y) == 3 ? kClear : PatternColour(x, y); }, 0, "png-alpha.png");
}

TEST(DecodePicture, DecodesGifsOfAnotherEncoderInBothVersions) {
    for (const char* file : {"gif-pattern.gif", "gif87a-pattern.gif"}) {
        ExpectPattern(DecodePicture(Pictures(file)), PatternColour, 0, file);
    }
}

// gif-offset.gif: a 10 x 8 screen, colours black, red, lime, blue; its first image is 4 x 3 at
// (3, 2) with index 3 transparent; a white full-screen image follows.
const QRgb kBlack = qRgb(0, 0, 0), kRed = qRgb(255, 0, 0), kLime = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255);
const QRgb kOffsetImage[3][4] = {
    {kBlack, kRed, kLime, kClear},
    {kClear, kLime, kRed, kBlack},
    {kRed, kRed, kClear, kLime},
};

TEST(DecodePicture, GifIsItsScreenWithTheFirstImageAtItsPlace) {
    const QImage image = DecodePicture(Pictures("gif-offset.gif"));
    ASSERT_EQ(image.size(), QSize(10, 8));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inImage = x >= 3 && x < 7 && y >= 2 && y < 5;
            EXPECT_EQ(image.pixel(x, y), inImage ? kOffsetImage[y - 2][x - 3] : kClear) << x << "," << y;
        }
    }
}

TEST(DecodePicture, ColourTables) {
    // A local table wins over the global one; a local table alone is enough.
    const QImage local = DecodePicture(Pictures("gif-local-table.gif"));
    ASSERT_EQ(local.size(), QSize(2, 2));
    EXPECT_EQ(local.pixel(0, 0), kRed);
    EXPECT_EQ(local.pixel(1, 0), kLime);
    EXPECT_EQ(local.pixel(0, 1), kBlue);
    EXPECT_EQ(local.pixel(1, 1), qRgb(255, 255, 0));

    const QImage localOnly = DecodePicture(Pictures("gif-local-only.gif"));
    ASSERT_EQ(localOnly.size(), QSize(2, 1));
    EXPECT_EQ(localOnly.pixel(0, 0), kLime);
    EXPECT_EQ(localOnly.pixel(1, 0), kRed);

    // An index past the end of a two-colour table is not looked up: it stays transparent.
    const QImage past = DecodePicture(Pictures("gif-index-past-table.gif"));
    ASSERT_EQ(past.size(), QSize(2, 1));
    EXPECT_EQ(past.pixel(0, 0), kLime);
    EXPECT_EQ(past.pixel(1, 0), kClear);

    // Neither table: nothing to draw with.
    EXPECT_TRUE(DecodePicture(Pictures("gif-no-table.gif")).isNull());
    EXPECT_TRUE(DecodeGifFrame(Pictures("gif-no-table.gif")).isNull());
}

TEST(DecodePicture, ClipsAnImageReachingPastTheScreen) {
    // A 6 x 4 screen, a 4 x 4 image at (4, 2): its rows start red, lime / blue, red.
    const QImage image = DecodePicture(Pictures("gif-clipped.gif"));
    ASSERT_EQ(image.size(), QSize(6, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            QRgb expected = kClear;
            if (x >= 4 && y >= 2) {
                const QRgb visible[2][2] = {{kRed, kLime}, {kBlue, kRed}};
                expected = visible[y - 2][x - 4];
            }
            EXPECT_EQ(image.pixel(x, y), expected) << x << "," << y;
        }
    }
    // As a frame it keeps all of itself.
    EXPECT_EQ(DecodeGifFrame(Pictures("gif-clipped.gif")).size(), QSize(4, 4));
}

TEST(DecodePicture, PutsInterlacedRowsInOrder) {
    // Interlaced by gifsicle; row y of the source is (20y, 255 - 20y, 37y mod 256).
    for (const auto& [file, height] :
         {std::pair{"gif-rows11-interlaced.gif", 11}, {"gif-rows3-interlaced.gif", 3}}) {
        const Bytes bytes = Pictures(file);
        for (const QImage& image : {DecodePicture(bytes), DecodeGifFrame(bytes)}) {
            ASSERT_EQ(image.size(), QSize(4, height)) << file;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < 4; ++x) {
                    EXPECT_EQ(image.pixel(x, y), qRgb(20 * y, 255 - 20 * y, (37 * y) % 256))
                        << file << " row " << y;
                }
            }
        }
    }
}

TEST(DecodePicture, ReadsNothingAfterTheFirstImage) {
    // 150 frames, the first red: one frame decodes, the first.
    const QImage first = DecodePicture(Pictures("gif-150-frames.gif"));
    ASSERT_EQ(first.size(), QSize(4, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(first.pixel(x, y), kRed);
        }
    }
    // A broken second image does not spoil the first.
    EXPECT_EQ(DecodePicture(Pictures("gif-bad-second.gif")), DecodePicture(Pictures("gif-offset.gif")));
    EXPECT_EQ(DecodeGifFrame(Pictures("gif-bad-second.gif")), DecodeGifFrame(Pictures("gif-offset.gif")));
}

TEST(DecodeGifFrame, DecodesToTheFramesOwnRectangle) {
    const QImage frame = DecodeGifFrame(Pictures("gif-offset.gif"));
    ASSERT_EQ(frame.size(), QSize(4, 3));
    EXPECT_EQ(frame.format(), QImage::Format_Indexed8);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(frame.pixel(x, y), kOffsetImage[y][x]) << x << "," << y;
        }
    }
}

TEST(DecodeGifFrame, RefusesDataThatIsNoGif) {
    EXPECT_TRUE(DecodeGifFrame(Pictures("bmp-24bit.bmp")).isNull());
    EXPECT_TRUE(DecodeGifFrame(Pictures("png-alpha.png")).isNull());
}

// A GIF with the given screen and one image of the given size whose data holds one pixel.
Bytes TinyGif(std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint16_t width,
              std::uint16_t height) {
    const auto le16 = [](std::uint16_t v) {
        return std::vector<std::uint8_t>{std::uint8_t(v & 0xFF), std::uint8_t(v >> 8)};
    };
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    for (auto v : {screenWidth, screenHeight}) {
        const auto b = le16(v);
        gif.insert(gif.end(), b.begin(), b.end());
    }
    gif.insert(gif.end(), {0xF1, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0}); // 4-colour table
    gif.push_back(0x2C);
    for (auto v : {std::uint16_t(0), std::uint16_t(0), width, height}) {
        const auto b = le16(v);
        gif.insert(gif.end(), b.begin(), b.end());
    }
    gif.insert(gif.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3B}); // clear, 0, end; trailer
    return gif;
}

// A bottom-up RLE8 BMP with a one-colour palette, every pixel colour 0.
Bytes Rle8Bmp(std::uint32_t width, std::uint32_t height) {
    Bytes rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; x += 255) {
            rows.push_back(std::uint8_t(std::min<std::uint32_t>(255, width - x)));
            rows.push_back(0);
        }
        rows.push_back(0);
        rows.push_back(0);
    }
    rows.push_back(0);
    rows.push_back(1);
    Bytes bmp(14 + 40 + 4);
    const auto put = [&bmp](std::size_t at, std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) {
            bmp[at + i] = std::uint8_t(v >> (8 * i));
        }
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, std::uint32_t(bmp.size() + rows.size()), 4);
    put(10, std::uint32_t(bmp.size()), 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);                          // planes
    put(28, 8, 2);                          // bits a pixel
    put(30, 1, 4);                          // RLE8
    put(34, std::uint32_t(rows.size()), 4); // image size
    put(46, 1, 4);                          // colours used
    const std::size_t header = bmp.size();
    bmp.resize(header + rows.size());
    std::copy(rows.begin(), rows.end(), bmp.begin() + static_cast<std::ptrdiff_t>(header));
    return bmp;
}

TEST(PictureDecoder, RefusesCanvasesBeyondTheLimit) {
    EXPECT_EQ(DecodePicture(TinyGif(1, 1, 1, 1)).pixel(0, 0), kBlack);
    EXPECT_FALSE(DecodePicture(TinyGif(65535, 1, 1, 1)).isNull());
    EXPECT_TRUE(DecodePicture(TinyGif(8001, 8000, 1, 1)).isNull());
    EXPECT_TRUE(DecodePicture(TinyGif(65535, 977, 1, 1)).isNull());
    EXPECT_TRUE(DecodeGifFrame(TinyGif(1, 1, 8001, 8000)).isNull());
    EXPECT_TRUE(DecodeGifFrame(TinyGif(1, 1, 65535, 65535)).isNull());

    // Half a megabyte of RLE8 BMP, 8001 x 8000 pixels. Qt's own allocation limit would refuse it
    // too, so the limit is lifted here to see that ours holds.
    const int qtLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1024);
    EXPECT_TRUE(DecodePicture(Rle8Bmp(8001, 8000)).isNull());
    EXPECT_FALSE(DecodePicture(Rle8Bmp(2000, 3)).isNull());
    QImageReader::setAllocationLimit(qtLimit);
}

// Silences the readers' warnings about damaged data while the damage is intended.
class QuietMessages {
public:
    QuietMessages()
        : m_previous(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;
    ~QuietMessages() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous;
};

TEST(PictureDecoder, GarbageAndEmptyDataDecodeToNothing) {
    const QuietMessages quiet;
    std::mt19937 random(1234);
    Bytes garbage(4096);
    std::generate(garbage.begin(), garbage.end(), [&random] { return std::uint8_t(random()); });
    Bytes gifGarbage = garbage;
    std::copy_n("GIF89a", 6, gifGarbage.begin());
    const Bytes inputs[] = {{}, garbage, gifGarbage, {'G', 'I', 'F', '8', '9', 'a'}, {'B', 'M'}};
    for (const auto& bytes : inputs) {
        EXPECT_TRUE(DecodePicture(bytes).isNull()) << bytes.size();
        EXPECT_TRUE(DecodeGifFrame(bytes).isNull()) << bytes.size();
    }
}

TEST(PictureDecoder, TruncatedDataDecodesToNothingOrToTheWholePicturesSize) {
    const QuietMessages quiet;
    for (const auto& entry : std::filesystem::directory_iterator(test::FixturePath("pictures"))) {
        const Bytes bytes = test::ReadBytes(entry.path());
        const std::string name = entry.path().filename().string();
        const QImage whole = DecodePicture(bytes);
        const QImage wholeFrame = DecodeGifFrame(bytes);
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            const QImage picture = DecodePicture(cut);
            const QImage frame = DecodeGifFrame(cut);
            // Qt's readers may show what arrived of a picture; ours shows all or nothing.
            if (!picture.isNull()) {
                ASSERT_EQ(picture.size(), whole.size()) << name << " cut at " << length;
            }
            if (!frame.isNull()) {
                ASSERT_EQ(frame, wholeFrame) << name << " cut at " << length;
            }
        }
    }
}

TEST(PictureDecoder, GifCutInsideTheFirstImageDecodesToNothing) {
    // Once the first image's data is complete, the rest of the file does not matter.
    const Bytes bytes = Pictures("gif-offset.gif");
    const QImage whole = DecodePicture(bytes);
    std::size_t shortest = bytes.size();
    for (std::size_t length = bytes.size(); length-- > 0;) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        if (DecodePicture(cut).isNull()) {
            break;
        }
        shortest = length;
    }
    // Screen and table (25 bytes), control extension (8), image descriptor (10), then the data.
    EXPECT_GT(shortest, 43u);
    for (std::size_t length = 0; length < shortest; ++length) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_TRUE(DecodePicture(cut).isNull()) << length;
    }
    EXPECT_EQ(DecodePicture(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(shortest))),
              whole);
}

} // namespace
} // namespace korvel
