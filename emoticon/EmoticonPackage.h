#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "package/PackageLimits.h"
#include "package/PackageReadError.h"
#include "platform/AtomicFileWriter.h"
#include "platform/ByteSource.h"
#include "platform/IoStatus.h"

namespace korvel {

/// An emoticon package (.zrk): an emote text of 1 to 255 bytes and a picture (in practice the
/// 1334-byte BMP capture).
struct EmoticonPackage {
    std::string text;                ///< 8-bit text as stored
    std::vector<std::uint8_t> image; ///< a complete picture file

    static constexpr std::size_t kMaxTextBytes = 255;
};

struct EmoticonParseResult {
    std::optional<EmoticonPackage> package;
    std::uint64_t imageSize = 0; ///< the length the image claims, read or passed over; set on success
    PackageReadError error;      ///< why the bytes are no emoticon package; meaningful without a package
};

/// An emoticon package file read from disk: whether the file could be read, and what it holds.
struct EmoticonFileReadResult {
    IoStatus file = IoStatus::Ok();
    EmoticonParseResult parse;

    bool ok() const { return file.ok() && parse.package.has_value(); }
    /// Why the file is not an emoticon package: the file error or the layout error.
    std::string Reason() const { return file.ok() ? parse.error.Describe() : file.reason(); }
};

/// Why a package with a text of @p textBytes and an image of @p imageBytes cannot be laid out,
/// in words for the user ("the emote text is empty"); nothing when it can. The text holds 1 to
/// 255 bytes, the image less than 4 GiB (its length field has 32 bits).
std::optional<std::string> EmoticonLayoutProblem(std::size_t textBytes, std::size_t imageBytes);

/// Layout: text length N (1 byte), the text (N bytes), image length L (4 bytes, big-endian), the
/// image (L bytes). Nothing when EmoticonLayoutProblem names a problem.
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
/// package that cannot be laid out fails with EmoticonLayoutProblem's reason, and one whose image
/// is larger than @p limits allow (the reader would refuse it) with theirs, writing nothing.
IoStatus WriteEmoticonPackageFile(const std::filesystem::path& path, const EmoticonPackage& package,
                                  const FileWriteOps& ops = {}, const PackageLimits& limits = {});

/// Whether @p path names an emoticon package: its last three characters are z, r, k in any case.
bool HasEmoticonExtension(std::string_view path);

} // namespace korvel
