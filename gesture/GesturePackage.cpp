#include "gesture/GesturePackage.h"

#include "platform/ByteOrder.h"
#include "platform/SpanByteSource.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

namespace korvel {

namespace {

constexpr std::uint8_t kIdentifierFieldLength = 38;

// Reads the package fields in order from a source, refusing every field the bytes left cannot
// satisfy before anything is allocated for it.
class PackageCursor {
public:
    explicit PackageCursor(ByteSource& source) : m_source(source), m_nTotal(source.left()) {}

    bool Fits(std::uint64_t count, PackageField field, PackageReadError& error) const {
        if (count > m_source.left()) {
            error = {PackageFault::TooShort, field, offset(), count, m_source.left(), {}};
            return false;
        }
        return true;
    }

    bool Read(std::span<std::uint8_t> out, PackageField field, PackageReadError& error) {
        if (!Fits(out.size(), field, error)) {
            return false;
        }
        return Check(m_source.Read(out), out.size(), field, error);
    }

    bool Skip(std::uint64_t count, PackageField field, PackageReadError& error) {
        if (!Fits(count, field, error)) {
            return false;
        }
        return Check(m_source.Skip(count), count, field, error);
    }

    bool ReadBigEndian(std::size_t width, PackageField field, std::uint32_t& value, PackageReadError& error) {
        std::array<std::uint8_t, 4> bytes{};
        if (!Read(std::span(bytes).first(width), field, error)) {
            return false;
        }
        value = width == 1 ? bytes[0] : width == 2 ? ReadBe16(bytes) : ReadBe32(bytes);
        return true;
    }

    bool ReadBlock(PackageField field, std::uint32_t length, std::vector<std::uint8_t>& block,
                   PackageReadError& error) {
        if (!Fits(length, field, error)) {
            return false;
        }
        block.resize(length);
        return Read(block, field, error);
    }

    bool SkipBlock(PackageField field, std::uint32_t length, PackageReadError& error) {
        return Skip(length, field, error);
    }

    bool AtEnd() const { return m_source.left() == 0; }

private:
    std::uint64_t offset() const { return m_nTotal - m_source.left(); }

    bool Check(const IoStatus& status, std::uint64_t count, PackageField field, PackageReadError& error) {
        if (!status) {
            error = {PackageFault::Unreadable, field, offset(), count, m_source.left(), status.reason()};
            return false;
        }
        return true;
    }

    ByteSource& m_source;
    std::uint64_t m_nTotal;
};

std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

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
namespace {

PackageParseResult Parse(ByteSource& source, bool readMedia) {
    PackageParseResult result;
    PackageCursor cursor(source);
    PackageReadError& error = result.error;
    std::uint32_t length = 0;

    std::vector<std::uint8_t> identifier;
    if (!cursor.ReadBigEndian(1, PackageField::IdentifierLength, length, error) ||
        !cursor.ReadBlock(PackageField::Identifier, length, identifier, error)) {
        return result;
    }
    const auto idEnd = std::find(identifier.begin(), identifier.end(), std::uint8_t{0});
    result.identifier.assign(identifier.begin(), idEnd);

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
        if (!cursor.ReadBigEndian(4, b.lengthField, length, error)) {
            return result;
        }
        const bool read = readMedia || b.blockField == PackageField::Button;
        if (!(read ? cursor.ReadBlock(b.blockField, length, b.block, error)
                   : cursor.SkipBlock(b.blockField, length, error))) {
            return result;
        }
    }

    if (!cursor.AtEnd()) {
        std::vector<std::uint8_t> tag;
        if (!cursor.ReadBigEndian(2, PackageField::TagLineLength, length, error) ||
            !cursor.ReadBlock(PackageField::TagLine, length, tag, error)) {
            return result;
        }
        const auto end = std::find(tag.begin(), tag.end(), std::uint8_t{0});
        package.tagLine.assign(tag.begin(), end);
    }
    result.package = std::move(package);
    return result;
}

} // namespace

PackageParseResult ParseGesturePackage(ByteSource& source) {
    return Parse(source, true);
}

PackageParseResult PreviewGesturePackage(ByteSource& source) {
    return Parse(source, false);
}

PackageParseResult ParseGesturePackage(std::span<const std::uint8_t> data) {
    SpanByteSource source(data);
    return ParseGesturePackage(source);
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
    AppendBe32(layout.head, static_cast<std::uint32_t>(package.button.size()));
    AppendBe32(layout.animationLength, static_cast<std::uint32_t>(package.animation.size()));
    AppendBe32(layout.soundLength, static_cast<std::uint32_t>(package.sound.size()));
    AppendBe16(layout.tagLineLength, static_cast<std::uint16_t>(package.tagLine.size()));
    layout.pieces = {layout.head,        package.button, layout.animationLength, package.animation,
                     layout.soundLength, package.sound,  layout.tagLineLength,   AsBytes(package.tagLine)};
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
