/*
 * Keeps one entry per named file and reads each on its own thread, large files from the
 * constructor and the others from StartTheRest. Read matches an open to an entry by absolute path
 * and moves the future out, so each result is handed over once. The mutex guards the entries, not
 * the reading.
 */
#include "gesture/PackageReadAhead.h"

#include <system_error>

namespace korvel {

namespace {

std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

bool ReadsEarly(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size >= PackageReadAhead::kEarlyReadBytes;
}

} // namespace

PackageReadAhead::PackageReadAhead(const std::vector<std::filesystem::path>& files,
                                   const PackageLimits& limits)
    : m_limits(limits) {
    const std::lock_guard lock(m_mutex);
    for (const std::filesystem::path& file : files) {
        // This reference lasts only until the next emplace_back may move the entries, which is why
        // Start gives its thread a copy of the path.
        Pending& pending = m_pending.emplace_back(Pending{Absolute(file), false, {}});
        if (ReadsEarly(pending.file)) {
            Start(pending);
        }
    }
}

PackageReadAhead::~PackageReadAhead() {
    m_bStop = true;
    for (Pending& pending : m_pending) {
        // An entry never started, failed to start or already taken has no valid future to wait on.
        if (pending.result.valid()) {
            pending.result.wait();
        }
    }
}

void PackageReadAhead::StartTheRest() {
    const std::lock_guard lock(m_mutex);
    for (Pending& pending : m_pending) {
        if (!pending.started) {
            Start(pending);
        }
    }
}

void PackageReadAhead::Start(Pending& pending) {
    // Set before the attempt: if launching throws, the entry stays started without a future, and
    // Read falls back to the file.
    pending.started = true;
    try {
        pending.result = std::async(std::launch::async, [file = pending.file, limits = m_limits, this] {
            return ReadGesturePackageFile(file, limits, m_bStop);
        });
    } catch (const std::exception&) {
        // No thread (or no memory) for it: the file is read when it is opened.
    }
}

PackageFileReadResult PackageReadAhead::Read(const std::filesystem::path& path, const PackageLimits& limits) {
    std::future<PackageFileReadResult> result;
    if (limits == m_limits) {
        const std::filesystem::path wanted = Absolute(path);
        const std::lock_guard lock(m_mutex);
        for (Pending& pending : m_pending) {
            if (pending.file != wanted) {
                continue;
            }
            if (!pending.started) {
                pending.started = true; // read now, below; not to be read again ahead
                break;
            }
            if (pending.result.valid()) {
                result = std::move(pending.result);
                break;
            }
        }
    }
    // Outside the lock, as get blocks until the thread finishes; it also rethrows what the read
    // threw.
    return result.valid() ? result.get() : ReadGesturePackageFile(path, limits);
}

} // namespace korvel
