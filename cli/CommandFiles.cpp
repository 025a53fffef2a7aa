/*
 * Gives commands one way to read inputs, write outputs and open gesture packages, sending "-" to
 * the standard streams. Failed plain reads and writes come back as results for the caller to
 * report, while OpenPackage prints its own message and leaves only an empty optional to test.
 */
#include "cli/CommandFiles.h"

#include <unistd.h>

#include <QJsonDocument>

#include "cli/CommandArguments.h"
#include "package/PackageLimitSettings.h"
#include "platform/AtomicFileWriter.h"

namespace korvel {

FileReadResult ReadCommandInput(const std::string& path, std::uint64_t maxBytes) {
    if (CommandArguments::IsStandardStream(path)) {
        return ReadWholeStream(STDIN_FILENO, maxBytes);
    }
    return ReadRegularFile(path, maxBytes);
}

IoStatus WriteCommandOutput(const std::string& path, std::span<const std::uint8_t> bytes, std::ostream& out) {
    if (!CommandArguments::IsStandardStream(path)) {
        return WriteFileAtomically(path, bytes);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flush pushes buffered bytes out before the stream is tested; without it a full disk
    // could go unnoticed until after success was returned.
    out.flush();
    return out ? IoStatus() : IoFailure("standard output could not be written");
}

std::string InputName(const std::string& path) {
    return CommandArguments::IsStandardStream(path) ? "standard input" : path;
}

std::string NamedFileNeeded(std::string_view what) {
    return std::string(what) + " must be a named file, not '-'";
}

std::optional<GesturePackageFile> OpenPackage(const std::string& path, std::ostream& err, PackageRead what) {
    // The name is checked first, so a file with another ending is never opened.
    if (!HasGestureExtension(path)) {
        err << path << ": not a gesture package (the name must end in .zrb)\n";
        return std::nullopt;
    }
    // The limits from the settings go to the full read only.
    PackageFileReadResult read = what == PackageRead::Summary
                                     ? SummarizeGesturePackageFile(path)
                                     : ReadGesturePackageFile(path, PackageLimitsFromSettings());
    if (!read.ok()) {
        err << kPackageErrorMessage << "\n" << path << ": " << read.failure().Describe() << "\n";
        return std::nullopt;
    }
    return std::move(*read);
}

void PrintJson(const QJsonObject& object, std::ostream& out) {
    out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

QString ToQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace korvel
