#pragma once

#include <filesystem>
#include <future>
#include <mutex>
#include <vector>

#include "gesture/GesturePackageFile.h"
#include "platform/PackageLimits.h"

namespace korvel {

/// The gesture packages named on the command line, read on threads of their own while the
/// program builds its window, so that the window does not wait for reading them after. An open
/// of one of them takes what was read, once, if it asks with the same limits; any other read
/// (another file, another open of the same file, other limits) reads the file then.
class PackageReadAhead {
public:
    PackageReadAhead(const std::vector<std::filesystem::path>& files, const PackageLimits& limits);
    /// Waits for reads still running: their threads use nothing of the program's.
    ~PackageReadAhead();
    PackageReadAhead(const PackageReadAhead&) = delete;
    PackageReadAhead& operator=(const PackageReadAhead&) = delete;

    /// The package at @p path, as ReadGesturePackageFile(path, limits) answers; running out of
    /// memory on the way throws std::bad_alloc, as that does.
    PackageFileReadResult Read(const std::filesystem::path& path, const PackageLimits& limits);

private:
    struct Pending {
        std::filesystem::path file; ///< absolute
        std::future<PackageFileReadResult> result;
    };

    std::mutex m_mutex;
    PackageLimits m_limits;
    std::vector<Pending> m_pending;
};

} // namespace korvel
