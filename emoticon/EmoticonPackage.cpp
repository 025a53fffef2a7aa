#include "emoticon/EmoticonPackage.h"

#include <cctype>
#include <limits>

#include "platform/ByteOrder.h"

namespace korvel {

std::optional<std::vector<std::uint8_t>> SerializeEmoticonPackage(const EmoticonPackage& package) {
    if (package.text.empty() || package.text.size() > EmoticonPackage::kMaxTextBytes ||
        package.image.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(5 + package.text.size() + package.image.size());
    out.push_back(static_cast<std::uint8_t>(package.text.size()));
    out.insert(out.end(), package.text.begin(), package.text.end());
    AppendBe32(out, static_cast<std::uint32_t>(package.image.size()));
    out.insert(out.end(), package.image.begin(), package.image.end());
    return out;
}

// Layout:
//   0      1  N, text length
//   1      N  text, 8-bit, no terminator
//   1+N    4  L, image length, big-endian
//   5+N    L  image
EmoticonParseResult ParseEmoticonPackage(std::span<const std::uint8_t> data) {
    EmoticonParseResult result;
    if (data.empty()) {
        result.error = "the file is empty";
        return result;
    }
    const std::size_t n = data[0];
    if (data.size() - 1 < n) {
        result.error = "the emote text at offset 1 claims " + std::to_string(n) + " bytes, but only " +
                       std::to_string(data.size() - 1) + " are left in the file";
        return result;
    }
    if (data.size() - 1 - n < 4) {
        result.error = "the image length field at offset " + std::to_string(1 + n) +
                       " needs 4 bytes, but only " + std::to_string(data.size() - 1 - n) +
                       " are left in the file";
        return result;
    }
    const std::uint32_t length = ReadBe32(data, 1 + n);
    const std::size_t left = data.size() - 5 - n;
    if (length > left) {
        result.error = "the image at offset " + std::to_string(5 + n) + " claims " + std::to_string(length) +
                       " bytes, but only " + std::to_string(left) + " are left in the file";
        return result;
    }
    EmoticonPackage package;
    package.text.assign(data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    package.image.assign(data.begin() + 5 + static_cast<std::ptrdiff_t>(n),
                         data.begin() + 5 + static_cast<std::ptrdiff_t>(n) + length);
    result.package = std::move(package);
    return result;
}

IoStatus WriteEmoticonPackageFile(const std::filesystem::path& path, const EmoticonPackage& package,
                                  const FileWriteOps& ops) {
    const auto bytes = SerializeEmoticonPackage(package);
    if (!bytes) {
        return IoStatus::Failed(package.text.empty() ? "the emote text is empty"
                                                     : "the emote text is longer than 255 bytes");
    }
    return WriteFileAtomically(path, std::span<const std::uint8_t>(*bytes), ops);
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
