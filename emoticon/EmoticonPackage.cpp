#include "emoticon/EmoticonPackage.h"

#include <cctype>
#include <limits>

#include "package/FileByteSource.h"
#include "package/PackageCursor.h"
#include "package/SpanByteSource.h"
#include "platform/ByteOrder.h"

namespace korvel {

std::optional<std::string> EmoticonLayoutProblem(std::size_t textBytes, std::size_t imageBytes) {
    if (textBytes == 0) {
        return "the emote text is empty";
    }
    if (textBytes > EmoticonPackage::kMaxTextBytes) {
        return "the emote text is longer than 255 bytes";
    }
    if (imageBytes > std::numeric_limits<std::uint32_t>::max()) {
        return "the image is 4 GiB or larger";
    }
    return std::nullopt;
}

namespace {

// The bytes of a package that EmoticonLayoutProblem has passed.
std::vector<std::uint8_t> LayOut(const EmoticonPackage& package) {
    std::vector<std::uint8_t> out;
    out.reserve(5 + package.text.size() + package.image.size());
    out.push_back(static_cast<std::uint8_t>(package.text.size()));
    out.insert(out.end(), package.text.begin(), package.text.end());
    AppendBe32(out, static_cast<std::uint32_t>(package.image.size()));
    out.insert(out.end(), package.image.begin(), package.image.end());
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> SerializeEmoticonPackage(const EmoticonPackage& package) {
    if (EmoticonLayoutProblem(package.text.size(), package.image.size())) {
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
    EmoticonParseResult result;
    if (source.left() == 0) {
        result.error = {PackageFault::EmptyFile, PackageField::EmoteTextLength, 0, 1, 0, {}};
        return result;
    }
    PackageCursor cursor(source, result.error);
    std::uint32_t length = 0;
    std::vector<std::uint8_t> text;
    EmoticonPackage package;
    if (!cursor.ReadBigEndian(1, PackageField::EmoteTextLength, length) ||
        !cursor.ReadBlock(PackageField::EmoteText, length, length, text) ||
        !cursor.ReadBigEndian(4, PackageField::ImageLength, length) ||
        !(readImage
              ? cursor.ReadBlock(PackageField::Image, length, limits.Of(PackageField::Image), package.image)
              : cursor.SkipBlock(PackageField::Image, length))) {
        return result;
    }
    package.text.assign(text.begin(), text.end());
    result.imageSize = length;
    result.package = std::move(package);
    return result;
}

template <typename Walk> EmoticonFileReadResult ReadFile(const std::filesystem::path& path, Walk walk) {
    EmoticonFileReadResult result;
    const auto source = FileByteSource::Open(path, result.file);
    if (source) {
        result.parse = walk(*source);
    }
    return result;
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
    if (const auto problem = EmoticonLayoutProblem(package.text.size(), package.image.size())) {
        return IoStatus::Failed(*problem);
    }
    if (auto refusal = limits.Refusal(PackageField::Image, package.image.size())) {
        return IoStatus::Failed(std::move(*refusal));
    }
    const std::vector<std::uint8_t> bytes = LayOut(package);
    return WriteFileAtomically(path, std::span<const std::uint8_t>(bytes), ops);
}

bool HasEmoticonExtension(std::string_view path) {
    if (path.size() < 3) {
        return false;
    }
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const auto tail = path.substr(path.size() - 3);
    return lower(tail[0]) == 'z' && lower(tail[1]) == 'r' && lower(tail[2]) == 'k';
}

} // namespace korvel
