#include "gesture/GesturePackage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

namespace korvel {

namespace {

constexpr std::uint8_t kIdentifierFieldLength = 38;

const char* FieldName(PackageField field) {
    switch (field) {
    case PackageField::IdentifierLength:
        return "identifier length field";
    case PackageField::Identifier:
        return "identifier";
    case PackageField::ButtonLength:
        return "button image length field";
    case PackageField::Button:
        return "button image";
    case PackageField::AnimationLength:
        return "animation length field";
    case PackageField::Animation:
        return "animation";
    case PackageField::SoundLength:
        return "sound length field";
    case PackageField::Sound:
        return "sound";
    case PackageField::TagLineLength:
        return "tag line length field";
    case PackageField::TagLine:
        return "tag line";
    }
    return "field";
}

bool IsLengthField(PackageField field) {
    switch (field) {
    case PackageField::IdentifierLength:
    case PackageField::ButtonLength:
    case PackageField::AnimationLength:
    case PackageField::SoundLength:
    case PackageField::TagLineLength:
        return true;
    default:
        return false;
    }
}

// A cursor over the package bytes that refuses every read the data cannot satisfy.
class PackageCursor {
public:
    explicit PackageCursor(std::span<const std::uint8_t> data) : m_data(data) {}

    std::size_t offset() const { return m_nOffset; }
    std::size_t left() const { return m_data.size() - m_nOffset; }

    bool Take(std::size_t count, PackageField field, std::span<const std::uint8_t>& out,
              PackageReadError& error) {
        if (count > left()) {
            error = {field, m_nOffset, count, left()};
            return false;
        }
        out = m_data.subspan(m_nOffset, count);
        m_nOffset += count;
        return true;
    }

    bool TakeBigEndian(std::size_t width, PackageField field, std::uint32_t& value, PackageReadError& error) {
        std::span<const std::uint8_t> bytes;
        if (!Take(width, field, bytes, error)) {
            return false;
        }
        value = 0;
        for (const std::uint8_t b : bytes) {
            value = (value << 8) | b;
        }
        return true;
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_nOffset = 0;
};

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

std::string PackageReadError::Describe() const {
    const std::string name = FieldName(field);
    const std::string at = " at offset " + std::to_string(offset);
    const std::string rest =
        ", but only " + std::to_string(left) + (left == 1 ? " byte is" : " bytes are") + " left in the file";
    if (IsLengthField(field)) {
        return "the " + name + at + " needs " + std::to_string(needed) + " bytes" + rest;
    }
    return "the " + name + at + " claims " + std::to_string(needed) + (needed == 1 ? " byte" : " bytes") + rest;
}

bool HasGestureExtension(std::string_view path) {
    if (path.size() < 3) {
        return false;
    }
    const auto tail = path.substr(path.size() - 3);
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return lower(tail[0]) == 'z' && lower(tail[1]) == 'r' && lower(tail[2]) == 'b';
}

// Layout (all lengths unsigned, big-endian):
//   offset            size  field
//   0                 1     L, identifier length (38 from our writer)
//   1                 L     identifier text, zero-padded; skipped
//   1+L               4     B, button image length
//   5+L               B     button image (a picture file)
//   5+L+B             4     A, animation length
//   9+L+B             A     animation (a GIF file)
//   9+L+B+A           4     S, sound length
//   13+L+B+A          S     sound (a WAV file)
//   13+L+B+A+S        2     T, tag line length; absent when the file ends after the sound
//   15+L+B+A+S        T     tag line, 8-bit text, cut at its first zero byte
// Anything after the tag line is ignored.
PackageParseResult ParseGesturePackage(std::span<const std::uint8_t> data) {
    PackageParseResult result;
    PackageCursor cursor(data);
    PackageReadError& error = result.error;
    std::uint32_t length = 0;
    std::span<const std::uint8_t> bytes;

    if (!cursor.TakeBigEndian(1, PackageField::IdentifierLength, length, error) ||
        !cursor.Take(length, PackageField::Identifier, bytes, error)) {
        return result;
    }
    const auto idEnd = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    result.identifier.assign(bytes.begin(), idEnd);

    GesturePackage package;
    const struct {
        PackageField lengthField;
        PackageField blockField;
        std::vector<std::uint8_t>& block;
    } blocks[] = {
        {PackageField::ButtonLength, PackageField::Button, package.button},
        {PackageField::AnimationLength, PackageField::Animation, package.animation},
        {PackageField::SoundLength, PackageField::Sound, package.sound},
    };
    for (const auto& b : blocks) {
        if (!cursor.TakeBigEndian(4, b.lengthField, length, error) ||
            !cursor.Take(length, b.blockField, bytes, error)) {
            return result;
        }
        b.block.assign(bytes.begin(), bytes.end());
    }

    if (cursor.left() > 0) {
        if (!cursor.TakeBigEndian(2, PackageField::TagLineLength, length, error) ||
            !cursor.Take(length, PackageField::TagLine, bytes, error)) {
            return result;
        }
        const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
        package.tagLine.assign(bytes.begin(), end);
    }
    result.package = std::move(package);
    return result;
}

std::optional<PackageLayout> LayOutGesturePackage(const GesturePackage& package, const Guid& guid) {
    constexpr auto kMaxBlock = std::numeric_limits<std::uint32_t>::max();
    if (package.button.size() > kMaxBlock || package.animation.size() > kMaxBlock ||
        package.sound.size() > kMaxBlock || package.tagLine.size() > kMaxTagLineBytes) {
        return std::nullopt;
    }
    PackageLayout layout;
    const std::string id = FormatIdentifierText(guid);
    layout.head.reserve(1 + kIdentifierFieldLength + 4);
    layout.head.push_back(kIdentifierFieldLength);
    layout.head.insert(layout.head.end(), id.begin(), id.end());
    layout.head.resize(1 + kIdentifierFieldLength, 0);
    PutBigEndian(layout.head, static_cast<std::uint32_t>(package.button.size()), 4);
    PutBigEndian(layout.animationLength, static_cast<std::uint32_t>(package.animation.size()), 4);
    PutBigEndian(layout.soundLength, static_cast<std::uint32_t>(package.sound.size()), 4);
    PutBigEndian(layout.tagLineLength, static_cast<std::uint32_t>(package.tagLine.size()), 2);
    layout.pieces = {layout.head,        package.button,       layout.animationLength, package.animation,
                     layout.soundLength, package.sound,        layout.tagLineLength,   AsBytes(package.tagLine)};
    return layout;
}

std::optional<std::vector<std::uint8_t>> SerializeGesturePackage(const GesturePackage& package,
                                                                 const Guid& guid) {
    const auto layout = LayOutGesturePackage(package, guid);
    if (!layout) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    for (const auto piece : layout->pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

} // namespace korvel
