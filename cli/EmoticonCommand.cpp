/*
 * Builds an emoticon package from a picture and a text, returning at the first step that fails.
 * Mistakes in the form of the command line go through UsageError; a wrong extension, unusable text
 * or picture, or a failed save prints a line and returns kExitBadFile. The text is encoded and
 * measured before the picture is loaded, and the package write comes last, once both halves are
 * ready.
 */
#include "cli/EmoticonCommand.h"

#include <optional>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"
#include "emoticon/EmoticonAssembler.h"
#include "emoticon/EmoticonCheck.h"
#include "emoticon/EmoticonPackage.h"
#include "package/PackageLimitSettings.h"
#include "package/PackageTextSettings.h"
#include "picture/PictureButton.h"

namespace korvel {

int RunEmoticonCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, CommandSyntax::Of(kEmoticonOptions));
    if (!arguments.ok()) {
        return UsageError(err, "emoticon: " + arguments.error());
    }
    if (arguments.Positional().size() > 1) {
        return UsageError(err, "emoticon: takes one output file");
    }
    const std::optional<std::string> output = arguments.Operand(0);
    const std::optional<std::string> image = arguments.Value("--image");
    const std::optional<std::string> text = arguments.Value("--text");
    if (!output) {
        return UsageError(err, "emoticon: needs the package to write (OUT.zrk)");
    }
    // The picture is read, and the package written, by name, as the Emoticon Creator does.
    if (CommandArguments::IsStandardStream(*output)) {
        return UsageError(err, "emoticon: " + NamedFileNeeded("OUT.zrk"));
    }
    // A missing --image passes this test and is left to the emoticon check further down, which is
    // told about it.
    if (image && CommandArguments::IsStandardStream(*image)) {
        return UsageError(err, "emoticon: " + NamedFileNeeded("--image's file"));
    }
    if (!HasEmoticonExtension(*output)) {
        err << *output << ": an emoticon package's name must end in .zrk\n";
        return kExitBadFile;
    }
    // The Creator's compile check; no --image is no picture.
    if (const auto message = EmoticonCheckMessage({!text || text->empty(), !image})) {
        err << *message << "\n";
        return kExitBadFile;
    }
    // From here on *text and *image are dereferenced with no further test, so the check above has
    // to stay ahead of these lines.
    const TextCodec codec = PackageTextCodec();
    const auto encoded = codec.Encode(*text);
    if (!encoded) {
        err << "The emote text has characters that the package text encoding (" << codec.name()
            << ") cannot hold.\n";
        return kExitBadFile;
    }
    // The limit counts encoded bytes, not characters, so it can be tested only after encoding. A
    // text of exactly kMaxTextBytes passes.
    if (encoded->size() > EmoticonPackage::kMaxTextBytes) {
        err << "The emote text is " << encoded->size() << " bytes long; an emoticon holds at most "
            << EmoticonPackage::kMaxTextBytes << ".\n";
        return kExitBadFile;
    }
    // Declared before the assembler that is given it, so it is destroyed after it.
    CPictureButton button;
    EmoticonAssembler assembler(button, ButtonCapture::Route::InMemory);
    if (const PickedFile picked = assembler.TakePicture(*image); !picked) {
        err << picked.status.failure().Line() << "\n";
        return kExitBadFile;
    }
    std::vector<std::uint8_t> bmp = assembler.CaptureImage();
    // An empty buffer stands for a failed capture and must be caught before the bytes are moved
    // into the package.
    if (bmp.empty()) {
        err << "The picture could not be captured.\n";
        return kExitBadFile;
    }
    if (const IoStatus written = WriteEmoticonPackageFile(*output, EmoticonPackage{*encoded, std::move(bmp)},
                                                          {}, PackageLimitsFromSettings());
        !written) {
        err << "The emoticon could not be saved to " << *output << ": " << written.failure().reason() << "\n";
        return kExitBadFile;
    }
    out << "wrote " << *output << "\n";
    return kExitOk;
}

} // namespace korvel
