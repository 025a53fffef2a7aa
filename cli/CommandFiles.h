#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include <QJsonObject>
#include <QString>

#include "gesture/GesturePackageFile.h"
#include "platform/IoStatus.h"
#include "platform/RegularFileReader.h"

namespace korvel {

/// The files the tool's commands read and write, with "-" standing for standard input or
/// standard output wherever a command accepts a stream (CommandArguments::IsStandardStream).

/// Reads a file whole, or all of standard input for "-"; either way at most @p maxBytes.
FileReadResult ReadCommandInput(const std::string& path, std::uint64_t maxBytes);

/// Writes @p bytes to a file atomically, or to @p out for "-".
IoStatus WriteCommandOutput(const std::string& path, std::span<const std::uint8_t> bytes, std::ostream& out);

/// How messages name an input: the path, or "standard input" for "-".
std::string InputName(const std::string& path);

/// The usage message for "-" where a command needs a named file: "WHAT must be a named file, not '-'".
std::string NamedFileNeeded(std::string_view what);

/// How much of a package a command needs: all of it, within the limits of the settings, or
/// only its identifier, sizes and tag line (the blocks passed over unread).
enum class PackageRead { Whole, Summary };

/// Reads a gesture package (a name ending in .zrb) for a command. On failure prints the
/// program's own message and the reason to @p err and answers nothing.
std::optional<GesturePackageFile> OpenPackage(const std::string& path, std::ostream& err,
                                              PackageRead what = PackageRead::Whole);

/// Prints @p object as one line of compact JSON.
void PrintJson(const QJsonObject& object, std::ostream& out);

/// A UTF-8 text as a QString, for JSON output.
QString ToQString(const std::string& utf8);

} // namespace korvel
