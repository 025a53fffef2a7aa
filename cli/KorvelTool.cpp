#include "cli/KorvelTool.h"
#include "cli/CommandArguments.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <array>
#include <optional>

#include "cli/EmoticonCommand.h"
#include "cli/FramesCommand.h"
#include "cli/PackCommand.h"
#include "cli/PlayCommand.h"
#include "emoticon/EmoticonPackage.h"
#include "gesture/GesturePackageFile.h"
#include "platform/AtomicFileWriter.h"
#include "platform/PackageLimitSettings.h"
#include "platform/PackageTextSettings.h"

namespace korvel {

namespace {

// Reads a gesture package for a command, printing the program's own message and the reason.
// Reads the package at @p path whole, or only its sizes and texts for a @p summary.
std::optional<PackageFileReadResult> OpenPackage(const std::string& path, std::ostream& err,
                                                 bool summary = false) {
    if (!HasGestureExtension(path)) {
        err << path << ": not a gesture package (the name must end in .zrb)\n";
        return std::nullopt;
    }
    PackageFileReadResult read = summary ? SummarizeGesturePackageFile(path)
                                         : ReadGesturePackageFile(path, PackageLimitsFromSettings());
    if (!read.ok()) {
        err << kPackageErrorMessage << "\n" << path << ": " << read.Reason() << "\n";
        return std::nullopt;
    }
    return read;
}

QString ToQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

std::string KorvelUsage() {
    return "Usage: korvel COMMAND [ARGUMENTS]\n"
           "\n"
           "Commands:\n"
           "  inspect FILE.zrb [--json]   show the identifier text, the sizes of the button image,\n"
           "                              animation and sound, and the tag line\n"
           "  inspect FILE.zrk [--json]   show an emoticon's text and image size\n"
           "  extract FILE.zrb [--button PATH] [--animation PATH] [--sound PATH]\n"
           "                              write the stored parts out exactly as stored\n" +
           FramesCommandUsage() + PlayCommandUsage() + PackCommandUsage() + EmoticonCommandUsage() +
           "  --help                      show this text\n"
           "\n"
           "Exit status: 0 success, 1 a file that cannot be read or written, 2 a wrong command line.\n";
}

int KorvelTool::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << KorvelUsage();
        return kExitUsage;
    }
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        out << KorvelUsage();
        return kExitOk;
    }
    if (command == "inspect") {
        return Inspect(rest, out, err);
    }
    if (command == "extract") {
        return Extract(rest, out, err);
    }
    if (command == "frames") {
        return RunFramesCommand(rest, out, err);
    }
    if (command == "play") {
        return RunPlayCommand(rest, out, err);
    }
    if (command == "pack") {
        return RunPackCommand(rest, out, err);
    }
    if (command == "emoticon") {
        return RunEmoticonCommand(rest, out, err);
    }
    return UsageError(err, "unknown command '" + command + "'");
}

int KorvelTool::Inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> path;
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError(err, "inspect: unknown option '" + arg + "'");
        } else if (path) {
            return UsageError(err, "inspect takes one file");
        } else {
            path = arg;
        }
    }
    if (!path) {
        return UsageError(err, "inspect needs a file");
    }
    if (HasEmoticonExtension(*path)) {
        return InspectEmoticon(*path, json, out, err);
    }
    const auto read = OpenPackage(*path, err, true);
    if (!read) {
        return kExitBadFile;
    }
    const GesturePackage& package = *read->parse.package;
    const PackageBlockSizes& sizes = read->parse.sizes;
    const TextCodec codec = PackageTextCodec();
    const std::string identifier = codec.Decode(read->parse.identifier);
    const std::string tagLine = codec.Decode(package.tagLine);
    if (json) {
        QJsonObject object;
        object.insert("identifier", ToQString(identifier));
        object.insert("button", qint64(sizes.button));
        object.insert("animation", qint64(sizes.animation));
        object.insert("sound", qint64(sizes.sound));
        object.insert("tagline", ToQString(tagLine));
        out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
        return kExitOk;
    }
    out << "identifier: " << identifier << "\n"
        << "button:     " << sizes.button << " bytes\n"
        << "animation:  " << sizes.animation << " bytes\n"
        << "sound:      " << sizes.sound << " bytes\n"
        << "tagline:    " << tagLine << "\n";
    return kExitOk;
}

int KorvelTool::InspectEmoticon(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    const EmoticonFileReadResult read = SummarizeEmoticonPackageFile(path);
    if (!read.file) {
        err << path << ": " << read.file.reason() << "\n";
        return kExitBadFile;
    }
    const EmoticonParseResult& parsed = read.parse;
    if (!parsed.package) {
        err << path << ": not an emoticon package: " << parsed.error.Describe() << "\n";
        return kExitBadFile;
    }
    const std::string text = PackageTextCodec().Decode(parsed.package->text);
    if (json) {
        QJsonObject object;
        object.insert("text", ToQString(text));
        object.insert("image", qint64(parsed.imageSize));
        out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
        return kExitOk;
    }
    out << "text:       " << text << "\n"
        << "image:      " << parsed.imageSize << " bytes\n";
    return kExitOk;
}

int KorvelTool::Extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    struct Target {
        const char* option;
        const char* part;
        std::optional<std::string> path;
    };
    std::array<Target, 3> targets = {
        {{"--button", "button image", {}}, {"--animation", "animation", {}}, {"--sound", "sound", {}}}};
    std::optional<std::string> package;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto target =
            std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return arg == t.option; });
        if (target != targets.end()) {
            if (i + 1 >= args.size()) {
                return UsageError(err, "extract: " + arg + " needs a path");
            }
            target->path = args[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError(err, "extract: unknown option '" + arg + "'");
        } else if (package) {
            return UsageError(err, "extract takes one package");
        } else {
            package = arg;
        }
    }
    if (!package) {
        return UsageError(err, "extract needs a package");
    }
    if (std::none_of(targets.begin(), targets.end(), [](const Target& t) { return t.path.has_value(); })) {
        return UsageError(err, "extract: name at least one of --button, --animation, --sound");
    }
    const auto read = OpenPackage(*package, err);
    if (!read) {
        return kExitBadFile;
    }
    const GesturePackage& content = *read->parse.package;
    const std::vector<std::uint8_t>* blocks[] = {&content.button, &content.animation, &content.sound};
    int status = kExitOk;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i].path) {
            continue;
        }
        if (blocks[i]->empty()) {
            err << *package << ": the package holds no " << targets[i].part << "\n";
            status = kExitBadFile;
            continue;
        }
        if (const IoStatus written = WriteFileAtomically(*targets[i].path, *blocks[i]); !written) {
            err << "Could not write " << *targets[i].path << ": " << written.reason() << "\n";
            status = kExitBadFile;
            continue;
        }
        out << "wrote " << targets[i].part << " (" << blocks[i]->size() << " bytes) to " << *targets[i].path
            << "\n";
    }
    return status;
}

} // namespace korvel
