#pragma once

#include <filesystem>
#include <string_view>

#include <QString>

class QUrl;

namespace korvel {

/// File names as the system gives them are bytes, not always UTF-8 (names from old archives are
/// often Latin-1). Qt decodes them lossily, so the program carries a name in a QString through
/// these two functions, which give back the very bytes they were given: valid UTF-8 is decoded
/// as usual, and each byte that is not part of valid UTF-8 becomes a lone surrogate U+DC80 to
/// U+DCFF, which no decoded name can contain (the scheme Python calls "surrogateescape").
QString FileNameFromBytes(std::string_view bytes);

/// The bytes of a name made by FileNameFromBytes (or typed, or from Qt), as a path for the file
/// system calls.
std::filesystem::path FileNameToPath(const QString& name);

/// The name of the file that Qt (its file dialogs, its folder listings) spelt @p qtName. Qt
/// decodes a name that is not UTF-8 lossily, putting U+FFFD for the bytes it could not read;
/// each such part of the path is looked up in its folder and, when exactly one entry there reads
/// that way, replaced by that entry's own bytes. Other names come back as they are.
QString FileNameFromQt(const QString& qtName);

/// The name of the local file @p url stands for (a dropped file), from the bytes its
/// percent-encoding carries: QUrl::toLocalFile decodes them as UTF-8 and loses any other name.
QString FileNameFromUrl(const QUrl& url);

/// The name of @p path as the program shows it and hands it to Qt: FileNameFromBytes of its bytes.
QString FileNameFromPath(const std::filesystem::path& path);

/// The path of the file a file dialog (or a Qt folder listing) spelt @p qtName, as FileNameFromQt
/// finds it.
std::filesystem::path PathFromQt(const QString& qtName);

/// The path of the local file @p url stands for (a dropped file), as FileNameFromUrl reads it.
std::filesystem::path PathFromUrl(const QUrl& url);

/// @p path made absolute against the working folder, without "." and ".." parts, doubled slashes
/// or a trailing slash; its bytes are kept as they are. An empty path stays empty.
std::filesystem::path AbsoluteFileName(const std::filesystem::path& path);

} // namespace korvel
