#include "gesture/PackageOpen.h"

#include <new>

#include <QFileInfo>

#include "gesture/GestureFileType.h"
#include "package/PackageLimitSettings.h"
#include "platform/FileName.h"
#include "platform/TranslatedText.h"
#include "platform/UserPrompts.h"

namespace korvel {

std::optional<OpenedPackage> PackageOpen::Read(const QString& path, const Reader& reader) {
    const std::filesystem::path file = FileNameToPath(path);
    if (!HasGestureExtension(file.native())) {
        return std::nullopt;
    }
    try {
        const PackageLimits limits = PackageLimitsFromSettings();
        PackageFileReadResult read = reader ? reader(file, limits) : ReadGesturePackageFile(file, limits);
        if (!read.ok()) {
            Refuse(path, QString::fromStdString(read.failure().Describe()));
            return std::nullopt;
        }
        // The animation becomes the block the form's control decodes from, without a copy.
        OpenedPackage opened{std::move(read->package), {}, read->identity};
        opened.animation = std::move(opened.package.animation);
        return opened;
    } catch (const std::bad_alloc&) {
        Refuse(path, tr("there is not enough memory to open it"));
        return std::nullopt;
    }
}

bool PackageOpen::Refuse(const QString& path, const QString& reason) {
    UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, GestureFileType::MessageTitle(),
                                       TranslatedText(kPackageErrorMessage),
                                       QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason));
    return false;
}

QString PackageOpen::UnshownAnimation() {
    return tr("its animation is not a picture or GIF that can be shown");
}

} // namespace korvel
