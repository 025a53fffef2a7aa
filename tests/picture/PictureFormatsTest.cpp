/*
 * Checks that the picture suffixes on offer and the decoder agree. A small picture is encoded in
 * memory in the format of a suffix, passed to DecodePicture and compared by its size and two of
 * its pixels. A table of paths then pins down which names count as pictures.
 */
#include <cstdint>
#include <span>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include "picture/PictureDecoder.h"
#include "picture/PictureFormats.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

// The span borrows the array's storage, so the array must outlive it and stay unchanged meanwhile.
std::span<const std::uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

// Every name the pickers offer is a picture the decoder reads: GIF through giflib, the rest
// through Qt's readers, each made here by Qt's writer of that format (Qt writes no GIF: the GIF is
// a fixture).
TEST(PictureFormats, EveryNameOfferedDecodes) {
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (const QString& suffix : PictureFormats::Suffixes()) {
        SCOPED_TRACE(suffix.toStdString());
        EXPECT_EQ(suffix, suffix.toLower());
        if (suffix == "gif") {
            EXPECT_FALSE(DecodePicture(test::Fixture("pictures/gif-pattern.gif")).isNull());
            continue;
        }
        // Checked before the writer runs, so that a missing reader is reported as such and not as
        // a failed decode.
        ASSERT_TRUE(readable.contains(suffix.toLatin1())) << "Qt has no reader for it";
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // One dark pixel on white: a blank picture of the right size fails at (1, 1), an all-black
        // one at (2, 2).
        picture.setPixel(1, 1, qRgb(0, 0, 0));
        QByteArray data;
        QBuffer buffer(&data);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, suffix.toLatin1());
        ASSERT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
        const QImage decoded = DecodePicture(Bytes(data));
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.size(), picture.size());
        // The mask drops the alpha byte, so only red, green and blue count.
        EXPECT_EQ(decoded.pixel(1, 1) & 0xFFFFFF, 0u) << "the dark pixel";
        EXPECT_EQ(decoded.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "a light one";
    }
}

TEST(PictureFormats, NamesAreTakenInAnyCase) {
    // Only a suffix of the last path component counts: "png" has no dot, "/tmp/dir.png/x" has it
    // in a folder's name, and "a.png.txt" ends in another one.
    const struct {
        const char* path;
        bool picture;
    } cases[] = {
        {"/tmp/a.bmp", true},      {"/tmp/A.BMP", true}, {"photo.Jpeg", true}, {"x.PNG", true},
        {"/tmp/icon.ico", true},   {"cursor.CUR", true}, {"a.gif", true},      {"grey.pgm", true},
        {"clip.webp", false},      {"clip.mp4", false},  {"noext", false},     {"png", false},
        {"/tmp/dir.png/x", false}, {"a.png.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureFormats::HasPictureName(c.path), c.picture) << c.path;
    }
}

} // namespace
} // namespace korvel
