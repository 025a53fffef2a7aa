#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

/// The fields of the program's package layouts, in file order: a gesture package (.zrb), then an
/// emoticon package (.zrk). Each has one name in the readers' messages.
enum class PackageField {
    IdentifierLength,
    Identifier,
    ButtonLength,
    Button,
    AnimationLength,
    Animation,
    SoundLength,
    Sound,
    TagLineLength,
    TagLine,
    EmoteTextLength,
    EmoteText,
    ImageLength,
    Image,
};

/// The name of @p field in messages: "sound", "button image length field", ...
std::string_view PackageFieldName(PackageField field);

/// @p count as the messages give it: "1 byte", "1334 bytes".
std::string ByteCountText(std::uint64_t count);

/// What kind of fault a package reader met.
enum class PackageFault {
    TooShort,    ///< the field needs (a length field) or claims (a block) more bytes than are left
    Unreadable,  ///< the bytes were there, but reading them failed (ioError says why)
    EmptyFile,   ///< there were no bytes at all
    TooLarge,    ///< the block claims more bytes than a package may hold there (limit says how many)
    OutOfMemory, ///< there was no memory for the block
};

/// Why bytes are not a package: the field that does not fit, where it starts, how many bytes it
/// needs (or claims) and how many the file has left there. Both package readers answer it.
struct PackageReadError {
    PackageFault fault = PackageFault::TooShort;
    PackageField field = PackageField::IdentifierLength;
    std::uint64_t offset = 0;
    std::uint64_t needed = 0;
    std::uint64_t left = 0;
    std::string ioError;     ///< set for PackageFault::Unreadable
    std::uint64_t limit = 0; ///< set for PackageFault::TooLarge

    /// One sentence for the user, e.g. "the animation at offset 1377 claims 15999 bytes, but only
    /// 120 bytes are left in the file".
    std::string Describe() const;
};

} // namespace korvel
