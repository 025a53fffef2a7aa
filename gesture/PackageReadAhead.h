#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <vector>

#include "gesture/GesturePackageFile.h"
#include "package/PackageLimits.h"

namespace korvel {

/// The gesture packages named on the command line, read on threads of their own while the
/// program sets itself up and builds its window, so that the window does not wait for reading
/// them after. An open of one of them takes what was read, once, if it asks with the same
/// limits; any other read (another file, another open of the same file, other limits) reads the
/// file then.
///
/// A package of kEarlyReadBytes or more starts to read at once, as it takes longer to read than
/// the rest of the start takes; the others start with StartTheRest(), once the start is known to
/// be the program's (reading them while it sets itself up would only slow that down: they are
/// read in time from then on).
class PackageReadAhead {
public:
    static constexpr std::uint64_t kEarlyReadBytes = std::uint64_t{24} << 20;

    PackageReadAhead(const std::vector<std::filesystem::path>& files, const PackageLimits& limits);
    /// Gives up the reads still running (each stops at its next part) and waits for them: their
    /// threads use nothing of the program's.
    ~PackageReadAhead();
    PackageReadAhead(const PackageReadAhead&) = delete;
    PackageReadAhead& operator=(const PackageReadAhead&) = delete;

    /// Starts the reads that have not started yet.
    void StartTheRest();

    /// The package at @p path, as ReadGesturePackageFile(path, limits) answers; running out of
    /// memory on the way throws std::bad_alloc, as that does.
    PackageFileReadResult Read(const std::filesystem::path& path, const PackageLimits& limits);

private:
    struct Pending {
        std::filesystem::path file; ///< absolute
        bool started = false;       ///< started, or taken by an open before it started
        std::future<PackageFileReadResult> result;
    };

    // With m_mutex held.
    void Start(Pending& pending);

    std::mutex m_mutex;
    PackageLimits m_limits;
    std::atomic<bool> m_bStop{false};
    std::vector<Pending> m_pending;
};

} // namespace korvel
