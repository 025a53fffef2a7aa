#include "emoticon/EmoticonPackage.h"

#include <array>
#include <cctype>
#include <limits>

#include "platform/SpanByteSource.h"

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
    const auto length = static_cast<std::uint32_t>(package.image.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    out.insert(out.end(), package.image.begin(), package.image.end());
    return out;
}

// Layout:
//   0      1  N, text length
//   1      N  text, 8-bit, no terminator
//   1+N    4  L, image length, big-endian
//   5+N    L  image
EmoticonParseResult ParseEmoticonPackage(ByteSource& source) {
    EmoticonParseResult result;
    const auto readFailed = [&](const IoStatus& status) {
        result.error = "reading the file failed: " + status.reason();
        return result;
    };
    if (source.left() == 0) {
        result.error = "the file is empty";
        return result;
    }
    std::uint8_t textLength = 0;
    if (const IoStatus read = source.Read(std::span(&textLength, 1)); !read) {
        return readFailed(read);
    }
    const std::size_t n = textLength;
    if (source.left() < n) {
        result.error = "the emote text at offset 1 claims " + std::to_string(n) + " bytes, but only " +
                       std::to_string(source.left()) + " are left in the file";
        return result;
    }
    EmoticonPackage package;
    package.text.resize(n);
    if (const IoStatus read = source.Read(std::span(reinterpret_cast<std::uint8_t*>(package.text.data()), n));
        !read) {
        return readFailed(read);
    }
    if (source.left() < 4) {
        result.error = "the image length field at offset " + std::to_string(1 + n) +
                       " needs 4 bytes, but only " + std::to_string(source.left()) + " are left in the file";
        return result;
    }
    std::array<std::uint8_t, 4> field{};
    if (const IoStatus read = source.Read(field); !read) {
        return readFailed(read);
    }
    std::uint32_t length = 0;
    for (const std::uint8_t byte : field) {
        length = length << 8 | byte;
    }
    if (length > source.left()) {
        result.error = "the image at offset " + std::to_string(5 + n) + " claims " + std::to_string(length) +
                       " bytes, but only " + std::to_string(source.left()) + " are left in the file";
        return result;
    }
    // Only now, with the length checked against the file, is the image's buffer made.
    package.image.resize(length);
    if (const IoStatus read = source.Read(package.image); !read) {
        return readFailed(read);
    }
    result.package = std::move(package);
    return result;
}

EmoticonParseResult ParseEmoticonPackage(std::span<const std::uint8_t> data) {
    SpanByteSource source(data);
    return ParseEmoticonPackage(source);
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
