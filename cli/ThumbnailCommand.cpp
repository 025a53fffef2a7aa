/*
 * Extracts the one picture a package shows and writes it as a PNG scaled by a whole number.
 * RunThumbnailCommand drives the steps in order: check the arguments, read the image bytes, decode
 * them, scale, encode in memory, and write the output file last. Each step that fails prints its
 * reason and returns, so the output path is not touched until a complete PNG exists. A wrong
 * command line is answered as a usage error, while a failure in any later step answers
 * kExitBadFile.
 */
#include "cli/ThumbnailCommand.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "cli/CommandArguments.h"
#include "emoticon/EmoticonPackage.h"
#include "gesture/GesturePackageFile.h"
#include "package/PackageLimitSettings.h"
#include "picture/PictureDecoder.h"
#include "platform/AtomicFileWriter.h"

namespace korvel {

namespace {

// The picture a package shows: the gesture's button image, the emoticon's image. Empty, with
// the reason printed, when the file is not a package of either kind.
std::optional<std::vector<std::uint8_t>> ReadDrawnImage(const std::string& path, std::ostream& err) {
    // The name alone picks the reader; a file with neither extension is refused at the end without
    // being opened.
    if (HasGestureExtension(path)) {
        // The preview reader passes over the animation and the sound: a package of any size costs
        // its button image and tag line.
        PackageFileReadResult read = PreviewGesturePackageFile(path, PackageLimitsFromSettings());
        if (!read.ok()) {
            err << kPackageErrorMessage << "\n" << path << ": " << read.failure().Describe() << "\n";
            return std::nullopt;
        }
        // A package can be read successfully and still have an empty button block. Catching that
        // here gives a precise message instead of a decoding failure later.
        if (read->package.button.empty()) {
            err << path << ": the package holds no button image\n";
            return std::nullopt;
        }
        // The move is needed because a member of a local is returned: without it the whole image
        // would be copied.
        return std::move(read->package.button);
    }
    if (HasEmoticonExtension(path)) {
        EmoticonFileReadResult parsed = ReadEmoticonPackageFile(path, PackageLimitsFromSettings());
        if (!parsed) {
            if (parsed.failure().unreadable()) {
                err << path << ": " << parsed.failure().Describe() << "\n";
            } else {
                err << path << ": not an emoticon package: " << parsed.failure().Describe() << "\n";
            }
            return std::nullopt;
        }
        if (parsed->package.image.empty()) {
            err << path << ": the emoticon holds no image\n";
            return std::nullopt;
        }
        return std::move(parsed->package.image);
    }
    err << path << ": not a gesture or emoticon package (the name must end in .zrb or .zrk)\n";
    return std::nullopt;
}

// Scales @p image to fit @p limit x @p limit by a whole number, nearest-neighbour: up by the
// largest factor that fits, or down by the smallest divisor that makes it fit, each output pixel
// then taking the middle pixel of its block. Every source pixel becomes a square of equal pixels.
QImage ScaleByWholeNumber(const QImage& image, int limit) {
    // Needs a picture that is not null, since its sides are divisors below, a limit of at least 1,
    // and 32-bit pixels, since rows are read as QRgb. The caller sees to all three.
    const int width = image.width();
    const int height = image.height();
    int factor = 1;
    int divisor = 1;
    if (width <= limit && height <= limit) {
        // The tighter side decides: 48 x 32 with a limit of 128 allows 2 across and 4 down, so the
        // factor is 2 and the result 96 x 64.
        factor = std::min(limit / width, limit / height);
    } else {
        const int longest = std::max(width, height);
        // Division rounded up, so that the longest side surely fits: 300 x 200 with a limit of 128
        // gives 427 / 128 = 3 and a result of 100 x 66. Rounding down would give 2 and a width of
        // 150.
        divisor = (longest + limit - 1) / limit;
    }
    // Either the factor or the divisor is 1, so one formula serves both directions. The minimum of
    // 1 keeps very thin pictures: 1000 x 3 with a limit of 128 has divisor 8, and 3 / 8 would
    // leave no rows.
    const int outWidth = std::max(1, width * factor / divisor);
    const int outHeight = std::max(1, height * factor / divisor);
    QImage scaled(outWidth, outHeight, QImage::Format_ARGB32);
    for (int y = 0; y < outHeight; ++y) {
        // With divisor 3, output rows 0 and 1 take source rows 1 and 4; with factor 2, they both
        // take row 0. The clamp on the next line matters when a side was raised to 1: 3 rows with
        // divisor 8 would ask for row 4 and get row 2.
        const int sourceY = divisor > 1 ? y * divisor + divisor / 2 : y / factor;
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(std::min(sourceY, height - 1)));
        auto* to = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < outWidth; ++x) {
            const int sourceX = divisor > 1 ? x * divisor + divisor / 2 : x / factor;
            to[x] = from[std::min(sourceX, width - 1)];
        }
    }
    return scaled;
}

std::optional<int> ParseSize(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word must be a number: "64px" stops early and is refused, as are an empty word, a
    // leading plus sign and a value too large for int. Negative numbers parse but fail the range
    // test.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxThumbnailSize) {
        return std::nullopt;
    }
    return value;
}

} // namespace

int RunThumbnailCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, CommandSyntax::Of(kThumbnailOptions));
    if (!arguments.ok()) {
        return UsageError(err, "thumbnail: " + arguments.error());
    }
    if (arguments.Positional().size() != 2) {
        return UsageError(err, "thumbnail: needs the package and the PNG to write");
    }
    int size = kDefaultThumbnailSize;
    if (const auto text = arguments.Value("-s")) {
        const auto parsed = ParseSize(*text);
        if (!parsed) {
            return UsageError(err, "thumbnail: -s takes a size from 1 to " +
                                       std::to_string(kMaxThumbnailSize) + ", not '" + *text + "'");
        }
        size = *parsed;
    }
    const std::string& input = arguments.Positional()[0];
    const std::string& output = arguments.Positional()[1];

    const auto bytes = ReadDrawnImage(input, err);
    if (!bytes) {
        return kExitBadFile;
    }
    const QImage picture = DecodePicture(*bytes);
    // Must come before the scaling, which would divide by the zero width of a null picture.
    if (picture.isNull()) {
        err << input << ": the package's image could not be decoded\n";
        return kExitBadFile;
    }
    // ARGB32 gives the scaler one QRgb per pixel, whatever format the decoder produced, and keeps
    // transparency.
    const QImage thumbnail = ScaleByWholeNumber(picture.convertToFormat(QImage::Format_ARGB32), size);

    // Encoding into memory first means an encoder failure is reported before the output file is
    // involved.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(thumbnail)) {
        err << "Could not draw the thumbnail: " << writer.errorString().toStdString() << "\n";
        return kExitBadFile;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(png.constData());
    if (const IoStatus written = WriteFileAtomically(
            output, std::span<const std::uint8_t>(data, static_cast<std::size_t>(png.size())));
        !written) {
        err << "Could not write " << output << ": " << written.failure().reason() << "\n";
        return kExitBadFile;
    }
    // Reports the size actually drawn, which can be below the requested one: 48 x 32 at the
    // default 128 is written as 96 x 64.
    out << "wrote " << output << " (" << thumbnail.width() << " x " << thumbnail.height() << ")\n";
    return kExitOk;
}

} // namespace korvel
