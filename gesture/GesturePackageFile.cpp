/*
 * Connects the package format to files on disk. Each reader hands its own walk to one shared
 * helper, which opens the file, runs the walk over it and joins the result with the file's
 * identity. Both writers go through a second helper that checks and lays out the package before
 * the atomic writer gets the ranges, and they differ in whether a save identity goes along.
 */
#include "gesture/GesturePackageFile.h"

#include "package/FileByteSource.h"

namespace korvel {

namespace {

// Failing to open and failing to parse both leave through the same result type, so callers handle
// one kind of error.
template <typename Walk>
PackageFileReadResult ReadFile(const std::filesystem::path& path, Walk walk,
                               const std::atomic<bool>* stop = nullptr) {
    // Each block is read straight into the buffer that keeps it: no copy of the whole file.
    const auto source = FileByteSource::Open(path);
    if (!source) {
        return source.failure();
    }
    FileByteSource& file = **source;
    if (stop) {
        // Has to come before the walk, which does all the reading of the package.
        file.SetStop(*stop);
    }
    PackageParseResult parsed = walk(file);
    if (!parsed) {
        return parsed.failure();
    }
    // The parsed package is moved into the base part, so its blocks change owner without being
    // copied.
    return GesturePackageFile{std::move(*parsed), file.Identity()};
}

} // namespace

PackageFileReadResult ReadGesturePackageFile(const std::filesystem::path& path, const PackageLimits& limits) {
    return ReadFile(path, [&](ByteSource& source) { return ParseGesturePackage(source, limits); });
}

// The flag's address is passed on, so another thread can set the caller's flag while the read
// runs.
PackageFileReadResult ReadGesturePackageFile(const std::filesystem::path& path, const PackageLimits& limits,
                                             const std::atomic<bool>& stop) {
    return ReadFile(
        path, [&](ByteSource& source) { return ParseGesturePackage(source, limits); }, &stop);
}

PackageFileReadResult PreviewGesturePackageFile(const std::filesystem::path& path,
                                                const PackageLimits& limits) {
    return ReadFile(path, [&](ByteSource& source) { return PreviewGesturePackage(source, limits); });
}

PackageFileReadResult SummarizeGesturePackageFile(const std::filesystem::path& path) {
    return ReadFile(path, [](ByteSource& source) { return SummarizeGesturePackage(source); });
}

namespace {

// Both checks come first, so write is not called for a package that is refused. The layout lives
// here until write returns, which its ranges need.
template <typename Write>
IoStatus WritePackage(const GesturePackage& package, const Guid& guid, const PackageLimits& limits,
                      Write write) {
    if (const auto fits = CheckGesturePackageLimits(package, limits); !fits) {
        return IoFailure(fits.failure());
    }
    const auto layout = LayOutGesturePackage(package, guid);
    if (!layout) {
        // The layout answers nothing for just two reasons, so when the tag line fits, a block must
        // be too large.
        return IoFailure(package.tagLine.size() > kMaxTagLineBytes ? "the tag line is longer than 65535 bytes"
                                                                   : "a part is 4 GiB or larger");
    }
    return write(layout->pieces);
}

} // namespace

IoStatus WriteGesturePackageFile(const std::filesystem::path& path, const GesturePackage& package,
                                 const Guid& guid, const FileWriteOps& ops, const PackageLimits& limits) {
    return WritePackage(package, guid, limits, [&](std::span<const std::span<const std::uint8_t>> pieces) {
        return WriteFileAtomically(path, pieces, ops);
    });
}

IoStatus WriteGesturePackageFile(const std::filesystem::path& path, const GesturePackage& package,
                                 const Guid& guid, SaveIdentity& identity, const FileWriteOps& ops,
                                 const PackageLimits& limits) {
    // The identity is captured by reference, so what the atomic writer records in it reaches the
    // caller.
    return WritePackage(package, guid, limits, [&](std::span<const std::span<const std::uint8_t>> pieces) {
        return WriteFileAtomically(path, pieces, identity, ops);
    });
}

} // namespace korvel
