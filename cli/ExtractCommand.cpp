/*
 * Copies chosen parts of a gesture package to the paths given for them. Each option is tied to its
 * part through a small table, and the command line is checked in full before the package is
 * opened. The parts are then written one after another, and a part that fails does not stop the
 * ones after it.
 */
#include "cli/ExtractCommand.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"

namespace korvel {

int RunExtractCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    struct Target {
        const char* option;
        const char* part;
        std::optional<std::string> path;
    };
    // The order here must match that of blocks below, since one index walks both.
    std::array<Target, 3> targets = {
        {{"--button", "button image", {}}, {"--animation", "animation", {}}, {"--sound", "sound", {}}}};
    const CommandArguments arguments(args, CommandSyntax::Of(kExtractOptions, "a path"));
    if (!arguments.ok()) {
        return UsageError(err, "extract: " + arguments.error());
    }
    if (arguments.Positional().size() > 1) {
        return UsageError(err, "extract takes one package");
    }
    const std::optional<std::string> package = arguments.Operand(0);
    if (!package) {
        return UsageError(err, "extract needs a package");
    }
    for (Target& target : targets) {
        target.path = arguments.Value(target.option);
    }
    // Without any path the command would open the package and write nothing, so that counts as a
    // wrong command line.
    if (std::none_of(targets.begin(), targets.end(), [](const Target& t) { return t.path.has_value(); })) {
        return UsageError(err, "extract: name at least one of --button, --animation, --sound");
    }
    if (CommandArguments::IsStandardStream(*package)) {
        return UsageError(err, "extract: " + NamedFileNeeded("the package"));
    }
    const auto toStream = [](const Target& t) {
        return t.path && CommandArguments::IsStandardStream(*t.path);
    };
    // Two parts sent to the one stream would run together with nothing to mark where the first
    // ends.
    const auto streamed = std::count_if(targets.begin(), targets.end(), toStream);
    if (streamed > 1) {
        return UsageError(err, "extract: only one part can go to standard output");
    }
    const auto read = OpenPackage(*package, err);
    if (!read) {
        return kExitBadFile;
    }
    // With a part on standard output, the report goes with the messages.
    std::ostream& report = streamed > 0 ? err : out;
    const GesturePackage& content = read->package;
    // These point into read, which has to stay alive until the loop is done.
    const std::vector<std::uint8_t>* blocks[] = {&content.button, &content.animation, &content.sound};
    // Holds a failure across the loop. With --button and --sound on a package without sound, the
    // button image is still written and reported, then the missing sound sets kExitBadFile.
    int status = kExitOk;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i].path) {
            continue;
        }
        const std::string& path = *targets[i].path;
        // An empty block means the part is absent, so no empty file is made for it.
        if (blocks[i]->empty()) {
            err << *package << ": the package holds no " << targets[i].part << "\n";
            status = kExitBadFile;
            continue;
        }
        if (const IoStatus written = WriteCommandOutput(path, *blocks[i], out); !written) {
            err << "Could not write " << (toStream(targets[i]) ? "standard output" : path) << ": "
                << written.failure().reason() << "\n";
            status = kExitBadFile;
            continue;
        }
        report << "wrote " << targets[i].part << " (" << blocks[i]->size() << " bytes) to "
               << (toStream(targets[i]) ? "standard output" : path) << "\n";
    }
    return status;
}

} // namespace korvel
