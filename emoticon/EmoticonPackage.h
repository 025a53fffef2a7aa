#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    std::string error; ///< why the bytes are no emoticon package
};

/// Layout: text length N (1 byte), the text (N bytes), image length L (4 bytes, big-endian), the
/// image (L bytes). Nothing when the text is empty or longer than 255 bytes, or the image does
/// not fit its length field.
std::optional<std::vector<std::uint8_t>> SerializeEmoticonPackage(const EmoticonPackage& package);

/// Reads an emoticon package; every length is checked against the bytes left before anything is
/// allocated for it, and nothing after the image is read.
EmoticonParseResult ParseEmoticonPackage(ByteSource& source);
EmoticonParseResult ParseEmoticonPackage(std::span<const std::uint8_t> data);

/// Writes @p package to @p path atomically; an old file stays byte-identical on failure.
IoStatus WriteEmoticonPackageFile(const std::filesystem::path& path, const EmoticonPackage& package,
                                  const FileWriteOps& ops = {});

/// Whether @p path names an emoticon package: its last three characters are z, r, k in any case.
bool HasEmoticonExtension(std::string_view path);

} // namespace korvel
