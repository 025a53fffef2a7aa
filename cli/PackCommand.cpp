#include "cli/PackCommand.h"

#include <array>
#include <optional>

#include "cli/CommandArguments.h"
#include "editor/GestureAssembler.h"
#include "gesture/GesturePackageFile.h"
#include "gesture/PackageGuid.h"
#include "gesture/SaveCheck.h"
#include "picture/AnimatedPicture.h"
#include "picture/PictureButton.h"
#include "platform/PackageTextSettings.h"
#include "widgets/PickedFile.h"

namespace korvel {

std::string PackCommandUsage() {
    return "  pack --button PICTURE --animation GIF --sound WAV --tag TEXT OUT.zrb\n"
           "                              make a gesture package as the editor does: the picture\n"
           "                              is drawn on the preview button and captured as the\n"
           "                              16 x 16 button image\n";
}

int RunPackCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, {"--button", "--animation", "--sound", "--tag"});
    if (!arguments.ok()) {
        return UsageError(err, "pack: " + arguments.error());
    }
    if (arguments.Positional().size() > 1) {
        return UsageError(err, "pack: takes one output file");
    }
    const std::optional<std::string> output =
        arguments.Positional().empty() ? std::nullopt : std::optional<std::string>(arguments.Positional()[0]);
    const std::optional<std::string> options[] = {arguments.Value("--button"), arguments.Value("--animation"),
                                                  arguments.Value("--sound"), arguments.Value("--tag")};
    if (!output) {
        return UsageError(err, "pack: needs the package to write (OUT.zrb)");
    }
    if (!HasGestureExtension(*output)) {
        err << *output << ": a gesture package's name must end in .zrb\n";
        return 1;
    }

    // Each part as the editor takes it: every file read first, then made into its part. An empty
    // file is a part not chosen, which the save check reports.
    CPictureButton preview;
    preview.resize(GestureAssembler::PreviewButtonSize());
    CAnimatedPicture animation;
    GestureAssembler assembler(preview, animation, ButtonCapture::Route::InMemory);
    std::array<PickedFile, 3> files;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!options[i]) {
            continue;
        }
        files[i] = PickedFile::Read(*options[i]);
        if (!files[i]) {
            err << files[i].problem->Line() << "\n";
            return 1;
        }
    }
    std::vector<std::uint8_t> button;
    if (!files[0].bytes.empty()) {
        assembler.MakePart(GesturePart::Button, std::move(files[0]));
        button = assembler.CaptureButtonImage();
    }
    if (!files[1].bytes.empty()) {
        files[1] = assembler.MakePart(GesturePart::Animation, std::move(files[1]));
        if (!files[1]) {
            err << files[1].problem->Line() << "\n";
            return 1;
        }
    }
    std::string tagLine;
    if (options[3]) {
        const TextCodec codec = PackageTextCodec();
        const auto encoded = codec.Encode(*options[3]);
        if (!encoded) {
            err << "The tag line has characters that the package text encoding (" << codec.name()
                << ") cannot hold.\n";
            return 1;
        }
        if (encoded->size() > kMaxTagLineBytes) {
            err << "The tag line is " << encoded->size() << " bytes long; a package holds at most "
                << kMaxTagLineBytes << ".\n";
            return 1;
        }
        tagLine = *encoded;
    }
    const GesturePackage package{std::move(button), std::move(files[1].bytes), std::move(files[2].bytes),
                                 std::move(tagLine)};
    if (const auto message = SaveCheckMessage(GestureParts::Of(package))) {
        err << *message << "\n";
        return 1;
    }
    if (const IoStatus written = WriteGesturePackageFile(*output, package, NewPackageGuid()); !written) {
        err << "The gesture could not be saved to " << *output << ": " << written.reason() << "\n";
        return 1;
    }
    out << "wrote " << *output << "\n";
    return 0;
}

} // namespace korvel
