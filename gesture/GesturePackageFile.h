#pragma once

#include <atomic>
#include <filesystem>
#include <optional>

#include "gesture/GesturePackage.h"
#include "package/PackageFileError.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FileIdentity.h"
#include "platform/IoStatus.h"

namespace korvel {

/// A gesture package read from a file: what its bytes hold, and which file they came from.
struct GesturePackageFile : ParsedGesturePackage {
    /// The file that was read as it was when it was opened, for a later save to tell whether
    /// another program has changed it since.
    std::optional<FileIdentity> identity;
};

/// A package file read, or why the file is not one.
using PackageFileReadResult = Result<GesturePackageFile, PackageFileError>;

/// Reads the gesture package at @p path (a regular file only). The extension is not checked here.
/// A block above its limit is refused before anything is allocated for it.
PackageFileReadResult ReadGesturePackageFile(const std::filesystem::path& path,
                                             const PackageLimits& limits = {});
/// The same, giving up once @p stop is set: the package is then unreadable, for the reason
/// FileByteSource::kGivenUpText.
PackageFileReadResult ReadGesturePackageFile(const std::filesystem::path& path, const PackageLimits& limits,
                                             const std::atomic<bool>& stop);

/// Reads the package at @p path for a preview: the button image and the tag line only, the
/// animation and sound passed over unread. Regular files only; nothing beyond the file's size
/// is ever allocated.
PackageFileReadResult PreviewGesturePackageFile(const std::filesystem::path& path,
                                                const PackageLimits& limits = {});

/// Reads the identifier, the blocks' sizes and the tag line of the package at @p path, passing
/// over all three blocks: what it costs does not depend on what the package holds.
PackageFileReadResult SummarizeGesturePackageFile(const std::filesystem::path& path);

/// Writes @p package to @p path atomically with the identifier text of @p guid: the old file stays
/// byte-identical unless the whole new package reached the disk. A package with a block larger
/// than @p limits allow, which the reader would refuse, is refused and nothing is written.
IoStatus WriteGesturePackageFile(const std::filesystem::path& path, const GesturePackage& package,
                                 const Guid& guid, const FileWriteOps& ops = {},
                                 const PackageLimits& limits = {});

/// The same, refusing with IoFailure::ChangedOnDisk() to replace a file that is no longer
/// @p identity's expected one, and recording the saved file's identity there on success.
IoStatus WriteGesturePackageFile(const std::filesystem::path& path, const GesturePackage& package,
                                 const Guid& guid, SaveIdentity& identity, const FileWriteOps& ops = {},
                                 const PackageLimits& limits = {});

} // namespace korvel
