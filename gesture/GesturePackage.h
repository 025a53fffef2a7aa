#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gesture/Guid.h"
#include "package/PackageLimits.h"
#include "package/PackageReadError.h"
#include "platform/ByteSource.h"
#include "platform/Result.h"
#include "platform/ShownText.h"

namespace korvel {

/// The content of one gesture package (.zrb): three byte blocks and the tag line.
/// An empty block means that the part has not been chosen.
struct GesturePackage {
    std::vector<std::uint8_t> button;    ///< a complete picture file, in practice the 1334-byte BMP capture
    std::vector<std::uint8_t> animation; ///< a complete GIF file
    std::vector<std::uint8_t> sound;     ///< a complete WAV file
    std::string tagLine;                 ///< 8-bit text as stored, without a terminator
};

/// The text the program shows for any package it cannot open.
inline constexpr std::string_view kPackageErrorMessage =
    KORVEL_SHOWN_TEXT("korvel", "Error opening file: Incorrect format, or invalid Gesture.");

/// The lengths a package's three blocks claim, whether they were read or passed over.
struct PackageBlockSizes {
    std::uint64_t button = 0;
    std::uint64_t animation = 0;
    std::uint64_t sound = 0;
};

/// What a reader found in a package's bytes.
struct ParsedGesturePackage {
    GesturePackage package;
    std::string identifier;  ///< the identifier field up to its first zero byte
    PackageBlockSizes sizes; ///< the blocks' lengths
};

/// A package read from bytes, or the field that kept the bytes from being one.
using PackageParseResult = Result<ParsedGesturePackage, PackageReadError>;

/// Whether @p path names a gesture package: its last three characters are z, r, b in any case.
bool HasGestureExtension(std::string_view path);

/// Reads a package from bytes. No length is trusted: a field that reaches past the end of the
/// data, or a block larger than its limit, rejects the package before anything is allocated for
/// it. The tag line is optional (data that ends right after the sound has an empty one), stops
/// at its first zero byte, and anything after it is ignored.
PackageParseResult ParseGesturePackage(ByteSource& source, const PackageLimits& limits = {});
PackageParseResult ParseGesturePackage(std::span<const std::uint8_t> data, const PackageLimits& limits = {});

/// The same walk for a preview: the animation and the sound are passed over, not read (their
/// blocks stay empty), so previewing a large package costs only its button image and tag line.
PackageParseResult PreviewGesturePackage(ByteSource& source, const PackageLimits& limits = {});

/// The same walk passing over all three blocks: the identifier, the blocks' sizes and the tag
/// line cost the same whatever the package holds.
PackageParseResult SummarizeGesturePackage(ByteSource& source);

/// The largest tag line the layout can hold, in bytes.
inline constexpr std::size_t kMaxTagLineBytes = 65535;

/// A package laid out for writing: the byte ranges that, written one after the other, form the
/// file. The ranges point into the package it was made from (which must outlive it) and into its
/// own small length fields, so the blocks are never copied.
struct PackageLayout {
    PackageLayout() = default;
    PackageLayout(PackageLayout&&) = default;
    PackageLayout& operator=(PackageLayout&&) = default;
    PackageLayout(const PackageLayout&) = delete; // a copy's ranges would point into the original
    PackageLayout& operator=(const PackageLayout&) = delete;

    std::vector<std::uint8_t> head; ///< identifier length, identifier field, button length
    std::vector<std::uint8_t> animationLength;
    std::vector<std::uint8_t> soundLength;
    std::vector<std::uint8_t> tagLineLength;
    std::vector<std::span<const std::uint8_t>> pieces;
};

/// Lays out @p package with the identifier text of @p guid in a 38-byte field. Answers nothing
/// when a part does not fit its length field (a block of 4 GiB or more, a tag line over 65535
/// bytes): writing it would give a package that reads back wrong.
std::optional<PackageLayout> LayOutGesturePackage(const GesturePackage& package, const Guid& guid);

/// Whether @p package can be written under @p limits (the readers' limits: a package holding a
/// larger block would not open); when it cannot, why, naming the first block too large.
Status<std::string> CheckGesturePackageLimits(const GesturePackage& package, const PackageLimits& limits);

/// The bytes of a package holding blocks of these sizes and a tag line of @p tagLineBytes: the
/// blocks and the tag line with the layout's fixed fields.
std::uint64_t GesturePackageBytes(const PackageBlockSizes& blocks, std::size_t tagLineBytes);

/// The same layout as one block of bytes.
std::optional<std::vector<std::uint8_t>> SerializeGesturePackage(const GesturePackage& package,
                                                                 const Guid& guid);

} // namespace korvel
