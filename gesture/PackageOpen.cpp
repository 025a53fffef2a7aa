/*
 * Turns a package file into an OpenedPackage, or into one error box and no result. Read checks the
 * name, takes the limits from the settings, runs the reader and hands a failure's description to
 * Refuse, which does the showing.
 */
#include "gesture/PackageOpen.h"

#include <new>

#include "gesture/GestureFileType.h"
#include "package/PackageLimitSettings.h"
#include "platform/FileName.h"
#include "platform/TranslatedText.h"
#include "platform/UserPrompts.h"

namespace korvel {

std::optional<OpenedPackage> PackageOpen::Read(const std::filesystem::path& path, const Reader& reader) {
    if (!HasGestureExtension(path.native())) {
        return std::nullopt;
    }
    try {
        const PackageLimits limits = PackageLimitsFromSettings();
        PackageFileReadResult read = reader ? reader(path, limits) : ReadGesturePackageFile(path, limits);
        if (!read.ok()) {
            Refuse(path, QString::fromStdString(read.failure().Describe()));
            return std::nullopt;
        }
        // The animation becomes the block the form's control decodes from, without a copy.
        OpenedPackage opened{std::move(read->package), {}, read->identity};
        // Taken from opened.package, so this must follow the move above; look for the animation in
        // opened.animation from here on.
        opened.animation = std::move(opened.package.animation);
        return opened;
    } catch (const std::bad_alloc&) {
        // Unwinding has already freed what the try block held, so the message has that memory to
        // work with.
        Refuse(path, tr("there is not enough memory to open it"));
        return std::nullopt;
    }
}

bool PackageOpen::Refuse(const std::filesystem::path& path, const QString& reason) {
    // The two-argument arg fills both places in one pass, so a file name containing "%2" is shown
    // as it is.
    UserPrompts::Current().ShowMessage(
        UserPrompts::Icon::Error, GestureFileType::MessageTitle(), TranslatedText(kPackageErrorMessage),
        QStringLiteral("%1: %2").arg(FileNameFromPath(path.filename()), reason));
    return false;
}

QString PackageOpen::UnshownAnimation() {
    return tr("its animation is not a picture or GIF that can be shown");
}

} // namespace korvel
