#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QCoreApplication>
#include <QString>

#include "gesture/GesturePackageFile.h"
#include "platform/FileIdentity.h"
#include "platform/SharedBytes.h"

namespace korvel {

/// A package read for an open: its parts, its animation as the one block the form's control
/// shows and the document keeps, and its file as it was read.
struct OpenedPackage {
    GesturePackage package; ///< the button, sound and tag line (its animation is in animation)
    SharedBytes animation;
    std::optional<FileIdentity> identity;
};

/// The steps of opening a package shared by every open: reading it, and refusing it with the
/// package error message.
class PackageOpen {
    Q_DECLARE_TR_FUNCTIONS(PackageOpen)

public:
    /// Reads a package file for an open, as ReadGesturePackageFile does.
    using Reader =
        std::function<PackageFileReadResult(const std::filesystem::path& file, const PackageLimits& limits)>;

    /// Reads the package at @p path within the package limits of the settings, through @p reader
    /// (without one, ReadGesturePackageFile). A name that does not end in .zrb answers nothing
    /// silently; any other failure (running out of memory included) is shown, and answers nothing.
    static std::optional<OpenedPackage> Read(const std::filesystem::path& path, const Reader& reader);
    /// Shows the package error message for the file at @p path, with @p reason; answers false.
    static bool Refuse(const std::filesystem::path& path, const QString& reason);
    /// The reason a package whose animation cannot be shown is refused.
    static QString UnshownAnimation();
};

} // namespace korvel
