#include "emoticon/EmoticonPackage.h"

#include <cctype>
#include <limits>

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
EmoticonParseResult ParseEmoticonPackage(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        return {std::nullopt, {PackageFault::EmptyFile, PackageField::EmoteTextLength, 0, 1, 0, {}}};
    }
    // A field that needs or claims more than the bytes left from its offset.
    const auto tooShort = [&](PackageField field, std::size_t offset, std::uint64_t needed) {
        return EmoticonParseResult{std::nullopt,
                                   {PackageFault::TooShort, field, offset, needed, data.size() - offset, {}}};
    };
    const std::size_t n = data[0];
    if (data.size() - 1 < n) {
        return tooShort(PackageField::EmoteText, 1, n);
    }
    if (data.size() - 1 - n < 4) {
        return tooShort(PackageField::ImageLength, 1 + n, 4);
    }
    const std::uint32_t length = ReadBe32(data, 1 + n);
    if (length > data.size() - 5 - n) {
        return tooShort(PackageField::Image, 5 + n, length);
    }
    EmoticonPackage package;
    package.text.assign(data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    package.image.assign(data.begin() + 5 + static_cast<std::ptrdiff_t>(n),
                         data.begin() + 5 + static_cast<std::ptrdiff_t>(n) + length);
    return {std::move(package), {}};
}

IoStatus WriteEmoticonPackageFile(const std::filesystem::path& path, const EmoticonPackage& package,
                                  const FileWriteOps& ops) {
    if (const auto problem = EmoticonLayoutProblem(package.text.size(), package.image.size())) {
        return IoStatus::Failed(*problem);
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
