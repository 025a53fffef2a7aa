#include "cli/PackCommand.h"

#include <array>
#include <optional>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"
#include "gesture/GesturePackageFile.h"
#include "gesture/PackageGuid.h"
#include "gesture/SaveCheck.h"
#include "picture/AnimatedPicture.h"
#include "picture/PictureButton.h"
#include "platform/PackageTextSettings.h"
#include "platform/RegularFileReader.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "widgets/ButtonCapture.h"

namespace korvel {

int RunPackCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, {.values = {"--button", "--animation", "--sound", "--tag"}});
    if (!arguments.ok()) {
        return UsageError(err, "pack: " + arguments.error());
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

    // Each part as the editor's pickers read it: a regular file under 4 GiB, read whole.
    std::array<std::vector<std::uint8_t>, 3> parts;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!options[i]) {
            continue;
        }
        FileReadResult read = ReadRegularFile(*options[i], kMaxPartFileSize);
        if (!read.status) {
            err << "The file " << *options[i] << " could not be read: " << read.status.reason() << "\n";
            return kExitBadFile;
        }
        parts[i] = std::move(read.bytes);
    }
    std::vector<std::uint8_t> button;
    if (!parts[0].empty()) {
        const ControlSpec* control = DialogTemplates::Control(DialogTemplates::GestureForm(), IDC_PREVIEW);
        CPictureButton preview;
        preview.resize(DialogUnits::Rect(control->x, control->y, control->width, control->height).size());
        preview.SetPicture(MakeMemoryStream(parts[0].data(), static_cast<std::uint32_t>(parts[0].size())));
        button = ButtonCapture::CaptureToBmp(&preview);
    }
    if (!parts[1].empty()) {
        CAnimatedPicture control;
        const auto size = static_cast<std::uint32_t>(parts[1].size());
        if (!control.LoadFromMemory(MakeMemoryBlock(parts[1].data(), size), size)) {
            err << "The file " << *options[1] << " is not an animation or picture that can be shown.\n";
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
    const GestureParts check{static_cast<std::uint32_t>(button.size()),
                             static_cast<std::uint32_t>(parts[1].size()),
                             static_cast<std::uint32_t>(parts[2].size()), tagLine.empty()};
    if (const auto message = SaveCheckMessage(check)) {
        err << *message << "\n";
        return kExitBadFile;
    }
    const GesturePackage package{std::move(button), std::move(parts[1]), std::move(parts[2]),
                                 std::move(tagLine)};
    if (const IoStatus written = WriteGesturePackageFile(*output, package, NewPackageGuid()); !written) {
        err << "The gesture could not be saved to " << *output << ": " << written.reason() << "\n";
        return kExitBadFile;
    }
    out << "wrote " << *output << "\n";
    return kExitOk;
}

} // namespace korvel
