/*
 * Turns the bytes of a gesture package into its parts and back. Reading is one forward walk over a
 * byte source, and the three public readers differ in which blocks that walk keeps and which it
 * passes over. Writing first works out byte ranges over the caller's package and freshly built
 * length fields, and the serializer joins those ranges into one buffer. The limit check is a
 * separate step that the layout does not run, so a caller that wants it has to make it before
 * laying out.
 */
#include "gesture/GesturePackage.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "package/PackageCursor.h"
#include "package/SpanByteSource.h"
#include "platform/ByteOrder.h"

namespace korvel {

namespace {

// The layout and the size calculation both build on this width, so a change here moves every later
// field in written packages; the reader takes the width from the file instead.
constexpr std::uint8_t kIdentifierFieldLength = 38;

// A view, not a copy: the string must stay alive and unchanged while the bytes are in use.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

// The dot is not looked at: "wave.ZRB" gives the tail "ZRB" and passes, and so does a bare "zrb".
bool HasGestureExtension(std::string_view path) {
    if (path.size() < 3) {
        return false;
    }
    const auto tail = path.substr(path.size() - 3);
    // std::tolower is undefined for negative values, which a plain char can hold, hence the step
    // through unsigned char.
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

// Which blocks a walk reads; the others are passed over.
enum class Reading { Everything, ButtonOnly, Nothing };

// The first field that fails ends the walk, and what was gathered up to then is dropped with the
// local result.
PackageParseResult Parse(ByteSource& source, Reading reading, const PackageLimits& limits) {
    PackageCursor cursor(source);
    ParsedGesturePackage parsed;

    const auto identifier = cursor.ReadText(1, PackageField::IdentifierLength, PackageField::Identifier);
    if (!identifier) {
        return identifier.failure();
    }
    // Without a zero byte the search stops at the field's end and the whole field is kept.
    const auto idEnd = std::find(identifier->begin(), identifier->end(), std::uint8_t{0});
    parsed.identifier.assign(identifier->begin(), idEnd);

    GesturePackage& package = parsed.package;
    // The rows stand in file order, which the loop depends on because each read starts where the
    // last one ended. The block and size members refer into parsed, so the loop fills the result
    // in place.
    const struct {
        PackageField lengthField;
        PackageField blockField;
        std::vector<std::uint8_t>& block;
        std::uint64_t& size;
        std::uint64_t limit;
        bool read;
    } blocks[] = {
        {PackageField::ButtonLength, PackageField::Button, package.button, parsed.sizes.button,
         limits.Of(PackageField::Button), reading != Reading::Nothing},
        {PackageField::AnimationLength, PackageField::Animation, package.animation, parsed.sizes.animation,
         limits.Of(PackageField::Animation), reading == Reading::Everything},
        {PackageField::SoundLength, PackageField::Sound, package.sound, parsed.sizes.sound,
         limits.Of(PackageField::Sound), reading == Reading::Everything},
    };
    for (const auto& b : blocks) {
        const auto length = cursor.ReadBigEndian(4, b.lengthField);
        if (!length) {
            return length.failure();
        }
        // Set before the branch, so a block that is passed over still reports its length.
        b.size = *length;
        if (b.read) {
            // The limit goes only to blocks that are read: a preview does not hold the animation
            // or the sound to theirs.
            auto block = cursor.ReadBlock(b.blockField, *length, b.limit);
            if (!block) {
                return block.failure();
            }
            b.block = std::move(*block);
        } else if (const auto skipped = cursor.SkipBlock(b.blockField, *length); !skipped) {
            return skipped.failure();
        }
    }

    // A single leftover byte does not count as the end: the two-byte length then runs past the
    // data and the package is rejected.
    if (!cursor.AtEnd()) {
        const auto tag = cursor.ReadText(2, PackageField::TagLineLength, PackageField::TagLine);
        if (!tag) {
            return tag.failure();
        }
        const auto end = std::find(tag->begin(), tag->end(), std::uint8_t{0});
        package.tagLine.assign(tag->begin(), end);
    }
    return parsed;
}

} // namespace

PackageParseResult ParseGesturePackage(ByteSource& source, const PackageLimits& limits) {
    return Parse(source, Reading::Everything, limits);
}

PackageParseResult PreviewGesturePackage(ByteSource& source, const PackageLimits& limits) {
    return Parse(source, Reading::ButtonOnly, limits);
}

PackageParseResult SummarizeGesturePackage(ByteSource& source) {
    return Parse(source, Reading::Nothing, {});
}

PackageParseResult ParseGesturePackage(std::span<const std::uint8_t> data, const PackageLimits& limits) {
    SpanByteSource source(data);
    return ParseGesturePackage(source, limits);
}

// The tag line has no entry here, as its bound comes from its length field and is tested by the
// layout.
Status<std::string> CheckGesturePackageLimits(const GesturePackage& package, const PackageLimits& limits) {
    const std::pair<PackageField, std::size_t> blocks[] = {
        {PackageField::Button, package.button.size()},
        {PackageField::Animation, package.animation.size()},
        {PackageField::Sound, package.sound.size()}};
    for (const auto& [field, size] : blocks) {
        if (auto fits = limits.Check(field, size); !fits) {
            return fits;
        }
    }
    return {};
}

std::optional<PackageLayout> LayOutGesturePackage(const GesturePackage& package, const Guid& guid) {
    constexpr auto kMaxBlock = std::numeric_limits<std::uint32_t>::max();
    // Tested before the casts below, which would otherwise drop high bits: a block of 4294967296
    // bytes would be written with length 0.
    if (package.button.size() > kMaxBlock || package.animation.size() > kMaxBlock ||
        package.sound.size() > kMaxBlock || package.tagLine.size() > kMaxTagLineBytes) {
        return std::nullopt;
    }
    PackageLayout layout;
    const std::string id = FormatIdentifierText(guid);
    layout.head.reserve(1 + kIdentifierFieldLength + 4);
    layout.head.push_back(kIdentifierFieldLength);
    layout.head.insert(layout.head.end(), id.begin(), id.end());
    // Fills the rest of the field with zeros: a 17-character text makes 18 bytes with its length,
    // and 21 zeros bring the head to 39.
    layout.head.resize(1 + kIdentifierFieldLength, 0);
    AppendBe32(layout.head, static_cast<std::uint32_t>(package.button.size()));
    AppendBe32(layout.animationLength, static_cast<std::uint32_t>(package.animation.size()));
    AppendBe32(layout.soundLength, static_cast<std::uint32_t>(package.sound.size()));
    // Written for an empty tag line too, as two zero bytes.
    AppendBe16(layout.tagLineLength, static_cast<std::uint16_t>(package.tagLine.size()));
    // Taken last, because appending to a length field afterwards could move its buffer and leave
    // its range dangling. Moving the layout out keeps the vectors' buffers, so the ranges stay
    // valid for the caller.
    layout.pieces = {layout.head,        package.button, layout.animationLength, package.animation,
                     layout.soundLength, package.sound,  layout.tagLineLength,   AsBytes(package.tagLine)};
    return layout;
}

// The fixed part is 1 + 38 + 12 + 2 = 53 bytes, so a 1334-byte button and a 5-byte tag line with
// no other blocks give 1392.
std::uint64_t GesturePackageBytes(const PackageBlockSizes& blocks, std::size_t tagLineBytes) {
    // The identifier's length and field, three 32-bit block lengths and the 16-bit tag line length.
    constexpr std::uint64_t kFields = 1 + kIdentifierFieldLength + 3 * 4 + 2;
    return kFields + blocks.button + blocks.animation + blocks.sound + tagLineBytes;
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
