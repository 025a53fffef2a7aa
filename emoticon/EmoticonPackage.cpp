/*
 * Turns emoticon packages into bytes and back, in memory or on disk. The two writing functions
 * share one layout check and one layout step, and the check has to come first because the layout
 * step narrows both lengths without looking. The readers share one walk over a byte source, which
 * either keeps the image or passes over it. The file readers open the source, run that same walk
 * and pass on the failure of whichever step stopped them.
 */
#include "emoticon/EmoticonPackage.h"

#include <cctype>
#include <limits>

#include "package/FileByteSource.h"
#include "package/PackageCursor.h"
#include "package/SpanByteSource.h"
#include "platform/ByteOrder.h"

namespace korvel {

// Only the text has a lower bound: an image of zero bytes passes. A returned string is the
// failure, and the empty braces at the end mean success.
Status<std::string> CheckEmoticonLayout(std::size_t textBytes, std::size_t imageBytes) {
    if (textBytes == 0) {
        return "the emote text is empty";
    }
    if (textBytes > EmoticonPackage::kMaxTextBytes) {
        return "the emote text is longer than 255 bytes";
    }
    if (imageBytes > std::numeric_limits<std::uint32_t>::max()) {
        return "the image is 4 GiB or larger";
    }
    return {};
}

namespace {

// The bytes of a package that CheckEmoticonLayout has passed.
std::vector<std::uint8_t> LayOut(const EmoticonPackage& package) {
    std::vector<std::uint8_t> out;
    // The 5 is the text length byte plus the four image length bytes: a 2-byte text and a 3-byte
    // image make 10 bytes.
    out.reserve(5 + package.text.size() + package.image.size());
    // The cast keeps the value only for lengths up to 255; 256 would be stored as 0.
    out.push_back(static_cast<std::uint8_t>(package.text.size()));
    out.insert(out.end(), package.text.begin(), package.text.end());
    AppendBe32(out, static_cast<std::uint32_t>(package.image.size()));
    out.insert(out.end(), package.image.begin(), package.image.end());
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> SerializeEmoticonPackage(const EmoticonPackage& package) {
    // No PackageLimits apply here, so the result may hold an image that a reader with a smaller
    // limit refuses.
    if (!CheckEmoticonLayout(package.text.size(), package.image.size())) {
        return std::nullopt;
    }
    return LayOut(package);
}

// Layout:
//   0      1  N, text length
//   1      N  text, 8-bit, no terminator
//   1+N    4  L, image length, big-endian
//   5+N    L  image
namespace {

EmoticonParseResult Parse(ByteSource& source, bool readImage, const PackageLimits& limits) {
    if (source.left() == 0) {
        return PackageReadError{PackageFault::EmptyFile, PackageField::EmoteTextLength, 0, 1, 0, {}};
    }
    PackageCursor cursor(source);
    const auto text = cursor.ReadText(1, PackageField::EmoteTextLength, PackageField::EmoteText);
    if (!text) {
        return text.failure();
    }
    const auto imageLength = cursor.ReadBigEndian(4, PackageField::ImageLength);
    if (!imageLength) {
        return imageLength.failure();
    }
    ParsedEmoticonPackage parsed;
    // The limit counts only when the image is kept; a summary can succeed on an image that a full
    // read turns down.
    if (readImage) {
        auto image = cursor.ReadBlock(PackageField::Image, *imageLength, limits.Of(PackageField::Image));
        if (!image) {
            return image.failure();
        }
        parsed.package.image = std::move(*image);
    } else if (const auto skipped = cursor.SkipBlock(PackageField::Image, *imageLength); !skipped) {
        return skipped.failure();
    }
    parsed.package.text.assign(text->begin(), text->end());
    // Set on both paths, since package.image stays empty after a summary. Bytes that follow the
    // image are not examined here.
    parsed.imageSize = *imageLength;
    return parsed;
}

template <typename Walk> EmoticonFileReadResult ReadFile(const std::filesystem::path& path, Walk walk) {
    const auto source = FileByteSource::Open(path);
    if (!source) {
        return source.failure();
    }
    EmoticonParseResult parsed = walk(**source);
    if (!parsed) {
        return parsed.failure();
    }
    // The move hands the image over to the other result type without copying it.
    return std::move(*parsed);
}

} // namespace

EmoticonParseResult ParseEmoticonPackage(ByteSource& source, const PackageLimits& limits) {
    return Parse(source, true, limits);
}

EmoticonParseResult ParseEmoticonPackage(std::span<const std::uint8_t> data, const PackageLimits& limits) {
    SpanByteSource source(data);
    return Parse(source, true, limits);
}

EmoticonParseResult SummarizeEmoticonPackage(ByteSource& source) {
    return Parse(source, false, {});
}

EmoticonFileReadResult ReadEmoticonPackageFile(const std::filesystem::path& path,
                                               const PackageLimits& limits) {
    return ReadFile(path, [&](ByteSource& source) { return ParseEmoticonPackage(source, limits); });
}

EmoticonFileReadResult SummarizeEmoticonPackageFile(const std::filesystem::path& path) {
    return ReadFile(path, [](ByteSource& source) { return SummarizeEmoticonPackage(source); });
}

IoStatus WriteEmoticonPackageFile(const std::filesystem::path& path, const EmoticonPackage& package,
                                  const FileWriteOps& ops, const PackageLimits& limits) {
    // Both checks come before any bytes are built or the disk is touched.
    if (const auto layout = CheckEmoticonLayout(package.text.size(), package.image.size()); !layout) {
        return IoFailure(layout.failure());
    }
    if (const auto fits = limits.Check(PackageField::Image, package.image.size()); !fits) {
        return IoFailure(fits.failure());
    }
    const std::vector<std::uint8_t> bytes = LayOut(package);
    return WriteFileAtomically(path, std::span<const std::uint8_t>(bytes), ops);
}

bool HasEmoticonExtension(std::string_view path) {
    // With fewer than three characters, the subtraction below would wrap round and substr would
    // throw.
    if (path.size() < 3) {
        return false;
    }
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // may be.
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const auto tail = path.substr(path.size() - 3);
    return lower(tail[0]) == 'z' && lower(tail[1]) == 'r' && lower(tail[2]) == 'k';
}

} // namespace korvel
