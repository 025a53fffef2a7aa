#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "package/PackageFileError.h"
#include "package/PackageLimits.h"
#include "package/PackageReadError.h"
#include "platform/AtomicFileWriter.h"
#include "platform/ByteSource.h"
#include "platform/IoStatus.h"
#include "platform/Result.h"

namespace korvel {

/// An emoticon package (.zrk): an emote text of 1 to 255 bytes and a picture (in practice the
/// 1334-byte BMP capture).
struct EmoticonPackage {
    std::string text;                ///< 8-bit text as stored
    std::vector<std::uint8_t> image; ///< a complete picture file

    static constexpr std::size_t kMaxTextBytes = 255;
};

/// What a reader found in an emoticon package's bytes.
struct ParsedEmoticonPackage {
    EmoticonPackage package;
    std::uint64_t imageSize = 0; ///< the length the image claims, read or passed over
};

/// An emoticon package read from bytes, or why the bytes are no emoticon package.
using EmoticonParseResult = Result<ParsedEmoticonPackage, PackageReadError>;

/// An emoticon package file read from disk, or why the file could not be read or is no package.
using EmoticonFileReadResult = Result<ParsedEmoticonPackage, PackageFileError>;

/// Whether a package with a text of @p textBytes and an image of @p imageBytes can be laid out;
/// when it cannot, why, in words for the user ("the emote text is empty"). The text holds 1 to
/// 255 bytes, the image less than 4 GiB (its length field has 32 bits).
Status<std::string> CheckEmoticonLayout(std::size_t textBytes, std::size_t imageBytes);

/// Layout: text length N (1 byte), the text (N bytes), image length L (4 bytes, big-endian), the
/// image (L bytes). Nothing when CheckEmoticonLayout fails.
std::optional<std::vector<std::uint8_t>> SerializeEmoticonPackage(const EmoticonPackage& package);

/// Reads an emoticon package; every length is checked against the bytes left and the image
/// against its limit before anything is allocated for it.
EmoticonParseResult ParseEmoticonPackage(ByteSource& source, const PackageLimits& limits = {});
EmoticonParseResult ParseEmoticonPackage(std::span<const std::uint8_t> data,
                                         const PackageLimits& limits = {});

/// The same walk passing over the image: the text and the image's size only.
EmoticonParseResult SummarizeEmoticonPackage(ByteSource& source);

/// The readers over a regular file, read a field at a time (no copy of the whole file).
EmoticonFileReadResult ReadEmoticonPackageFile(const std::filesystem::path& path,
                                               const PackageLimits& limits = {});
EmoticonFileReadResult SummarizeEmoticonPackageFile(const std::filesystem::path& path);

/// Writes @p package to @p path atomically; an old file stays byte-identical on failure. A
/// package that cannot be laid out fails with CheckEmoticonLayout's reason, and one whose image
/// is larger than @p limits allow (the reader would refuse it) with theirs, writing nothing.
IoStatus WriteEmoticonPackageFile(const std::filesystem::path& path, const EmoticonPackage& package,
                                  const FileWriteOps& ops = {}, const PackageLimits& limits = {});

/// Whether @p path names an emoticon package: its last three characters are z, r, k in any case.
bool HasEmoticonExtension(std::string_view path);

} // namespace korvel
