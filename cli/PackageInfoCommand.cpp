/*
 * Prints a short summary of one package, as aligned text or, with --json, as a JSON object.
 * RunInspectCommand settles the command line first, then lets the file's name choose between the
 * emoticon and the gesture reader. Both readers decode the stored text with the package text codec
 * and report block sizes instead of contents. Results go to the output stream and reasons to the
 * error stream, and a package that cannot be summarized ends in kExitBadFile with no result
 * printed.
 */
#include "cli/PackageInfoCommand.h"

#include <QJsonObject>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"
#include "emoticon/EmoticonPackage.h"
#include "package/PackageTextSettings.h"

namespace korvel {

namespace {

int InspectEmoticon(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    const EmoticonFileReadResult parsed = SummarizeEmoticonPackageFile(path);
    if (!parsed) {
        // A file that could not be read gets its reason alone; only one that was read and then
        // failed to parse is called not an emoticon package.
        if (parsed.failure().unreadable()) {
            err << path << ": " << parsed.failure().Describe() << "\n";
        } else {
            err << path << ": not an emoticon package: " << parsed.failure().Describe() << "\n";
        }
        return kExitBadFile;
    }
    const std::string text = PackageTextCodec().Decode(parsed->package.text);
    if (json) {
        QJsonObject object;
        object.insert("text", ToQString(text));
        // The cast selects QJsonValue's 64-bit integer constructor; an unsigned size type would be
        // ambiguous among its numeric overloads.
        object.insert("image", qint64(parsed->imageSize));
        PrintJson(object, out);
        return kExitOk;
    }
    out << "text:       " << text << "\n"
        << "image:      " << parsed->imageSize << " bytes\n";
    return kExitOk;
}

int InspectGesture(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    // Inspect shows lengths, not blocks: it passes over them, so a package claiming gigabytes
    // costs what a small one does.
    const auto read = OpenPackage(path, err, PackageRead::Summary);
    // OpenPackage is handed the error stream, so this function adds no message of its own.
    if (!read) {
        return kExitBadFile;
    }
    const GesturePackage& package = read->package;
    const PackageBlockSizes& sizes = read->sizes;
    const TextCodec codec = PackageTextCodec();
    const std::string identifier = codec.Decode(read->identifier);
    const std::string tagLine = codec.Decode(package.tagLine);
    if (json) {
        // QJsonObject keeps its keys sorted, so the order of these inserts does not carry over to
        // the object.
        QJsonObject object;
        object.insert("identifier", ToQString(identifier));
        object.insert("button", qint64(sizes.button));
        object.insert("animation", qint64(sizes.animation));
        object.insert("sound", qint64(sizes.sound));
        object.insert("tagline", ToQString(tagLine));
        PrintJson(object, out);
        return kExitOk;
    }
    out << "identifier: " << identifier << "\n"
        << "button:     " << sizes.button << " bytes\n"
        << "animation:  " << sizes.animation << " bytes\n"
        << "sound:      " << sizes.sound << " bytes\n"
        << "tagline:    " << tagLine << "\n";
    return kExitOk;
}

} // namespace

int RunInspectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, CommandSyntax::Of(kInspectOptions));
    if (!arguments.ok()) {
        return UsageError(err, "inspect: " + arguments.error());
    }
    const std::optional<std::string> path = arguments.Operand(0);
    if (!path) {
        return UsageError(err, "inspect needs a file");
    }
    // A second operand is refused, not ignored, so nobody takes one file's summary for that of
    // two.
    if (arguments.Positional().size() > 1) {
        return UsageError(err, "inspect takes one file");
    }
    // The kind of package comes from its name, which standard input does not have.
    if (CommandArguments::IsStandardStream(*path)) {
        return UsageError(err, "inspect: " + NamedFileNeeded("the package"));
    }
    const bool json = arguments.Has("--json");
    // Only the emoticon extension is tested: a name with any other ending, or none, goes to the
    // gesture reader, which then decides whether the content is a package.
    return HasEmoticonExtension(*path) ? InspectEmoticon(*path, json, out, err)
                                       : InspectGesture(*path, json, out, err);
}

} // namespace korvel
