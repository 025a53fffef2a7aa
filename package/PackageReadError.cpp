/*
 * Turns a package reader's error into one sentence for the user. A single table, indexed by the
 * field's enum value, gives each field its name and tells length fields from blocks. A
 * compile-time check keeps the table in the enum's order, which the lookups rely on, as they index
 * it without a bounds check. Describe then picks the wording by fault and reads only the members
 * that fault uses.
 */
#include "package/PackageReadError.h"

#include <array>
#include <cstddef>

namespace korvel {

namespace {

struct FieldText {
    PackageField field;
    const char* name;
    bool isLength; // a length field "needs" its bytes; a block "claims" them
};

// Indexed by PackageField.
constexpr std::array<FieldText, 14> kFieldTexts = {{
    {PackageField::IdentifierLength, "identifier length field", true},
    {PackageField::Identifier, "identifier", false},
    {PackageField::ButtonLength, "button image length field", true},
    {PackageField::Button, "button image", false},
    {PackageField::AnimationLength, "animation length field", true},
    {PackageField::Animation, "animation", false},
    {PackageField::SoundLength, "sound length field", true},
    {PackageField::Sound, "sound", false},
    {PackageField::TagLineLength, "tag line length field", true},
    {PackageField::TagLine, "tag line", false},
    {PackageField::EmoteTextLength, "emote text length field", true},
    {PackageField::EmoteText, "emote text", false},
    {PackageField::ImageLength, "image length field", true},
    {PackageField::Image, "image", false},
}};

constexpr bool TableInEnumOrder() {
    for (std::size_t i = 0; i < kFieldTexts.size(); ++i) {
        if (static_cast<std::size_t>(kFieldTexts[i].field) != i) {
            return false;
        }
    }
    // The loop alone would pass a table that stops early. Image has the value 13, so 14 rows are
    // required; a field added after Image has to take its place here.
    return static_cast<std::size_t>(PackageField::Image) + 1 == kFieldTexts.size();
}
static_assert(TableInEnumOrder(), "one row per field, in the enum's order");

} // namespace

std::string_view PackageFieldName(PackageField field) {
    return kFieldTexts[static_cast<std::size_t>(field)].name;
}

std::string ByteCountText(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string PackageReadError::Describe() const {
    // An empty file has no field to blame, so this is answered before the table lookup, with field
    // and offset unread.
    if (fault == PackageFault::EmptyFile) {
        return "the file is empty";
    }
    const FieldText& text = kFieldTexts[static_cast<std::size_t>(field)];
    const std::string at = "the " + std::string(text.name) + " at offset " + std::to_string(offset);
    if (fault == PackageFault::Unreadable) {
        return at + " could not be read: " + ioError;
    }
    if (fault == PackageFault::TooLarge) {
        return at + " is too large: it claims " + ByteCountText(needed) + ", more than the " +
               ByteCountText(limit) + " a package may hold there";
    }
    if (fault == PackageFault::OutOfMemory) {
        return "there is not enough memory for the " + std::string(text.name) + " at offset " +
               std::to_string(offset) + " (" + ByteCountText(needed) + ")";
    }
    // TooShort is what remains. A SoundLength at offset 40 with needed 4 and left 1 gives "the
    // sound length field at offset 40 needs 4 bytes, but only 1 byte is left in the file".
    return at + (text.isLength ? " needs " : " claims ") + ByteCountText(needed) + ", but only " +
           (left == 1 ? "1 byte is" : std::to_string(left) + " bytes are") + " left in the file";
}

} // namespace korvel
