#include "picture/PictureDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <gif_lib.h>

#include "picture/GifFormat.h"

namespace korvel {

namespace {

bool FitsCanvasLimit(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxPicturePixels;
}

// giflib reads through this callback; it hands out what is left of the bytes and never more.
struct GifSource {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    if (length <= 0) {
        return 0;
    }
    const std::size_t count =
        std::min(source->bytes.size() - source->offset, static_cast<std::size_t>(length));
    if (count > 0) {
        std::memcpy(buffer, source->bytes.data() + source->offset, count);
        source->offset += count;
    }
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

enum class GifCanvas {
    Screen, // the logical screen, the image drawn at its left and top
    Frame,  // the image's own rectangle
};

// Reads one extension, all of its sub-blocks; a graphic control extension sets the transparent
// index of the image that follows it (-1 for none).
bool ReadExtension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        return false;
    }
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        // block[0] is the sub-block's length; a control block that is not 4 bytes is ignored.
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            transparent = control.TransparentColor;
        }
    }
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
            return false;
        }
    }
    return true;
}

// Decodes the image whose descriptor giflib has just read onto the chosen canvas. Only the rows
// that land on the canvas are decoded: the rest of the data is never needed, as nothing after
// the first image is read.
QImage DecodeImage(GifFileType* gif, int transparent, GifCanvas canvas) {
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr || desc.Width <= 0 || desc.Height <= 0) {
        return {};
    }
    const bool onScreen = canvas == GifCanvas::Screen;
    const int width = onScreen ? gif->SWidth : desc.Width;
    const int height = onScreen ? gif->SHeight : desc.Height;
    const int left = onScreen ? desc.Left : 0;
    const int top = onScreen ? desc.Top : 0;
    if (!FitsCanvasLimit(width, height)) {
        return {};
    }

    // Indices past the end of the colour table, like the transparent one, stay transparent.
    std::array<QRgb, 256> palette{};
    const int count = std::min(colours->ColorCount, static_cast<int>(palette.size()));
    for (int i = 0; i < count; ++i) {
        palette[i] = qRgb(colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue);
    }
    if (transparent >= 0 && transparent < static_cast<int>(palette.size())) {
        palette[transparent] = 0;
    }

    // The canvas is made once the first row has decoded, so that a header alone, which may
    // announce a large canvas, costs no allocation. A frame keeps its colour indices (a quarter
    // of the memory, which matters for long animations held whole); the screen is composed.
    QImage image;
    const auto canvasReady = [&] {
        if (image.isNull()) {
            image = QImage(width, height, onScreen ? QImage::Format_ARGB32 : QImage::Format_Indexed8);
            if (image.isNull()) {
                return false;
            }
            if (onScreen) {
                image.fill(Qt::transparent);
            } else {
                image.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
            }
        }
        return true;
    };

    const int firstColumn = std::clamp(-left, 0, desc.Width);
    const int endColumn = std::clamp(width - left, firstColumn, desc.Width);
    int rowsLeft = std::clamp(height - top, 0, desc.Height) - std::clamp(-top, 0, desc.Height);
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    for (int n = 0; n < desc.Height && rowsLeft > 0; ++n) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR || !canvasReady()) {
            return {};
        }
        const int y = top + (desc.Interlace ? GifInterlacedRow(n, desc.Height) : n);
        if (y < 0 || y >= height) {
            continue;
        }
        --rowsLeft;
        if (!onScreen) {
            std::memcpy(image.scanLine(y), line.data(), line.size());
            continue;
        }
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = firstColumn; x < endColumn; ++x) {
            row[left + x] = palette[line[static_cast<std::size_t>(x)]];
        }
    }
    if (!canvasReady()) { // an image entirely off the screen leaves the screen empty
        return {};
    }
    return image;
}

// GIF layout, as far as it matters here (giflib parses it):
//   header       "GIF87a" | "GIF89a"
//   screen       width u16le, height u16le, flags (bit 7: global table, bits 0-2: its size
//                2^(n+1)), background index, aspect; then the global table, 3 bytes a colour
//   records      '!' extension: label, sub-blocks (length byte, data), 0
//                    label 0xF9, the graphic control: flags (bit 0: transparent index given),
//                    delay u16le, transparent index
//                ',' image: left, top, width, height u16le, flags (bit 7: local table, bit 6:
//                    interlaced, bits 0-2: table size), local table, LZW code size, sub-blocks
//                ';' trailer
QImage DecodeFirstGifImage(std::span<const std::uint8_t> bytes, GifCanvas canvas) {
    if (!HasGifSignature(bytes)) {
        return {};
    }
    GifSource source{bytes};
    int error = 0;
    GifHandle gif(DGifOpen(&source, ReadGifBytes, &error));
    if (!gif) {
        return {};
    }
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            return {};
        }
        if (record == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension(gif.get(), transparent)) {
                return {};
            }
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                return {};
            }
            return DecodeImage(gif.get(), transparent, canvas);
        } else {
            return {}; // the trailer before any image
        }
    }
}

QImage DecodeWithQt(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return {};
    }
    // The reader only reads, so the bytes are wrapped, not copied.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    const QSize announced = reader.size();
    if (announced.isValid() && !FitsCanvasLimit(announced.width(), announced.height())) {
        return {};
    }
    QImage image;
    if (!reader.read(&image) || !FitsCanvasLimit(image.width(), image.height())) {
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QImage DecodePicture(std::span<const std::uint8_t> bytes) {
    if (HasGifSignature(bytes)) {
        return DecodeFirstGifImage(bytes, GifCanvas::Screen);
    }
    return DecodeWithQt(bytes);
}

QImage DecodeGifFrame(std::span<const std::uint8_t> bytes) {
    return DecodeFirstGifImage(bytes, GifCanvas::Frame);
}

} // namespace korvel
