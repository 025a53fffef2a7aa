/*
 * Picks the command named by the first word of the command line, passes it the remaining words and
 * returns its exit status. The same table supplies the help text, laid out in two columns by one
 * helper whether for a single command or for the whole list. A command may have several rows, one
 * for each form of its usage; help shows them all, while dispatch stops at the first.
 */
#include "cli/KorvelTool.h"

#include <algorithm>

#include "cli/CommandArguments.h"
#include "cli/ConvertCommand.h"
#include "cli/EmoticonCommand.h"
#include "cli/ExtractCommand.h"
#include "cli/FramesCommand.h"
#include "cli/PackCommand.h"
#include "cli/PackageInfoCommand.h"
#include "cli/PlayCommand.h"
#include "cli/ThumbnailCommand.h"

namespace korvel {

namespace {

// Words after --help are ignored, so asking for help succeeds whatever follows it.
int RunHelpCommand(const std::vector<std::string>& /*args*/, std::ostream& out, std::ostream& /*err*/) {
    out << KorvelUsage();
    return kExitOk;
}

// The tool's commands. Adding one is a CommandName.{h,cpp} pair with its run function and a row
// here; dispatch and --help both read this table.
constexpr ToolCommand kCommands[] = {
    {"inspect", "FILE.zrb [--json]",
     "show the identifier text, the sizes of the button image,\n"
     "animation and sound, and the tag line",
     RunInspectCommand, kInspectOptions},
    {"inspect", "FILE.zrk [--json]", "show an emoticon's text and image size", RunInspectCommand,
     kInspectOptions},
    {"extract", "FILE.zrb [--button PATH] [--animation PATH] [--sound PATH]",
     "write the stored parts out exactly as stored", RunExtractCommand, kExtractOptions},
    {"frames", "GIF [OUTDIR] [--json]",
     "load a picture or animation as the player does; with\n"
     "OUTDIR write the canvas after each frame of the first\n"
     "pass as OUTDIR/frame-000.png, ...; --json describes each\n"
     "frame's rectangle, disposal and wait in milliseconds",
     RunFramesCommand, kFramesOptions},
    {"play", "FILE", "play a WAV file, or the sound of a gesture package", RunPlayCommand},
    {"pack", "--button PICTURE --animation GIF --sound WAV --tag TEXT OUT.zrb",
     "make a gesture package as the editor does: the picture\n"
     "is drawn on the preview button and captured as the\n"
     "16 x 16 button image; a clip, an animated picture or a\n"
     "sound in another form is converted as convert does (its\n"
     "options too); --max-bytes N holds the whole package to\n"
     "N bytes; --json prints what was changed as JSON",
     RunPackCommand, kPackOptions},
    {"pack", "--batch FILE|-",
     "run one pack per line of FILE (or standard input), its\n"
     "options as they would follow 'korvel pack', on all cores",
     RunPackCommand, kPackBatchOptions},
    {"convert", "INPUT OUTPUT.gif|OUTPUT.wav [--json]",
     "convert a clip or animated picture to a GIF, or a sound\n"
     "to a 16-bit PCM WAV, as the editor does, and print what\n"
     "was changed; --max-side N (480), --max-seconds S (10)\n"
     "and --max-animation-bytes N bound the GIF (--max-seconds\n"
     "the sound too, 600 s without it); --max-bytes N holds\n"
     "the file made to N bytes",
     RunConvertCommand, kConvertOptions},
    {"emoticon", "--image PICTURE --text TEXT OUT.zrk",
     "make an emoticon package as the Emoticon Creator does", RunEmoticonCommand, kEmoticonOptions},
    {"thumbnail", "[-s SIZE] INPUT OUTPUT.png",
     "draw a package's button image (or an emoticon's image)\n"
     "as a PNG of at most SIZE x SIZE pixels (default 128)",
     RunThumbnailCommand, kThumbnailOptions},
    {"--help", "", "show this text", RunHelpCommand},
};

// Other words that ask for the help text.
bool IsHelpAlias(std::string_view word) {
    // These are kept out of the table so that the help text lists --help alone.
    return word == "-h" || word == "help";
}

// A command's line and summary: the usage from column 2, the summary from column 30 (on the
// next line when the usage leaves no room), its further lines under it.
void AppendHelp(std::string& text, const ToolCommand& command) {
    // Three cases by the length of the usage. "play FILE" takes 11 characters with its indent and
    // is padded to 30; the thumbnail usage takes 38, so its summary moves to the next line.
    constexpr std::size_t kIndent = 2;
    constexpr std::size_t kSummaryColumn = 30;
    std::string line = std::string(kIndent, ' ') + std::string(command.name);
    if (!command.usage.empty()) {
        line += " " + std::string(command.usage);
    }
    if (line.size() < kSummaryColumn) {
        line.resize(kSummaryColumn, ' ');
    } else if (line.size() == kSummaryColumn) {
        // A usage that fills the column exactly needs a space to part it from the summary. The
        // frames row is such a case: 2 + 6 + 1 + 21 = 30, so its first summary line starts one
        // place further right than the lines under it.
        line += ' ';
    } else {
        line += "\n" + std::string(kSummaryColumn, ' ');
    }
    for (const char c : command.summary) {
        line += c;
        // Summaries carry bare line breaks, and the indent is added here, so the text in the table
        // must not bring its own.
        if (c == '\n') {
            line += std::string(kSummaryColumn, ' ');
        }
    }
    text += line + "\n";
}

} // namespace

// The span views a constant with static storage, so callers may keep it.
std::span<const ToolCommand> KorvelTool::Commands() {
    return kCommands;
}

// Goes through the whole table instead of stopping at a match, because "inspect" and "pack" have
// two rows each. A name that matches no row gives an empty string. The match is exact, so "-h" and
// "help" find nothing here.
std::string KorvelTool::CommandHelp(std::string_view name) {
    std::string text;
    for (const ToolCommand& command : kCommands) {
        if (command.name == name) {
            AppendHelp(text, command);
        }
    }
    return text;
}

std::string KorvelUsage() {
    std::string text = "Usage: korvel COMMAND [ARGUMENTS]\n"
                       "\n"
                       "Commands:\n";
    for (const ToolCommand& command : kCommands) {
        AppendHelp(text, command);
    }
    return text +
           "\n"
           "Exit status: 0 success, 1 a file that cannot be read or written, 2 a wrong command line.\n";
}

// An empty command line prints the same text as --help, but to the error output and with
// kExitUsage, so a script can tell a missing command from a request for help.
int KorvelTool::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << KorvelUsage();
        return kExitUsage;
    }
    // A view into args, not a copy; it stays valid because args outlives the search.
    const std::string_view name = IsHelpAlias(args.front()) ? std::string_view("--help") : args.front();
    // The first row with the name decides which function runs. Rows sharing a name must therefore
    // share their run function, as both "inspect" rows and both "pack" rows do; a different
    // function in a later row would never be reached.
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const ToolCommand& c) { return c.name == name; });
    if (command == std::end(kCommands)) {
        return UsageError(err, "unknown command '" + args.front() + "'");
    }
    // The command's own name is dropped, so each command sees its operands from index 0. With
    // nothing after the name the list is empty, which the command has to handle.
    return command->run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
}

} // namespace korvel
