#include "cli/EmoticonCommand.h"

#include <optional>

#include "cli/CommandArguments.h"
#include "emoticon/EmoticonAssembler.h"
#include "emoticon/EmoticonCheck.h"
#include "emoticon/EmoticonPackage.h"
#include "picture/PictureButton.h"
#include "platform/PackageTextSettings.h"

namespace korvel {

std::string EmoticonCommandUsage() {
    return "  emoticon --image PICTURE --text TEXT OUT.zrk\n"
           "                              make an emoticon package as the Emoticon Creator does\n";
}

int RunEmoticonCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, {"--image", "--text"});
    if (!arguments.ok()) {
        return UsageError(err, "emoticon: " + arguments.error());
    }
    if (arguments.Positional().size() > 1) {
        return UsageError(err, "emoticon: takes one output file");
    }
    const std::optional<std::string> output =
        arguments.Positional().empty() ? std::nullopt : std::optional<std::string>(arguments.Positional()[0]);
    const std::optional<std::string> image = arguments.Value("--image");
    const std::optional<std::string> text = arguments.Value("--text");
    if (!output) {
        return UsageError(err, "emoticon: needs the package to write (OUT.zrk)");
    }
    if (!HasEmoticonExtension(*output)) {
        err << *output << ": an emoticon package's name must end in .zrk\n";
        return 1;
    }
    // The Creator's compile check; no --image is no picture.
    if (const auto message = EmoticonCheckMessage({!text || text->empty(), !image})) {
        err << *message << "\n";
        return 1;
    }
    const TextCodec codec = PackageTextCodec();
    const auto encoded = codec.Encode(*text);
    if (!encoded) {
        err << "The emote text has characters that the package text encoding (" << codec.name()
            << ") cannot hold.\n";
        return 1;
    }
    if (encoded->size() > EmoticonPackage::kMaxTextBytes) {
        err << "The emote text is " << encoded->size() << " bytes long; an emoticon holds at most "
            << EmoticonPackage::kMaxTextBytes << ".\n";
        return 1;
    }
    CPictureButton button;
    EmoticonAssembler assembler(button, ButtonCapture::Route::InMemory);
    if (const PickedFile picked = assembler.TakePicture(*image); !picked) {
        err << picked.problem->Line() << "\n";
        return 1;
    }
    std::vector<std::uint8_t> bmp = assembler.CaptureImage();
    if (bmp.empty()) {
        err << "The picture could not be captured.\n";
        return 1;
    }
    if (const IoStatus written = WriteEmoticonPackageFile(*output, EmoticonPackage{*encoded, std::move(bmp)});
        !written) {
        err << "The emoticon could not be saved to " << *output << ": " << written.reason() << "\n";
        return 1;
    }
    out << "wrote " << *output << "\n";
    return 0;
}

} // namespace korvel
