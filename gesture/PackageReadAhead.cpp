#include "gesture/PackageReadAhead.h"

#include <system_error>

namespace korvel {

namespace {

std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

} // namespace

PackageReadAhead::PackageReadAhead(const std::vector<std::filesystem::path>& files,
                                   const PackageLimits& limits)
    : m_limits(limits) {
    for (const std::filesystem::path& file : files) {
        try {
            Pending pending{Absolute(file), {}};
            pending.result = std::async(std::launch::async, [file = pending.file, limits] {
                return ReadGesturePackageFile(file, limits);
            });
            m_pending.push_back(std::move(pending));
        } catch (const std::exception&) {
            // No thread (or no memory) for it: the file is read when it is opened.
        }
    }
}

PackageReadAhead::~PackageReadAhead() {
    for (Pending& pending : m_pending) {
        if (pending.result.valid()) {
            pending.result.wait();
        }
    }
}

PackageFileReadResult PackageReadAhead::Read(const std::filesystem::path& path, const PackageLimits& limits) {
    std::future<PackageFileReadResult> result;
    if (limits == m_limits) {
        const std::filesystem::path wanted = Absolute(path);
        const std::lock_guard lock(m_mutex);
        for (Pending& pending : m_pending) {
            if (pending.result.valid() && pending.file == wanted) {
                result = std::move(pending.result);
                break;
            }
        }
    }
    return result.valid() ? result.get() : ReadGesturePackageFile(path, limits);
}

} // namespace korvel
