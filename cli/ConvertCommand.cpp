#include "cli/ConvertCommand.h"

#include <cctype>
#include <memory>
#include <optional>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"
#include "cli/ConversionOutput.h"
#include "cli/ConversionProgress.h"
#include "editor/GestureAssembler.h"
#include "editor/PartConverter.h"
#include "package/FileByteSource.h"
#include "platform/AtomicFileWriter.h"

namespace korvel {

namespace {

// The part an output's name asks for: a GIF is the animation, a WAV the sound.
std::optional<GesturePart> PartOf(const std::string& output) {
    const std::size_t dot = output.find_last_of('.');
    if (dot == std::string::npos || output.find('/', dot) != std::string::npos) {
        return std::nullopt;
    }
    std::string suffix = output.substr(dot + 1);
    for (char& c : suffix) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (suffix == "gif") {
        return GesturePart::Animation;
    }
    if (suffix == "wav") {
        return GesturePart::Sound;
    }
    return std::nullopt;
}

} // namespace

int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, CommandSyntax::Of(kConvertOptions));
    if (!arguments.ok()) {
        return UsageError(err, "convert: " + arguments.error());
    }
    if (arguments.Positional().size() != 2) {
        return UsageError(
            err, "convert: needs the file to convert and the file to write (OUTPUT.gif or OUTPUT.wav)");
    }
    const std::string input = *arguments.Operand(0);
    const std::string output = *arguments.Operand(1);
    if (CommandArguments::IsStandardStream(input)) {
        return UsageError(err, "convert: " + NamedFileNeeded("INPUT"));
    }
    if (CommandArguments::IsStandardStream(output)) {
        return UsageError(err, "convert: " + NamedFileNeeded("OUTPUT"));
    }
    ImportSettings settings;
    if (const auto read = ReadImportOptions(arguments, settings); !read) {
        return UsageError(err, "convert: " + read.failure());
    }
    // A value out of range is a file that cannot be made so, not a wrong command line.
    if (const auto read = ReadEditOptions(arguments, settings); !read) {
        err << "korvel: convert: " << read.failure() << "\n";
        return kExitBadFile;
    }
    const std::optional<GesturePart> part = PartOf(output);
    if (!part) {
        err << output << ": the converted file's name must end in .gif (an animation) or .wav (a sound)\n";
        return kExitBadFile;
    }

    // A GIF made into a GIF, or a 16-bit PCM WAV into a WAV, is copied as it is, as a stream:
    // a long sound is not held whole.
    ConversionProgress progress(err, ConversionProgress::StyleFor(err));
    const PartConversion conversion = PartConverter::Convert(
        *part, input, settings, [&progress](double fraction) { return progress.Report(fraction); },
        PartConverter::Keep::ByName);
    progress.Finish();
    if (const auto cut = CheckEdit(conversion, EditWords::Of(arguments)); !cut) {
        err << cut.failure() << "\n";
        return kExitBadFile;
    }
    if (!conversion.file) {
        err << conversion.file.status.failure().Line() << "\n";
        return kExitBadFile;
    }
    std::uint64_t bytes = conversion.file.bytes.size();
    if (conversion.byName) {
        const auto opened = FileByteSource::Open(input);
        if (!opened) {
            err << "The file " << input << " could not be read: " << opened.failure().reason() << "\n";
            return kExitBadFile;
        }
        FileByteSource& source = **opened;
        bytes = source.left();
        if (const IoStatus written = WriteFileAtomically(output, source); !written) {
            err << "The converted file could not be saved to " << output << ": " << written.failure().reason()
                << "\n";
            return kExitBadFile;
        }
    } else if (const IoStatus written = WriteFileAtomically(output, conversion.file.bytes); !written) {
        err << "The converted file could not be saved to " << output << ": " << written.failure().reason()
            << "\n";
        return kExitBadFile;
    }
    if (arguments.Has("--json")) {
        QJsonObject object = ConversionJson(conversion);
        object["bytes"] = static_cast<qint64>(bytes);
        object["wrote"] = ToQString(output);
        PrintJson(object, out);
    } else {
        PrintConversion(conversion, out);
        out << "wrote " << output << "\n";
    }
    return kExitOk;
}

} // namespace korvel
