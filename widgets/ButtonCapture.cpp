#include "widgets/ButtonCapture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QTemporaryFile>
#include <QWidget>

#include "platform/FileName.h"
#include "platform/RegularFileReader.h"
#include "widgets/ButtonBitmap.h"

namespace korvel {

namespace {

std::vector<std::uint8_t> CaptureToBlock(QWidget* window) {
    if (!window) {
        return {};
    }
    constexpr int size = ButtonBitmap::kSize;
    QImage image(size, size, QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    // A new QImage starts uninitialised, and DrawChildren alone leaves out the widget's own
    // background, so this fill supplies each pixel the control does not paint.
    image.fill(window->palette().color(QPalette::Button));
    window->render(&image, QPoint(0, 0), QRegion(0, 0, size, size), QWidget::DrawChildren);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            // RGB32 keeps 0xFF in the top byte; the mask drops it, so 0xFF336699 becomes the
            // 0x336699 that BitmapToDibBlock takes.
            pixels[static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)] = row[x] & 0xFFFFFF;
        }
    }
    return ButtonBitmap::BitmapToDibBlock(pixels);
}

} // namespace

std::vector<std::uint8_t> ButtonCapture::Capture(QWidget* window, Route route) {
    return route == Route::ThroughTemporaryFile ? CaptureThroughTemporaryFile(window) : CaptureToBmp(window);
}

std::vector<std::uint8_t> ButtonCapture::CaptureToBmp(QWidget* window) {
    return ButtonBitmap::MakeBmpFile(CaptureToBlock(window));
}

int ButtonCapture::CaptureWindowToBitmapFile(const QString& path, QWidget* window) {
    const std::vector<std::uint8_t> block = CaptureToBlock(window);
    return block.empty() ? 0 : WriteBmpFile(path, block);
}

std::vector<std::uint8_t> ButtonCapture::CaptureThroughTemporaryFile(QWidget* window) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/button-XXXXXX.bmp"));
    if (!file.open()) {
        return {};
    }
    file.close();
    if (!CaptureWindowToBitmapFile(file.fileName(), window)) {
        return {};
    }
    FileReadResult read = ReadRegularFile(FileNameToPath(file.fileName()), kMaxPartFileSize);
    return read ? std::move(*read) : std::vector<std::uint8_t>{};
}

int ButtonCapture::WriteBmpFile(const QString& path, const std::vector<std::uint8_t>& block) {
    const std::vector<std::uint8_t> bmp = ButtonBitmap::MakeBmpFile(block);
    if (bmp.empty()) {
        return 0;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    const auto written =
        file.write(reinterpret_cast<const char*>(bmp.data()), static_cast<qint64>(bmp.size()));
    // QFile buffers writes, so a full disk may show only at the flush.
    return written == static_cast<qint64>(bmp.size()) && file.flush() ? 1 : 0;
}

} // namespace korvel
