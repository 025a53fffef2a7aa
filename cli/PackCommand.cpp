#include "cli/PackCommand.h"

#include <array>
#include <optional>

#include <QJsonArray>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"
#include "cli/ConversionOutput.h"
#include "cli/ConversionProgress.h"
#include "editor/GestureAssembler.h"
#include "editor/PartConverter.h"
#include "gesture/GesturePackageFile.h"
#include "gesture/PackageGuid.h"
#include "gesture/SaveCheck.h"
#include "picture/AnimatedPicture.h"
#include "picture/PictureButton.h"
#include "platform/PackageTextSettings.h"
#include "widgets/PickedFile.h"

namespace korvel {

namespace {

constexpr GesturePart kParts[] = {GesturePart::Button, GesturePart::Animation, GesturePart::Sound};

std::vector<std::string> PackValueOptions() {
    std::vector<std::string> options = {"--button", "--animation", "--sound", "--tag"};
    options.insert(options.end(), kImportOptions.begin(), kImportOptions.end());
    return options;
}

// Converts one part, with the progress on @p err for a conversion that takes a while.
PartConversion ConvertPart(GesturePart part, const std::string& path, const ImportSettings& settings,
                           std::ostream& err) {
    ConversionProgress progress(err, ConversionProgress::StyleFor(err));
    PartConversion conversion = PartConverter::Convert(
        part, path, settings, [&progress](double fraction) { return progress.Report(fraction); });
    progress.Finish();
    return conversion;
}

} // namespace

int RunPackCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, {.values = PackValueOptions(), .switches = {"--json"}});
    if (!arguments.ok()) {
        return UsageError(err, "pack: " + arguments.error());
    }
    ImportSettings settings;
    if (const auto problem = ReadImportOptions(arguments, settings)) {
        return UsageError(err, "pack: " + *problem);
    }
    if (arguments.Positional().size() > 1) {
        return UsageError(err, "pack: takes one output file");
    }
    const std::optional<std::string> output = arguments.Operand(0);
    const std::optional<std::string> options[] = {arguments.Value("--button"), arguments.Value("--animation"),
                                                  arguments.Value("--sound"), arguments.Value("--tag")};
    if (!output) {
        return UsageError(err, "pack: needs the package to write (OUT.zrb)");
    }
    // The parts are read, and the package written, by name: the editor's steps work on files.
    if (CommandArguments::IsStandardStream(*output)) {
        return UsageError(err, "pack: " + NamedFileNeeded("OUT.zrb"));
    }
    for (const char* part : {"--button", "--animation", "--sound"}) {
        if (const auto path = arguments.Value(part); path && CommandArguments::IsStandardStream(*path)) {
            return UsageError(err, "pack: " + NamedFileNeeded(std::string(part) + "'s file"));
        }
    }
    if (!HasGestureExtension(*output)) {
        err << *output << ": a gesture package's name must end in .zrb\n";
        return kExitBadFile;
    }

    // Each part as the editor takes it: every file read first, then made into its part. An empty
    // file is a part not chosen, which the save check reports.
    CPictureButton preview;
    preview.resize(GestureAssembler::PreviewButtonSize());
    CAnimatedPicture animation;
    GestureAssembler assembler(preview, animation, ButtonCapture::Route::InMemory,
                               GestureAssembler::UndecodedButton::Refuse);
    std::array<PickedFile, 3> files;
    std::vector<PartConversion> conversions;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!options[i]) {
            continue;
        }
        // Clips, animated pictures and sounds in other forms are converted as the editor
        // converts them; everything else is read as it is.
        if (PartConverter::NeedsConversion(kParts[i], *options[i])) {
            PartConversion conversion = ConvertPart(kParts[i], *options[i], settings, err);
            files[i] = std::move(conversion.file);
            conversion.file.path = files[i].path;
            conversion.file.bytes = files[i].bytes;
            conversions.push_back(std::move(conversion));
        } else {
            files[i] = PickedFile::Read(*options[i]);
        }
        if (!files[i]) {
            err << files[i].problem->Line() << "\n";
            return kExitBadFile;
        }
    }
    std::vector<std::uint8_t> button;
    if (!files[0].bytes.empty()) {
        files[0] = assembler.MakePart(GesturePart::Button, std::move(files[0]));
        if (!files[0]) {
            err << files[0].problem->Line() << "\n";
            return kExitBadFile;
        }
        button = assembler.CaptureButtonImage();
    }
    if (!files[1].bytes.empty()) {
        files[1] = assembler.MakePart(GesturePart::Animation, std::move(files[1]));
        if (!files[1]) {
            err << files[1].problem->Line() << "\n";
            return kExitBadFile;
        }
    }
    std::string tagLine;
    if (options[3]) {
        const TextCodec codec = PackageTextCodec();
        const auto encoded = codec.Encode(*options[3]);
        if (!encoded) {
            err << "The tag line has characters that the package text encoding (" << codec.name()
                << ") cannot hold.\n";
            return kExitBadFile;
        }
        if (encoded->size() > kMaxTagLineBytes) {
            err << "The tag line is " << encoded->size() << " bytes long; a package holds at most "
                << kMaxTagLineBytes << ".\n";
            return kExitBadFile;
        }
        tagLine = *encoded;
    }
    const GesturePackage package{std::move(button), std::move(files[1].bytes), std::move(files[2].bytes),
                                 std::move(tagLine)};
    if (const auto message = SaveCheckMessage(GestureParts::Of(package))) {
        err << *message << "\n";
        return kExitBadFile;
    }
    if (const IoStatus written = WriteGesturePackageFile(*output, package, NewPackageGuid()); !written) {
        err << "The gesture could not be saved to " << *output << ": " << written.reason() << "\n";
        return kExitBadFile;
    }
    if (arguments.Has("--json")) {
        QJsonArray converted;
        for (const PartConversion& conversion : conversions) {
            converted.append(ConversionJson(conversion));
        }
        QJsonObject object;
        object["wrote"] = ToQString(*output);
        object["conversions"] = converted;
        PrintJson(object, out);
        return kExitOk;
    }
    for (const PartConversion& conversion : conversions) {
        PrintConversion(conversion, out);
    }
    out << "wrote " << *output << "\n";
    return kExitOk;
}

} // namespace korvel
